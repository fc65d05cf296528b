#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace qel::objectmodel {

// A type as stored; the definition is opaque to the component and may be absent.
struct EoTypeRow
{
    std::int64_t rowId = 0;
    std::int32_t typeId = 0;
    QString name;
    bool listed = true;
    std::optional<QByteArray> definition;
};

} // namespace qel::objectmodel
