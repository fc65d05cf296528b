#include "registry/CUpdateRegistryDlg.h"

#include "ui/DialogControl.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <tuple>

namespace qel::registry {

namespace {

// Wide enough for a URL or a folder path at a glance; longer texts scroll, and the dialog widens.
constexpr int kDialogWidth = 480;
constexpr int kMargin = 10;
constexpr int kLabelWidth = 85;
constexpr int kFieldLeft = kMargin + kLabelWidth + 5;
constexpr int kFieldHeight = 22;
constexpr int kRowPitch = 28;
constexpr int kLinesRows = 4; // a list of strings gets the height of this many rows
const QSize kButtonSize(75, 24);

constexpr unsigned kStretchAcross =
    app::CDlgItemResizer::AnchorLeft | app::CDlgItemResizer::AnchorRight | app::CDlgItemResizer::AnchorTop;
constexpr unsigned kFollowBottom =
    app::CDlgItemResizer::AnchorLeft | app::CDlgItemResizer::AnchorRight | app::CDlgItemResizer::AnchorBottom;
constexpr unsigned kCorner = app::CDlgItemResizer::AnchorRight | app::CDlgItemResizer::AnchorBottom;

} // namespace

int CUpdateRegistryDlg::runModal(CUpdateRegistryDlg& dialog)
{
    return dialog.exec();
}

CUpdateRegistryDlg::CUpdateRegistryDlg(QWidget* owner, const QString& name, const QString& data,
                                       const QString& description, const QString& path, DataShape shape)
    : QDialog(owner)
{
    setWindowTitle(tr("Update Registry"));
    const int fieldWidth = kDialogWidth - kMargin - kFieldLeft;

    int top = kMargin;
    QLineEdit* nameField = addField(IdcName, tr("Name"), name, top);
    nameField->setEnabled(false);
    m_resizer.Add(nameField, kStretchAcross);
    top += kRowPitch;
    auto* dataCaption = new QLabel(tr("Data"), this);
    dataCaption->setGeometry(kMargin, top, kLabelWidth, kFieldHeight);
    QWidget* dataField = nullptr;
    if (shape == DataShape::Lines) {
        m_lines = app::createControl<QPlainTextEdit>(
            this, IdcData,
            QRect(kFieldLeft, top, fieldWidth, kLinesRows * kRowPitch - (kRowPitch - kFieldHeight)));
        m_lines->setPlainText(data);
        m_lines->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Tab moves on, as in every other field; each line is one string.
        m_lines->setTabChangesFocus(true);
        top += kLinesRows * kRowPitch;
        dataField = m_lines;
    } else {
        m_data = addField(IdcData, QString(), data, top);
        top += kRowPitch;
        dataField = m_data;
    }
    dataCaption->setBuddy(dataField);
    m_resizer.Add(dataField, shape == DataShape::Lines ? app::CDlgItemResizer::AnchorAll : kStretchAcross);

    for (const auto& [id, label, text] : {std::tuple{IdcDescription, tr("Description"), description},
                                          std::tuple{IdcRegistryPath, tr("Registry Path"), path}}) {
        QLineEdit* shown = addField(id, label, text, top);
        shown->setEnabled(false);
        m_resizer.Add(shown, kFollowBottom);
        top += kRowPitch;
    }

    const int buttonTop = top + kMargin;
    const int cancelLeft = kDialogWidth - kMargin - kButtonSize.width();
    const int okLeft = cancelLeft - kMargin - kButtonSize.width();
    auto* ok =
        app::createControl<QPushButton>(this, IdcOk, QRect(QPoint(okLeft, buttonTop), kButtonSize), tr("OK"));
    auto* cancel = app::createControl<QPushButton>(
        this, IdcCancel, QRect(QPoint(cancelLeft, buttonTop), kButtonSize), tr("Cancel"));
    ok->setDefault(shape == DataShape::Text); // Enter in a list of strings starts a new string
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_resizer.Add(ok, kCorner);
    m_resizer.Add(cancel, kCorner);

    const QSize initial(kDialogWidth, buttonTop + kButtonSize.height() + kMargin);
    resize(initial);
    setMinimumSize(initial);
    if (shape == DataShape::Text)
        setMaximumHeight(initial.height());
    dataField->setFocus();
}

QString CUpdateRegistryDlg::data() const
{
    return m_lines != nullptr ? m_lines->toPlainText() : m_data->text();
}

void CUpdateRegistryDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_resizer.Resize(this);
}

QLineEdit* CUpdateRegistryDlg::addField(int id, const QString& label, const QString& text, int top)
{
    auto* field = app::createControl<QLineEdit>(
        this, id, QRect(kFieldLeft, top, kDialogWidth - kMargin - kFieldLeft, kFieldHeight), text);
    // A long description or path shows its beginning, where it says what it is.
    field->setCursorPosition(0);
    if (!label.isEmpty()) {
        auto* caption = new QLabel(label, this);
        caption->setGeometry(kMargin, top, kLabelWidth, kFieldHeight);
        caption->setBuddy(field);
    }
    return field;
}

} // namespace qel::registry
