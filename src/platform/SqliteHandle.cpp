#include "platform/SqliteHandle.h"

#include "platform/SqlConnection.h"

#include <QSqlDriver>

namespace qel::platform {

namespace {

// What QSQLITE's driver handle holds.
constexpr char kSqliteHandleType[] = "sqlite3*";

} // namespace

sqlite3* sqliteHandle(const SqlConnection& connection)
{
    if (!connection.isOpen())
        return nullptr;
    const QVariant handle = connection.database().driver()->handle();
    if (qstrcmp(handle.typeName(), kSqliteHandleType) != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace qel::platform
