#include "ProcessRunner.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Root may write any file, so the probe drops to the unprivileged user "nobody" to meet a registry
// store it cannot write.
constexpr char kNobody[] = "65534";

TEST(RegistryWriteFailure, RowKeepsItsDataAndAWarningSaysWhy)
{
    const QString program = QStringLiteral(QEL_WRITE_FAILURE_PROBE);
    qel::test::ProcessSpec spec;
    if (geteuid() == 0) {
        spec.program = QStringLiteral("setpriv");
        spec.arguments = {QStringLiteral("--reuid=%1").arg(kNobody),
                          QStringLiteral("--regid=%1").arg(kNobody), QStringLiteral("--clear-groups"),
                          program};
    } else {
        spec.program = program;
    }
    spec.setVariables.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    spec.timeoutMs = 60000;
    const qel::test::ProcessResult probe = qel::test::runProcess(spec);
    ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString();

    const QStringList lines = probe.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("row=http://sec.example/qel"));
    EXPECT_TRUE(lines[1].startsWith(
        QStringLiteral("warning=The value URL could not be written to HKLM\\SOFTWARE\\Tarnwick\\QEL: ")))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("stored=http://sec.example/qel"));
}

} // namespace
