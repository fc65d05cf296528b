#include "security/TransferTable.h"

namespace qel::security {

TransferTable TransferTable::read(XmlDoc& document)
{
    TransferTable table;
    XmlNode root = document.Root();
    table.name = root.Name();
    XmlNode row;
    while (root.NextChild(true, row)) {
        QList<TransferField> fields;
        TransferField field;
        while (row.NextLeaf(field.name, field.value))
            fields.append(field);
        table.rows.append(fields);
    }
    return table;
}

} // namespace qel::security
