#pragma once

#include "platform/RegistryKey.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace qel::platform {

// One connection to the registry store file for the span of one key operation; all SQL of the
// registry lives here. Keys are rows identified by id; the two views' HKEY_LOCAL_MACHINE roots
// are the fixed ids below, and so is SOFTWARE\Classes, the root of HKEY_CLASSES_ROOT, which every
// store holds from its creation. Names are matched through their case-folded form.
class RegistryStore
{
public:
    enum class Mode { Read, Write };

    static constexpr qint64 kMachineRoot64 = -64;
    static constexpr qint64 kMachineRoot32 = -32;
    static constexpr qint64 kClassesRoot64 = 2;
    static constexpr qint64 kClassesRoot32 = 4;

    // Read: a missing store reads as a new, empty one.
    // Write: creates the folder and the store when missing.
    RegistryStore(const QString& storeFile, Mode mode);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    bool isOpen() const { return m_open; }

    // One change, one transaction. IMMEDIATE takes the write lock up front, so that concurrent
    // writers queue on the busy timeout instead of failing when a read turns into a write.
    RegStatus begin();
    RegStatus commit();
    void rollback();

    // Ok, NotFound or Failed. The fixed roots always exist.
    RegStatus keyExists(qint64 id);
    RegStatus findKey(qint64 parent, const QString& name, qint64* id, QString* storedName);
    RegStatus insertKey(qint64 parent, const QString& name, qint64* id);
    RegStatus hasSubKeys(qint64 id, bool* any);
    // Deletes the key row and its values.
    RegStatus deleteKey(qint64 id);
    RegStatus subKeyAt(qint64 parent, std::uint32_t index, QString* name);

    RegStatus readValue(qint64 key, const QString& name, std::uint32_t* type, QByteArray* data);
    // Replaces type and data; a new value keeps the name's case as given, an existing one its own.
    RegStatus writeValue(qint64 key, const QString& name, std::uint32_t type, const QByteArray& data);
    RegStatus removeValue(qint64 key, const QString& name);
    RegStatus valueAt(qint64 key, std::uint32_t index, QString* name, std::uint32_t* type, QByteArray* data);

    static bool isFixedKey(qint64 id);

private:
    bool connect(const QString& databaseName, const char* options);
    void disconnect();
    bool createFile();
    bool openFile(Mode mode);
    bool initialiseSchema();
    bool keepWalFiles();
    std::optional<QSqlQuery> run(const char* sql, std::initializer_list<QVariant> values = {});
    std::optional<int> userVersion();
    void report(const QString& what) const;

    QString m_storeFile;
    QString m_connectionName;
    bool m_open = false;
};

} // namespace qel::platform
