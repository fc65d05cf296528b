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
    const RegStatus status = writeInView(RegView::Native, keyPath, name, text);
    if (status == RegStatus::Ok) {
        if (const auto view = otherView())
            writeInView(*view, keyPath, name, text);
    }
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

RegStatus SettingWriter::writeInView(RegView view, const QString& keyPath, const QString& name,
                                     const QString& text) const
{
    platform::RegistryKey key;
    const RegStatus status = platform::RegistryKey::open(m_registry, platform::RegRoot::LocalMachine, keyPath,
                                                         platform::RegAccess::All, view, key);
    if (status != RegStatus::Ok)
        return status;
    return SettingValue::write(key, name, text);
}

} // namespace qel::registry
