#include "platform/RegistryText.h"

#include "platform/FileName.h"

#include <QtEndian>

namespace qel::platform {

QString regStringFromBytes(const QByteArray& data)
{
    // Decoded as a file name is: a path registered in another 8-bit encoding comes back byte for byte.
    const qsizetype end = data.indexOf('\0');
    return decodeFileName(end < 0 ? data : data.left(end));
}

QByteArray regStringToBytes(const QString& text)
{
    return encodeFileName(text).append('\0');
}

QByteArray regDwordToBytes(std::uint32_t value)
{
    QByteArray bytes(sizeof(value), Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QStringList regMultiStringsFromBytes(const QByteArray& data)
{
    QStringList strings;
    for (const QByteArray& part : data.split('\0')) {
        if (part.isEmpty())
            break;
        strings << decodeFileName(part);
    }
    return strings;
}

QByteArray regMultiStringsToBytes(const QStringList& strings)
{
    QByteArray bytes;
    for (const QString& string : strings) {
        if (!string.isEmpty())
            bytes += encodeFileName(string) + '\0';
    }
    return bytes + '\0';
}

} // namespace qel::platform
