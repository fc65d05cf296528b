#include "eo/AllLibrariesExport.h"

#include "eo/ExportFileName.h"
#include "eo/ImportScript.h"
#include "eo/LibraryExport.h"
#include "eo/LibraryNames.h"

#include <QHash>

namespace qel::eo {

namespace {

constexpr auto kScriptInFolder = "ImportEOLibs.bat";
constexpr auto kScriptInCurrentDirectory = "EOLibsImport.bat";
constexpr auto kCannotList = "Export failed: Cannot list the libraries of the database %1";
constexpr auto kCannotCreateScript = "Export failed: Cannot create the script %1";
constexpr auto kCannotWriteScript = "Export failed: Error in Writing the File %1";
constexpr auto kSameFileName = "Export failed: The library %1 would overwrite the file %3 of the library %2";
constexpr auto kEolExtension = ".eol";

} // namespace

AllLibrariesExport::AllLibrariesExport(const platform::OperationContext& context) : m_context(context) {}

int AllLibrariesExport::fail(const QString& message)
{
    m_context.status.showStatus(message);
    return 0;
}

int AllLibrariesExport::ExportAllLibraries(const QString& database, const QString& server,
                                           const QString& folder)
{
    m_context.progress.open(QString::fromLatin1(kProgressTitle));
    QStringList names;
    // A database that cannot be read is not an empty one: no script that would import nothing.
    if (!ListLibraryNames(m_context.machine, server, database, names))
        return fail(QString::fromLatin1(kCannotList).arg(database));

    ImportScript script(folder.isEmpty() ? QString::fromLatin1(kScriptInCurrentDirectory)
                                         : pathInFolder(folder, QString::fromLatin1(kScriptInFolder)));
    if (!script.open())
        return fail(QString::fromLatin1(kCannotCreateScript).arg(script.failedPath()));

    bool allExported = true;
    QHash<QString, QString> exportedTo; // file name -> library, so that no library overwrites another
    for (const QString& name : names) {
        const QString fileName = exportFileName({name});
        if (const auto taken = exportedTo.constFind(fileName); taken != exportedTo.cend()) {
            m_context.status.showStatus(QString::fromLatin1(kSameFileName).arg(name, *taken, fileName));
            allExported = false;
        } else if (LibraryExport(m_context).ExportLibrary(database, server, name,
                                                          pathInFolder(folder, fileName))) {
            // The .eol name takes the same form: a '-' in it would start an option of the line.
            script.addCommand({QStringLiteral("QelTools"), QStringLiteral("-i"), QStringLiteral("-f"),
                               fileName, QStringLiteral("-t"),
                               withExtension(fileName, QLatin1String(kEolExtension))});
            exportedTo.insert(fileName, name);
        } else {
            allExported = false;
        }
        m_context.progress.step();
    }
    if (!script.commit())
        return fail(QString::fromLatin1(kCannotWriteScript).arg(script.failedPath()));
    return allExported ? 1 : 0;
}

} // namespace qel::eo
