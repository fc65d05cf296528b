#include "components/objectmodel/LibraryStream.h"

#include "platform/CountedString.h"

#include <QBuffer>
#include <QSet>

#include <limits>

namespace qel::objectmodel {

namespace {

const QByteArray kMagic = QByteArrayLiteral("EOTS");
constexpr quint32 kVersion = 1;
constexpr quint32 kListedNo = 0;
constexpr quint32 kListedYes = 1;
constexpr quint32 kNoDefinition = 0xFFFFFFFF;
// TypeId, Listed, a name of at least one unit with its count, the definition length.
constexpr qint64 kMinTypeRecordSize = 4 + 4 + 4 + 2 + 4;

XoOutcome malformed(const QString& message)
{
    return XoOutcome::failure(XoMalformedData,
                              QStringLiteral("Malformed library data stream: %1").arg(message));
}

} // namespace

qint64 LibraryStream::typeRecordSize(const QString& name, std::optional<qint64> definitionSize)
{
    // TypeId, Listed, the name's count and units, the definition's length and bytes.
    return 4 + 4 + 4 + 2 * qint64(name.size()) + 4 + definitionSize.value_or(0);
}

bool LibraryStream::writeHeader(QIODevice* device, quint32 typeCount)
{
    return device->write(kMagic) == kMagic.size() && platform::writeUInt32(device, kVersion) &&
           platform::writeUInt32(device, typeCount);
}

bool LibraryStream::writeTypeHead(QIODevice* device, const EoTypeRow& type,
                                  std::optional<qint64> definitionSize)
{
    if (definitionSize && (*definitionSize < 0 || *definitionSize > kMaxDefinitionSize))
        return false;
    return platform::writeUInt32(device, static_cast<quint32>(type.typeId)) &&
           platform::writeUInt32(device, type.listed ? kListedYes : kListedNo) &&
           platform::WriteCountedString(device, type.name) &&
           platform::writeUInt32(device,
                                 definitionSize ? static_cast<quint32>(*definitionSize) : kNoDefinition);
}

QByteArray LibraryStream::write(const std::vector<EoTypeRow>& types)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    writeHeader(&buffer, static_cast<quint32>(types.size()));
    for (const EoTypeRow& type : types) {
        writeTypeHead(&buffer, type,
                      type.definition ? std::optional<qint64>(type.definition->size()) : std::nullopt);
        if (type.definition)
            buffer.write(*type.definition);
    }
    return data;
}

XoOutcome LibraryStream::read(const QByteArray& data, std::vector<EoTypeRow>& types)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    quint32 version = 0;
    quint32 count = 0;
    if (buffer.read(kMagic.size()) != kMagic)
        return malformed(QStringLiteral("it does not start with \"%1\"").arg(QLatin1String(kMagic)));
    if (!platform::readUInt32(&buffer, version) || !platform::readUInt32(&buffer, count))
        return malformed(QStringLiteral("the header is truncated"));
    if (version != kVersion)
        return malformed(
            QStringLiteral("version %1 is not supported (expected %2)").arg(version).arg(kVersion));
    if (count > buffer.bytesAvailable() / kMinTypeRecordSize)
        return malformed(
            QStringLiteral("%1 types cannot fit in %2 bytes").arg(count).arg(buffer.bytesAvailable()));

    std::vector<EoTypeRow> read;
    read.reserve(count);
    QSet<std::int32_t> ids;
    QSet<QString> names;
    for (quint32 index = 0; index < count; ++index) {
        EoTypeRow type;
        quint32 typeId = 0;
        quint32 listed = 0;
        if (!platform::readUInt32(&buffer, typeId) || !platform::readUInt32(&buffer, listed))
            return malformed(QStringLiteral("type %1 is truncated").arg(index));
        if (typeId > quint32(std::numeric_limits<std::int32_t>::max()))
            return malformed(QStringLiteral("type %1 has the TypeId %2, above the largest allowed")
                                 .arg(index)
                                 .arg(typeId));
        if (listed != kListedNo && listed != kListedYes)
            return malformed(QStringLiteral("type %1 has the Listed value %2").arg(index).arg(listed));
        type.typeId = static_cast<std::int32_t>(typeId);
        type.listed = listed == kListedYes;
        if (platform::ReadCountedString(&buffer, type.name) != platform::CountedRead::Ok)
            return malformed(QStringLiteral("the name of type %1 is truncated").arg(index));
        if (type.name.isEmpty())
            return malformed(QStringLiteral("type %1 has no name").arg(index));
        // An unpaired surrogate has no text form; stored, it would become U+FFFD like any other.
        if (!type.name.isValidUtf16())
            return malformed(QStringLiteral("the name of type %1 is not valid UTF-16").arg(index));
        quint32 length = 0;
        if (!platform::readUInt32(&buffer, length))
            return malformed(QStringLiteral("type %1 is truncated").arg(index));
        if (length != kNoDefinition) {
            if (length > buffer.bytesAvailable())
                return malformed(QStringLiteral("the definition of type %1 (%2 bytes) is truncated")
                                     .arg(type.name)
                                     .arg(length));
            type.definition = buffer.read(length);
        }
        if (ids.contains(type.typeId))
            return malformed(QStringLiteral("the TypeId %1 appears twice").arg(type.typeId));
        if (names.contains(type.name.toCaseFolded()))
            return malformed(QStringLiteral("the type name \"%1\" appears twice").arg(type.name));
        ids.insert(type.typeId);
        names.insert(type.name.toCaseFolded());
        read.push_back(std::move(type));
    }
    if (buffer.bytesAvailable() > 0)
        return malformed(QStringLiteral("%1 bytes follow the last type").arg(buffer.bytesAvailable()));
    types = std::move(read);
    return {};
}

} // namespace qel::objectmodel
