#pragma once

#include "components/objectmodel/XoCollection.h"
#include "components/objectmodel/XoResult.h"
#include "components/objectmodel/XoType.h"

#include <QString>
#include <QUuid>

#include <vector>

namespace qel::objectmodel {

// One EO library with its types, as read by the call that gave it.
class XoLibrary
{
public:
    XoLibrary() = default;
    XoLibrary(QUuid guid, QString name, std::vector<XoType> types);

    XoResult LibraryGuid(QUuid& guid) const;
    // The type of that name, compared without regard to case; XoNotFound when there is none.
    XoResult GetType(const QString& name, XoType& type) const;
    XoResult GetTypes(XoTypes& types) const;
    // The LibraryGuid in braced upper-case text.
    XoResult TypeLibGuidText(QString& text) const;
    XoResult Name(QString& name) const;

private:
    QUuid m_guid;
    QString m_name;
    std::vector<XoType> m_types;
};

// The libraries of a database, in name order.
using XoLibraries = XoCollection<XoLibrary>;

} // namespace qel::objectmodel
