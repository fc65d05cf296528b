#include "registry/RestartSecurityClientService.h"

#include <thread>

namespace qel::registry {

namespace {

constexpr std::chrono::milliseconds kWaitAfterRequest{1000};
constexpr std::chrono::milliseconds kPollInterval{500};
constexpr int kMaxPolls = 12;

using State = platform::ServiceControl::State;

// Waits 1 s, then polls up to twelve times, 500 ms apart, until the unit reaches `wanted`: about
// 6.5 s in all. A status that cannot be read ends the wait.
bool waitForState(const platform::ServiceControl& service, State wanted, const SleepFunction& sleep)
{
    sleep(kWaitAfterRequest);
    for (int poll = 1;; ++poll) {
        const State state = service.state();
        if (state == wanted)
            return true;
        if (state == State::Unknown || poll == kMaxPolls)
            return false;
        sleep(kPollInterval);
    }
}

} // namespace

void sleepFor(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

bool RestartSecurityClientService(platform::ServiceControl& service, const SleepFunction& sleep)
{
    // A unit that is not running is not restarted: stopping it would fail on Windows, and starting it
    // here would start a service someone stopped on purpose.
    if (service.state() != State::Running)
        return false;
    if (!service.stop() || !waitForState(service, State::Stopped, sleep))
        return false;
    return service.start() && waitForState(service, State::Running, sleep);
}

bool RestartSecurityClientService()
{
    platform::ServiceControl service(QString::fromLatin1(kSecurityClientUnit));
    return RestartSecurityClientService(service);
}

} // namespace qel::registry
