#pragma once

#include "platform/ProgressSink.h"

namespace qel::test {

// Counts what an operation tells of its progress.
class CountingProgressSink : public platform::ProgressSink
{
public:
    void open(const QString&) override { ++opened; }
    void step() override { ++steps; }
    void pulse() override { ++pulses; }

    int opened = 0;
    int steps = 0;
    int pulses = 0;
};

} // namespace qel::test
