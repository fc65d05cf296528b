#include "components/objectmodel/XoLibrary.h"

#include "platform/Guid.h"

#include <algorithm>

namespace qel::objectmodel {

XoLibrary::XoLibrary(QUuid guid, QString name, std::vector<XoType> types)
    : m_guid(guid), m_name(std::move(name)), m_types(std::move(types))
{
}

XoResult XoLibrary::LibraryGuid(QUuid& guid) const
{
    guid = m_guid;
    return XoOk;
}

XoResult XoLibrary::GetType(const QString& name, XoType& type) const
{
    const auto found = std::find_if(m_types.begin(), m_types.end(), [&name](const XoType& candidate) {
        QString candidateName;
        candidate.Name(candidateName);
        return candidateName.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (found == m_types.end())
        return XoNotFound;
    type = *found;
    return XoOk;
}

XoResult XoLibrary::GetTypes(XoTypes& types) const
{
    types = XoTypes(m_types);
    return XoOk;
}

XoResult XoLibrary::TypeLibGuidText(QString& text) const
{
    text = platform::guidToText(m_guid);
    return XoOk;
}

XoResult XoLibrary::Name(QString& name) const
{
    name = m_name;
    return XoOk;
}

} // namespace qel::objectmodel
