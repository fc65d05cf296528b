#pragma once

#include "EoLibraryRow.h"
#include "EoTopLevelRow.h"
#include "EoTypeRow.h"
#include "XoLibrary.h"
#include "XoTopLevel.h"

#include <vector>

namespace qel::objectmodel {

// The objects handed to callers, made from stored rows.
XoLibrary makeLibrary(const EoLibraryRow& library, const std::vector<EoTypeRow>& types);
XoTopLevel makeTopLevel(const EoTopLevelRow& topLevel);

} // namespace qel::objectmodel
