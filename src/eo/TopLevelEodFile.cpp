#include "eo/TopLevelEodFile.h"

#include "platform/CountedString.h"

#include <QtEndian>

namespace qel::eo {

using platform::CountedRead;

namespace {

constexpr qint64 kNumberSize = 4;

// What can still be read; a pipe cannot tell, so nothing is ruled out ahead for it.
bool mayHold(QIODevice* device, qint64 bytes)
{
    return device->isSequential() || bytes <= device->bytesAvailable();
}

bool readText(QIODevice* device, QString& text)
{
    return platform::ReadCountedString(device, text) == CountedRead::Ok;
}

} // namespace

bool TopLevelEodFile::writeHeader(QIODevice* device, const Header& header)
{
    return platform::WriteCountedString(device, header.textA) &&
           platform::WriteCountedString(device, header.libraryGuidText) &&
           platform::writeUInt32(device, static_cast<quint32>(header.typeId)) &&
           platform::WriteCountedString(device, header.name) &&
           platform::WriteCountedString(device, header.textB);
}

bool TopLevelEodFile::writeParts(QIODevice* device, const PartSource& parts, std::uint32_t stored,
                                 std::uint32_t partCount)
{
    const std::uint32_t expected = qMin(stored, partCount);
    const qint64 countPosition = device->pos();
    if (!platform::writeUInt32(device, expected))
        return false;
    std::uint32_t written = 0;
    for (std::uint32_t index = 0; index < expected; ++index) {
        std::unique_ptr<QIODevice> part;
        // A part that is gone by now is left out; N below counts only the records written.
        if (!parts(index, part) || !part)
            continue;
        const qint64 size = part->size();
        if (size > qint64(UINT32_MAX) || !platform::writeUInt32(device, quint32(size)) ||
            !platform::copyExactly(part.get(), device, size))
            return false;
        ++written;
    }
    if (written != expected) {
        const qint64 end = device->pos();
        if (device->isSequential() || !device->seek(countPosition) ||
            !platform::writeUInt32(device, written) || !device->seek(end))
            return false;
    }
    return platform::writeUInt32(device, partCount);
}

bool TopLevelEodFile::read(QIODevice* device, Summary& summary,
                           const std::function<void(const QByteArray&)>& part)
{
    Summary read;
    quint32 typeId = 0;
    if (!readText(device, read.header.textA) || !readText(device, read.header.libraryGuidText) ||
        !platform::readUInt32(device, typeId) || !readText(device, read.header.name) ||
        !readText(device, read.header.textB) || !platform::readUInt32(device, read.storedParts) ||
        !mayHold(device, qint64(read.storedParts) * kNumberSize))
        return false;
    read.header.typeId = static_cast<std::int32_t>(typeId);

    QByteArray bytes;
    for (std::uint32_t index = 0; index < read.storedParts; ++index) {
        quint32 size = 0;
        // Read in bounded pieces, so that memory grows only with what really arrives.
        bytes.clear();
        if (!platform::readUInt32(device, size) || !mayHold(device, size) ||
            !platform::readExactly(device, size, bytes))
            return false;
        if (part)
            part(bytes);
    }

    // The file may end right after the records; a PartCount begun but cut short is damage.
    QByteArray last;
    if (!platform::readExactly(device, kNumberSize, last) && !last.isEmpty())
        return false;
    if (!last.isEmpty())
        read.partCount = qFromLittleEndian<quint32>(last.constData());
    summary = std::move(read);
    return true;
}

} // namespace qel::eo
