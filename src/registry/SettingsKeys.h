#pragma once

// The keys under HKEY_LOCAL_MACHINE that hold the settings the registry pages show (the EO database
// key is the object-model component's: components/objectmodel/EoRegistryKeys.h).
namespace qel::registry::SettingsKeys {

inline constexpr char kQelKey[] = "SOFTWARE\\Tarnwick\\QEL";
inline constexpr char kWydKey[] = "SOFTWARE\\Tarnwick\\WYD";
inline constexpr char kOracleOleDbKey[] = "SOFTWARE\\ORACLE\\OLEDB";
inline constexpr char kSetupKey[] = "SOFTWARE\\Tarnwick\\Setup";

} // namespace qel::registry::SettingsKeys
