#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace qel::platform {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": braced, upper-case, 38 characters.
QString guidToText(const QUuid& guid);
// Accepts only the braced form (either case); anything else is nullopt.
std::optional<QUuid> guidFromText(const QString& text);
// The 16-byte memory layout: Data1, Data2, Data3 little-endian, then the 8 bytes of Data4.
QByteArray guidToBytes(const QUuid& guid);
// Anything but exactly 16 bytes gives the null GUID.
QUuid guidFromBytes(const QByteArray& sixteenBytes);

} // namespace qel::platform
