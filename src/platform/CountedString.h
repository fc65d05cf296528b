#pragma once

#include <QIODevice>
#include <QString>

namespace qel::platform {

// Counted text: a 32-bit little-endian count of UTF-16 code units, then the units, no terminator.
// A null or empty text is written as count 0.
bool WriteCountedString(QIODevice* file, const QString& text);

enum class CountedRead { Ok, EndOfFile, Truncated };

// Reads one counted text. Count 0 gives a null QString. EndOfFile: not even a count was there;
// Truncated: the count is larger than what is left of the device (nothing is allocated for it).
CountedRead ReadCountedString(QIODevice* file, QString& text);

// Little-endian 32-bit numbers on a device.
bool writeUInt32(QIODevice* file, quint32 value);
bool readUInt32(QIODevice* file, quint32& value);

} // namespace qel::platform
