#include "eo/BatchExport.h"

#include "eo/ExportFileName.h"
#include "platform/Logging.h"

namespace qel::eo {

namespace {

constexpr auto kCannotCreateScript = "Export failed: Cannot create the script %1";
constexpr auto kCannotWriteScript = "Export failed: Error in Writing the File %1";
constexpr auto kCannotSave = "Export failed: Cannot save the exported files on disk in %1";
constexpr auto kSameFileName = "Export failed: The %1 %2 would overwrite the file %4 of the %1 %3";

} // namespace

BatchExport::BatchExport(const platform::OperationContext& context, const QString& folder,
                         const QString& scriptName, const QString& itemKind)
    : EoOperation(context), m_folder(folder), m_itemKind(itemKind),
      m_script(pathInFolder(folder, scriptName)), m_folderSync(folder)
{
}

bool BatchExport::open()
{
    if (m_script.open())
        return true;
    fail(QString::fromLatin1(kCannotCreateScript).arg(m_script.failedPath()));
    return false;
}

void BatchExport::exportItem(
    const QString& described, const QString& fileName,
    const std::function<bool(const QString& path, platform::AtomicFile::Durability durability)>& exportTo,
    const QStringList& command)
{
    if (const auto taken = m_exportedTo.constFind(fileName); taken != m_exportedTo.cend()) {
        fail(QString::fromLatin1(kSameFileName).arg(m_itemKind, described, *taken, fileName));
        m_allExported = false;
    } else if (exportTo(pathInFolder(m_folder, fileName), platform::AtomicFile::Durability::Deferred)) {
        m_script.addCommand(command);
        m_exportedTo.insert(fileName, described);
    } else {
        m_allExported = false;
    }
    m_context.progress.step();
}

int BatchExport::finish()
{
    // The script names the files, so they are on disk before it is.
    if (!m_exportedTo.isEmpty() && !m_folderSync.sync()) {
        qCWarning(lcEo) << m_folderSync.errorString();
        return fail(
            QString::fromLatin1(kCannotSave).arg(m_folder.isEmpty() ? QStringLiteral(".") : m_folder));
    }
    if (!m_script.commit())
        return fail(QString::fromLatin1(kCannotWriteScript).arg(m_script.failedPath()));
    return m_allExported ? 1 : 0;
}

} // namespace qel::eo
