#pragma once

#include "platform/Machine.h"
#include "platform/ProgressSink.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace qel::typelib {

// One EO type library registered on the machine (version 1.0 of its GUID key) and what loading it gave.
struct RegisteredEol
{
    enum class Kind : std::int32_t {
        Loaded = 0,       // the component opens its library: left alone
        FileNotFound = 1, // the registered file is gone: the registration goes
        Unloadable = 2,   // the file is there but its library cannot be opened: registration and file go
    };

    QString guidText;
    QString path;
    Kind kind = Kind::Loaded;

    // A broken registration: the scan proposes it for removal.
    bool isBroken() const { return kind != Kind::Loaded; }
};

// Finds the EO type libraries registered under HKEY_CLASSES_ROOT\Typelib, tells which are broken, and
// removes broken registrations. Ordinary type libraries (by extension or signature) are never listed.
class RegisteredEolScan
{
public:
    static constexpr auto kScanTitle = "Scanning Registry";
    static constexpr auto kRemovalTitle = "Removing from Registry";

    RegisteredEolScan(const platform::Machine& machine, platform::ProgressSink& progress);

    // The registrations in key order, one progress step per GUID key. A key that cannot be read (a
    // name too long for a GUID, a missing or unreadable 1.0\0\win32) is skipped; a machine without
    // a Typelib key has none.
    std::vector<RegisteredEol> scan();

    // Removes the registrations of the broken rows, deleting the file of an unloadable one; loaded rows
    // are never touched. An answer per row: true when its GUID key is gone. A GUID that keeps other
    // versions keeps its key (false), as does every row when the registry cannot be written.
    std::vector<bool> remove(const std::vector<RegisteredEol>& rows);

private:
    platform::Machine m_machine;
    platform::ProgressSink& m_progress;
};

} // namespace qel::typelib
