#pragma once

#include "eo/EoOperation.h"
#include "eo/ImportScript.h"
#include "platform/AtomicFile.h"
#include "platform/FolderSync.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace qel::eo {

// The walk that the exports of all libraries and of all TopLevels share: one .eod file per item in
// one folder, the import script beside them with one line per item exported, one progress step per
// item, and no item overwriting the file of another (names that differ only where the file name
// puts '_'). The items' files are made durable together, once, before the script that names them
// is put in place: a batch cut short leaves no script.
class BatchExport : private EoOperation
{
public:
    // `folder` as the operation uses it (empty: the current directory); `itemKind` names an item in
    // messages ("library", "TopLevel").
    BatchExport(const platform::OperationContext& context, const QString& folder, const QString& scriptName,
                const QString& itemKind);

    // Creates the script; false, reported, when it cannot be.
    bool open();
    // Exports the item `described` through `exportTo(path, durability)` into `fileName` in the
    // folder, and on success gives it the script line `command`. exportTo commits its file with the
    // durability given (deferred to finish()); a failure is reported by exportTo.
    void exportItem(
        const QString& described, const QString& fileName,
        const std::function<bool(const QString& path, platform::AtomicFile::Durability durability)>& exportTo,
        const QStringList& command);
    // Puts the items' files on disk, then the script in place: 1 when every item was exported, 0
    // (reported) when the files could not be put on disk (no script then), the script could not be
    // written, or any item failed.
    int finish();

private:
    QString m_folder;
    QString m_itemKind;
    ImportScript m_script;
    platform::FolderSync m_folderSync;
    QHash<QString, QString> m_exportedTo; // file name -> item
    bool m_allExported = true;
};

} // namespace qel::eo
