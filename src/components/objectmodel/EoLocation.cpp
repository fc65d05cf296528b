#include "EoLocation.h"

#include "QelHome.h"

#include <QDir>

namespace qel::objectmodel {

namespace {

const QString kProviderSQLite = QStringLiteral("SQLite");
const QString kProviderPostgreSQL = QStringLiteral("PostgreSQL");
const QString kLocalFolder = QStringLiteral("eo");
const QString kDatabaseSuffix = QStringLiteral(".eodb");

// Server names that stand for this machine, as on Windows (compared without regard to case).
bool isLocalServer(const QString& server)
{
    static const QStringList localNames{QString(), QStringLiteral("."), QStringLiteral("localhost"),
                                        QStringLiteral("(local)")};
    return localNames.contains(server, Qt::CaseInsensitive);
}

// A name that stays inside its folder: no separator of either system, no control character and
// not one of the two directory entries.
bool isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

XoResult EoLocation::resolve(const QString& provider, const QString& server, const QString& database,
                             EoLocation& location, QString& error)
{
    if (provider.isEmpty() || provider.compare(kProviderSQLite, Qt::CaseInsensitive) == 0) {
        location.m_provider = Provider::SQLite;
    } else if (provider.compare(kProviderPostgreSQL, Qt::CaseInsensitive) == 0) {
        error = QStringLiteral("The EO provider \"PostgreSQL\" is not available in this build");
        return XoNotSupported;
    } else {
        error = QStringLiteral("Unknown EO provider \"%1\" (expected \"SQLite\" or \"PostgreSQL\")")
                    .arg(provider);
        return XoNotSupported;
    }
    if (!isPlainFileName(database)) {
        error = database.isEmpty()
                    ? QStringLiteral("No EO database name given")
                    : QStringLiteral("The EO database name \"%1\" is not a plain file name").arg(database);
        return XoInvalidArgument;
    }
    location.m_local = isLocalServer(server);
    const QString folder = location.m_local ? QDir(platform::qelHome()).filePath(kLocalFolder) : server;
    location.m_server = server;
    location.m_database = database;
    location.m_filePath = QDir(folder).filePath(database + kDatabaseSuffix);
    return XoOk;
}

} // namespace qel::objectmodel
