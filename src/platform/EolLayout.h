#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

class QIODevice;

namespace qel::platform {

// The layout of an EO type-library (.eol) file, in the one place that both its writer (the typelib
// subsystem) and its reader in the object-model component use. Little-endian, back to back: the
// 8-byte signature 00 01 02 03 04 05 06 07, the type-library GUID in its 16-byte memory layout, then,
// optionally, the database name and the server name as counted texts. A file of 24 bytes has no names.
namespace EolLayout {

inline constexpr qint64 kSignatureSize = 8;
inline constexpr qint64 kGuidOffset = kSignatureSize;
inline constexpr qint64 kGuidSize = 16;
inline constexpr qint64 kNamesOffset = kGuidOffset + kGuidSize;

QByteArray signature();

struct Content
{
    QUuid guid;
    QString database;
    QString server;
};

// The signature and the GUID; the names too when `writeNames` is set and either is not empty (then
// both, the database first, an empty one as a zero count). False when a write fails.
bool write(QIODevice* out, const Content& content, bool writeNames);

enum class ReadStatus { Ok, NoSignature, TruncatedGuid, TruncatedNames };
// The whole file from its start; `content` is set only on Ok.
ReadStatus read(QIODevice* in, Content& content);

} // namespace EolLayout

} // namespace qel::platform
