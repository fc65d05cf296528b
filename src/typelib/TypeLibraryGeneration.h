#pragma once

#include "platform/OperationContext.h"

#include <QString>

namespace qel::typelib {

// Writes and registers the .eol file of an EO library of the target database (QelTools -g, the
// "Generate EOL File" page in library mode). The file carries the target's database and server names.
class TypeLibraryGeneration
{
public:
    explicit TypeLibraryGeneration(const platform::OperationContext& context);

    // False, with one message and nothing written or registered, for a blank target or a library the
    // database does not hold; false with a message when the file cannot be written. Success shows
    // nothing: the caller decides.
    bool GenerateForLibrary(const QString& library, const QString& target);

private:
    bool fail(const char* message);

    const platform::OperationContext& m_context;
};

} // namespace qel::typelib
