#pragma once

#include "platform/StatusSink.h"

#include <QString>

namespace qel::typelib {

// Rewrites the type-library references of a VB project (.vbp) whose files are EO type libraries to
// the GUIDs those files carry now. A reference line reads
//   Reference=*\G{GUID}#version#locale#path#description
// where the path is the field before the line's last '#'. Only the 38 characters of the GUID
// change; the project keeps its size and every other byte.
class VbProjectUpdate
{
public:
    explicit VbProjectUpdate(platform::StatusSink& status);

    // Reports "The VBP File updated" (also when nothing changed) and returns true, or reports why
    // the project could not be read or written and returns false, leaving it as it was. Relative
    // reference paths ('\' read as '/') are resolved against the project's folder; a bare project
    // name is in the current directory.
    bool UpdateProjectReferences(const QString& projectPath);

    static constexpr auto kUpdated = "The VBP File updated";
    static constexpr auto kCannotOpen = "File does not exists or has Readonly permission";
    static constexpr auto kCannotWrite = "The VBP File could not be written: %1";

private:
    platform::StatusSink& m_status;
};

} // namespace qel::typelib
