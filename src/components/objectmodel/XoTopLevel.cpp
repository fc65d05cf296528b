#include "components/objectmodel/XoTopLevel.h"

namespace qel::objectmodel {

XoTopLevel::XoTopLevel(QString name, QString textA, QString textB, QString libraryName, QString typeName,
                       std::uint32_t partCount)
    : m_name(std::move(name)), m_textA(std::move(textA)), m_textB(std::move(textB)),
      m_libraryName(std::move(libraryName)), m_typeName(std::move(typeName)), m_partCount(partCount)
{
}

XoResult XoTopLevel::Name(QString& name) const
{
    name = m_name;
    return XoOk;
}

XoResult XoTopLevel::TextB(QString& text) const
{
    text = m_textB;
    return XoOk;
}

XoResult XoTopLevel::TextA(QString& text) const
{
    text = m_textA;
    return XoOk;
}

XoResult XoTopLevel::LibraryName(QString& name) const
{
    name = m_libraryName;
    return XoOk;
}

XoResult XoTopLevel::TypeName(QString& name) const
{
    name = m_typeName;
    return XoOk;
}

XoResult XoTopLevel::PartCount(std::uint32_t& count) const
{
    count = m_partCount;
    return XoOk;
}

} // namespace qel::objectmodel
