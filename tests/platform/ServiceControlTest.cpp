#include "platform/ServiceControl.h"
#include "ScopedEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qel::platform;
using State = ServiceControl::State;

namespace {

const QString kUnit = QStringLiteral("QelSecCliSvc.service");

// A systemctl that notes each command line and answers with $FAKE_OUTPUT and $FAKE_EXIT.
class ServiceControlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QFile script(m_dir.filePath(QStringLiteral("systemctl")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$*\" >> \"" + m_log.toLocal8Bit() +
                     "\"\nprintf '%s\\n' \"$FAKE_OUTPUT\"\nexit \"${FAKE_EXIT:-0}\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        m_environment.set("QEL_SYSTEMCTL", script.fileName().toLocal8Bit());
        answer("", 0);
    }

    void answer(const QByteArray& output, int exitCode)
    {
        m_environment.set("FAKE_OUTPUT", output);
        m_environment.set("FAKE_EXIT", QByteArray::number(exitCode));
    }

    QStringList commands() const
    {
        QFile log(m_log);
        return log.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)
                   : QStringList();
    }

    QTemporaryDir m_dir;
    QString m_log = m_dir.filePath(QStringLiteral("commands"));
    qel::test::ScopedEnvironment m_environment;
};

TEST_F(ServiceControlTest, StopAndStartAskWithoutWaitingAndReportSystemctlsExit)
{
    ServiceControl service(kUnit);
    EXPECT_TRUE(service.stop());
    EXPECT_TRUE(service.start());
    answer("", 1);
    EXPECT_FALSE(service.stop());
    EXPECT_FALSE(service.start());
    EXPECT_EQ(commands(), QStringList({QStringLiteral("stop --no-block QelSecCliSvc.service"),
                                       QStringLiteral("start --no-block QelSecCliSvc.service"),
                                       QStringLiteral("stop --no-block QelSecCliSvc.service"),
                                       QStringLiteral("start --no-block QelSecCliSvc.service")}));
}

struct StateCase
{
    const char* activeState;
    int exitCode;
    State expected;
};

void PrintTo(const StateCase& sample, std::ostream* out)
{
    *out << '"' << sample.activeState << "\" exit " << sample.exitCode;
}

class ServiceControlStates : public ServiceControlTest, public testing::WithParamInterface<StateCase>
{
};

TEST_P(ServiceControlStates, FollowTheUnitsActiveState)
{
    answer(GetParam().activeState, GetParam().exitCode);
    EXPECT_EQ(ServiceControl(kUnit).state(), GetParam().expected);
    EXPECT_EQ(commands(), QStringList{QStringLiteral("show -p ActiveState --value QelSecCliSvc.service")});
}

INSTANTIATE_TEST_SUITE_P(
    ServiceControl, ServiceControlStates,
    testing::Values(StateCase{"active", 0, State::Running}, StateCase{"inactive", 0, State::Stopped},
                    StateCase{"failed", 0, State::Stopped}, StateCase{"activating", 0, State::Transitioning},
                    StateCase{"deactivating", 0, State::Transitioning},
                    StateCase{"reloading", 0, State::Transitioning},
                    StateCase{"maintenance", 0, State::Unknown}, StateCase{"", 0, State::Unknown},
                    StateCase{"active", 1, State::Unknown}));

TEST_F(ServiceControlTest, MissingSystemctlFailsEveryCall)
{
    m_environment.set("QEL_SYSTEMCTL", m_dir.filePath(QStringLiteral("absent")).toLocal8Bit());
    ServiceControl service(kUnit);
    EXPECT_FALSE(service.stop());
    EXPECT_FALSE(service.start());
    EXPECT_EQ(service.state(), State::Unknown);
}

} // namespace
