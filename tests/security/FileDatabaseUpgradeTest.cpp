#include "security/FileDatabaseUpgrade.h"

#include "PrintQString.h"
#include "RecordingStatusSink.h"
#include "SecurityTestDatabase.h"
#include "TempQelHome.h"
#include "security/FileDatabaseBackup.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::security;
using test::SecurityBackend;

namespace {

const QDateTime kEighthOfDecember(QDate(2026, 12, 8), QTime(1, 10, 24));

struct BackupName
{
    const char* database;
    const char* backup;
};

class BackupPath : public testing::TestWithParam<BackupName>
{
};

TEST_P(BackupPath, KeepsFolderAndExtension)
{
    EXPECT_EQ(FileDatabaseBackup::backupPathFor(QString::fromUtf8(GetParam().database), kEighthOfDecember),
              QString::fromUtf8(GetParam().backup));
}

INSTANTIATE_TEST_SUITE_P(
    Names, BackupPath,
    testing::Values(BackupName{"/data/devov.mdb", "/data/devov_backup.December 08, 2026, 011024.mdb"},
                    BackupName{"/data/devov.db", "/data/devov_backup.December 08, 2026, 011024.db"},
                    BackupName{"/data.d/devov", "/data.d/devov_backup.December 08, 2026, 011024"},
                    BackupName{"devov", "devov_backup.December 08, 2026, 011024"}));

TEST(DatabaseFileOf, TakesTheDataSourceUpToItsSemicolon)
{
    EXPECT_EQ(FileDatabaseBackup::databaseFileOf(
                  QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/devov.mdb;Mode=Share")),
              QStringLiteral("/srv/devov.mdb"));
    EXPECT_EQ(FileDatabaseBackup::databaseFileOf(QStringLiteral("DRIVER={Access};DBQ=/srv/devov.mdb;")),
              QStringLiteral("/srv/devov.mdb"));
    EXPECT_EQ(FileDatabaseBackup::databaseFileOf(QStringLiteral("Data Source=/srv/devov.mdb")), QString());
}

class FileDatabaseUpgradeTest : public testing::Test
{
protected:
    void make(bool constraints, const QString& kind = QString())
    {
        m_database = std::make_unique<test::SecurityTestDatabase>(SecurityBackend::SQLite, kind, constraints);
        m_file = m_database->settings().dataSource;
    }

    FileDatabaseUpgrade::Outcome upgrade()
    {
        return FileDatabaseUpgrade(m_connector, m_status, [] { return kEighthOfDecember; })
            .UpgradeAccessDatabase();
    }

    QString backupFile() const { return FileDatabaseBackup::backupPathFor(m_file, kEighthOfDecember); }

    // Whether the statement is refused by the database.
    bool refused(const QString& sql)
    {
        platform::SqlConnection connection(QStringLiteral("test"));
        QString error;
        EXPECT_TRUE(m_connector.ConnectSecurityDb(connection, error));
        return !connection.exec(sql);
    }

    qint64 roles(const QString& file)
    {
        platform::SqlConnection connection(QStringLiteral("test-backup"));
        platform::SqlTarget target;
        target.databaseName = file;
        EXPECT_TRUE(connection.open(target)) << connection.lastError().toStdString();
        const std::optional<QVariant> count =
            connection.scalar(QStringLiteral("SELECT COUNT(*) FROM KVTROLE"));
        return count ? count->toLongLong() : -1;
    }

    test::TempQelHome m_home;
    std::unique_ptr<test::SecurityTestDatabase> m_database;
    QString m_file;
    SecurityConnector m_connector{platform::Machine::at(m_home.path())};
    test::RecordingStatusSink m_status;
};

TEST_F(FileDatabaseUpgradeTest, BacksUpThenAddsEveryConstraint)
{
    make(false);
    m_database->exec(
        QStringLiteral("INSERT INTO KVTROLE (\"RoleID\", \"RoleName\") VALUES ('R1', 'Operator')"));
    m_database->exec(QStringLiteral("CREATE INDEX keep_me ON KVTROLE (\"RoleName\")"));
    EXPECT_EQ(upgrade(), FileDatabaseUpgrade::Outcome::Upgraded);
    EXPECT_TRUE(m_status.messages.isEmpty());
    EXPECT_EQ(roles(backupFile()), 1);
    EXPECT_EQ(roles(m_file), 1) << "the rows survive the rebuild";

    EXPECT_TRUE(
        refused(QStringLiteral("INSERT INTO KVTROLE (\"RoleID\", \"RoleName\") VALUES ('R1', 'Other')")));
    EXPECT_TRUE(
        refused(QStringLiteral("INSERT INTO KVTROLE (\"RoleID\", \"RoleName\") VALUES ('R2', 'Operator')")));
    EXPECT_FALSE(refused(QStringLiteral("INSERT INTO KVTAPPL (\"ApplID\", \"ApplName\") VALUES (1, 'A')")));
    EXPECT_TRUE(refused(QStringLiteral("INSERT INTO KVTAPPL (\"ApplID\", \"ApplName\") VALUES (2, 'A')")));
    EXPECT_FALSE(refused(
        QStringLiteral("INSERT INTO SECGROUP (\"GroupID\", \"ApplID\", \"GroupName\") VALUES (1, 1, 'G')")));
    EXPECT_TRUE(refused(
        QStringLiteral("INSERT INTO SECGROUP (\"GroupID\", \"ApplID\", \"GroupName\") VALUES (2, 1, 'G')")));
    EXPECT_FALSE(refused(
        QStringLiteral("INSERT INTO SECOBJ (\"ApplID\", \"GroupID\", \"SecObjName\") VALUES (1, 1, 'O')")));
    EXPECT_TRUE(refused(
        QStringLiteral("INSERT INTO SECOBJ (\"ApplID\", \"GroupID\", \"SecObjName\") VALUES (1, 1, 'O')")));
    EXPECT_TRUE(refused(QStringLiteral("CREATE INDEX keep_me ON KVTROLE (\"RoleID\")")))
        << "the index was made again";
}

// Rows that break one constraint keep that one out; the others are still added.
TEST_F(FileDatabaseUpgradeTest, RowsBreakingAConstraintLeaveOnlyThatOneOut)
{
    make(false);
    m_database->exec(QStringLiteral(
        "INSERT INTO KVTROLE (\"RoleID\", \"RoleName\") VALUES ('R1', 'Same'), ('R2', 'Same')"));
    EXPECT_EQ(upgrade(), FileDatabaseUpgrade::Outcome::Upgraded);
    EXPECT_TRUE(m_status.messages.isEmpty());
    EXPECT_TRUE(
        refused(QStringLiteral("INSERT INTO KVTROLE (\"RoleID\", \"RoleName\") VALUES ('R1', 'Third')")));
    EXPECT_FALSE(
        refused(QStringLiteral("INSERT INTO KVTROLE (\"RoleID\", \"RoleName\") VALUES ('R3', 'Same')")));
    EXPECT_FALSE(refused(QStringLiteral("INSERT INTO KVTAPPL (\"ApplID\", \"ApplName\") VALUES (1, 'A')")));
    EXPECT_TRUE(refused(QStringLiteral("INSERT INTO KVTAPPL (\"ApplID\", \"ApplName\") VALUES (2, 'A')")));
}

TEST_F(FileDatabaseUpgradeTest, ConstraintsAlreadyThereAreLeftAloneSilently)
{
    make(true, QStringLiteral("MSACCESS"));
    EXPECT_EQ(upgrade(), FileDatabaseUpgrade::Outcome::Upgraded);
    EXPECT_EQ(upgrade(), FileDatabaseUpgrade::Outcome::Upgraded) << "a second run in the same second";
    EXPECT_TRUE(m_status.messages.isEmpty());
    EXPECT_TRUE(QFileInfo(backupFile()).isFile());
    const QDir folder(QFileInfo(m_file).absolutePath());
    EXPECT_EQ(folder.entryList({QStringLiteral("*_backup.*")}, QDir::Files).size(), 1)
        << "one backup, replaced";
    EXPECT_TRUE(folder.entryList({QStringLiteral(".qel-backup-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(FileDatabaseUpgradeTest, AFailedBackupRunsNoStatement)
{
    make(false);
    ASSERT_TRUE(QDir().mkpath(backupFile())); // a folder where the backup would go
    EXPECT_EQ(upgrade(), FileDatabaseUpgrade::Outcome::BackupFailed);
    EXPECT_EQ(m_status.messages,
              QStringList{QStringLiteral("Backup failed for %1. The database is unchanged.").arg(m_file)});
    EXPECT_FALSE(refused(
        QStringLiteral("INSERT INTO KVTROLE (\"RoleID\", \"RoleName\") VALUES ('R1', 'A'), ('R1', 'A')")));
}

TEST_F(FileDatabaseUpgradeTest, OtherKindsAreLeftAlone)
{
    make(false, QStringLiteral("SQLSERVER"));
    EXPECT_EQ(upgrade(), FileDatabaseUpgrade::Outcome::NotFileDatabase);
    EXPECT_TRUE(m_status.messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(backupFile()));
}

TEST_F(FileDatabaseUpgradeTest, AnUnreachableDatabaseIsReported)
{
    make(false);
    m_database->configureUnreachable();
    EXPECT_EQ(upgrade(), FileDatabaseUpgrade::Outcome::ConnectFailed);
    EXPECT_EQ(m_status.messages, QStringList{QStringLiteral("Error: Failed to connect to the database.")});
}

} // namespace
