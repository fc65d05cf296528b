#pragma once

#include <QString>

namespace qel::platform {

// Where an operation reports its outcome: a page's status box, or the terminal/message box
// when the operation runs from the command line.
class StatusSink
{
public:
    virtual ~StatusSink() = default;
    virtual void showStatus(const QString& text) = 0;
};

} // namespace qel::platform
