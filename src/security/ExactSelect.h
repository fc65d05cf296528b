#pragma once

#include "platform/SqlDialect.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QString>

namespace qel::security {

// The select list that reads a table's columns for the export so that each value arrives as the
// database holds it, each column under its own name, from the table aliased `alias`:
// - integers and time stamps as the database's own text, since a driver may cut the one (ODBC reads
//   a 64-bit integer of SQLite as 32 bits) and rounds the other to milliseconds (PostgreSQL keeps
//   microseconds); one form on every provider ("2003-07-04 09:05:00.120261");
// - on SQLite, text as its bytes, which SQLite would otherwise hand over with U+FFFD in place of
//   what is not UTF-8 (and of encoded surrogates and U+FFFE), so that the export can refuse it.
QString exactSelectList(const platform::SqlDialect& dialect, const QSqlRecord& columns, const QString& alias);
// The same for one column, read by `expression`, without a name.
QString exactColumn(const platform::SqlDialect& dialect, const QSqlField& column, const QString& expression);

} // namespace qel::security
