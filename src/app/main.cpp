#include "CXoToolsApp.h"
#include "QelStartupUi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <memory>
#include <unistd.h>

namespace {

bool hasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
           || qgetenv("QT_QPA_PLATFORM") == "offscreen";
}

// The text after the program name, as the scan expects it: the arguments joined by blanks.
QString commandLineText(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char** argv)
{
    using namespace qel::app;

    const QString commandLine = commandLineText(argc, argv);
    // One-shot actions never need a window: only the window, the help and message boxes (a display
    // but no terminal) start the GUI application.
    const StartupPlan plan = DecideStartupAction(ScanCommandLine(commandLine));
    const bool noTerminal = !isatty(STDERR_FILENO);
    const bool windowed = hasDisplay()
                          && (plan.action == StartupAction::MainWindow || plan.action == StartupAction::Help || noTerminal);

    std::unique_ptr<QCoreApplication> application;
    if (windowed)
        application = std::make_unique<QApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QelTools"));

    QelStartupUi ui(windowed, noTerminal);
    CXoToolsApp app(qel::platform::Registry::machine());
    return app.InitInstance(commandLine, ui);
}
