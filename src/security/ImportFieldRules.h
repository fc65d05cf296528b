#pragma once

#include <QString>

namespace qel::security {

// The three ways rows reach the security tables; each leaves out and deletes by slightly different
// field names, and users rely on which columns end up written.
enum class RowWriter {
    Statement,     // roles and profiles, every kind but ORACLE
    FlatRecordset, // roles and profiles on ORACLE
    Application,   // applications, groups and objects
};

// Whether a field of a transfer file is left out of its row: an empty value (the database applies
// its default or NULL), the time stamps and the profile's query columns.
bool isSkippedField(RowWriter writer, const QString& name, const QString& value);

// Whether the field's value first deletes the rows holding the same group name, so that a profile
// replaces its earlier one.
bool replacesGroup(RowWriter writer, const QString& name, bool profilesFile);

} // namespace qel::security
