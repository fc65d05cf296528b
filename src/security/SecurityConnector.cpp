#include "security/SecurityConnector.h"

#include "components/security/DatabaseKind.h"
#include "components/security/DevOvDataSource.h"
#include "platform/Logging.h"
#include "security/SecurityTexts.h"

namespace qel::security {

namespace {

constexpr char kOraclePrefix[] = "DEVOV.";

} // namespace

bool SecurityConnector::ConnectSecurityDb(platform::SqlConnection& connection, QString& errorText)
{
    securitydb::DevOvDataSource component(m_machine);
    QString reason;
    if (!component.open(connection, reason)) {
        qCWarning(lcSecurity).noquote() << reason;
        errorText = QString::fromLatin1(texts::kConnectFailed);
        return false;
    }
    m_dataSource = component.dataSource();
    m_dbKind = component.kind();
    return true;
}

QString SecurityConnector::qualifiedTable(const QString& table) const
{
    return m_dbKind == QLatin1String(securitydb::kKindOracle) ? QLatin1String(kOraclePrefix) + table : table;
}

} // namespace qel::security
