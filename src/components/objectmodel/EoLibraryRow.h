#pragma once

#include <QString>
#include <QUuid>

#include <cstdint>

namespace qel::objectmodel {

// A library as stored. A null QString is an absent text.
struct EoLibraryRow
{
    std::int64_t rowId = 0;
    QUuid guid;
    QString name;
    QString textA;
    QString textB;
    std::uint32_t number = 0;
};

} // namespace qel::objectmodel
