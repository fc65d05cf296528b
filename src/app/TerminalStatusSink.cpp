#include "app/TerminalStatusSink.h"

#include "platform/FileName.h"

#include <cstdio>

namespace qel::app {

void TerminalStatusSink::showStatus(const QString& text)
{
    // A file name in the message is shown as the bytes it came from.
    std::fprintf(stderr, "%s\n", platform::encodeFileName(text).constData());
    std::fflush(stderr);
}

} // namespace qel::app
