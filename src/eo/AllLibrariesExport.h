#pragma once

#include "platform/ProgressSink.h"
#include "platform/Registry.h"
#include "platform/StatusSink.h"

#include <QString>

#include <functional>

namespace qel::eo {

// Exports one library to a file: 1 on success, 0 on failure, reported by itself.
using LibraryExporter = std::function<int(const QString& database, const QString& server,
                                          const QString& library, const QString& file)>;

// Exports every library of an EO database into one folder, one .eod file each, and writes beside
// them the script that imports them all again: "ImportEOLibs.bat" and its shell twin
// "ImportEOLibs.sh", or "EOLibsImport.bat"/".sh" in the current directory when the folder is empty.
class AllLibrariesExport
{
public:
    AllLibrariesExport(platform::Registry registry, platform::StatusSink& status,
                       platform::ProgressSink& progress, LibraryExporter exportLibrary);

    // 1 when every library was exported (an empty database too); 0 when the libraries cannot be
    // listed, the script cannot be written, or any library failed. Each failure is reported once;
    // a library that fails gets no script line and the walk goes on.
    int ExportAllLibraries(const QString& database, const QString& server, const QString& folder);

    static constexpr auto kProgressTitle = "Exporting All EO Libraries";

private:
    int fail(const QString& message);

    platform::Registry m_registry;
    platform::StatusSink& m_status;
    platform::ProgressSink& m_progress;
    LibraryExporter m_exportLibrary;
};

} // namespace qel::eo
