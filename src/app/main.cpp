#include "app/CXoToolsApp.h"
#include "app/QelStartupUi.h"
#include "platform/FileName.h"
#include "platform/Machine.h"
#include "platform/Privileges.h"
#include "platform/QelHome.h"
#include "platform/QtMessageRouting.h"

#include <QApplication>
#include <QByteArrayList>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

bool isHeadlessPlatform(const QString& platform)
{
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// A display is named, and no headless platform was asked for.
bool displayNamed()
{
    return (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) &&
           !isHeadlessPlatform(qEnvironmentVariable("QT_QPA_PLATFORM"));
}

// The GUI application when the run wants the window system and a display is named; `windowed` tells
// whether one could really be reached. A stale DISPLAY (an SSH session, say) falls back to the
// terminal instead of ending the program.
std::unique_ptr<QCoreApplication> startApplication(int& argc, char** argv, bool wantsWindowSystem,
                                                   bool& windowed)
{
    windowed = false;
    if (!wantsWindowSystem || !displayNamed())
        return std::make_unique<QCoreApplication>(argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb;wayland;offscreen");
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.*=false"));
    }
    auto application = std::make_unique<QApplication>(argc, argv);
    windowed = !isHeadlessPlatform(QGuiApplication::platformName());
    return application;
}

// The arguments after the program name. The elevated copy of the installed program is given its
// QEL_HOME as an argument (pkexec passes no environment): it becomes QEL_HOME again, and the copy's
// command line is the elevated argument alone.
QByteArrayList programArguments(int argc, char** argv)
{
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const QByteArray elevated(qel::app::CXoToolsApp::kElevatedArgument);
    if (const std::optional<QByteArray> home = qel::platform::elevatedHome(arguments, elevated)) {
        qputenv("QEL_HOME", *home);
        return {elevated};
    }
    return arguments;
}

// The text after the program name, as the scan expects it: the arguments joined by blanks. Decoded so
// that a file name in it reaches the file system as the bytes typed, whatever their encoding.
QString commandLineText(const QByteArrayList& arguments)
{
    QStringList texts;
    for (const QByteArray& argument : arguments)
        texts << qel::platform::decodeFileName(argument);
    return texts.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char** argv)
{
    using namespace qel::app;
    qel::platform::routeQtMessagesToDiagnostics();

    const QString commandLine = commandLineText(programArguments(argc, argv));
    // One-shot actions never need a window: only the window, the help and message boxes (a display
    // but no terminal) start the GUI application.
    const StartupAction action = DecideStartupAction(ScanCommandLine(commandLine)).action;
    const bool noTerminal = !isatty(STDERR_FILENO);
    bool windowed = false;
    const auto application = startApplication(
        argc, argv, action == StartupAction::MainWindow || action == StartupAction::Help || noTerminal,
        windowed);
    QCoreApplication::setApplicationName(QStringLiteral("QelTools"));

    QelStartupUi ui(windowed, noTerminal);
    CXoToolsApp app(qel::platform::Machine::at(qel::platform::qelHome()));
    try {
        return app.InitInstance(commandLine, ui);
    } catch (const std::exception& error) {
        // Whatever escaped an action ends the run in order, never as a crash.
        std::fprintf(stderr, "QelTools stopped: %s\n", error.what());
        return ExitFailure;
    }
}
