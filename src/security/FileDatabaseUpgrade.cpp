#include "security/FileDatabaseUpgrade.h"

#include "components/security/DatabaseKind.h"
#include "platform/Logging.h"
#include "security/FileDatabaseBackup.h"
#include "security/SQLiteConstraints.h"
#include "security/SecurityTexts.h"

namespace qel::security {

namespace {

const QString kUpgradeConnection = QStringLiteral("security");

// What an Access database is given; each may fail (the key or constraint exists, rows break it)
// without stopping the others.
const char* const kAccessStatements[] = {
    "ALTER TABLE KVTRole ALTER COLUMN RoleID TEXT(40) PRIMARY KEY",
    "ALTER TABLE KVTRole ALTER COLUMN RoleName TEXT(255) UNIQUE",
    "ALTER TABLE KVTAppl ALTER COLUMN ApplName TEXT(255) UNIQUE",
    "ALTER TABLE SecGroup ADD CONSTRAINT UC_GROUP UNIQUE (ApplID, GroupName)",
    "ALTER TABLE SecObj ADD CONSTRAINT UC_SECOBJ UNIQUE (ApplID, GroupID, SecObjName)",
};

bool isFileDatabase(const QString& kind)
{
    return kind == QLatin1String(securitydb::kKindAccess) || kind == QLatin1String(securitydb::kKindSQLite);
}

} // namespace

QString FileDatabaseUpgrade::databaseFile(const platform::SqlConnection& connection) const
{
    // SQLite's data source is the file itself; an ODBC connection string names it.
    if (connection.dialect().kind() == platform::SqlDialect::Kind::SQLite)
        return m_connector.dataSource();
    return FileDatabaseBackup::databaseFileOf(m_connector.dataSource());
}

FileDatabaseUpgrade::Outcome FileDatabaseUpgrade::UpgradeAccessDatabase()
{
    platform::SqlConnection connection(kUpgradeConnection);
    QString errorText;
    if (!m_connector.ConnectSecurityDb(connection, errorText)) {
        m_status.showStatus(errorText);
        return Outcome::ConnectFailed;
    }
    if (!isFileDatabase(m_connector.dbKind()))
        return Outcome::NotFileDatabase;

    const QString database = databaseFile(connection);
    const QString backup = FileDatabaseBackup::backupPathFor(database, m_now());
    QString error;
    if (!FileDatabaseBackup::make(connection, database, backup, error)) {
        qCWarning(lcSecurity).noquote() << "Backup of" << database << "to" << backup << "failed:" << error;
        m_status.showStatus(QString::fromLatin1(texts::kBackupFailed).arg(database));
        return Outcome::BackupFailed;
    }

    if (connection.dialect().kind() == platform::SqlDialect::Kind::SQLite) {
        SQLiteConstraints::addAll(connection);
        return Outcome::Upgraded;
    }
    for (const char* statement : kAccessStatements) {
        if (!connection.exec(QString::fromLatin1(statement)))
            qCInfo(lcSecurity).noquote() << statement << ":" << connection.lastError();
    }
    return Outcome::Upgraded;
}

} // namespace qel::security
