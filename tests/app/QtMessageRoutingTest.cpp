// Qt's own warnings never stand next to the system's messages; the diagnostics rule shows them.
#include "ProcessRunner.h"

#include <gtest/gtest.h>

namespace {

using qel::test::runProcess;

TEST(QtMessageRouting, QtWarningsStayOffTheTerminalUnlessDiagnosticsAreOn)
{
    const auto quiet = runProcess(QStringLiteral(QT_MESSAGE_PROBE), {});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, QStringLiteral("the system's message\n"));

    const auto diagnosed = runProcess(QStringLiteral(QT_MESSAGE_PROBE), {},
                                      {{QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qel.*=true")}});
    EXPECT_TRUE(diagnosed.err.contains(QStringLiteral("qel.qt: QFSFileEngine::open: No file name specified")))
        << diagnosed.err.toStdString();
    EXPECT_TRUE(diagnosed.err.contains(QStringLiteral("qel.qt: a warning of the default category")));
    EXPECT_TRUE(diagnosed.err.contains(QStringLiteral("qel.eo: a diagnostic of our own")));
}

} // namespace
