#include "components/objectmodel/EoLocation.h"

#include "platform/QelHome.h"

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

} // namespace

std::optional<EoLocation::Provider> EoLocation::parseProvider(const QString& name)
{
    if (name.isEmpty() || name.compare(kProviderSQLite, Qt::CaseInsensitive) == 0)
        return Provider::SQLite;
    if (name.compare(kProviderPostgreSQL, Qt::CaseInsensitive) == 0)
        return Provider::PostgreSQL;
    return std::nullopt;
}

QString EoLocation::providerName(Provider provider)
{
    return provider == Provider::SQLite ? kProviderSQLite : kProviderPostgreSQL;
}

bool EoLocation::checkDatabaseName(const QString& database, QString& error)
{
    if (database.isEmpty()) {
        error = QStringLiteral("No EO database name given");
        return false;
    }
    const bool plain =
        database != QLatin1String(".") && database != QLatin1String("..") &&
        std::none_of(database.begin(), database.end(), [](QChar c) {
            return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
        });
    if (!plain)
        error = QStringLiteral("The EO database name \"%1\" is not a plain file name").arg(database);
    return plain;
}

XoResult EoLocation::resolve(const QString& provider, const QString& server, const QString& database,
                             EoLocation& location, QString& error)
{
    const std::optional<Provider> parsed = parseProvider(provider);
    if (!parsed) {
        error = QStringLiteral("Unknown EO provider \"%1\" (expected \"%2\" or \"%3\")")
                    .arg(provider, kProviderSQLite, kProviderPostgreSQL);
        return XoNotSupported;
    }
    if (*parsed != Provider::SQLite) {
        error = QStringLiteral("The EO provider \"%1\" is not available in this build")
                    .arg(providerName(*parsed));
        return XoNotSupported;
    }
    if (!checkDatabaseName(database, error))
        return XoInvalidArgument;
    location.m_local = isLocalServer(server);
    const QString folder = location.m_local ? QDir(platform::qelHome()).filePath(kLocalFolder) : server;
    location.m_database = database;
    location.m_filePath = QDir(folder).filePath(database + kDatabaseSuffix);
    return XoOk;
}

} // namespace qel::objectmodel
