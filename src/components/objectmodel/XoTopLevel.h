#pragma once

#include "components/objectmodel/XoCollection.h"
#include "components/objectmodel/XoResult.h"

#include <QString>

#include <cstdint>

namespace qel::objectmodel {

// One TopLevel instance, as read by the call that gave it. A null QString is an absent text.
class XoTopLevel
{
public:
    XoTopLevel() = default;
    XoTopLevel(QString name, QString textA, QString textB, QString libraryName, QString typeName,
               std::uint32_t partCount);

    XoResult Name(QString& name) const;
    XoResult TextB(QString& text) const;
    XoResult TextA(QString& text) const;
    XoResult LibraryName(QString& name) const;
    XoResult TypeName(QString& name) const;
    // The TopLevel's own count of parts; it may exceed the number of parts stored.
    XoResult PartCount(std::uint32_t& count) const;

private:
    QString m_name;
    QString m_textA;
    QString m_textB;
    QString m_libraryName;
    QString m_typeName;
    std::uint32_t m_partCount = 0;
};

// The TopLevels of a database, by library name, type id and name.
using XoTopLevels = XoCollection<XoTopLevel>;

} // namespace qel::objectmodel
