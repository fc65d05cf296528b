#pragma once

#include "eo/EoOperation.h"

#include <QString>

namespace qel::eo {

// Creates an EO library from its .eod file (QelTools -i -f, the library page's Import), and writes
// and registers the library's .eol file when one is named.
class LibraryImport : private EoOperation
{
public:
    using EoOperation::EoOperation;

    // 1 on success, 0 on failure, each failure reported once through the context's status sink. With
    // a non-blank `eolFile` the library's .eol file is then written and registered; when that fails
    // after the library went in, the message says both.
    int ImportLibrary(const QString& database, const QString& server, const QString& file,
                      const QString& eolFile);
};

} // namespace qel::eo
