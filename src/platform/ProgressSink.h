#pragma once

#include <QString>

namespace qel::platform {

// Where a long operation shows that it is moving: the progress dialog over a page's window, a
// progress line on a terminal, or nothing. One step per unit of work.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual void open(const QString& title) = 0;
    virtual void step() = 0;
    // A sign of life within a long unit of work (between the types of one library, while a server is
    // awaited), so that a window can repaint; nothing is counted. Cheap: call it as often as needed.
    virtual void pulse() {}
};

// For operations that run where nobody watches.
class NoProgress final : public ProgressSink
{
public:
    void open(const QString&) override {}
    void step() override {}
};

} // namespace qel::platform
