#pragma once

#include "platform/Registry.h"
#include "platform/RegistryKey.h"

#include <QString>

#include <optional>

namespace qel::registry {

// Writes an edited setting under HKEY_LOCAL_MACHINE so that the 32-bit and the 64-bit registry views
// stay in step: first in the program's own view, then, once that has succeeded, the same type and
// bytes in the other view where the key exists there.
class SettingWriter
{
public:
    SettingWriter(platform::Registry registry, bool isWow64);

    // The status of the write in the program's own view; the other view is written only after it
    // succeeded, and a key missing there is skipped.
    platform::RegStatus write(const QString& keyPath, const QString& name, const QString& text) const;

private:
    // A 32-bit build on a 64-bit system also writes the 64-bit view, a 64-bit build the 32-bit view.
    std::optional<platform::RegView> otherView() const;

    platform::RegStatus open(platform::RegView view, const QString& keyPath,
                             platform::RegistryKey& key) const;

    platform::Registry m_registry;
    bool m_isWow64;
};

} // namespace qel::registry
