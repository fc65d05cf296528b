#pragma once

#include "app/CommandLine.h"
#include "app/StartupPlan.h"
#include "app/StartupUi.h"
#include "platform/Machine.h"
#include "platform/OperationContext.h"

#include <QString>

namespace qel::app {

// Exit statuses of a run.
enum ExitStatus : int {
    ExitSuccess = 0,
    ExitFailure = 1,
    ExitUsage = 2, // the command line was not understood and help was shown
};

// The program: the privilege gate and relaunch, then the start-up decision mapped to one action (each
// an operation class of its subsystem) or to the window.
class CXoToolsApp
{
public:
    explicit CXoToolsApp(platform::Machine machine,
                         StartupPrivileges privileges = StartupPrivileges::system());

    // The whole run. `commandLine` is the text after the program name; returns the exit status.
    int InitInstance(const QString& commandLine, StartupUi& ui);

    // The EO database the last run worked on.
    const platform::EoTarget& eoTarget() const { return m_target; }

    static constexpr char kAdminRequired[] = "You need to run this program with an Admin account.";
    static constexpr char kElevatedArgument[] = "elevated";

private:
    int runAction(const StartupPlan& plan, const CommandLineOptions& options,
                  const platform::OperationContext& context, StartupUi& ui);

    platform::Machine m_machine;
    StartupPrivileges m_privileges;
    platform::EoTarget m_target;
};

} // namespace qel::app
