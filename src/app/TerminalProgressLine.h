#pragma once

#include "platform/ProgressSink.h"

#include <cstdio>

namespace qel::app {

// Progress of a command-line action as one line on standard error that is rewritten in place:
// "<title>: <steps>". Only on a terminal; into a file or a pipe it writes nothing, so that logs hold
// the outcome alone.
class TerminalProgressLine : public platform::ProgressSink
{
public:
    // `stream` must be a terminal for anything to show; tests hand in a file of their own.
    explicit TerminalProgressLine(std::FILE* stream = stderr, bool isTerminal = isTerminalStream(stderr));
    ~TerminalProgressLine() override;
    TerminalProgressLine(const TerminalProgressLine&) = delete;
    TerminalProgressLine& operator=(const TerminalProgressLine&) = delete;

    void open(const QString& title) override;
    void step() override;

    static bool isTerminalStream(std::FILE* stream);

private:
    void redraw();

    std::FILE* m_stream;
    bool m_isTerminal;
    bool m_open = false;
    QString m_title;
    int m_steps = 0;
};

} // namespace qel::app
