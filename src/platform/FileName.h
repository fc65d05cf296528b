#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace qel::platform {

// File names are bytes to the kernel, text to the program. A name that is not valid UTF-8 (a name in
// another 8-bit encoding, say) is carried in text with each byte of an invalid sequence held as the
// unpaired surrogate U+DC80..U+DCFF, so that it reaches the file system again byte for byte. Qt's own
// file classes cannot do that (they encode names as UTF-8), so what a user names goes to the kernel
// through encodeFileName.
QString decodeFileName(const QByteArray& bytes);
QByteArray encodeFileName(const QString& name);

// The name made absolute against the current folder and cleaned as QDir::cleanPath does (links are
// not resolved). Works when the current folder is longer than PATH_MAX; an empty name, or a current
// folder that cannot be found, gives the name as it was.
QString absoluteFileName(const QString& name);

// True when the name leads to a regular file (links followed).
bool isRegularFile(const QString& name);

// Opens the named file for reading into `file`; false, with errno set, when it cannot be opened or is
// a folder.
bool openForReading(const QString& name, QFile& file);

} // namespace qel::platform
