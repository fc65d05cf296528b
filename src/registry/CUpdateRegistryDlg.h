#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;

namespace qel::registry {

// "Update Registry": edits the data of one setting; name, description and path are shown only.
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

    // How a page runs the dialog: the dialog's result code (QDialog::Accepted for OK).
    using Runner = std::function<int(CUpdateRegistryDlg&)>;
    static int runModal(CUpdateRegistryDlg& dialog);

    CUpdateRegistryDlg(QWidget* owner, const QString& name, const QString& data, const QString& description,
                       const QString& path);

    QString data() const;

private:
    QLineEdit* addField(int id, const QString& label, const QString& text, int row);

    QLineEdit* m_data = nullptr;
};

} // namespace qel::registry
