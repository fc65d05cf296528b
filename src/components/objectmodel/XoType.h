#pragma once

#include "components/objectmodel/XoCollection.h"
#include "components/objectmodel/XoResult.h"

#include <QString>

#include <cstdint>

namespace qel::objectmodel {

// One type of an EO library. A value: it stays valid after the call that gave it.
class XoType
{
public:
    XoType() = default;
    XoType(QString name, std::int32_t typeId, bool listed);

    XoResult TypeId(std::int32_t& typeId) const;
    // Non-zero when the type is offered in type lists.
    XoResult Listed(std::int32_t& listed) const;
    XoResult Name(QString& name) const;

private:
    QString m_name;
    std::int32_t m_typeId = -1;
    bool m_listed = false;
};

// The types of a library, in TypeId order.
using XoTypes = XoCollection<XoType>;

} // namespace qel::objectmodel
