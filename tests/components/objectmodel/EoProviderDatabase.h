#pragma once

#include "EoTestDatabase.h"

#include "components/objectmodel/EoLocation.h"

#include <gtest/gtest.h>

namespace qel::objectmodel::test {

// A throwaway EO database of the test's provider, made the machine's current one: a SQLite file of a
// temporary QEL_HOME, or a database of the PostgreSQL test server (dropped afterwards). PostgreSQL
// cases are skipped unless QEL_TEST_PG=1 (scripts/with-postgres.sh).
class EoProviderDatabase : public ::testing::TestWithParam<EoLocation::Provider>
{
protected:
    // `content`: JSON the database is loaded with (EoTestDatabase::kContent, say); none when empty.
    explicit EoProviderDatabase(QByteArray content = {});
    void SetUp() override;
    void TearDown() override;

    EoAdmin admin() { return EoAdmin(m_machine, m_sink); }
    QString providerName() const { return EoLocation::providerName(GetParam()); }
    const QString& database() const { return m_database; }
    // A further database of the test's provider, named after the test's own and dropped with it, on
    // the server named (empty: the local one).
    QString createDatabase(const QString& suffix, const QString& server = QString());
    // The name such a database has, created or not (a missing database is named so too).
    QString databaseNamed(const QString& suffix) const;
    // The local server under a name that is none of the local aliases: a folder of this machine for
    // SQLite, the test server's host:port for PostgreSQL.
    QString namedServer();
    // Into and out of the test's database, or the one named (on the server named).
    void load(const QByteArray& json, const QString& database = QString(), const QString& server = QString());
    QByteArray dump(const QString& database = QString(), const QString& server = QString());
    // Runs statements on a database of the test's provider directly, to plant a fault in it.
    void execIn(const QString& database, const QStringList& statements);
    // What the same JSON dumps as from a SQLite database: the reference for every provider.
    QByteArray sqliteDumpOf(const QByteArray& json);

    qel::test::TempQelHome m_home;
    platform::Machine m_machine;
    platform::Registry m_registry;
    qel::test::RecordingStatusSink m_sink;

private:
    QByteArray m_content;
    QString m_database;
    QStringList m_created; // what TearDown drops
};

inline const auto kProviders =
    ::testing::Values(EoLocation::Provider::SQLite, EoLocation::Provider::PostgreSQL);

inline std::string providerCaseName(const ::testing::TestParamInfo<EoLocation::Provider>& info)
{
    return EoLocation::providerName(info.param).toStdString();
}

} // namespace qel::objectmodel::test
