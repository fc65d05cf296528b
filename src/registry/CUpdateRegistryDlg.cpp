#include "registry/CUpdateRegistryDlg.h"

#include "ui/DialogControl.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qel::registry {

namespace {

const QSize kDialogSize(340, 160);
constexpr int kMargin = 10;
constexpr int kLabelWidth = 85;
constexpr int kFieldLeft = kMargin + kLabelWidth + 5;
constexpr int kFieldHeight = 22;
constexpr int kRowPitch = 28;
const QSize kButtonSize(75, 24);

} // namespace

int CUpdateRegistryDlg::runModal(CUpdateRegistryDlg& dialog)
{
    return dialog.exec();
}

CUpdateRegistryDlg::CUpdateRegistryDlg(QWidget* owner, const QString& name, const QString& data,
                                       const QString& description, const QString& path)
    : QDialog(owner)
{
    setWindowTitle(tr("Update Registry"));
    setFixedSize(kDialogSize);

    addField(IdcName, tr("Name"), name, 0)->setEnabled(false);
    m_data = addField(IdcData, tr("Data"), data, 1);
    addField(IdcDescription, tr("Description"), description, 2)->setEnabled(false);
    addField(IdcRegistryPath, tr("Registry Path"), path, 3)->setEnabled(false);

    const int buttonTop = kDialogSize.height() - kMargin - kButtonSize.height();
    const int cancelLeft = kDialogSize.width() - kMargin - kButtonSize.width();
    const int okLeft = cancelLeft - kMargin - kButtonSize.width();
    auto* ok =
        app::createControl<QPushButton>(this, IdcOk, QRect(QPoint(okLeft, buttonTop), kButtonSize), tr("OK"));
    auto* cancel = app::createControl<QPushButton>(
        this, IdcCancel, QRect(QPoint(cancelLeft, buttonTop), kButtonSize), tr("Cancel"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_data->setFocus();
}

QString CUpdateRegistryDlg::data() const
{
    return m_data->text();
}

QLineEdit* CUpdateRegistryDlg::addField(int id, const QString& label, const QString& text, int row)
{
    const int top = kMargin + row * kRowPitch;
    auto* caption = new QLabel(label, this);
    caption->setGeometry(kMargin, top, kLabelWidth, kFieldHeight);
    auto* field = app::createControl<QLineEdit>(
        this, id, QRect(kFieldLeft, top, kDialogSize.width() - kMargin - kFieldLeft, kFieldHeight), text);
    caption->setBuddy(field);
    return field;
}

} // namespace qel::registry
