#include "typelib/EolFile.h"

#include "platform/AtomicFile.h"
#include "platform/CountedString.h"
#include "platform/FileName.h"
#include "platform/Guid.h"
#include "platform/Logging.h"
#include "platform/RegistryKey.h"
#include "typelib/TypeLibRegistration.h"

#include <QFile>

namespace qel::typelib {

QByteArray eolSignature()
{
    static constexpr char kBytes[kEolSignatureSize] = {0, 1, 2, 3, 4, 5, 6, 7};
    return QByteArray(kBytes, kEolSignatureSize);
}

bool ReadEolGuid(const QString& path, QUuid& guid)
{
    // Only a file can hold an earlier GUID; opening a FIFO to look would wait for a writer that never
    // comes (the writer is this program, later).
    QFile file;
    if (!platform::isRegularFile(path) || !platform::openForReading(path, file) || !file.seek(kEolGuidOffset))
        return false;
    const QByteArray bytes = file.read(kEolGuidSize);
    if (bytes.size() != kEolGuidSize)
        return false;
    guid = platform::guidFromBytes(bytes);
    return true;
}

bool GenerateEolFile(const platform::Registry& registry, const QString& path, const QUuid& guid,
                     const QString& server, const QString& database, bool writeNames)
{
    // The old file stood for a type library of its own; that registration goes, even for the same GUID,
    // but only once the new file is in place: a failed write leaves the old file and its registration.
    QUuid oldGuid;
    const bool replacesEolFile = ReadEolGuid(path, oldGuid);

    platform::AtomicFile file(path);
    if (!file.open()) {
        qCWarning(lcEo) << file.errorString();
        return false;
    }
    QIODevice* out = file.device();
    bool written = out->write(eolSignature()) == kEolSignatureSize &&
                   out->write(platform::guidToBytes(guid)) == kEolGuidSize;
    if (written && writeNames && (!server.isEmpty() || !database.isEmpty()))
        written = platform::WriteCountedString(out, database) && platform::WriteCountedString(out, server);
    // An uncommitted file is discarded: a failed write leaves an existing file as it was.
    if (!written || !file.commit()) {
        qCWarning(lcEo) << file.errorString();
        return false;
    }

    if (replacesEolFile) {
        platform::RegistryKey typelib;
        openTypelibKey(registry, typelib);
        UnregisterTypeLib(&typelib, platform::guidToText(oldGuid), false);
    }
    return RegisterEolTypeLib(registry, guid, path);
}

} // namespace qel::typelib
