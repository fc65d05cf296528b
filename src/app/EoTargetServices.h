#pragma once

#include "platform/OperationContext.h"

#include <QString>
#include <QUuid>

#include <memory>

namespace qel::objectmodel {
class XoManager;
}

namespace qel::app {

// The application's services on the EO database of the run, answered by the object-model
// component: which database that is, the access check and the library-to-type-library lookup.
class EoTargetServices
{
public:
    // How the access checks reach the rules. A one-shot action keeps their database open from its
    // first check to its end, so that a batch of many objects opens it once; the window opens it
    // for each check, so that it holds no connection while it waits.
    enum class AccessRules { OpenedPerCheck, KeptOpen };

    EoTargetServices(platform::Machine machine, platform::EoTarget target,
                     AccessRules accessRules = AccessRules::OpenedPerCheck);

    // The component's current database, server and connection option; a database or server typed
    // on the command line is not silently replaced by the machine's current one.
    static platform::EoTarget currentTarget(const platform::Machine& machine, const QString& typedDatabase,
                                            const QString& typedServer);

    bool CheckAccess(const QString& objectName, const QString& className, int mode) const;
    // The type-library GUID of an EO library; the null GUID when it cannot be found.
    QUuid LibraryTypeLibGuid(const QString& libraryName) const;

private:
    platform::Machine m_machine;
    platform::EoTarget m_target;
    // KeptOpen: the manager every check asks (copies of these services share it).
    std::shared_ptr<objectmodel::XoManager> m_accessManager;
};

} // namespace qel::app
