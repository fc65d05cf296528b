#include "registry/RestartSecurityClientService.h"
#include "FakeSystemctl.h"
#include "PrintQString.h"
#include "platform/ServiceControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace qel::registry {
namespace {

using namespace std::chrono_literals;

struct RestartCase
{
    const char* label;
    int stopQueries;     // status queries that still find the service stopping
    const char* failing; // the systemctl verb that fails, or null
    bool restarted;
    QStringList calls;
    std::vector<std::chrono::milliseconds> waits;
};

void PrintTo(const RestartCase& c, std::ostream* os)
{
    *os << c.label;
}

QStringList stopPolledStart(int polls, bool start = true)
{
    QStringList calls{QStringLiteral("stop")};
    for (int i = 0; i < polls; ++i)
        calls << QStringLiteral("query");
    if (start)
        calls << QStringLiteral("start");
    return calls;
}

std::vector<std::chrono::milliseconds> waitsFor(int polls)
{
    std::vector<std::chrono::milliseconds> waits{1000ms};
    waits.insert(waits.end(), polls - 1, 500ms);
    return waits;
}

class RestartSecurityClientServiceTest : public ::testing::TestWithParam<RestartCase>
{
protected:
    test::FakeSystemctl m_systemctl;
    std::vector<std::chrono::milliseconds> m_waits;
};

TEST_P(RestartSecurityClientServiceTest, FollowsTheServiceUntilItStopsThenStartsIt)
{
    const RestartCase& c = GetParam();
    m_systemctl.stopsAfterQueries(c.stopQueries);
    if (c.failing)
        m_systemctl.fail(QString::fromLatin1(c.failing));

    platform::ServiceControl service(QString::fromLatin1(kSecurityClientUnit));
    const bool restarted = RestartSecurityClientService(
        service, [this](std::chrono::milliseconds wait) { m_waits.push_back(wait); });

    EXPECT_EQ(restarted, c.restarted);
    EXPECT_EQ(m_systemctl.calls(), c.calls);
    EXPECT_EQ(m_waits, c.waits);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RestartSecurityClientServiceTest,
    ::testing::Values(RestartCase{"StopsAtOnce", 0, nullptr, true, stopPolledStart(1), waitsFor(1)},
                      RestartCase{"StopsAfterSomePolls", 3, nullptr, true, stopPolledStart(4), waitsFor(4)},
                      // 1 s and eleven waits of 500 ms: the last chance, about 6.5 s after the stop.
                      RestartCase{"StopsAtTheTwelfthPoll", 11, nullptr, true, stopPolledStart(12),
                                  waitsFor(12)},
                      RestartCase{"NeverStopsAndIsLeftAlone", test::FakeSystemctl::kNeverStops, nullptr,
                                  false, stopPolledStart(12, false), waitsFor(12)},
                      RestartCase{"StopRefused", 0, "stop", false, {QStringLiteral("stop")}, {}},
                      RestartCase{"StatusUnknown", 0, "query", false, stopPolledStart(1, false), waitsFor(1)},
                      RestartCase{"StartFails", 0, "start", false, stopPolledStart(1), waitsFor(1)}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace qel::registry
