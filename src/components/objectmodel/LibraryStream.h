#pragma once

#include "components/objectmodel/EoTypeRow.h"
#include "components/objectmodel/XoOutcome.h"

#include <QByteArray>

#include <vector>

namespace qel::objectmodel {

// The data stream of a library: its types with their definitions, in the component's own
// versioned layout (docs/formats.md, "EO library data stream").
class LibraryStream
{
public:
    static QByteArray write(const std::vector<EoTypeRow>& types);
    // XoMalformedData with a message for a stream that is truncated, of another version, has
    // counts beyond its size, a type without a name, a repeated TypeId or name, or bytes left over.
    static XoOutcome read(const QByteArray& data, std::vector<EoTypeRow>& types);
};

} // namespace qel::objectmodel
