#pragma once

#include "platform/OperationContext.h"

#include <QString>
#include <QUuid>

namespace qel::app {

// The application's services on the EO database of the run, answered by the object-model
// component: which database that is, the access check and the library-to-type-library lookup.
class EoTargetServices
{
public:
    EoTargetServices(platform::Machine machine, platform::EoTarget target);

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
};

} // namespace qel::app
