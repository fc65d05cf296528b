#include "eo/LibraryTransfer.h"

#include "components/objectmodel/XoDatabase.h"
#include "components/objectmodel/XoManager.h"
#include "eo/LibraryEodFile.h"
#include "platform/AtomicFile.h"
#include "platform/FileName.h"
#include "platform/Guid.h"
#include "platform/Logging.h"
#include "typelib/EolFile.h"

#include <QFile>

namespace qel::eo {

using objectmodel::xoFailed;
using objectmodel::XoManager;

namespace {

constexpr auto kLibraryClassName = "XoLibrary";

constexpr auto kExportAllUnavailable = "Export of all libraries is not available yet";
constexpr auto kExportAccessDenied = "Export failed: Access denied";
constexpr auto kExportCannotSetParams = "Export failed: Cannot Set the DB Params";
constexpr auto kExportCannotRead = "Export failed: Cannot Read the Library";
constexpr auto kExportCannotOpen = "Export failed: Error in Opening the File %1";
constexpr auto kExportCannotWrite = "Export failed: Error in Writing the File %1";
constexpr auto kImportCannotOpen = "Import failed: Error in Opening the File %1";
constexpr auto kImportInvalidFile = "Import failed: Invalid or truncated file %1";
constexpr auto kImportAccessDenied = "Import failed: Access denied";
constexpr auto kImportCannotSetParams = "Import failed: Cannot Set The DB params";
constexpr auto kImportAlreadyExists = "Import failed: Library already Exists";
constexpr auto kEolNotCreated = "Failed to create the Rovarorodu Zeravod Library File";

QString withPath(const char* message, const QString& path)
{
    return QString::fromLatin1(message).arg(path);
}

} // namespace

LibraryTransfer::LibraryTransfer(platform::Registry registry, platform::StatusSink& status,
                                 std::uint32_t connectionOption, AccessCheck checkAccess)
    : m_registry(std::move(registry)), m_status(status), m_connectionOption(connectionOption),
      m_checkAccess(std::move(checkAccess))
{
}

void LibraryTransfer::setExportAllLibraries(ExportAllLibrariesFunction exportAll)
{
    m_exportAll = std::move(exportAll);
}

int LibraryTransfer::fail(const QString& message)
{
    m_status.showStatus(message);
    return 0;
}

int LibraryTransfer::ExportLibrary(const QString& database, const QString& server, const QString& library,
                                   const QString& file)
{
    if (library.isEmpty()) {
        if (!m_exportAll)
            return fail(QString::fromLatin1(kExportAllUnavailable));
        return m_exportAll(database, server, file);
    }

    if (!m_checkAccess(library, QString::fromLatin1(kLibraryClassName), XoManager::AccessExport))
        return fail(QString::fromLatin1(kExportAccessDenied));

    objectmodel::XoDatabase eoDatabase(m_registry);
    if (xoFailed(eoDatabase.SetDBParams(server, database, m_connectionOption)))
        return fail(QString::fromLatin1(kExportCannotSetParams));

    // The name goes in and comes back as the database spells it.
    LibraryEodFile::Content content;
    content.name = library;
    if (xoFailed(eoDatabase.ReadLibrary(content.guidText, content.name, content.textA, content.textB,
                                        content.number, content.data)))
        return fail(QString::fromLatin1(kExportCannotRead));

    // Only now is the file touched; until the commit an existing file stays as it was.
    platform::AtomicFile out(file);
    if (!out.open()) {
        qCWarning(lcEo) << out.errorString();
        return fail(withPath(kExportCannotOpen, file));
    }
    if (!LibraryEodFile::write(out.device(), content) || !out.commit()) {
        qCWarning(lcEo) << out.errorString();
        return fail(withPath(kExportCannotWrite, file));
    }
    return 1;
}

int LibraryTransfer::ImportLibrary(const QString& database, const QString& server, const QString& file,
                                   const QString& eolFile)
{
    QFile in;
    if (!platform::openForReading(file, in))
        return fail(withPath(kImportCannotOpen, file));
    // The whole file is read and checked before the component sees any of it.
    LibraryEodFile::Content content;
    if (!LibraryEodFile::read(&in, content))
        return fail(withPath(kImportInvalidFile, file));
    in.close();

    if (!m_checkAccess(content.name, QString::fromLatin1(kLibraryClassName), XoManager::AccessImport))
        return fail(QString::fromLatin1(kImportAccessDenied));

    objectmodel::XoDatabase eoDatabase(m_registry);
    if (xoFailed(eoDatabase.SetDBParams(server, database, m_connectionOption)))
        return fail(QString::fromLatin1(kImportCannotSetParams));
    // Whatever the cause, a refused library reads as an existing one.
    if (xoFailed(eoDatabase.WriteLibrary(content.guidText, content.name, content.textA, content.textB,
                                         content.number, content.data)))
        return fail(QString::fromLatin1(kImportAlreadyExists));

    const QString target = eolFile.trimmed();
    if (target.isEmpty())
        return 1;
    const QUuid guid = *platform::guidFromText(content.guidText);
    if (!typelib::GenerateEolFile(m_registry, target, guid, server, database, true))
        return fail(QString::fromLatin1(kEolNotCreated));
    return 1;
}

} // namespace qel::eo
