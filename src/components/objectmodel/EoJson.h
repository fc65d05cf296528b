#pragma once

#include "components/objectmodel/EoContent.h"
#include "components/objectmodel/XoOutcome.h"

#include <QByteArray>
#include <QString>

namespace qel::objectmodel {

// The JSON form of EoContent (docs/administration.md, "EO databases"):
// {"libraries":[{"name","guid","textA","textB","number","types":[{"name","id","listed","definition"}],
//  "topLevels":[{"type","name","textA","textB","partCount","parts":[...]}]}]}
// with byte strings in base64 and absent texts as null.
class EoJson
{
public:
    // Checks everything that can be checked without a database: member types and ranges, base64,
    // names given, types of TopLevels known, no name, GUID, TypeId or TopLevel twice. A missing
    // GUID is generated. XoMalformedData with a message that names the member at fault.
    static XoOutcome parse(const QByteArray& json, EoContent& content);
    static QByteArray write(const EoContent& content);
};

} // namespace qel::objectmodel
