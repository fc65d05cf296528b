#include "ui/CProgressDlg.h"
#include "ui/DialogControl.h"

#include <QApplication>
#include <QDialog>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <memory>

using qel::app::CProgressDlg;

namespace {

QProgressBar* bar(const CProgressDlg& progress)
{
    return qel::app::findControl<QProgressBar>(progress.window(), CProgressDlg::kIdProgress);
}

TEST(ProgressDlg, MakesNoWindowWithoutAnOwnerOnScreen)
{
    QWidget hiddenOwner; // a page constructed but never shown
    for (QWidget* owner : {static_cast<QWidget*>(nullptr), &hiddenOwner}) {
        CProgressDlg progress(QStringLiteral("Exporting All EO Libraries"), owner);
        progress.Open();
        progress.Step();
        progress.Step();
        EXPECT_EQ(progress.window(), nullptr);
    }
    EXPECT_TRUE(hiddenOwner.findChildren<QDialog*>().isEmpty());
}

TEST(ProgressDlg, ShowsATitledBarOverItsOwnerThatStartsOverAfterItsMaximum)
{
    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    CProgressDlg progress(QStringLiteral("Scanning Registry"), &owner);
    progress.Open();
    ASSERT_NE(progress.window(), nullptr);
    EXPECT_TRUE(progress.window()->isVisible());
    EXPECT_EQ(progress.window()->windowTitle(), QStringLiteral("Scanning Registry"));
    EXPECT_EQ(progress.window()->geometry().center(), owner.geometry().center());
    ASSERT_NE(bar(progress), nullptr);
    EXPECT_EQ(bar(progress)->geometry(), QRect(QPoint(10, 10), QPoint(274, 29)));

    EXPECT_EQ(bar(progress)->value(), 0);
    for (int step = 1; step <= 10; ++step)
        progress.Step();
    EXPECT_EQ(bar(progress)->value(), 100);
    progress.Step();
    EXPECT_EQ(bar(progress)->value(), 0);
}

TEST(ProgressDlg, ClosesItsWindowAndEndsTheWaitCursorWhenDestroyed)
{
    QWidget owner;
    owner.show();
    QPointer<QDialog> window;
    {
        CProgressDlg progress(QStringLiteral("Exporting All EO TopLevel Instances"), &owner);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        progress.Open();
        window = progress.window();
        ASSERT_NE(window, nullptr);
    }
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ProgressDlg, SurvivesItsOwnerGoingFirst)
{
    auto owner = std::make_unique<QWidget>();
    owner->show();
    CProgressDlg progress(QStringLiteral("Scanning Registry"), owner.get());
    progress.Open();
    owner.reset();
    progress.Step();
    EXPECT_EQ(progress.window(), nullptr);
}

} // namespace
