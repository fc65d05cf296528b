#pragma once

#include <QString>

namespace qel::security {

// The security tables that travel in transfer files, and the files' default names.
inline constexpr char kRolesTable[] = "KVTROLE";
inline constexpr char kProfilesTable[] = "WYDPROFILES";
inline constexpr char kApplicationsTable[] = "KVTAPPL";
inline constexpr char kGroupsTable[] = "SECGROUP";
inline constexpr char kObjectsTable[] = "SECOBJ";
inline constexpr char kGlobalTable[] = "KVTGlobal";

inline constexpr char kRolesFile[] = "KVTROLE.XML";
inline constexpr char kProfilesFile[] = "WYDPROFILES.XML";
inline constexpr char kApplicationsFile[] = "KVTAPPL.XML";

// The columns that tie objects to groups and groups to applications.
inline constexpr char kApplicationKey[] = "ApplID";
inline constexpr char kGroupKey[] = "GroupID";

// A row element: the table name, '.', and the record's zero-based position ("KVTROLE.0").
inline QString rowElementName(const QString& table, qint64 position)
{
    return table + u'.' + QString::number(position);
}

} // namespace qel::security
