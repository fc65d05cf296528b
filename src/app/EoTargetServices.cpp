#include "app/EoTargetServices.h"

#include "components/objectmodel/XoManager.h"
#include "platform/Guid.h"
#include "platform/Logging.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace qel::app {

using objectmodel::xoFailed;
using objectmodel::XoManager;

namespace {

std::shared_ptr<XoManager> managerOf(const platform::Machine& machine, const platform::EoTarget& target)
{
    auto manager = std::make_shared<XoManager>(machine);
    manager->putServerName(target.server);
    manager->putDatabaseName(target.database);
    return manager;
}

} // namespace

EoTargetServices::EoTargetServices(platform::Machine machine, platform::EoTarget target,
                                   AccessRules accessRules)
    : m_machine(std::move(machine)), m_target(std::move(target)),
      m_accessManager(accessRules == AccessRules::KeptOpen ? managerOf(m_machine, m_target) : nullptr),
      m_busyManager(accessRules == AccessRules::KeptWhileBusy
                        ? std::make_shared<std::shared_ptr<objectmodel::XoManager>>()
                        : nullptr)
{
}

platform::EoTarget EoTargetServices::currentTarget(const platform::Machine& machine,
                                                   const QString& typedDatabase, const QString& typedServer)
{
    XoManager manager(machine);
    platform::EoTarget target;
    if (xoFailed(manager.getDatabaseName(target.database)))
        target.database.clear();
    if (xoFailed(manager.getServerName(target.server)))
        target.server.clear();
    if (xoFailed(manager.ConnectionOption(target.connectionOption)))
        target.connectionOption = 0;
    if (!typedDatabase.isEmpty())
        target.database = typedDatabase;
    if (!typedServer.isEmpty())
        target.server = typedServer;
    return target;
}

std::shared_ptr<XoManager> EoTargetServices::accessManager() const
{
    if (m_accessManager)
        return m_accessManager;
    QCoreApplication* application = QCoreApplication::instance();
    // Without an event loop nothing would ever let it go: one manager per check.
    if (application == nullptr)
        return managerOf(m_machine, m_target);
    if (!*m_busyManager) {
        *m_busyManager = managerOf(m_machine, m_target);
        // Run by the event loop only: after the action, or at its next repaint.
        QMetaObject::invokeMethod(
            application, [kept = m_busyManager] { kept->reset(); }, Qt::QueuedConnection);
    }
    return *m_busyManager;
}

bool EoTargetServices::CheckAccess(const QString& objectName, const QString& className, int mode) const
{
    const std::shared_ptr<XoManager> manager = accessManager();
    if (xoFailed(manager->QueryAccess(objectName, className, mode))) {
        qCWarning(lcObjectModel) << "Access check on" << objectName << ":" << manager->lastError();
        return false;
    }
    return true;
}

QUuid EoTargetServices::LibraryTypeLibGuid(const QString& libraryName) const
{
    XoManager manager(m_machine);
    manager.putServerName(m_target.server);
    manager.putDatabaseName(m_target.database);
    objectmodel::XoLibrary library;
    QString guidText;
    if (xoFailed(manager.GetLibrary(libraryName, library)) || xoFailed(library.TypeLibGuidText(guidText))) {
        qCWarning(lcObjectModel) << "Library" << libraryName << ":" << manager.lastError();
        return QUuid();
    }
    return platform::guidFromText(guidText).value_or(QUuid());
}

} // namespace qel::app
