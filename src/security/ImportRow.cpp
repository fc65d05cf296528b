#include "security/ImportRow.h"

#include "security/SecurityTexts.h"
#include "security/TransferFileReader.h"

namespace qel::security {

ImportRow ImportRow::read(RowWriter writer, const TransferRow& row, bool profilesFile)
{
    ImportRow result;
    result.name = row.name;
    for (const TransferField& field : row.fields) {
        if (isSkippedField(writer, field.name, field.value))
            continue;
        if (replacesGroup(writer, field.name, profilesFile))
            result.groupDeletions.append({field.name, field.value});
        result.fields.append({field.name, field.value});
    }
    // A statement needs a column to name; the other writers add a row of defaults.
    if (result.fields.isEmpty() && writer == RowWriter::Statement)
        result.refusal = QString::fromLatin1(texts::kEmptyRow).arg(result.name);
    return result;
}

} // namespace qel::security
