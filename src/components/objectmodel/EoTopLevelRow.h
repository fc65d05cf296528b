#pragma once

#include <QString>
#include <QUuid>

#include <cstdint>

namespace qel::objectmodel {

// A TopLevel as stored, with the names of its library and type. A null QString is an absent text.
struct EoTopLevelRow
{
    std::int64_t rowId = 0;
    QUuid libraryGuid;
    QString libraryName;
    std::int64_t typeRowId = 0;
    std::int32_t typeId = 0;
    QString typeName;
    QString name;
    QString textA;
    QString textB;
    std::uint32_t partCount = 0;
};

} // namespace qel::objectmodel
