#pragma once

#include "platform/SqlConnection.h"

#include <QString>
#include <QStringList>

namespace qel::security {

// The constraints of the security tables, added to a SQLite database in SQLite's own terms: unique
// indexes named after the constraints, and the roles' primary key through a rebuild of the table,
// which is the only way SQLite adds one. Each step stands alone: one that fails (the constraint is
// there already, rows break it) changes nothing and the next still runs.
class SQLiteConstraints
{
public:
    static void addAll(platform::SqlConnection& connection);

    // false with the reason when the table has a primary key already or its rows break the new one.
    static bool addPrimaryKey(platform::SqlConnection& connection, const QString& table,
                              const QString& column, const QString& constraint, const QString& columnType,
                              QString& error);
    // false with the reason when a unique index on these columns exists or the rows break it.
    static bool addUnique(platform::SqlConnection& connection, const QString& table,
                          const QStringList& columns, const QString& constraint, QString& error);
};

} // namespace qel::security
