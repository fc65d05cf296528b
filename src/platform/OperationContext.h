#pragma once

#include "platform/Machine.h"
#include "platform/ProgressSink.h"
#include "platform/StatusSink.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>

namespace qel::platform {

// The EO database a run works on: the component's current one unless -d / -s named another.
struct EoTarget
{
    QString database;
    QString server;
    std::uint32_t connectionOption = 0;
};

// May the user export (mode 1) or import (mode 2) the object? The component's access rules answer.
using AccessCheck = std::function<bool(const QString& objectName, const QString& className, int mode)>;
// The type-library GUID of an EO library of the target database; the null GUID when it is not there.
using LibraryGuidLookup = std::function<QUuid(const QString& libraryName)>;
// Stops and starts the security client service; true only when it runs again.
using ServiceRestart = std::function<bool()>;

// What operations and pages are handed instead of the application object; no window in it. Start-up
// makes one that reports to the terminal (or message boxes); a page passes on a copy that reports to
// its own status box and progress dialog (reportingTo).
class OperationContext
{
public:
    OperationContext(Machine machine, EoTarget eo, AccessCheck checkAccess,
                     LibraryGuidLookup libraryTypeLibGuid, StatusSink& status, ProgressSink& progress,
                     ServiceRestart restartSecurityClientService, bool isWow64)
        : machine(std::move(machine)), eo(std::move(eo)), checkAccess(std::move(checkAccess)),
          libraryTypeLibGuid(std::move(libraryTypeLibGuid)), status(status), progress(progress),
          restartSecurityClientService(std::move(restartSecurityClientService)), isWow64(isWow64)
    {
    }

    OperationContext reportingTo(StatusSink& otherStatus, ProgressSink& otherProgress) const
    {
        return {machine,
                eo,
                checkAccess,
                libraryTypeLibGuid,
                otherStatus,
                otherProgress,
                restartSecurityClientService,
                isWow64};
    }

    Machine machine;
    EoTarget eo;
    AccessCheck checkAccess;
    LibraryGuidLookup libraryTypeLibGuid;
    StatusSink& status;
    ProgressSink& progress;
    ServiceRestart restartSecurityClientService;
    // A 32-bit build on a 64-bit system: settings are also written to the 64-bit registry view.
    bool isWow64 = false;
};

} // namespace qel::platform
