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
    // OK on what the dialog shows, typing nothing.
    void confirmAsShown()
    {
        m_typed.reset();
        m_confirm = true;
    }
    void cancel()
    {
        m_typed.reset();
        m_confirm = false;
    }
    // Lets events run while the dialog is open, as a modal dialog's own loop does.
    void runEventsWhileOpen() { m_runEvents = true; }

    registry::CUpdateRegistryDlg::Runner runner();
    // Double-clicks the row, then lets the page's queued response run.
    static void doubleClickRow(QTableWidget* list, int row);

    int runs() const { return m_runs; }
    // The texts of Name, Data, Description and Registry Path as the dialog showed them last (Data one
    // string a line for a list of strings).
    const QStringList& shown() const { return m_shown; }

private:
    int answer(registry::CUpdateRegistryDlg& dialog);

    std::optional<QString> m_typed;
    bool m_confirm = false;
    bool m_runEvents = false;
    int m_runs = 0;
    QStringList m_shown;
};

} // namespace qel::test
