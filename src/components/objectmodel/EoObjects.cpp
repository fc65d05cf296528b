#include "components/objectmodel/EoObjects.h"

namespace qel::objectmodel {

XoLibrary makeLibrary(const EoLibraryRow& library, const std::vector<EoTypeRow>& types)
{
    std::vector<XoType> objects;
    objects.reserve(types.size());
    for (const EoTypeRow& type : types)
        objects.emplace_back(type.name, type.typeId, type.listed);
    return XoLibrary(library.guid, library.name, std::move(objects));
}

XoTopLevel makeTopLevel(const EoTopLevelRow& topLevel)
{
    return XoTopLevel(topLevel.name, topLevel.textA, topLevel.textB, topLevel.libraryName, topLevel.typeName,
                      topLevel.partCount);
}

} // namespace qel::objectmodel
