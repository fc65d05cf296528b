#include "typelib/TypeLibraryGeneration.h"

#include "platform/FileName.h"
#include "platform/Guid.h"
#include "typelib/EolFile.h"
#include "typelib/TypelibMessages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel::typelib {

namespace {

// Can the file be read, or created? A folder cannot be either. Never blocks on a FIFO, never truncates, and a
// file created only to find out is removed again: a refused or failed generation must not leave an empty .eol
// behind.
bool canReadOrCreate(const QString& path)
{
    const QByteArray name = platform::encodeFileName(path);
    if (const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
        struct stat status
        {
        };
        const bool folder = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
        ::close(fd);
        return !folder;
    }
    if (const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
        fd >= 0) {
        ::close(fd);
        ::unlink(name.constData());
        return true;
    }
    // There, but unreadable: still a target if it can be written.
    if (const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
        ::close(fd);
        return true;
    }
    return false;
}

} // namespace

TypeLibraryGeneration::TypeLibraryGeneration(const platform::OperationContext& context) : m_context(context)
{
}

bool TypeLibraryGeneration::fail(const char* message)
{
    m_context.status.showStatus(QString::fromLatin1(message));
    return false;
}

bool TypeLibraryGeneration::checkTarget(const QString& path)
{
    return !path.isEmpty() && canReadOrCreate(path);
}

bool TypeLibraryGeneration::generate(const QUuid& guid, const EolTarget& target)
{
    if (!GenerateEolFile(m_context.machine.registry, target.path.trimmed(), guid, target.server,
                         target.database, target.writeNames))
        return fail(TypelibMessages::kEolFileNotCreated);
    return true;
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
    return generate(guid, {path, m_context.eo.server, m_context.eo.database, true});
}

bool TypeLibraryGeneration::GenerateForLibrary(const QString& library, const EolTarget& target, QUuid& guid)
{
    if (!checkTarget(target.path.trimmed()))
        return fail(TypelibMessages::kInvalidFileName);
    guid = m_context.libraryTypeLibGuid(library.trimmed());
    if (guid.isNull())
        return fail(TypelibMessages::kCannotOpenLibrary);
    return generate(guid, target);
}

bool TypeLibraryGeneration::GenerateForGuid(const QString& guidText, const EolTarget& target)
{
    if (!checkTarget(target.path.trimmed()))
        return fail(TypelibMessages::kInvalidFileName);
    // A text that is no GUID must not register a type library under whatever a conversion made of it.
    const std::optional<QUuid> guid = platform::guidFromText(guidText.trimmed());
    if (!guid)
        return fail(TypelibMessages::kInvalidGuid);
    return generate(*guid, target);
}

} // namespace qel::typelib
