#pragma once

#include <QByteArray>
#include <QString>

namespace qel::platform {

// UTF-16LE bytes, no terminator. Code units are copied as they are (a lone surrogate survives the
// round trip); an odd last byte is not a code unit and is ignored.
QByteArray toUtf16Le(const QString& text);
QString fromUtf16Le(const QByteArray& bytes);

} // namespace qel::platform
