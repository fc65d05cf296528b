#pragma once

#include "SecurityTestDatabase.h"

#include <QString>

namespace qel::test {

// Fills a fresh security database with a fixed set of rows whose values a transfer file must carry
// exactly: blanks, tabs and line ends alone and around text, quotes and markup, SQL and format
// syntax, text beyond ASCII and the BMP, a 64 KiB definition, NULLs and empty text, the extremes
// of 32-bit integers, doubles that need all their digits, and time stamps with and without a
// fraction. Its applications cover groups and objects in another order than their applications',
// an application without groups, a group without objects, two applications of one ApplID, and
// groups and objects that belong to nothing. `prefix` is "DEVOV." on the kind ORACLE.
void fillHostileSecurityDatabase(SecurityTestDatabase& database, const QString& prefix = QString());

} // namespace qel::test
