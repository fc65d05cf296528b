#pragma once

#include "components/objectmodel/XoOutcome.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace qel::objectmodel {

// The part stream of a TopLevel import: count N, then per part the byte 0, its index and its size
// (32-bit little-endian each) and its bytes.
class TopLevelPartStream
{
public:
    // XoMalformedData with a message for a stream whose count is not expectedCount, that is
    // truncated, has a record of another kind or out of order, or bytes left over. The parts are
    // views into `stream`, not copies (a TopLevel's parts are as large as its stream): they are
    // valid while `stream` lives unchanged.
    static XoOutcome read(const QByteArray& stream, std::uint32_t expectedCount,
                          std::vector<QByteArray>& parts);
};

} // namespace qel::objectmodel
