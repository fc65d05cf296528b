#pragma once

// Where the machine keeps its current EO database: HKEY_LOCAL_MACHINE\<kEoKey>, REG_SZ values for the
// provider, server and database, and a REG_DWORD connection option.
namespace qel::objectmodel::EoRegistryKeys {

inline constexpr char kEoKey[] = "SOFTWARE\\Tarnwick\\QEL\\RovaroroduZeravod";
inline constexpr char kProviderValue[] = "PROVIDER";
inline constexpr char kServerValue[] = "DATASOURCE";
inline constexpr char kDatabaseValue[] = "DATABASE";
inline constexpr char kConnectionOptionValue[] = "ConnectionOption";

} // namespace qel::objectmodel::EoRegistryKeys
