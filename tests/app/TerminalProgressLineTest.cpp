#include "app/TerminalProgressLine.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace qel::app {
namespace {

// What a progress line leaves in a stream, from its first step to its end.
QByteArray written(bool isTerminal)
{
    std::unique_ptr<std::FILE, decltype(&std::fclose)> stream(std::tmpfile(), &std::fclose);
    {
        TerminalProgressLine line(stream.get(), isTerminal);
        line.step(); // before open: nothing to show
        line.open(QStringLiteral("Exporting"));
        line.step();
        line.step();
    }
    std::rewind(stream.get());
    QByteArray bytes(256, '\0');
    bytes.resize(static_cast<qsizetype>(std::fread(bytes.data(), 1, bytes.size(), stream.get())));
    return bytes;
}

TEST(TerminalProgressLine, RewritesOneLineOnATerminalAndEndsIt)
{
    EXPECT_EQ(written(true), QByteArray("\rExporting: 0\033[K\rExporting: 1\033[K\rExporting: 2\033[K\n"));
}

TEST(TerminalProgressLine, WritesNothingIntoAFileOrPipe)
{
    EXPECT_EQ(written(false), QByteArray());
}

} // namespace
} // namespace qel::app
