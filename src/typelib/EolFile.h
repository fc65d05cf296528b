#pragma once

#include "platform/Registry.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace qel::typelib {

// Layout of an EO type-library file: an 8-byte signature, the type-library GUID in its 16-byte memory
// layout, then, optionally, the database name and the server name as counted texts.
inline constexpr qint64 kEolSignatureSize = 8;
inline constexpr qint64 kEolGuidOffset = kEolSignatureSize;
inline constexpr qint64 kEolGuidSize = 16;

// The signature bytes 00 01 02 03 04 05 06 07.
QByteArray eolSignature();

// Writes the file (whole or not at all) and registers it as the type library of `guid`. When the file
// already holds a GUID, the registration of that GUID is removed first, whatever the new one is.
// The names go in when `writeNames` is set and at least one of them is not empty. False when the file
// cannot be written.
bool GenerateEolFile(const platform::Registry& registry, const QString& path, const QUuid& guid,
                     const QString& server, const QString& database, bool writeNames);

// The GUID at offset 8. False unless a regular file opens and holds all 16 bytes there; the signature
// is not checked.
bool ReadEolGuid(const QString& path, QUuid& guid);

} // namespace qel::typelib
