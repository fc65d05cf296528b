#include "FileContents.h"
#include "HostileSecurityData.h"
#include "PrintQString.h"
#include "RecordingStatusSink.h"
#include "TempQelHome.h"
#include "security/SecurityExport.h"
#include "security/SecurityImport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace qel;
using namespace qel::security;
using test::SecurityBackend;

namespace {

// The files the export writes of the fixed database of hostile values: every byte of them is the
// format (no declaration, no indentation, "&#13;" for a carriage return, "<X></X>" for NULL,
// "<SECGROUP/>" for an empty container), which other tools and older files share.
const char* const kReferenceFiles[] = {"KVTROLE.XML", "WYDPROFILES.XML", "KVTAPPL.XML"};

// Where two byte strings first differ, for a failure that can be read.
std::string firstDifference(const QByteArray& actual, const QByteArray& expected)
{
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const qsizetype at = a - actual.begin();
    return "first difference at byte " + std::to_string(at) + ": written \"" +
           actual.mid(std::max<qsizetype>(0, at - 40), 80).toStdString() + "\", reference \"" +
           expected.mid(std::max<qsizetype>(0, at - 40), 80).toStdString() + '"';
}

class ExportReferenceTest : public testing::TestWithParam<SecurityBackend>
{
};

TEST_P(ExportReferenceTest, FixedDatabaseGivesTheReferenceFiles)
{
    if (const std::optional<QString> reason = test::SecurityTestDatabase::unavailable(GetParam()))
        GTEST_SKIP() << reason->toStdString();
    test::TempQelHome home;
    test::SecurityTestDatabase database(GetParam());
    test::fillHostileSecurityDatabase(database);

    ExportRequest request;
    request.rolesPath = home.filePath(QStringLiteral("KVTROLE.XML"));
    request.profilesPath = home.filePath(QStringLiteral("WYDPROFILES.XML"));
    request.applicationsPath = home.filePath(QStringLiteral("KVTAPPL.XML"));
    SecurityConnector connector(home.machine());
    test::RecordingStatusSink status;
    platform::NoProgress progress;
    ASSERT_TRUE(SecurityExport(connector, status, progress).run(request))
        << status.messages.join(u'|').toStdString();

    const QDir reference(QStringLiteral(QEL_SECURITY_REFERENCE_DIR));
    for (const char* name : kReferenceFiles) {
        const QByteArray written = test::fileContents(home.filePath(QLatin1String(name)));
        const QByteArray expected = test::fileContents(reference.filePath(QLatin1String(name)));
        ASSERT_FALSE(expected.isEmpty()) << name;
        EXPECT_TRUE(written == expected) << name << ": " << firstDifference(written, expected);
    }
}

// The roles and applications files of the current database, their time stamps (which an import
// leaves to the database) taken out.
QByteArray exportedWithoutTimes(const test::TempQelHome& home, const QString& folder)
{
    QDir().mkpath(home.filePath(folder));
    ExportRequest request;
    request.profiles = false;
    request.rolesPath = home.filePath(folder + QStringLiteral("/KVTROLE.XML"));
    request.applicationsPath = home.filePath(folder + QStringLiteral("/KVTAPPL.XML"));
    SecurityConnector connector(home.machine());
    test::RecordingStatusSink status;
    platform::NoProgress progress;
    EXPECT_TRUE(SecurityExport(connector, status, progress).run(request))
        << status.messages.join(u'|').toStdString();
    QString files = QString::fromUtf8(test::fileContents(request.rolesPath) +
                                      test::fileContents(request.applicationsPath));
    files.remove(QRegularExpression(QStringLiteral("<(CREATETIME|MODIFYTIME)>[^<]*</\\1>")));
    return files.toUtf8();
}

void importInto(const test::TempQelHome& home, const QString& folder)
{
    ImportRequest request;
    request.roles = request.applications = true;
    request.rolesPath = home.filePath(folder + QStringLiteral("/KVTROLE.XML"));
    request.applicationsPath = home.filePath(folder + QStringLiteral("/KVTAPPL.XML"));
    SecurityConnector connector(home.machine());
    test::RecordingStatusSink status;
    platform::NoProgress progress;
    RefreshRequest refresh(home.machine().registry);
    EXPECT_TRUE(SecurityImport(connector, status, progress, refresh).run(request))
        << status.messages.join(u'|').toStdString();
}

// The hostile database goes SQLite -> PostgreSQL -> SQLite: the exports of the two copies are equal,
// and the roles, a time stamp with microseconds among their columns, come back as they left.
TEST(ExportReferenceRoundTrip, SQLiteToPostgreSQLToSQLiteGivesEqualExports)
{
    if (const std::optional<QString> reason =
            test::SecurityTestDatabase::unavailable(SecurityBackend::PostgreSQL))
        GTEST_SKIP() << reason->toStdString();
    const QString addTime = QStringLiteral("ALTER TABLE KVTROLE ADD \"ValidUntil\" TIMESTAMP");
    test::TempQelHome home;
    auto database = std::make_unique<test::SecurityTestDatabase>(SecurityBackend::SQLite);
    test::fillHostileSecurityDatabase(*database);
    database->exec(addTime);
    database->exec(QStringLiteral("UPDATE KVTROLE SET \"ValidUntil\" = '2026-12-13 11:35:58.120261'"));
    // Two applications of one ApplID would bring their groups twice, which the constraints refuse.
    database->exec(QStringLiteral("DELETE FROM KVTAPPL WHERE \"ApplName\" = 'Historian twin'"));
    const QByteArray source = exportedWithoutTimes(home, QStringLiteral("sqlite"));
    const QString sourceFile = database->settings().dataSource;
    database.reset();
    ASSERT_TRUE(QFile::remove(sourceFile));

    database = std::make_unique<test::SecurityTestDatabase>(SecurityBackend::PostgreSQL);
    database->exec(addTime);
    importInto(home, QStringLiteral("sqlite"));
    const QByteArray postgres = exportedWithoutTimes(home, QStringLiteral("postgres"));
    database.reset();

    database = std::make_unique<test::SecurityTestDatabase>(SecurityBackend::SQLite);
    database->exec(addTime);
    importInto(home, QStringLiteral("postgres"));
    const QByteArray back = exportedWithoutTimes(home, QStringLiteral("back"));

    EXPECT_TRUE(back == postgres) << firstDifference(back, postgres);
    const QByteArray sourceRoles = source.left(source.indexOf("<KVTAPPL>"));
    EXPECT_TRUE(back.startsWith(sourceRoles)) << firstDifference(back, sourceRoles);
    EXPECT_TRUE(sourceRoles.contains("<ValidUntil>2026-12-13 11:35:58.120261</ValidUntil>"));
}

// Every provider writes the same bytes, time stamps with the fraction the database holds in one form
// (PostgreSQL's lost their microseconds, and wrote a 'T' where SQLite has a blank). Not SQLite through
// ODBC, whose driver gives a double as text of 15 digits (0.30000000000000004 as 0.3).
INSTANTIATE_TEST_SUITE_P(Backends, ExportReferenceTest,
                         testing::Values(SecurityBackend::SQLite, SecurityBackend::PostgreSQL,
                                         SecurityBackend::OdbcPostgreSQL),
                         [](const testing::TestParamInfo<SecurityBackend>& info) {
                             return std::string(test::backendName(info.param));
                         });

} // namespace
