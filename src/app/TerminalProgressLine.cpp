#include "app/TerminalProgressLine.h"

#include <unistd.h>

namespace qel::app {

TerminalProgressLine::TerminalProgressLine(std::FILE* stream, bool isTerminal)
    : m_stream(stream), m_isTerminal(isTerminal)
{
}

TerminalProgressLine::~TerminalProgressLine()
{
    // The outcome that follows starts on a line of its own.
    if (m_open)
        std::fputc('\n', m_stream);
}

bool TerminalProgressLine::isTerminalStream(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

void TerminalProgressLine::open(const QString& title)
{
    if (!m_isTerminal)
        return;
    m_open = true;
    m_title = title;
    m_steps = 0;
    redraw();
}

void TerminalProgressLine::step()
{
    if (!m_open)
        return;
    ++m_steps;
    redraw();
}

void TerminalProgressLine::redraw()
{
    // \r goes back to the start of the line, \033[K clears what a longer earlier text left.
    std::fprintf(m_stream, "\r%s: %d\033[K", m_title.toUtf8().constData(), m_steps);
    std::fflush(m_stream);
}

} // namespace qel::app
