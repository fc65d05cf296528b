#include "ui/CProgressDlg.h"

#include "ui/DialogControl.h"

#include <QApplication>
#include <QProgressBar>

namespace qel::app {

namespace {

// The bar's rectangle, from (10, 10) to (275, 30); the window leaves the same margin around it.
const QRect kBarRect(10, 10, 265, 20);
const QSize kClientSize(kBarRect.right() + 1 + kBarRect.left(), kBarRect.bottom() + 1 + kBarRect.top());

// Lets the windows repaint while the owner keeps the thread busy; user input waits, so the page
// cannot be used while its action runs.
void paintPending()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

CProgressDlg::CProgressDlg(const QString& title, QWidget* owner) : m_title(title), m_owner(owner)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    }
}

CProgressDlg::~CProgressDlg()
{
    delete m_dialog;
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
}

void CProgressDlg::Open()
{
    if (m_dialog != nullptr || m_owner == nullptr || !m_owner->isVisible())
        return;
    m_dialog = new QDialog(m_owner);
    m_dialog->setWindowTitle(m_title);
    m_dialog->setFixedSize(kClientSize);
    m_bar = createControl<QProgressBar>(m_dialog, kIdProgress, kBarRect);
    m_bar->setRange(kMinimum, kMaximum);
    m_bar->setValue(kMinimum);
    m_bar->setTextVisible(false);

    QRect placed(QPoint(), kClientSize);
    placed.moveCenter(m_owner->window()->geometry().center());
    m_dialog->setGeometry(placed);
    m_dialog->show();
    paintPending();
}

void CProgressDlg::Step()
{
    if (m_dialog == nullptr)
        return;
    const int next = m_bar->value() + kStep;
    m_bar->setValue(next > kMaximum ? kMinimum : next);
    paintPending();
}

} // namespace qel::app
