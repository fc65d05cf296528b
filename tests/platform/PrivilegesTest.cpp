#include "platform/Privileges.h"
#include "PrintQString.h"
#include "ScopedEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace qel::platform;

namespace {

struct AdministratorCase
{
    const char* name;
    unsigned uid;
    QStringList groups;
    bool administrator;
};

void PrintTo(const AdministratorCase& sample, std::ostream* out)
{
    *out << sample.name;
}

class IsAdministratorTable : public testing::TestWithParam<AdministratorCase>
{
};

TEST_P(IsAdministratorTable, RootOrAMemberOfAnAdministratorGroup)
{
    EXPECT_EQ(IsAdministrator(UserIdentity{GetParam().uid, GetParam().groups}), GetParam().administrator);
}

INSTANTIATE_TEST_SUITE_P(
    Privileges, IsAdministratorTable,
    testing::Values(AdministratorCase{"Root", 0, {}, true},
                    AdministratorCase{"Sudo", 1000, {"users", "sudo"}, true},
                    AdministratorCase{"Wheel", 1000, {"wheel"}, true},
                    AdministratorCase{"Admin", 1000, {"admin", "users"}, true},
                    AdministratorCase{"Other", 1000, {"users", "adm", "sudoers", "Sudo", "WHEEL"}, false},
                    AdministratorCase{"NoGroups", 1000, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Privileges, CurrentUserIsTheEffectiveUserWithTheGroupsThatIdReports)
{
    const UserIdentity user = currentUser();
    EXPECT_EQ(user.uid, geteuid());
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-Gn")});
    ASSERT_TRUE(id.waitForFinished());
    QStringList expected = QString::fromLocal8Bit(id.readAllStandardOutput()).simplified().split(u' ');
    QStringList groups = user.groups;
    expected.sort();
    groups.sort();
    EXPECT_EQ(groups, expected);
    EXPECT_EQ(IsAdministrator(), IsAdministrator(user));
}

TEST(Privileges, ThisBuildIsNotWow64)
{
    if (sizeof(void*) != 8)
        GTEST_SKIP() << "a 32-bit build";
    EXPECT_FALSE(IsWow64());
}

class RelaunchElevatedTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_environment.set("PATH", m_bin.path().toLocal8Bit() + ':' + qgetenv("PATH"));
        m_environment.set("DISPLAY", QByteArray(":7"));
        m_environment.set("XAUTHORITY", QByteArray("/home/op/.Xauthority"));
        m_environment.set("WAYLAND_DISPLAY", std::nullopt);
        m_environment.set("XDG_RUNTIME_DIR", std::nullopt);
        m_environment.set("QEL_HOME", QByteArray("/srv/qel"));
    }

    // A pkexec that notes its arguments, one a line, and ends.
    void installPkexec()
    {
        QFile script(m_bin.filePath(QStringLiteral("pkexec")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + m_log.toLocal8Bit() + ".tmp\"\nmv \"" +
                     m_log.toLocal8Bit() + ".tmp\" \"" + m_log.toLocal8Bit() + "\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }

    QTemporaryDir m_bin;
    QString m_log = m_bin.filePath(QStringLiteral("arguments"));
    qel::test::ScopedEnvironment m_environment;
};

TEST_F(RelaunchElevatedTest, StartsItselfThroughPkexecWithTheDisplayAndMachineState)
{
    installPkexec();
    ASSERT_TRUE(RelaunchElevated(QStringLiteral("elevated")));

    QDeadlineTimer deadline(10000);
    while (!QFile::exists(m_log) && !deadline.hasExpired())
        QThread::msleep(10);
    QFile log(m_log);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList arguments = QString::fromLocal8Bit(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList expected{QStringLiteral("env"),
                               QStringLiteral("DISPLAY=:7"),
                               QStringLiteral("XAUTHORITY=/home/op/.Xauthority"),
                               QStringLiteral("QEL_HOME=/srv/qel"),
                               QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                               QStringLiteral("elevated")};
    EXPECT_EQ(arguments, expected);
}

TEST_F(RelaunchElevatedTest, FailsWithoutPkexec)
{
    m_environment.set("PATH", m_bin.path().toLocal8Bit());
    EXPECT_FALSE(RelaunchElevated(QStringLiteral("elevated")));
}

} // namespace
