#pragma once

#include <QSqlDatabase>
#include <QString>

namespace qel::securitydb {

// The kinds of database the security component reports. ORACLE and MSACCESS change how the transfer
// writes SQL; every other kind is handled like SQL Server.
inline constexpr char kKindOracle[] = "ORACLE";
inline constexpr char kKindAccess[] = "MSACCESS";
inline constexpr char kKindSqlServer[] = "SQLSERVER";
inline constexpr char kKindSQLite[] = "SQLITE";
inline constexpr char kKindPostgreSQL[] = "POSTGRESQL";

// The kind for the database product an ODBC driver names ("Oracle", "ACCESS", "Microsoft SQL
// Server", or the name itself in upper case: "POSTGRESQL", "SQLITE").
QString kindOfOdbcProduct(const QString& productName);

// The product name that the ODBC driver of an open QODBC connection reports (SQL_DBMS_NAME); empty
// when it cannot be asked.
QString odbcProductName(const QSqlDatabase& database);

} // namespace qel::securitydb
