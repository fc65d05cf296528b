#include "registry/SettingWriter.h"

#include "registry/SettingValue.h"

namespace qel::registry {

using platform::RegStatus;
using platform::RegView;

SettingWriter::SettingWriter(platform::Registry registry, bool isWow64)
    : m_registry(std::move(registry)), m_isWow64(isWow64)
{
}

RegStatus SettingWriter::write(const QString& keyPath, const QString& name, const QString& text) const
{
    platform::RegistryKey key;
    SettingValue::Encoded encoded;
    RegStatus status = open(RegView::Native, keyPath, key);
    if (status == RegStatus::Ok)
        status = SettingValue::encode(key, name, text, encoded);
    if (status == RegStatus::Ok)
        status = key.setValue(name, encoded.type, encoded.data);
    if (status != RegStatus::Ok)
        return status;
    // The other view gets the very type and bytes the native view now holds, whatever it held
    // before: a value missing there, or stored with another type, would otherwise be converted by
    // rules of its own.
    platform::RegistryKey other;
    if (const auto view = otherView(); view && open(*view, keyPath, other) == RegStatus::Ok)
        other.setValue(name, encoded.type, encoded.data);
    return status;
}

std::optional<RegView> SettingWriter::otherView() const
{
    constexpr bool k64BitBuild = sizeof(void*) == 8;
    if (m_isWow64)
        return RegView::View64;
    if (k64BitBuild)
        return RegView::View32;
    return std::nullopt;
}

RegStatus SettingWriter::open(RegView view, const QString& keyPath, platform::RegistryKey& key) const
{
    return platform::RegistryKey::open(m_registry, platform::RegRoot::LocalMachine, keyPath,
                                       platform::RegAccess::All, view, key);
}

} // namespace qel::registry
