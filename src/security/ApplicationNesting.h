#pragma once

#include "security/XmlDoc.h"

#include <QString>

namespace qel::security {

// Builds the applications file from the three table documents: under each SECGROUP row a SECOBJ
// container with copies of the objects of that group (same GroupID text), under each KVTAPPL row a
// SECGROUP container with copies of the groups of that application (same ApplID text). Keys compare
// exactly, case-sensitive; rows keep their document order and their position in their own table.
// Rows are indexed by key once, so the work grows with the number of rows, not their product.
// false with a detail when a row that takes part has no key text.
bool nestApplications(XmlDoc& applications, XmlDoc& groups, XmlDoc& objects, QString& detail);

} // namespace qel::security
