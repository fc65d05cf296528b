#pragma once

#include "platform/StatusSink.h"

namespace qel::app {

// Command-line outcomes on standard error, one line each.
class TerminalStatusSink : public platform::StatusSink
{
public:
    void showStatus(const QString& text) override;
};

} // namespace qel::app
