#pragma once

#include "eo/EoOperation.h"

#include <QString>

namespace qel::eo {

// Exports every library of an EO database into one folder, one .eod file each, and writes beside
// them the script that imports them all again: "ImportEOLibs.bat" and its shell twin
// "ImportEOLibs.sh", or "EOLibsImport.bat"/".sh" in the current directory when the folder is empty.
class AllLibrariesExport : private EoOperation
{
public:
    using EoOperation::EoOperation;

    // 1 when every library was exported (an empty database too); 0 when the libraries cannot be
    // listed, the script cannot be written, or any library failed. Each failure is reported once;
    // a library that fails gets no script line and the walk goes on.
    int ExportAllLibraries(const QString& database, const QString& server, const QString& folder);

    static constexpr auto kProgressTitle = "Exporting All EO Libraries";
};

} // namespace qel::eo
