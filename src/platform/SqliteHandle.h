#pragma once

struct sqlite3;

namespace qel::platform {

class SqlConnection;

// The SQLite library's own handle of an open SQLite connection, for what Qt SQL does not offer;
// nullptr for a connection of another kind or one that is not open.
sqlite3* sqliteHandle(const SqlConnection& connection);

} // namespace qel::platform
