#pragma once

#include "platform/Registry.h"
#include "platform/StatusSink.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace qel::eo {

// The application's access check: may the user export (mode 1) or import (mode 2) the object?
using AccessCheck = std::function<bool(const QString& objectName, const QString& className, int mode)>;
// Exports every library of the database into a folder; returns 1 once the walk has run.
using ExportAllLibrariesFunction =
    std::function<int(const QString& database, const QString& server, const QString& folder)>;

// Moves one EO library between an EO database and its .eod file. Both operations return 1 on
// success and 0 on failure, and report each failure once through the status sink; success is
// the caller's to report.
class LibraryTransfer
{
public:
    LibraryTransfer(platform::Registry registry, platform::StatusSink& status, std::uint32_t connectionOption,
                    AccessCheck checkAccess);

    // What an export with an empty library name runs.
    void setExportAllLibraries(ExportAllLibrariesFunction exportAll);

    // Writes the library to `file`, whole or not at all. An empty `library` exports every library
    // into the folder `file`.
    int ExportLibrary(const QString& database, const QString& server, const QString& library,
                      const QString& file);
    // Creates the library held in `file`. With a non-blank `eolFile` the library's .eol file is
    // then written and registered, and its outcome is the result.
    int ImportLibrary(const QString& database, const QString& server, const QString& file,
                      const QString& eolFile);

private:
    int fail(const QString& message);

    platform::Registry m_registry;
    platform::StatusSink& m_status;
    std::uint32_t m_connectionOption;
    AccessCheck m_checkAccess;
    ExportAllLibrariesFunction m_exportAll;
};

} // namespace qel::eo
