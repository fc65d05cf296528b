#include "components/objectmodel/EoLocation.h"

#include <gtest/gtest.h>

namespace qel::objectmodel::test {
namespace {

// The machine's own folder of EO databases, as start-up hands it in.
const QString kLocalFolder = QStringLiteral("/machine/eo");

struct ServerCase
{
    const char* server;
    const char* folder; // nullptr: the machine's own folder
};

class EoLocationServer : public ::testing::TestWithParam<ServerCase>
{
};

TEST_P(EoLocationServer, NamesTheDatabaseFileInItsFolder)
{
    EoLocation location;
    ASSERT_EQ(EoLocation::resolve(QStringLiteral("SQLite"), QString::fromUtf8(GetParam().server),
                                  QStringLiteral("plant"), kLocalFolder, location)
                  .code,
              XoOk);
    const bool local = GetParam().folder == nullptr;
    EXPECT_EQ(location.filePath(),
              (local ? kLocalFolder : QString::fromUtf8(GetParam().folder)) + QStringLiteral("/plant.eodb"));
    EXPECT_EQ(location.isLocal(), local);
}

INSTANTIATE_TEST_SUITE_P(Cases, EoLocationServer,
                         ::testing::Values(ServerCase{"", nullptr}, ServerCase{".", nullptr},
                                           ServerCase{"localhost", nullptr}, ServerCase{"LocalHost", nullptr},
                                           ServerCase{"(local)", nullptr}, ServerCase{"/srv/eo", "/srv/eo"},
                                           ServerCase{"/srv/eo/", "/srv/eo"},
                                           ServerCase{"other-host", "other-host"}));

struct RefusedCase
{
    const char* provider;
    const char* database;
    XoResult result;
    const char* server = "";
};

class EoLocationRefused : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(EoLocationRefused, GivesAResultAndAMessage)
{
    EoLocation location;
    const XoOutcome outcome =
        EoLocation::resolve(QString::fromUtf8(GetParam().provider), QString::fromUtf8(GetParam().server),
                            QString::fromUtf8(GetParam().database), kLocalFolder, location);
    EXPECT_EQ(outcome.code, GetParam().result);
    EXPECT_FALSE(outcome.message.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EoLocationRefused,
                         ::testing::Values(RefusedCase{"SQLite", "", XoInvalidArgument},
                                           RefusedCase{"SQLite", ".", XoInvalidArgument},
                                           RefusedCase{"SQLite", "..", XoInvalidArgument},
                                           RefusedCase{"SQLite", "../plant", XoInvalidArgument},
                                           RefusedCase{"SQLite", "a/b", XoInvalidArgument},
                                           RefusedCase{"SQLite", "a\\b", XoInvalidArgument},
                                           RefusedCase{"SQLite", "a\nb", XoInvalidArgument},
                                           RefusedCase{"PostgreSQL", "plant", XoInvalidArgument, "db:port"},
                                           RefusedCase{"PostgreSQL", "plant", XoInvalidArgument, "db:0"},
                                           RefusedCase{"PostgreSQL", "plant", XoInvalidArgument, "db:70000"},
                                           RefusedCase{"PostgreSQL", "plant", XoInvalidArgument, "[::1"},
                                           RefusedCase{"PostgreSQL", "a/b", XoInvalidArgument, "db"},
                                           RefusedCase{"Oracle", "plant", XoNotSupported}));

struct PostgreSQLServerCase
{
    const char* server;
    const char* host;
    int port;
    const char* described;
};

class EoLocationPostgreSQLServer : public ::testing::TestWithParam<PostgreSQLServerCase>
{
};

TEST_P(EoLocationPostgreSQLServer, SplitsHostAndPort)
{
    EoLocation location;
    const XoOutcome outcome =
        EoLocation::resolve(QStringLiteral("PostgreSQL"), QString::fromUtf8(GetParam().server),
                            QStringLiteral("plant"), kLocalFolder, location);
    ASSERT_EQ(outcome.code, XoOk) << outcome.message.toStdString();
    EXPECT_EQ(location.host(), QString::fromUtf8(GetParam().host));
    EXPECT_EQ(location.port(), GetParam().port);
    EXPECT_EQ(location.describe(), QString::fromUtf8(GetParam().described));
    EXPECT_TRUE(location.filePath().isEmpty());
    const platform::SqlTarget target = location.target(EoLocation::Access::ReadOnly, 0);
    EXPECT_EQ(target.kind, platform::SqlDialect::Kind::PostgreSQL);
    EXPECT_EQ(target.databaseName, QStringLiteral("plant"));
    EXPECT_EQ(target.host, location.host());
    EXPECT_EQ(target.port, location.port());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EoLocationPostgreSQLServer,
    ::testing::Values(PostgreSQLServerCase{"", "", -1, "localhost/plant"},
                      PostgreSQLServerCase{"(local)", "", -1, "localhost/plant"},
                      PostgreSQLServerCase{"db.example", "db.example", -1, "db.example/plant"},
                      PostgreSQLServerCase{"db.example:6543", "db.example", 6543, "db.example:6543/plant"},
                      PostgreSQLServerCase{"[::1]:5433", "::1", 5433, "[::1]:5433/plant"},
                      PostgreSQLServerCase{"[fe80::2]", "fe80::2", -1, "[fe80::2]/plant"}));

TEST(EoLocation, ProviderNamesIgnoreCaseAndDefaultToSQLite)
{
    EXPECT_EQ(EoLocation::parseProvider(QString()), EoLocation::Provider::SQLite);
    EXPECT_EQ(EoLocation::parseProvider(QStringLiteral("sqlite")), EoLocation::Provider::SQLite);
    EXPECT_EQ(EoLocation::parseProvider(QStringLiteral("POSTGRESQL")), EoLocation::Provider::PostgreSQL);
    EXPECT_FALSE(EoLocation::parseProvider(QStringLiteral("ODBC")).has_value());
}

} // namespace
} // namespace qel::objectmodel::test
