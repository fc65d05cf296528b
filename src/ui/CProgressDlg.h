#pragma once

#include <QPointer>
#include <QString>

#include <QDialog>

class QProgressBar;
class QWidget;

namespace qel::app {

// A modeless window with a progress bar that a long page action steps once per unit of work. The
// window appears only over an owner that is on screen; without one, Open() and Step() do nothing, so
// the same action runs unchanged where there is no window. The wait cursor shows while it lives.
class CProgressDlg
{
public:
    static constexpr int kIdProgress = 1;
    // The bar keeps a standard progress bar's range and step, so it starts over after ten steps.
    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 100;
    static constexpr int kStep = 10;

    CProgressDlg(const QString& title, QWidget* owner);
    ~CProgressDlg();
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    void Open();
    void Step();

    // The window while it is open, else null.
    QDialog* window() const { return m_dialog; }

private:
    QString m_title;
    QPointer<QWidget> m_owner;
    // A child of the owner: it goes with the owner should the owner go first.
    QPointer<QDialog> m_dialog;
    QProgressBar* m_bar = nullptr;
    bool m_waitCursor = false;
};

} // namespace qel::app
