#pragma once

#include "platform/Machine.h"

namespace qel::app {
class CStatusPage;
class DropDownList;
} // namespace qel::app

namespace qel::eo {

// Reads the names of the libraries of the database in the page's connection fields into `list`,
// sorted, when the fields changed since it was last filled; a database that cannot be read is said in
// the page's status box and asked again at the next drop-down.
void fillLibraryNames(const platform::Machine& machine, app::CStatusPage& page, app::DropDownList& list);

} // namespace qel::eo
