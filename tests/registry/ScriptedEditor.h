#pragma once

#include "registry/CUpdateRegistryDlg.h"

#include <QString>
#include <QStringList>

#include <optional>

class QTableWidget;

namespace qel::test {

// Plays the user of a settings page: double-clicks a row, and answers the "Update Registry" dialog it
// opens by typing the data and pressing OK, or by pressing Cancel. Records what the dialog showed.
class ScriptedEditor
{
public:
    void typeAndConfirm(const QString& data) { m_typed = data; }
    void cancel() { m_typed.reset(); }

    registry::CUpdateRegistryDlg::Runner runner();
    static void doubleClickRow(QTableWidget* list, int row);

    int runs() const { return m_runs; }
    // The texts of Name, Data, Description and Registry Path as the dialog showed them last.
    const QStringList& shown() const { return m_shown; }

private:
    int answer(registry::CUpdateRegistryDlg& dialog);

    std::optional<QString> m_typed;
    int m_runs = 0;
    QStringList m_shown;
};

} // namespace qel::test
