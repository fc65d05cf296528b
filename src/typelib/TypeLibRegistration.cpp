#include "typelib/TypeLibRegistration.h"

#include "platform/EolLayout.h"
#include "platform/FileName.h"
#include "platform/Guid.h"
#include "platform/RegistryTransaction.h"
#include "typelib/EolFile.h"

#include <array>
#include <optional>

namespace qel::typelib {

using platform::RegAccess;
using platform::RegistryKey;
using platform::RegStatus;

namespace {

// Extensions of the files that ordinary type libraries live in.
constexpr std::array<const char*, 4> kTypeLibExtensions = {".dll", ".tlb", ".ocx", ".exe"};
constexpr qsizetype kExtensionLength = 4;

// Writes <version>\0\win32, <version>\FLAGS and <version>\HELPDIR beneath the GUID key. A key that
// cannot be created loses only what lies beneath it.
void writeVersion(const RegistryKey& guidKey, const QString& versionName, const QString& path)
{
    RegistryKey version;
    if (guidKey.createSubKey(versionName, RegAccess::All, version) != RegStatus::Ok)
        return;
    RegistryKey language;
    if (version.createSubKey(QString::fromLatin1(kLanguageKey), RegAccess::All, language) == RegStatus::Ok) {
        RegistryKey platformKey;
        if (language.createSubKey(QString::fromLatin1(kPlatformKey), RegAccess::All, platformKey) ==
            RegStatus::Ok)
            platformKey.setString(QString(), path);
    }
    RegistryKey flags;
    if (version.createSubKey(QString::fromLatin1(kFlagsKey), RegAccess::All, flags) == RegStatus::Ok)
        flags.setDword(QString(), 0);
    RegistryKey helpDir;
    if (version.createSubKey(QString::fromLatin1(kHelpDirKey), RegAccess::All, helpDir) == RegStatus::Ok)
        helpDir.setString(QString(), QString());
}

QString versionKeyName(int version)
{
    return QString::fromLatin1(kVersionKeyFormat).arg(version);
}

} // namespace

bool readVersionFile(const RegistryKey& guidKey, const QString& versionName, QString& path)
{
    RegistryKey platformKey;
    const QString platformPath =
        versionName + u'\\' + QString::fromLatin1(kLanguageKey) + u'\\' + QString::fromLatin1(kPlatformKey);
    return guidKey.openSubKey(platformPath, RegAccess::Read, platformKey) == RegStatus::Ok &&
           platformKey.queryString(QString(), &path) == RegStatus::Ok;
}

RegStatus openTypelibKey(const platform::Registry& registry, RegistryKey& key)
{
    return RegistryKey::open(registry, platform::RegRoot::ClassesRoot, QString::fromLatin1(kTypelibKey),
                             RegAccess::All, platform::RegView::Native, key);
}

bool RegisterEolTypeLib(const platform::Registry& machine, const QUuid& guid, const QString& path)
{
    const QString fullPath = platform::absoluteFileName(path);
    const QString guidText = platform::guidToText(guid);
    // The version number is chosen from what is read: another registration in between would take
    // the same one, and a run killed part-way would leave a version key without its file.
    platform::RegistryTransaction transaction(machine);
    const platform::Registry& registry = transaction.registry();

    // Created when missing: a fresh machine state has no Typelib key yet.
    RegistryKey typelib;
    if (RegistryKey::create(registry, platform::RegRoot::ClassesRoot, QString::fromLatin1(kTypelibKey),
                            RegAccess::All, platform::RegView::Native, typelib) != RegStatus::Ok)
        return true;

    RegistryKey guidKey;
    if (typelib.openSubKey(guidText, RegAccess::All, guidKey) != RegStatus::Ok) {
        if (typelib.createSubKey(guidText, RegAccess::All, guidKey) == RegStatus::Ok)
            writeVersion(guidKey, QString::fromLatin1(kFirstVersionKey), fullPath);
        transaction.commit();
        return true;
    }

    int versions = 0;
    QString versionName;
    while (guidKey.enumSubKey(versions, &versionName) == RegStatus::Ok) {
        QString registered;
        if (readVersionFile(guidKey, versionName, registered) &&
            QString::compare(registered, fullPath, Qt::CaseInsensitive) == 0)
            return true; // nothing written: the transaction's rollback is harmless
        ++versions;
    }

    // n versions give the key n+1.0, unless an earlier removal left that one taken: never overwrite
    // the registration of another file.
    int next = versions + 1;
    RegistryKey existing;
    while (guidKey.openSubKey(versionKeyName(next), RegAccess::All, existing) == RegStatus::Ok)
        ++next;
    writeVersion(guidKey, versionKeyName(next), fullPath);
    transaction.commit();
    return true;
}

bool UnregisterTypeLib(const RegistryKey* typelibKey, const QString& guidText, bool deleteFile)
{
    if (typelibKey == nullptr || !typelibKey->isOpen())
        return true;

    // What is read decides what is deleted: all of it is one change of the registry.
    platform::RegistryTransaction transaction(*typelibKey->registry());
    const RegistryKey typelib = typelibKey->through(transaction.registry());
    std::optional<QString> registeredFile;
    RegistryKey guidKey;
    if (typelib.openSubKey(guidText, RegAccess::All, guidKey) == RegStatus::Ok) {
        const QString version = QString::fromLatin1(kFirstVersionKey);
        QString file;
        if (readVersionFile(guidKey, version, file))
            registeredFile = file;
        const QString language = version + u'\\' + QString::fromLatin1(kLanguageKey);
        for (const QString& subKey : {language + u'\\' + QString::fromLatin1(kPlatformKey), language,
                                      version + u'\\' + QString::fromLatin1(kFlagsKey),
                                      version + u'\\' + QString::fromLatin1(kHelpDirKey), version})
            guidKey.deleteSubKey(subKey);
        guidKey.close();
    }
    const bool deleted = typelib.deleteSubKey(guidText) == RegStatus::Ok;
    transaction.commit();
    if (registeredFile && deleteFile)
        QFile::remove(*registeredFile);
    return deleted;
}

bool IsEolFile(const QString& path, std::unique_ptr<QFile>& file)
{
    QString trimmed = path;
    while (!trimmed.isEmpty() && trimmed.back().isSpace())
        trimmed.chop(1);

    file = std::make_unique<QFile>(trimmed);
    if (!file->open(QIODevice::ReadOnly)) {
        // Windows would ask its type-library loader here; nothing else can claim the file on Linux.
        file.reset();
        return true;
    }

    const QString extension = trimmed.right(kExtensionLength).toLower();
    for (const char* typeLibExtension : kTypeLibExtensions) {
        if (extension == QLatin1String(typeLibExtension)) {
            file.reset();
            return false;
        }
    }
    if (file->read(platform::EolLayout::kSignatureSize) != platform::EolLayout::signature()) {
        file.reset();
        return false;
    }
    return true;
}

} // namespace qel::typelib
