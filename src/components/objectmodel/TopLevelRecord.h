#pragma once

#include "components/objectmodel/XoCollection.h"

#include <QString>

#include <cstdint>

namespace qel::objectmodel {

// One entry of XoDatabase::ListTopLevels.
struct TopLevelRecord
{
    QString name;
    QString libraryGuidText; // braced upper-case text of the library's LibraryGuid
    std::int32_t typeId = -1;
};

// Count() and Next(TopLevelRecord&), by library name, type id and name.
using XoTopLevelList = XoCollection<TopLevelRecord>;

} // namespace qel::objectmodel
