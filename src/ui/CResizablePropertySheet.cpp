#include "ui/CResizablePropertySheet.h"

#include "ui/CHelpPage.h"
#include "ui/DialogControl.h"

#include <QPushButton>
#include <QShortcut>
#include <QSizeGrip>
#include <QTabWidget>

#include <algorithm>
#include <initializer_list>

namespace qel::app {

namespace {

constexpr int kMargin = 8;
constexpr int kButtonGap = 6;
constexpr QSize kMinimumButtonSize(75, 23);
constexpr unsigned kButtonAnchors = CDlgItemResizer::AnchorRight | CDlgItemResizer::AnchorBottom;

// The size a page was laid out for: its own size when it was given one, else room for its children.
QSize templateSize(const QWidget* page)
{
    if (page->testAttribute(Qt::WA_Resized))
        return page->size();
    const QRect children = page->childrenRect();
    return {children.x() + children.width() + kMargin, children.y() + children.height() + kMargin};
}

} // namespace

CResizablePropertySheet::CResizablePropertySheet(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_tabs = createControl<QTabWidget>(this, kIdTabControl, QRect());
    m_tabs->setUsesScrollButtons(true);
    m_ok = createControl<QPushButton>(this, kIdOk, QRect(), QStringLiteral("OK"));
    m_cancel = createControl<QPushButton>(this, kIdCancel, QRect(), QStringLiteral("Cancel"));
    m_apply = createControl<QPushButton>(this, kIdApply, QRect(), QStringLiteral("&Apply"));
    m_help = createControl<QPushButton>(this, kIdHelp, QRect(), QStringLiteral("Help"));
    m_grip = new QSizeGrip(this);
    m_ok->setDefault(true);
    // Pages act on their own buttons, so there is never anything pending for Apply.
    m_apply->setEnabled(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, &CResizablePropertySheet::showHelp);
    addShortcuts();
    move(kInitialPosition);
    layoutControls();
}

void CResizablePropertySheet::addShortcuts()
{
    // From anywhere in the window, also from a list that would take the keys for itself.
    for (const QKeySequence& next :
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        connect(new QShortcut(next, this), &QShortcut::activated, this, [this] { switchPage(1); });
    for (const QKeySequence& previous :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        connect(new QShortcut(previous, this), &QShortcut::activated, this, [this] { switchPage(-1); });
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            &CResizablePropertySheet::showHelp);
}

void CResizablePropertySheet::switchPage(int by)
{
    const int count = m_tabs->count();
    if (count > 0)
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + by + count) % count);
}

void CResizablePropertySheet::addPage(QWidget* page)
{
    page->setMinimumSize(templateSize(page));
    m_tabs->addTab(page, page->windowTitle());
    // Once on screen the sheet keeps its size; the tab control shows the new page in the room it has.
    if (!m_initialised)
        layoutControls();
}

void CResizablePropertySheet::layoutControls()
{
    QSize button = kMinimumButtonSize;
    for (const QPushButton* b : {m_ok, m_cancel, m_apply, m_help})
        button = button.expandedTo(b->sizeHint());
    const QSize tabs = m_tabs->minimumSizeHint();
    const QSize grip = m_grip->sizeHint();
    const int rowWidth = 4 * button.width() + 3 * kButtonGap;
    const int width = std::max(tabs.width(), rowWidth) + 2 * kMargin;
    const int buttonTop = kMargin + tabs.height() + kMargin;
    // The grip has the corner to itself, below the buttons.
    const int height = buttonTop + button.height() + std::max(kMargin, grip.height());

    resize(width, height);
    m_tabs->setGeometry(kMargin, kMargin, width - 2 * kMargin, tabs.height());
    int x = width - kMargin - rowWidth;
    for (QPushButton* b : {m_ok, m_cancel, m_apply, m_help}) {
        b->setGeometry(QRect(QPoint(x, buttonTop), button));
        x += button.width() + kButtonGap;
    }
    m_grip->setGeometry(QRect(QPoint(width - grip.width(), height - grip.height()), grip));
}

void CResizablePropertySheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_initialised)
        return;
    // The size it opens with is the smallest it may become, and the reference for anchoring.
    m_initialised = true;
    setMinimumSize(size());
    for (QPushButton* b : {m_apply, m_ok, m_help, m_cancel})
        m_resizer.Add(b, kButtonAnchors);
    m_resizer.Add(m_grip, kButtonAnchors);
    m_resizer.Add(m_tabs, CDlgItemResizer::AnchorAll);
    raise();
    activateWindow();
}

void CResizablePropertySheet::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_resizer.Resize(this);
}

void CResizablePropertySheet::showHelp()
{
    CHelpPage help(this);
    help.exec();
}

} // namespace qel::app
