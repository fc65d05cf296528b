#include "platform/Guid.h"

#include <QtEndian>

#include <algorithm>
#include <array>

namespace qel::platform {

namespace {

constexpr qsizetype kTextLength = 38;
constexpr qsizetype kByteLength = 16;
constexpr std::array<qsizetype, 4> kDashPositions{9, 14, 19, 24};
// Offsets of the fields in the 16-byte layout.
constexpr qsizetype kData2Offset = 4;
constexpr qsizetype kData3Offset = 6;
constexpr qsizetype kData4Offset = 8;
constexpr qsizetype kData4Length = 8;

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool hasBracedLayout(const QString& text)
{
    if (text.size() != kTextLength || text.front() != u'{' || text.back() != u'}')
        return false;
    for (qsizetype i = 1; i < kTextLength - 1; ++i) {
        const bool dashPlace =
            std::find(kDashPositions.begin(), kDashPositions.end(), i) != kDashPositions.end();
        if (dashPlace ? text[i] != u'-' : !isHexDigit(text[i]))
            return false;
    }
    return true;
}

} // namespace

QString guidToText(const QUuid& guid)
{
    return guid.toString(QUuid::WithBraces).toUpper();
}

std::optional<QUuid> guidFromText(const QString& text)
{
    if (!hasBracedLayout(text))
        return std::nullopt;
    return QUuid::fromString(text);
}

QByteArray guidToBytes(const QUuid& guid)
{
    QByteArray bytes(kByteLength, Qt::Uninitialized);
    char* out = bytes.data();
    qToLittleEndian<quint32>(guid.data1, out);
    qToLittleEndian<quint16>(guid.data2, out + kData2Offset);
    qToLittleEndian<quint16>(guid.data3, out + kData3Offset);
    std::copy_n(guid.data4, kData4Length, out + kData4Offset);
    return bytes;
}

QUuid guidFromBytes(const QByteArray& sixteenBytes)
{
    if (sixteenBytes.size() != kByteLength)
        return QUuid();
    const char* in = sixteenBytes.constData();
    QUuid guid;
    guid.data1 = qFromLittleEndian<quint32>(in);
    guid.data2 = qFromLittleEndian<quint16>(in + kData2Offset);
    guid.data3 = qFromLittleEndian<quint16>(in + kData3Offset);
    std::copy_n(in + kData4Offset, kData4Length, guid.data4);
    return guid;
}

} // namespace qel::platform
