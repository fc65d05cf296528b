#include "components/security/DevOvDataSource.h"

#include "components/security/DatabaseKind.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace qel::securitydb {

namespace {

using platform::SqlDialect;
using platform::SqlTarget;

// Long enough for another process's write to finish.
const QString kBusyTimeout = QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000");
const QString kOpenUri = QStringLiteral("QSQLITE_OPEN_URI");

// A file: URI that lets SQLite open the file read-write but not create it ("mode=rw"), or create
// it too ("mode=rwc"). Percent-encoding keeps '?', '#' and '%' in the path as they are.
QString sqliteUri(const QString& path, DevOvDataSource::Missing missing)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(missing == DevOvDataSource::Missing::Create ? QStringLiteral("mode=rwc")
                                                             : QStringLiteral("mode=rw"));
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

bool DevOvDataSource::openSQLite(platform::SqlConnection& connection, Missing missing, QString& error)
{
    const QString& path = m_settings.dataSource;
    if (missing == Missing::Fail && !QFileInfo(path).isFile()) {
        error = QStringLiteral("The security database %1 does not exist (\"qeladmin sec init\" creates it)")
                    .arg(path);
        return false;
    }
    if (missing == Missing::Create && !QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("Cannot create the folder of %1").arg(path);
        return false;
    }
    SqlTarget target;
    target.kind = SqlDialect::Kind::SQLite;
    target.databaseName = sqliteUri(path, missing);
    target.options = {kOpenUri, kBusyTimeout};
    if (!connection.open(target)) {
        error = QStringLiteral("Cannot open the security database %1: %2").arg(path, connection.lastError());
        return false;
    }
    return true;
}

bool DevOvDataSource::open(platform::SqlConnection& connection, QString& error, Missing missing)
{
    if (!SecuritySettings::read(m_machine, m_settings, error))
        return false;
    if (m_settings.dataSource.isEmpty()) {
        error = QStringLiteral("No data source is configured for the security database (\"qeladmin sec use\" "
                               "sets one)");
        return false;
    }
    QString kind;
    switch (m_settings.provider) {
    case SecuritySettings::Provider::SQLite:
        if (!openSQLite(connection, missing, error))
            return false;
        kind = QString::fromLatin1(kKindSQLite);
        break;
    case SecuritySettings::Provider::PostgreSQL: {
        // libpq reads the key=value connection string itself; host and port stay libpq's defaults
        // unless the string names them.
        SqlTarget target;
        target.kind = SqlDialect::Kind::PostgreSQL;
        target.options = {m_settings.dataSource};
        if (!connection.open(target)) {
            error = QStringLiteral("Cannot connect to the PostgreSQL security database: %1")
                        .arg(connection.lastError());
            return false;
        }
        kind = QString::fromLatin1(kKindPostgreSQL);
        break;
    }
    case SecuritySettings::Provider::Odbc: {
        SqlTarget target;
        target.kind = SqlDialect::Kind::Odbc;
        target.databaseName = m_settings.dataSource;
        if (!connection.open(target)) {
            error = QStringLiteral("Cannot connect to the ODBC security database: %1")
                        .arg(connection.lastError());
            return false;
        }
        kind = kindOfOdbcProduct(odbcProductName(connection.database()));
        break;
    }
    }
    m_dataSource = m_settings.dataSource;
    m_kind = m_settings.kind.isEmpty() ? kind : m_settings.kind;
    return true;
}

} // namespace qel::securitydb
