#pragma once

#include "platform/Registry.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace qel::platform {

// Status codes shaped after the Win32 registry functions, so callers can follow the
// algorithms they were written for.
enum class RegStatus {
    Ok,
    NotFound,        // key or value missing
    AccessDenied,    // write/all access without write permission on the store; delete of a key with subkeys
                     // or of a key every store has; a change through a key opened for reading
    MoreData,        // caller's buffer (bytes for data, characters for names) too short
    NoMoreItems,     // enumeration index past the end
    InvalidArgument, // empty or malformed path, unknown type
    Failed           // the store could not be read or written
};

// Value types, numbered as on Windows.
enum RegType : std::uint32_t {
    RegNone = 0,
    RegSz = 1,
    RegExpandSz = 2,
    RegBinary = 3,
    RegDword = 4,
    RegMultiSz = 7,
};

enum class RegRoot { LocalMachine, ClassesRoot }; // ClassesRoot is LocalMachine\SOFTWARE\Classes
enum class RegAccess { Read, All };               // All: read, set values, create subkeys, delete
enum class RegView { Native, View64, View32 };    // Native: the view of this build (64 on a 64-bit build)

const char* regStatusText(RegStatus status);

// An open registry key (RAII: closed on destruction). Paths use '\'; key and value names compare
// without regard to case and keep the case they were created with; "" is the default value.
class RegistryKey
{
public:
    RegistryKey();
    ~RegistryKey();
    RegistryKey(RegistryKey&&) noexcept;
    RegistryKey& operator=(RegistryKey&&) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens an existing key (NotFound when missing). An empty path opens the root itself.
    static RegStatus open(const Registry& registry, RegRoot root, const QString& path, RegAccess access,
                          RegView view, RegistryKey& key);
    // Opens the key, creating it and its missing parents (needs write permission).
    static RegStatus create(const Registry& registry, RegRoot root, const QString& path, RegAccess access,
                            RegView view, RegistryKey& key);

    RegStatus openSubKey(const QString& path, RegAccess access, RegistryKey& key) const;
    RegStatus createSubKey(const QString& path, RegAccess access, RegistryKey& key) const;
    // Deletes the subkey and its values; refused (AccessDenied) while it has subkeys of its own.
    RegStatus deleteSubKey(const QString& path) const;

    // Reads a value. With maxBytes >= 0 a larger value gives MoreData (type still reported, data
    // left empty). type and data may be null.
    RegStatus queryValue(const QString& name, std::uint32_t* type, QByteArray* data,
                         qsizetype maxBytes = -1) const;
    // Stores the bytes as given (a string's terminating zero only where the caller includes it).
    RegStatus setValue(const QString& name, std::uint32_t type, const QByteArray& data) const;
    RegStatus deleteValue(const QString& name) const;

    // Subkeys by index in name order (case-insensitive); NoMoreItems past the end; a name longer
    // than maxChars gives MoreData (maxChars counts no terminator: a Win32 buffer of n holds n - 1).
    RegStatus enumSubKey(std::uint32_t index, QString* name, qsizetype maxChars = 255) const;
    // Values by index in name order; NoMoreItems past the end.
    RegStatus enumValue(std::uint32_t index, QString* name, std::uint32_t* type, QByteArray* data) const;

    bool isOpen() const;
    void close();
    // Full path from the root, in the case the keys were created with.
    QString path() const;
    // The registry the key was opened through; null for a closed key.
    const Registry* registry() const;
    // The same key, reached through `registry` (the registry of a RegistryTransaction, so that the
    // key's operations join it). A closed key gives a closed key.
    RegistryKey through(const Registry& registry) const;

    // Convenience helpers for strings and numbers (REG_SZ written with its terminating zero).
    RegStatus setString(const QString& name, const QString& text, std::uint32_t type = RegSz) const;
    RegStatus setDword(const QString& name, std::uint32_t value) const;
    // A string value's text up to its first zero; nullopt semantics through the status.
    // InvalidArgument when the value is not REG_SZ or REG_EXPAND_SZ (queryString), or not a
    // 4-byte REG_DWORD (queryDword).
    RegStatus queryString(const QString& name, QString* text) const;
    RegStatus queryDword(const QString& name, std::uint32_t* value) const;

private:
    struct State;
    // Opens, or with `create` creates, `path` below `base` into `key`. `base` is a copy, since
    // `key` may be the very key it came from.
    static RegStatus reach(State base, const QString& path, RegAccess access, bool create, RegistryKey& key);

    std::unique_ptr<State> m_state;
};

} // namespace qel::platform
