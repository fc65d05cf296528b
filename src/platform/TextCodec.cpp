#include "platform/TextCodec.h"

#include <QtEndian>

namespace qel::platform {

namespace {
constexpr qsizetype kUnitBytes = 2;
} // namespace

QByteArray toUtf16Le(const QString& text)
{
    QByteArray bytes(text.size() * kUnitBytes, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

QString fromUtf16Le(const QByteArray& bytes)
{
    const qsizetype units = bytes.size() / kUnitBytes;
    QString text(units, Qt::Uninitialized);
    qFromLittleEndian<quint16>(bytes.constData(), units, text.data());
    return text;
}

} // namespace qel::platform
