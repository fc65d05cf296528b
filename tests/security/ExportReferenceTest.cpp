#include "FileContents.h"
#include "HostileSecurityData.h"
#include "PrintQString.h"
#include "RecordingStatusSink.h"
#include "TempQelHome.h"
#include "security/SecurityExport.h"

#include <QDir>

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
