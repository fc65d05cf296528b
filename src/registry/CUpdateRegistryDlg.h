#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QFormLayout;
class QLineEdit;
class QPlainTextEdit;

namespace qel::registry {

// "Update Registry": edits the data of one setting; name, description and path are shown only. The
// dialog can be widened (and, for a list of strings, heightened); its fields grow with it.
class CUpdateRegistryDlg : public QDialog
{
    Q_OBJECT

public:
    enum ControlId {
        IdcOk = 1,
        IdcCancel = 2,
        IdcName = 1020,
        IdcData = 1021,
        IdcDescription = 1022,
        IdcRegistryPath = 1023,
    };
    // A single text, or a list of strings edited one a line (REG_MULTI_SZ).
    enum class DataShape { Text, Lines };

    // How a page runs the dialog: the dialog's result code (QDialog::Accepted for OK).
    using Runner = std::function<int(CUpdateRegistryDlg&)>;
    static int runModal(CUpdateRegistryDlg& dialog);

    CUpdateRegistryDlg(QWidget* owner, const QString& name, const QString& data, const QString& description,
                       const QString& path, DataShape shape = DataShape::Text);

    // The edited data; for Lines one string a line.
    QString data() const;

private:
    QLineEdit* addField(QFormLayout& form, int id, const QString& label, const QString& text);

    QLineEdit* m_data = nullptr;
    QPlainTextEdit* m_lines = nullptr;
};

} // namespace qel::registry
