// Renders the main window, its pages and the shell's dialogs to PNG files, so that their layout can be
// looked at without a display: qel_screenshots <output folder>
#include "CHelpPage.h"
#include "CProgressDlg.h"
#include "CResizablePropertySheet.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr QSize kGrowth(200, 120);

bool save(QWidget* window, const QDir& folder, const QString& name)
{
    QCoreApplication::processEvents();
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(path)) {
        QTextStream(stderr) << "Cannot write " << path << '\n';
        return false;
    }
    QTextStream(stdout) << path << '\n';
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: qel_screenshots <output folder>\n";
        return 2;
    }
    const QDir folder(args.at(1));
    if (!folder.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "Cannot create " << folder.path() << '\n';
        return 1;
    }

    bool ok = true;
    qel::app::CResizablePropertySheet sheet;
    sheet.setWindowTitle(QStringLiteral("QEL Tools"));
    sheet.show();
    ok &= save(&sheet, folder, QStringLiteral("sheet"));
    sheet.resize(sheet.size() + kGrowth);
    ok &= save(&sheet, folder, QStringLiteral("sheet-grown"));

    qel::app::CHelpPage help(&sheet);
    help.show();
    ok &= save(&help, folder, QStringLiteral("help"));
    help.hide();

    qel::app::CProgressDlg progress(QStringLiteral("Scanning Registry"), &sheet);
    progress.Open();
    for (int step = 0; step < 4; ++step)
        progress.Step();
    ok &= save(progress.window(), folder, QStringLiteral("progress"));
    return ok ? 0 : 1;
}
