#pragma once

#include <QString>

namespace qel::test {

// Overwrites one page in the middle of a SQLite database file with garbage, as a failing disk
// would: the header and most rows stay readable, a read that reaches that page fails. The file
// must have no write-ahead log pending (all its connections closed). Fails the test when the
// file is not a SQLite database of at least three pages.
void damageMiddlePage(const QString& databaseFile);

} // namespace qel::test
