#include "PrintQString.h"
#include "TempQelHome.h"
#include "platform/Guid.h"
#include "typelib/TypeLibRegistration.h"

#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <array>

using namespace qel;
using platform::RegAccess;
using platform::RegistryKey;
using platform::RegStatus;

namespace {

constexpr int kProcessTimeoutMs = 60000;
const QString kGuidText = QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");

struct Version
{
    QString name;
    QString file;  // the default value of <version>\0\win32
    bool complete; // it also has FLAGS and HELPDIR
};

// Every version key of the GUID with what it holds.
std::vector<Version> versions(const platform::Registry& registry)
{
    std::vector<Version> found;
    RegistryKey typelib;
    if (typelib::openTypelibKey(registry, typelib) != RegStatus::Ok)
        return found;
    RegistryKey guidKey;
    if (typelib.openSubKey(kGuidText, RegAccess::Read, guidKey) != RegStatus::Ok)
        return found;
    QString name;
    for (std::uint32_t i = 0; guidKey.enumSubKey(i, &name) == RegStatus::Ok; ++i) {
        Version version{name, QString(), true};
        RegistryKey key;
        version.complete =
            guidKey.openSubKey(name + QStringLiteral("\\0\\win32"), RegAccess::Read, key) == RegStatus::Ok &&
            key.queryString(QString(), &version.file) == RegStatus::Ok;
        for (const char* part : {typelib::kFlagsKey, typelib::kHelpDirKey})
            version.complete = version.complete &&
                               guidKey.openSubKey(name + u'\\' + QLatin1String(part), RegAccess::Read, key) ==
                                   RegStatus::Ok &&
                               key.queryValue(QString(), nullptr, nullptr) == RegStatus::Ok;
        found.push_back(version);
    }
    return found;
}

TEST(RegistrationProcesses, TenConcurrentRegistrationsOfOneLibraryAllSurvive)
{
    constexpr int kRuns = 10;
    const test::TempQelHome home;
    const platform::Registry registry = home.machine().registry;
    std::array<QProcess, kRuns> runs;
    QSet<QString> files;
    for (int i = 0; i < kRuns; ++i) {
        const QString file = home.filePath(QStringLiteral("lib%1.eol").arg(i));
        files.insert(file);
        runs[i].start(QStringLiteral(REGISTRATION_HELPER), {registry.storeFile(), kGuidText, file});
    }
    for (QProcess& run : runs) {
        ASSERT_TRUE(run.waitForFinished(kProcessTimeoutMs));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    }
    QSet<QString> registered;
    QSet<QString> names;
    for (const Version& version : versions(registry)) {
        EXPECT_TRUE(version.complete) << version.name.toStdString();
        registered.insert(version.file);
        names.insert(version.name);
    }
    EXPECT_EQ(registered, files);
    EXPECT_EQ(names.size(), kRuns);
}

TEST(RegistrationProcesses, ARegistrationKilledPartWayLeavesNoHalfWrittenVersion)
{
    constexpr int kKills = 12;
    const test::TempQelHome home;
    const platform::Registry registry = home.machine().registry;
    // The first registration makes the store, so that every kill falls among registrations.
    ASSERT_TRUE(typelib::RegisterEolTypeLib(registry, *platform::guidFromText(kGuidText),
                                            home.filePath(QStringLiteral("first.eol"))));
    for (int kill = 0; kill < kKills; ++kill) {
        QProcess run;
        run.start(QStringLiteral(REGISTRATION_HELPER),
                  {registry.storeFile(), kGuidText, QStringLiteral("--forever"),
                   home.filePath(QStringLiteral("k%1_").arg(kill))});
        ASSERT_TRUE(run.waitForStarted());
        QThread::msleep(60 + 17 * kill);
        run.kill(); // SIGKILL
        ASSERT_TRUE(run.waitForFinished(kProcessTimeoutMs));
    }
    const std::vector<Version> found = versions(registry);
    EXPECT_GT(found.size(), std::size_t(kKills));
    for (const Version& version : found)
        EXPECT_TRUE(version.complete) << version.name.toStdString();
}

} // namespace
