#pragma once

#include "eo/EoOperation.h"
#include "platform/AtomicFile.h"

#include <QString>

namespace qel::eo {

// Moves one TopLevel between an EO database and its .eod file (TopLevelEodFile). Both operations
// return 1 on success and 0 on failure, and report each failure once through the status sink;
// success is the caller's to report.
class TopLevelTransfer : private EoOperation
{
public:
    using EoOperation::EoOperation;

    // Writes the TopLevel `topLevel` of type `type` in library `library` to `file`, whole or not at
    // all: a failed export leaves no file behind and an existing one as it was. A batch defers the
    // file's durability to its end.
    int
    ExportTopLevel(const QString& database, const QString& server, const QString& library,
                   const QString& type, const QString& topLevel, const QString& file,
                   platform::AtomicFile::Durability durability = platform::AtomicFile::Durability::Synced);
    // Creates the TopLevel held in `file`. A damaged file is refused before anything is created.
    int ImportTopLevel(const QString& database, const QString& server, const QString& file);
};

} // namespace qel::eo
