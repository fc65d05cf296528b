#include "LibraryData.h"

#include "components/objectmodel/LibraryStream.h"

#include <QBuffer>

namespace qel::objectmodel::test {

QByteArray writeTypes(const std::vector<EoTypeRow>& types)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    LibraryStream::writeHeader(&buffer, static_cast<quint32>(types.size()));
    for (const EoTypeRow& type : types) {
        LibraryStream::writeTypeHead(
            &buffer, type, type.definition ? std::optional<qint64>(type.definition->size()) : std::nullopt);
        if (type.definition)
            buffer.write(*type.definition);
    }
    return data;
}

XoOutcome readTypes(const QByteArray& data, std::vector<EoTypeRow>& types)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    std::vector<EoTypeRow> read;
    const XoOutcome outcome = LibraryStream::read(
        &buffer, data.size(), [&read](const EoTypeRow& type, std::optional<qint64> size, QIODevice* device) {
            read.push_back(type);
            if (size)
                read.back().definition = device->read(*size);
            return XoOutcome{};
        });
    if (!outcome.failed())
        types = std::move(read);
    return outcome;
}

XoResult writeLibrary(XoDatabase& eo, const QString& guidText, const QString& libraryName,
                      const QString& textA, const QString& textB, std::uint32_t number,
                      const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return eo.WriteLibrary(guidText, libraryName, textA, textB, number, &buffer, data.size());
}

} // namespace qel::objectmodel::test
