#pragma once

#include "platform/OperationContext.h"
#include "platform/ProgressSink.h"
#include "platform/StatusSink.h"

namespace qel::app {

// What start-up needs from the window system; the program supplies a real one, tests a recording one.
class StartupUi
{
public:
    virtual ~StartupUi() = default;
    // Outcomes of command-line actions: the terminal, or message boxes when there is no terminal.
    virtual platform::StatusSink& status() = 0;
    // Progress of command-line actions: a line on the terminal, else nothing.
    virtual platform::ProgressSink& progress() = 0;
    // The command-line help: the dialog under a display, else printed on standard output.
    virtual void showHelp() = 0;
    // Shows the main window modally; false when there is no display to show it on. `allOperations`
    // is -E: the EO pages join the sheet.
    virtual bool runMainWindow(const platform::OperationContext& context, bool allOperations) = 0;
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
