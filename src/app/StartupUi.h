#pragma once

#include "platform/StatusSink.h"

namespace qel::app {

class CXoToolsApp;

// What start-up needs from the window system; the program supplies a real one, tests a recording one.
class StartupUi
{
public:
    virtual ~StartupUi() = default;
    // Outcomes of command-line actions: the terminal, or message boxes when there is no terminal.
    virtual platform::StatusSink& status() = 0;
    // The command-line help: the dialog under a display, else printed on standard output.
    virtual void showHelp() = 0;
    // Shows the main window modally; false when there is no display to show it on.
    virtual bool runMainWindow(CXoToolsApp& app, bool allOperations) = 0;
};

// The privilege gate's view of the machine, replaceable in tests.
struct StartupPrivileges
{
    bool (*isAdministrator)() = nullptr;
    bool (*isRoot)() = nullptr;
    bool (*relaunchElevated)(const QString& argument) = nullptr;

    static StartupPrivileges system();
};

} // namespace qel::app
