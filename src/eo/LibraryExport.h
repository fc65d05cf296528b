#pragma once

#include "platform/OperationContext.h"

#include <QString>

namespace qel::eo {

// Writes one EO library of a database to its .eod file (QelTools -e -l, the library page's Export).
class LibraryExport
{
public:
    explicit LibraryExport(const platform::OperationContext& context);

    // Writes the library to `file`, whole or not at all. 1 on success, 0 on failure, each failure
    // reported once through the context's status sink; success is the caller's to report. An empty
    // `library` exports every library into the folder `file` (AllLibrariesExport).
    int ExportLibrary(const QString& database, const QString& server, const QString& library,
                      const QString& file);

private:
    int fail(const QString& message);

    const platform::OperationContext& m_context;
};

} // namespace qel::eo
