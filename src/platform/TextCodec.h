#pragma once

#include <QByteArray>
#include <QString>

namespace qel::platform {

// UTF-16LE bytes, no terminator.
QByteArray toUtf16Le(const QString& text);
QString fromUtf16Le(const QByteArray& bytes);

} // namespace qel::platform
