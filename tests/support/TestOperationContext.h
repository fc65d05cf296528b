#pragma once

#include "RecordingStatusSink.h"
#include "platform/OperationContext.h"

namespace qel::test {

// An operation context on a machine of the test's own that records what is reported. The access
// check grants, no library is known, the service restart fails and only the native registry view is
// written, until a test sets the member it cares about.
class TestOperationContext
{
public:
    explicit TestOperationContext(platform::Machine machine, platform::EoTarget target = {})
        : context(
              std::move(machine), std::move(target), [](const QString&, const QString&, int) { return true; },
              [](const QString&) { return QUuid(); }, status, progress, [] { return false; }, false)
    {
    }
    TestOperationContext(const TestOperationContext&) = delete;
    TestOperationContext& operator=(const TestOperationContext&) = delete;

    RecordingStatusSink status;
    platform::NoProgress progress;
    platform::OperationContext context;
};

} // namespace qel::test
