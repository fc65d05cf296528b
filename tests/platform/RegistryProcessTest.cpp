#include "PrintQString.h"
#include "ProcessRunner.h"
#include "TempQelHome.h"
#include "platform/RegistryKey.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <array>

#include <unistd.h>

using namespace qel::platform;

namespace {

constexpr int kProcessTimeoutMs = 60000;
const QString kKey = QStringLiteral("SOFTWARE\\Tarnwick\\QEL");

struct Outcome
{
    int exitCode;
    QString out;
    QString err;
};

Outcome finish(QProcess& process)
{
    EXPECT_TRUE(process.waitForFinished(kProcessTimeoutMs));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Runs the helper as `nobody`, who may read the test's folder but not write it.
Outcome runAsNobody(const QStringList& helperArgs)
{
    const qel::test::ProcessResult run =
        qel::test::runProcess(QStringLiteral("setpriv"),
                              QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                          QStringLiteral("--clear-groups"), QStringLiteral(REGISTRY_HELPER)} +
                                  helperArgs);
    return {run.exitCode, run.out, run.err};
}

TEST(RegistryProcesses, TwoWritersAtOnceLoseNothing)
{
    const qel::test::TempQelHome home;
    const Registry registry = home.machine().registry;
    constexpr int kEach = 150;
    QProcess first;
    QProcess second;
    for (auto [process, prefix] : {std::pair{&first, "first"}, std::pair{&second, "second"}})
        process->start(QStringLiteral(REGISTRY_HELPER),
                       {QStringLiteral("write"), registry.storeFile(), kKey, QString::fromLatin1(prefix),
                        QString::number(kEach)});
    for (QProcess* process : {&first, &second}) {
        const Outcome outcome = finish(*process);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    }

    RegistryKey key;
    ASSERT_EQ(RegistryKey::open(registry, RegRoot::LocalMachine, kKey, RegAccess::Read, RegView::Native, key),
              RegStatus::Ok);
    for (const char* prefix : {"first", "second"}) {
        for (int i = 0; i < kEach; ++i) {
            std::uint32_t value = 0;
            ASSERT_EQ(key.queryDword(QString::fromLatin1(prefix) + QString::number(i), &value), RegStatus::Ok)
                << prefix << i;
            EXPECT_EQ(value, std::uint32_t(i));
        }
    }
    QString name;
    EXPECT_EQ(key.enumSubKey(0, &name), RegStatus::Ok);
    EXPECT_EQ(name, QStringLiteral("Shared"));
    EXPECT_EQ(key.enumSubKey(1, &name), RegStatus::NoMoreItems);
}

TEST(RegistryProcesses, FirstWritersRacingForAMissingStoreAllGetIn)
{
    constexpr int kRounds = 10;
    constexpr int kWriters = 8;
    for (int round = 0; round < kRounds; ++round) {
        const qel::test::TempQelHome home;
        const Registry registry = home.machine().registry;
        std::array<QProcess, kWriters> writers;
        for (int i = 0; i < kWriters; ++i)
            writers[i].start(QStringLiteral(REGISTRY_HELPER),
                             {QStringLiteral("write"), registry.storeFile(), kKey, QString::number(i) + u'-',
                              QStringLiteral("1")});
        for (QProcess& writer : writers) {
            const Outcome outcome = finish(writer);
            EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
        }
        RegistryKey key;
        ASSERT_EQ(
            RegistryKey::open(registry, RegRoot::LocalMachine, kKey, RegAccess::Read, RegView::Native, key),
            RegStatus::Ok);
        for (int i = 0; i < kWriters; ++i)
            EXPECT_EQ(key.queryValue(QString::number(i) + QStringLiteral("-0"), nullptr, nullptr),
                      RegStatus::Ok)
                << "round " << round << ", writer " << i;
    }
}

class RegistryUnprivileged : public testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to run a process as another user";
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "setpriv is not installed";
        // Readable and searchable by everyone, writable by root alone.
        QFile::setPermissions(m_home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                 QFile::ExeOther);
    }

    qel::test::TempQelHome m_home;
    Registry m_registry = m_home.machine().registry;
};

TEST_F(RegistryUnprivileged, MayReadButNotWriteAStoreItCannotWrite)
{
    RegistryKey key;
    ASSERT_EQ(
        RegistryKey::create(m_registry, RegRoot::LocalMachine, kKey, RegAccess::All, RegView::Native, key),
        RegStatus::Ok);
    ASSERT_EQ(key.setString(QStringLiteral("URL"), QStringLiteral("http://server/")), RegStatus::Ok);

    const Outcome write = runAsNobody(
        {QStringLiteral("write"), m_registry.storeFile(), kKey, QStringLiteral("v"), QStringLiteral("1")});
    EXPECT_EQ(write.exitCode, 1);
    EXPECT_EQ(write.err.trimmed(), QStringLiteral("access denied"));

    const Outcome read =
        runAsNobody({QStringLiteral("read"), m_registry.storeFile(), kKey, QStringLiteral("URL")});
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(read.out, QStringLiteral("http://server/\n"));
    EXPECT_EQ(key.queryValue(QStringLiteral("v0"), nullptr, nullptr), RegStatus::NotFound);
}

TEST_F(RegistryUnprivileged, MayNotCreateAStoreInAFolderItCannotWrite)
{
    const QString storeFile = m_home.filePath(QStringLiteral("new/registry.db"));
    const Outcome write =
        runAsNobody({QStringLiteral("write"), storeFile, kKey, QStringLiteral("v"), QStringLiteral("1")});
    EXPECT_EQ(write.exitCode, 1);
    EXPECT_EQ(write.err.trimmed(), QStringLiteral("access denied"));
    EXPECT_FALSE(QFile::exists(storeFile));

    const Outcome read = runAsNobody({QStringLiteral("read"), storeFile, kKey, QStringLiteral("URL")});
    EXPECT_EQ(read.exitCode, 1);
    EXPECT_EQ(read.err.trimmed(), QStringLiteral("not found"));
}

} // namespace
