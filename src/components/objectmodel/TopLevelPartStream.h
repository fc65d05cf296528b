#pragma once

#include "components/objectmodel/XoOutcome.h"

#include <QByteArray>
#include <QIODevice>

#include <cstdint>
#include <functional>
#include <vector>

namespace qel::objectmodel {

// The part stream of a TopLevel import: count N, then per part the byte 0, its index and its size
// (32-bit little-endian each) and its bytes.
class TopLevelPartStream
{
public:
    // Takes part `index` of `size` bytes, the device's next ones: reads or skips them.
    using PartReader = std::function<XoOutcome(std::uint32_t index, std::uint32_t size, QIODevice* stream)>;

    // XoMalformedData with a message for a stream whose count is not expectedCount, that is
    // truncated, has a record of another kind or out of order, or bytes left over. The parts are
    // views into `stream`, not copies (a TopLevel's parts are as large as its stream): they are
    // valid while `stream` lives unchanged.
    static XoOutcome read(const QByteArray& stream, std::uint32_t expectedCount,
                          std::vector<QByteArray>& parts);
    // The same from a device, one part at a time: `part` gets each as it comes, so memory is bounded
    // by one part; a damage found later comes after the parts before it were taken. The failure of
    // `part` ends the read.
    static XoOutcome read(QIODevice* stream, std::uint32_t expectedCount, const PartReader& part);
};

} // namespace qel::objectmodel
