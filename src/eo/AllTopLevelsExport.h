#pragma once

#include "eo/EoOperation.h"

#include <QString>

namespace qel::eo {

// Exports every TopLevel of an EO database into one folder, one .eod file each
// (library.type.name.eod), and writes beside them the script that imports them all again:
// "ImportEOTopLevels.bat" and its shell twin "ImportEOTopLevels.sh".
class AllTopLevelsExport : private EoOperation
{
public:
    using EoOperation::EoOperation;

    // 1 when every TopLevel was exported (a database without any too); 0 when the TopLevels cannot
    // be listed, the script cannot be written, or any TopLevel failed. Each failure is reported
    // once; a TopLevel that fails gets no script line and the walk goes on. The folder is trimmed.
    int ExportAllTopLevels(const QString& database, const QString& server, const QString& folder);

    static constexpr auto kProgressTitle = "Exporting All EO TopLevel Instances";
};

} // namespace qel::eo
