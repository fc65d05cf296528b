#include "components/security/DatabaseKind.h"

#include "platform/Logging.h"

#include <QSqlDriver>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

namespace qel::securitydb {

QString kindOfOdbcProduct(const QString& productName)
{
    const QString name = productName.trimmed();
    if (name.contains(QLatin1String("Oracle"), Qt::CaseInsensitive))
        return QString::fromLatin1(kKindOracle);
    if (name.compare(QLatin1String("ACCESS"), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(kKindAccess);
    if (name.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
        return QString::fromLatin1(kKindSqlServer);
    return name.toUpper();
}

QString odbcProductName(const QSqlDatabase& database)
{
    const QVariant handle = database.driver() != nullptr ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || handle.metaType().sizeOf() != sizeof(void*)) {
        qCWarning(lcSecurity) << "The ODBC driver gives no connection handle to ask for its product";
        return QString();
    }
    const auto connection = *static_cast<SQLHDBC const*>(handle.constData());
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN result = SQLGetInfo(connection, SQL_DBMS_NAME, name, SQLSMALLINT(sizeof(name)), &length);
    if (!SQL_SUCCEEDED(result)) {
        qCWarning(lcSecurity) << "The ODBC driver does not name its database product";
        return QString();
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(name));
}

} // namespace qel::securitydb
