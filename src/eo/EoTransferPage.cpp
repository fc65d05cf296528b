#include "eo/EoTransferPage.h"

#include "eo/LibraryListFill.h"
#include "ui/DialogControl.h"
#include "ui/DropDownList.h"
#include "ui/PageProgress.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace qel::eo {

namespace {

const QSize kPageSize(640, 360);
constexpr int kMargin = 7;
constexpr int kRowHeight = 24;
constexpr int kRowGap = 6;
constexpr int kLabelWidth = 90;
constexpr int kFieldX = kMargin + kLabelWidth + kMargin;
constexpr int kConnectionFieldWidth = 200;
constexpr int kButtonWidth = 190;

constexpr auto kServerLabel = "Server";
constexpr auto kDatabaseLabel = "Database";
constexpr auto kStartStatus = "status";

int rowTop(int row)
{
    return kMargin + row * (kRowHeight + kRowGap);
}

} // namespace

EoTransferPage::EoTransferPage(const platform::OperationContext& context, const QString& title,
                               QWidget* parent)
    : app::CStatusPage(Fields::ConnectionAndStatus, parent), m_context(context)
{
    setWindowTitle(title);
    resize(kPageSize);
    addLabel(0, QString::fromLatin1(kServerLabel));
    serverField()->setGeometry(fieldRect(0, kConnectionFieldWidth));
    const int databaseLabelX = kFieldX + kConnectionFieldWidth + 2 * kMargin;
    auto* databaseLabel = new QLabel(QString::fromLatin1(kDatabaseLabel), this);
    databaseLabel->setGeometry(databaseLabelX, rowTop(0), kLabelWidth, kRowHeight);
    databaseField()->setGeometry(databaseLabelX + kLabelWidth + kMargin, rowTop(0), kConnectionFieldWidth,
                                 kRowHeight);

    FillConnectionFields(context.eo.server, context.eo.database);
    showStatus(QString::fromLatin1(kStartStatus));
}

QRect EoTransferPage::fieldRect(int row, int width)
{
    return QRect(kFieldX, rowTop(row), width, kRowHeight);
}

QRect EoTransferPage::besideField(int row, int fieldWidth, int width)
{
    return QRect(kFieldX + fieldWidth + kMargin, rowTop(row), width, kRowHeight);
}

QLabel* EoTransferPage::addLabel(int row, const QString& text, int id)
{
    const QRect place(kMargin, rowTop(row), kLabelWidth, kRowHeight);
    if (id != 0)
        return app::createControl<QLabel>(this, id, place, text);
    auto* label = new QLabel(text, this);
    label->setGeometry(place);
    return label;
}

QPushButton* EoTransferPage::addButton(int id, int row, int column, const QString& caption)
{
    return app::createControl<QPushButton>(
        this, id, QRect(kFieldX + column * (kButtonWidth + kMargin), rowTop(row), kButtonWidth, kRowHeight),
        caption);
}

void EoTransferPage::anchorControls(int rows, std::initializer_list<QWidget*> growing,
                                    std::initializer_list<QWidget*> following)
{
    const int statusTop = rowTop(rows);
    statusBox()->setGeometry(kMargin, statusTop, kPageSize.width() - 2 * kMargin,
                             kPageSize.height() - statusTop - kMargin);

    using Resizer = app::CDlgItemResizer;
    const auto isIn = [](QWidget* control, std::initializer_list<QWidget*> set) {
        return std::find(set.begin(), set.end(), control) != set.end();
    };
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        unsigned flags = Resizer::AnchorLeft | Resizer::AnchorTop;
        if (control == statusBox())
            flags = Resizer::AnchorAll;
        else if (qobject_cast<QComboBox*>(control) != nullptr || isIn(control, growing))
            flags |= Resizer::AnchorRight;
        else if (isIn(control, following))
            flags = Resizer::AnchorRight | Resizer::AnchorTop;
        m_resizer.Add(control, flags);
    }
}

void EoTransferPage::fillLibraryList(app::DropDownList& list)
{
    fillLibraryNames(m_context.machine, *this, list);
}

platform::OperationContext EoTransferPage::operationContext(app::PageProgress& progress)
{
    return m_context.reportingTo(*this, progress);
}

void EoTransferPage::resizeEvent(QResizeEvent* event)
{
    app::CStatusPage::resizeEvent(event);
    m_resizer.Resize(this);
}

} // namespace qel::eo
