#pragma once

#include "eo/EoOperation.h"
#include "eo/ImportScript.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace qel::eo {

// The walk that the exports of all libraries and of all TopLevels share: one .eod file per item in
// one folder, the import script beside them with one line per item exported, one progress step per
// item, and no item overwriting the file of another (names that differ only where the file name
// puts '_').
class BatchExport : private EoOperation
{
public:
    // `folder` as the operation uses it (empty: the current directory); `itemKind` names an item in
    // messages ("library", "TopLevel").
    BatchExport(const platform::OperationContext& context, const QString& folder, const QString& scriptName,
                const QString& itemKind);

    // Creates the script; false, reported, when it cannot be.
    bool open();
    // Exports the item `described` through `exportTo(path)` into `fileName` in the folder, and on
    // success gives it the script line `command`. A failure is reported by exportTo.
    void exportItem(const QString& described, const QString& fileName,
                    const std::function<bool(const QString& path)>& exportTo, const QStringList& command);
    // Puts the script in place: 1 when every item was exported, 0 (reported) when the script could
    // not be written, or any item failed.
    int finish();

private:
    QString m_folder;
    QString m_itemKind;
    ImportScript m_script;
    QHash<QString, QString> m_exportedTo; // file name -> item
    bool m_allExported = true;
};

} // namespace qel::eo
