#pragma once

#include "app/CommandLine.h"
#include "platform/Registry.h"
#include "app/StartupPlan.h"
#include "app/StartupUi.h"

#include <QString>
#include <QUuid>

#include <cstdint>

namespace qel::app {

// Exit statuses of a run.
enum ExitStatus : int {
    ExitSuccess = 0,
    ExitFailure = 1,
    ExitUsage = 2, // the command line was not understood and help was shown
};

// The program: start-up, the one command-line action, and the services the pages share (the EO
// database in use, the access check, the library-to-type-library lookup).
class CXoToolsApp
{
public:
    explicit CXoToolsApp(platform::Registry registry, StartupPrivileges privileges = StartupPrivileges::system());

    // The whole run: privilege gate, relaunch, decision, then one action or the window.
    // `commandLine` is the text after the program name; returns the exit status.
    int InitInstance(const QString& commandLine, StartupUi& ui);

    // The current EO database of the component, unless -d / -s named one.
    void LoadCurrentDatabase(const CommandLineOptions& options);

    bool CheckAccess(const QString& objectName, const QString& className, int mode) const;
    // The type-library GUID of an EO library; the null GUID when it cannot be found.
    QUuid LibraryTypeLibGuid(const QString& libraryName) const;

    const QString& databaseName() const { return m_databaseName; }
    const QString& serverName() const { return m_serverName; }
    std::uint32_t connectionOption() const { return m_connectionOption; }
    const platform::Registry& registry() const { return m_registry; }

    static constexpr char kAdminRequired[] = "You need to run this program with an Admin account.";
    static constexpr char kElevatedArgument[] = "elevated";

private:
    int runAction(const StartupPlan& plan, const CommandLineOptions& options, StartupUi& ui);

    platform::Registry m_registry;
    StartupPrivileges m_privileges;
    QString m_databaseName;
    QString m_serverName;
    std::uint32_t m_connectionOption = 0;
};

} // namespace qel::app
