#include "registry/RestartSecurityClientService.h"

#include <thread>

namespace qel::registry {

namespace {

constexpr std::chrono::milliseconds kWaitAfterStop{1000};
constexpr std::chrono::milliseconds kPollInterval{500};
constexpr int kMaxPolls = 12;

} // namespace

void sleepFor(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

bool RestartSecurityClientService(platform::ServiceControl& service, const SleepFunction& sleep)
{
    using State = platform::ServiceControl::State;
    if (!service.stop())
        return false;
    sleep(kWaitAfterStop);
    for (int poll = 1;; ++poll) {
        const State state = service.state();
        if (state == State::Stopped)
            return service.start();
        if (state == State::Unknown || poll == kMaxPolls)
            return false;
        sleep(kPollInterval);
    }
}

bool RestartSecurityClientService()
{
    platform::ServiceControl service(QString::fromLatin1(kSecurityClientUnit));
    return RestartSecurityClientService(service);
}

} // namespace qel::registry
