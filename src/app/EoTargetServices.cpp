#include "app/EoTargetServices.h"

#include "components/objectmodel/XoManager.h"
#include "platform/Guid.h"
#include "platform/Logging.h"

namespace qel::app {

using objectmodel::xoFailed;
using objectmodel::XoManager;

EoTargetServices::EoTargetServices(platform::Machine machine, platform::EoTarget target)
    : m_machine(std::move(machine)), m_target(std::move(target))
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

bool EoTargetServices::CheckAccess(const QString& objectName, const QString& className, int mode) const
{
    XoManager manager(m_machine);
    manager.putServerName(m_target.server);
    manager.putDatabaseName(m_target.database);
    if (xoFailed(manager.QueryAccess(objectName, className, mode))) {
        qCWarning(lcObjectModel) << "Access check on" << objectName << ":" << manager.lastError();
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
