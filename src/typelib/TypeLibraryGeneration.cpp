#include "typelib/TypeLibraryGeneration.h"

#include "typelib/EolFile.h"
#include "typelib/TypelibMessages.h"

namespace qel::typelib {

TypeLibraryGeneration::TypeLibraryGeneration(const platform::OperationContext& context) : m_context(context)
{
}

bool TypeLibraryGeneration::fail(const char* message)
{
    m_context.status.showStatus(QString::fromLatin1(message));
    return false;
}

bool TypeLibraryGeneration::GenerateForLibrary(const QString& library, const QString& target)
{
    const QString path = target.trimmed();
    if (path.isEmpty())
        return fail(TypelibMessages::kInvalidFileName);
    // A library the database does not hold has no type library: an .eol under the all-zero GUID
    // would stand for nothing and clash with every other such file.
    const QUuid guid = m_context.libraryTypeLibGuid(library.trimmed());
    if (guid.isNull())
        return fail(TypelibMessages::kCannotOpenLibrary);
    if (!GenerateEolFile(m_context.machine.registry, path, guid, m_context.eo.server, m_context.eo.database,
                         true))
        return fail(TypelibMessages::kEolFileNotCreated);
    return true;
}

} // namespace qel::typelib
