#include "components/objectmodel/TopLevelPartStream.h"

#include "platform/CountedString.h"

#include <QBuffer>

namespace qel::objectmodel {

namespace {

constexpr char kPartRecord = 0;
// The record byte, the index and the size.
constexpr qint64 kPartHeaderSize = 1 + 4 + 4;

XoOutcome malformed(const QString& message)
{
    return XoOutcome::failure(XoMalformedData,
                              QStringLiteral("Malformed TopLevel part stream: %1").arg(message));
}

} // namespace

XoOutcome TopLevelPartStream::read(const QByteArray& stream, std::uint32_t expectedCount,
                                   std::vector<QByteArray>& parts)
{
    QBuffer buffer;
    buffer.setData(stream);
    buffer.open(QIODevice::ReadOnly);
    quint32 count = 0;
    if (!platform::readUInt32(&buffer, count))
        return malformed(QStringLiteral("it has no part count"));
    if (count != expectedCount)
        return malformed(
            QStringLiteral("it holds %1 parts where %2 were announced").arg(count).arg(expectedCount));
    if (count > buffer.bytesAvailable() / kPartHeaderSize)
        return malformed(
            QStringLiteral("%1 parts cannot fit in %2 bytes").arg(count).arg(buffer.bytesAvailable()));

    std::vector<QByteArray> read;
    read.reserve(count);
    for (quint32 index = 0; index < count; ++index) {
        char kind = 0;
        quint32 recordIndex = 0;
        quint32 size = 0;
        if (!buffer.getChar(&kind) || !platform::readUInt32(&buffer, recordIndex) ||
            !platform::readUInt32(&buffer, size))
            return malformed(QStringLiteral("the header of part %1 is truncated").arg(index));
        if (kind != kPartRecord)
            return malformed(QStringLiteral("part %1 is of the unknown kind %2").arg(index).arg(int(kind)));
        if (recordIndex != index)
            return malformed(QStringLiteral("part %1 carries the index %2").arg(index).arg(recordIndex));
        if (size > buffer.bytesAvailable())
            return malformed(QStringLiteral("part %1 (%2 bytes) is truncated").arg(index).arg(size));
        read.push_back(QByteArray::fromRawData(stream.constData() + buffer.pos(), size));
        buffer.seek(buffer.pos() + size);
    }
    if (buffer.bytesAvailable() > 0)
        return malformed(QStringLiteral("%1 bytes follow the last part").arg(buffer.bytesAvailable()));
    parts = std::move(read);
    return {};
}

} // namespace qel::objectmodel
