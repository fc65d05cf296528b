#include "security/ApplicationNesting.h"

#include "security/SecurityTexts.h"
#include "security/TransferFiles.h"

#include <QHash>
#include <QList>

namespace qel::security {

namespace {

using RowIndex = QHash<QString, QList<XmlNode>>;

std::optional<QString> rowKey(XmlDoc& document, const XmlNode& row, const QString& keyColumn, QString& detail)
{
    std::optional<QString> key = row.ChildText(keyColumn);
    if (!key)
        detail = QString::fromLatin1(texts::kMissingKey).arg(document.name(), row.Name(), keyColumn);
    return key;
}

// The rows of a table document by their text in `keyColumn`, each list in document order.
bool indexRows(XmlDoc& document, const QString& keyColumn, RowIndex& index, QString& detail)
{
    XmlNode root = document.Root();
    XmlNode row;
    while (root.NextChild(true, row)) {
        const std::optional<QString> key = rowKey(document, row, keyColumn, detail);
        if (!key)
            return false;
        index[*key].append(row);
    }
    return true;
}

// Appends to every row of `parents` a container named after `children`'s table holding copies of
// the children whose key equals the parent's.
bool nestInto(XmlDoc& parents, const QString& keyColumn, XmlDoc& children, QString& detail)
{
    RowIndex index;
    if (!indexRows(children, keyColumn, index, detail))
        return false;
    const QString container = children.Root().Name();
    XmlNode root = parents.Root();
    XmlNode parent;
    while (root.NextChild(true, parent)) {
        const std::optional<QString> key = rowKey(parents, parent, keyColumn, detail);
        if (!key)
            return false;
        XmlNode nested = parent.AppendElement(container);
        for (const XmlNode& child : index.value(*key))
            CopyInto(nested, child);
    }
    return true;
}

} // namespace

bool nestApplications(XmlDoc& applications, XmlDoc& groups, XmlDoc& objects, QString& detail)
{
    return nestInto(groups, QString::fromLatin1(kGroupKey), objects, detail) &&
           nestInto(applications, QString::fromLatin1(kApplicationKey), groups, detail);
}

} // namespace qel::security
