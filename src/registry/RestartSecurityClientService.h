#pragma once

#include "platform/ServiceControl.h"

#include <chrono>
#include <functional>

namespace qel::registry {

// The security client service, shown to the user as "QEL Security Client Service".
inline constexpr char kSecurityClientUnit[] = "QelSecCliSvc.service";

using SleepFunction = std::function<void(std::chrono::milliseconds)>;

void sleepFor(std::chrono::milliseconds duration);

// Restarts a running service: stops it, waits up to about 6.5 s for it to stop, starts it and waits as
// long for it to run. True only when it runs again. A service that was not running is left alone
// (false); one that does not stop in time is left as it is; the window never waits on systemd itself.
bool RestartSecurityClientService(platform::ServiceControl& service, const SleepFunction& sleep = sleepFor);
bool RestartSecurityClientService();

} // namespace qel::registry
