#pragma once

#include "platform/ServiceControl.h"

#include <chrono>
#include <functional>

namespace qel::registry {

// The security client service, shown to the user as "QEL Security Client Service".
inline constexpr char kSecurityClientUnit[] = "QelSecCliSvc.service";

using SleepFunction = std::function<void(std::chrono::milliseconds)>;

void sleepFor(std::chrono::milliseconds duration);

// Stops the service, waits up to about 6.5 s for it to stop and starts it again. True only when it
// was started again; a service that does not stop in time is left as it is.
bool RestartSecurityClientService(platform::ServiceControl& service, const SleepFunction& sleep = sleepFor);
bool RestartSecurityClientService();

} // namespace qel::registry
