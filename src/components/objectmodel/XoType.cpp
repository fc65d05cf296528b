#include "components/objectmodel/XoType.h"

namespace qel::objectmodel {

XoType::XoType(QString name, std::int32_t typeId, bool listed)
    : m_name(std::move(name)), m_typeId(typeId), m_listed(listed)
{
}

XoResult XoType::TypeId(std::int32_t& typeId) const
{
    typeId = m_typeId;
    return XoOk;
}

XoResult XoType::Listed(std::int32_t& listed) const
{
    listed = m_listed ? 1 : 0;
    return XoOk;
}

XoResult XoType::Name(QString& name) const
{
    name = m_name;
    return XoOk;
}

} // namespace qel::objectmodel
