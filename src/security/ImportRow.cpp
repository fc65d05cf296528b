#include "security/ImportRow.h"

#include "security/SecurityTexts.h"
#include "security/XmlNode.h"

namespace qel::security {

ImportRow ImportRow::read(RowWriter writer, const XmlNode& row, bool profilesFile)
{
    ImportRow result;
    result.name = row.Name();
    XmlNode node = row;
    QString name;
    QString value;
    while (node.NextLeaf(name, value)) {
        if (isSkippedField(writer, name, value))
            continue;
        if (replacesGroup(writer, name, profilesFile))
            result.groupDeletions.append({name, value});
        result.fields.append({name, value});
    }
    // A statement needs a column to name; the other writers add a row of defaults.
    if (result.fields.isEmpty() && writer == RowWriter::Statement)
        result.refusal = QString::fromLatin1(texts::kEmptyRow).arg(result.name);
    return result;
}

} // namespace qel::security
