#include "app/TerminalStatusSink.h"

#include <cstdio>

namespace qel::app {

void TerminalStatusSink::showStatus(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace qel::app
