#include "typelib/EolFile.h"

#include "platform/AtomicFile.h"
#include "platform/EolLayout.h"
#include "platform/FileName.h"
#include "platform/Guid.h"
#include "platform/Logging.h"
#include "platform/RegistryKey.h"
#include "typelib/TypeLibRegistration.h"

#include <QFile>

namespace qel::typelib {

bool ReadEolGuid(const QString& path, QUuid& guid)
{
    // Only a file can hold an earlier GUID; opening a FIFO to look would wait for a writer that never
    // comes (the writer is this program, later).
    QFile file;
    if (!platform::isRegularFile(path) || !platform::openForReading(path, file) ||
        !file.seek(platform::EolLayout::kGuidOffset))
        return false;
    const QByteArray bytes = file.read(platform::EolLayout::kGuidSize);
    if (bytes.size() != platform::EolLayout::kGuidSize)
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
    // An uncommitted file is discarded: a failed write leaves an existing file as it was.
    if (!platform::EolLayout::write(file.device(), {guid, database, server}, writeNames) || !file.commit()) {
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
