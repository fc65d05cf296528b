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
    // first check to its end, so that a batch of many objects opens it once. The window opens it at
    // the first check of an action and lets it go as soon as the event loop runs again (when the
    // action ends, or when its window repaints), so that a batch opens it a few times a second at
    // most and the window holds no connection while it waits.
    enum class AccessRules { KeptWhileBusy, KeptOpen };

    EoTargetServices(platform::Machine machine, platform::EoTarget target,
                     AccessRules accessRules = AccessRules::KeptWhileBusy);

    // The component's current database, server and connection option; a database or server typed
    // on the command line is not silently replaced by the machine's current one.
    static platform::EoTarget currentTarget(const platform::Machine& machine, const QString& typedDatabase,
                                            const QString& typedServer);

    bool CheckAccess(const QString& objectName, const QString& className, int mode) const;
    // The type-library GUID of an EO library; the null GUID when it cannot be found.
    QUuid LibraryTypeLibGuid(const QString& libraryName) const;

private:
    // The manager that answers an access check.
    std::shared_ptr<objectmodel::XoManager> accessManager() const;

    platform::Machine m_machine;
    platform::EoTarget m_target;
    // KeptOpen: the manager every check asks (copies of these services share it).
    std::shared_ptr<objectmodel::XoManager> m_accessManager;
    // KeptWhileBusy: where the manager of the running action is kept until the event loop runs again
    // (copies of these services share the place).
    std::shared_ptr<std::shared_ptr<objectmodel::XoManager>> m_busyManager;
};

} // namespace qel::app
