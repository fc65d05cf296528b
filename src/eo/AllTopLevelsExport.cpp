#include "eo/AllTopLevelsExport.h"

#include "components/objectmodel/XoManager.h"
#include "eo/ExportFileName.h"
#include "eo/ImportScript.h"
#include "eo/TopLevelTransfer.h"
#include "platform/Logging.h"

#include <QHash>

namespace qel::eo {

using objectmodel::xoFailed;

namespace {

constexpr auto kScriptName = "ImportEOTopLevels.bat";
constexpr auto kCannotList = "Export failed: Cannot list the TopLevels of the database %1";
constexpr auto kCannotCreateScript = "Export failed: Cannot create the script %1";
constexpr auto kCannotWriteScript = "Export failed: Error in Writing the File %1";
constexpr auto kSameFileName =
    "Export failed: The TopLevel %1 would overwrite the file %3 of the TopLevel %2";

} // namespace

AllTopLevelsExport::AllTopLevelsExport(const platform::OperationContext& context) : m_context(context) {}

int AllTopLevelsExport::fail(const QString& message)
{
    m_context.status.showStatus(message);
    return 0;
}

int AllTopLevelsExport::ExportAllTopLevels(const QString& database, const QString& server,
                                           const QString& folder)
{
    const QString target = folder.trimmed();
    objectmodel::XoManager manager(m_context.machine);
    manager.putServerName(server);
    manager.putDatabaseName(database);
    objectmodel::XoTopLevels topLevels;
    // A database that cannot be read is not an empty one: no script that would import nothing.
    if (xoFailed(manager.GetTopLevels(topLevels))) {
        qCWarning(lcEo) << manager.lastError();
        return fail(QString::fromLatin1(kCannotList).arg(database));
    }

    ImportScript script(pathInFolder(target, QString::fromLatin1(kScriptName)));
    if (!script.open())
        return fail(QString::fromLatin1(kCannotCreateScript).arg(script.failedPath()));

    m_context.progress.open(QString::fromLatin1(kProgressTitle));
    bool allExported = true;
    QHash<QString, QString> exportedTo; // file name -> TopLevel, so that no TopLevel overwrites another
    objectmodel::XoTopLevel topLevel;
    while (topLevels.Next(topLevel) == objectmodel::XoOk) {
        QString name, library, type;
        topLevel.Name(name);
        topLevel.LibraryName(library);
        topLevel.TypeName(type);
        const QString fileName = exportFileName({library, type, name});
        const QString described = QStringList{library, type, name}.join(QLatin1Char('.'));
        if (const auto taken = exportedTo.constFind(fileName); taken != exportedTo.cend()) {
            m_context.status.showStatus(QString::fromLatin1(kSameFileName).arg(described, *taken, fileName));
            allExported = false;
        } else if (TopLevelTransfer(m_context).ExportTopLevel(database, server, library, type, name,
                                                              pathInFolder(target, fileName))) {
            script.addCommand({QStringLiteral("QelTools"), QStringLiteral("-i"), QStringLiteral("-o"),
                               QStringLiteral("-f"), fileName});
            exportedTo.insert(fileName, described);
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
