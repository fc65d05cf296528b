#pragma once

#include "components/objectmodel/EoLibraryRow.h"
#include "components/objectmodel/EoTopLevelRow.h"
#include "components/objectmodel/EoTypeRow.h"

#include <QByteArray>

#include <vector>

namespace qel::objectmodel {

// Libraries with their types and TopLevels, as an administrator loads or dumps them.
struct EoContent
{
    struct TopLevel
    {
        EoTopLevelRow row; // typeId and typeName name its type; row ids are not used
        std::vector<QByteArray> parts;
    };
    struct Library
    {
        EoLibraryRow row;
        std::vector<EoTypeRow> types;
        std::vector<TopLevel> topLevels;
    };

    std::vector<Library> libraries;
};

} // namespace qel::objectmodel
