#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Root may write any file, so the probe drops to the unprivileged user "nobody" to meet a registry
// store it cannot write.
constexpr char kNobody[] = "65534";

TEST(RegistryWriteFailure, RowKeepsItsDataAndAWarningSaysWhy)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    probe.setProcessEnvironment(environment);
    const QString program = QStringLiteral(QEL_WRITE_FAILURE_PROBE);
    if (geteuid() == 0)
        probe.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                     QStringLiteral("--clear-groups"), program});
    else
        probe.start(program);
    ASSERT_TRUE(probe.waitForFinished(60000)) << probe.errorString().toStdString();
    const QString errors = QString::fromUtf8(probe.readAllStandardError());
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    ASSERT_EQ(probe.exitCode(), 0) << errors.toStdString();

    const QStringList lines =
        QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("row=http://sec.example/qel"));
    EXPECT_TRUE(lines[1].startsWith(
        QStringLiteral("warning=The value URL could not be written to HKLM\\SOFTWARE\\Tarnwick\\QEL: ")))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("stored=http://sec.example/qel"));
}

} // namespace
