#include "app/CXoToolsApp.h"

#include "typelib/EolFile.h"
#include "platform/Guid.h"
#include "eo/LibraryTransfer.h"
#include "platform/Privileges.h"
#include "components/objectmodel/XoManager.h"

#include <unistd.h>

namespace qel::app {

using objectmodel::XoManager;
using objectmodel::xoFailed;

namespace {

bool isRootUser()
{
    return geteuid() == 0;
}

bool isAdministratorUser()
{
    return platform::IsAdministrator();
}

// A manager aimed at the database this run works on (which -d / -s may have changed).
XoManager managerFor(const CXoToolsApp& app)
{
    XoManager manager(app.registry());
    manager.putServerName(app.serverName());
    manager.putDatabaseName(app.databaseName());
    return manager;
}

int exitStatusOf(bool succeeded)
{
    return succeeded ? ExitSuccess : ExitFailure;
}

// Actions whose operations this build does not have yet say so instead of doing nothing.
int notAvailable(StartupUi& ui, const QString& action)
{
    ui.status().showStatus(QStringLiteral("%1 is not available in this version of QelTools.").arg(action));
    return ExitFailure;
}

} // namespace

StartupPrivileges StartupPrivileges::system()
{
    return {&isAdministratorUser, &isRootUser, &platform::RelaunchElevated};
}

CXoToolsApp::CXoToolsApp(platform::Registry registry, StartupPrivileges privileges)
    : m_registry(std::move(registry)), m_privileges(privileges)
{
}

int CXoToolsApp::InitInstance(const QString& commandLine, StartupUi& ui)
{
    if (!m_privileges.isAdministrator()) {
        ui.status().showStatus(QString::fromLatin1(kAdminRequired));
        return ExitFailure;
    }
    if (commandLine.trimmed().isEmpty() && !m_privileges.isRoot()) {
        // The elevated copy opens the window; this one ends either way, silently, but its status
        // tells whether the copy could be started.
        return m_privileges.relaunchElevated(QString::fromLatin1(kElevatedArgument)) ? ExitSuccess : ExitFailure;
    }

    const CommandLineOptions options = ScanCommandLine(commandLine);
    const StartupPlan plan = DecideStartupAction(options);
    if (plan.action == StartupAction::Help) {
        ui.showHelp();
        return options.helpAsked ? ExitSuccess : ExitUsage;
    }
    if (plan.action == StartupAction::AccessUpgrade)
        return notAvailable(ui, QStringLiteral("The Access database upgrade (-a)"));

    LoadCurrentDatabase(options);
    return runAction(plan, options, ui);
}

void CXoToolsApp::LoadCurrentDatabase(const CommandLineOptions& options)
{
    XoManager manager(m_registry);
    QString database;
    QString server;
    std::uint32_t option = 0;
    if (!xoFailed(manager.getDatabaseName(database)))
        m_databaseName = database;
    if (!xoFailed(manager.getServerName(server)))
        m_serverName = server;
    if (!xoFailed(manager.ConnectionOption(option)))
        m_connectionOption = option;
    // A name the user typed is not silently replaced by the machine's current database.
    if (!options.database.isEmpty())
        m_databaseName = options.database;
    if (!options.server.isEmpty())
        m_serverName = options.server;
}

bool CXoToolsApp::CheckAccess(const QString& objectName, const QString& className, int mode) const
{
    XoManager manager = managerFor(*this);
    return !xoFailed(manager.QueryAccess(objectName, className, mode));
}

QUuid CXoToolsApp::LibraryTypeLibGuid(const QString& libraryName) const
{
    XoManager manager = managerFor(*this);
    objectmodel::XoLibrary library;
    QString guidText;
    if (xoFailed(manager.GetLibrary(libraryName, library)) || xoFailed(library.TypeLibGuidText(guidText)))
        return QUuid();
    return platform::guidFromText(guidText).value_or(QUuid());
}

int CXoToolsApp::runAction(const StartupPlan& plan, const CommandLineOptions& options, StartupUi& ui)
{
    eo::LibraryTransfer libraries(m_registry, ui.status(), m_connectionOption,
                                  [this](const QString& name, const QString& className, int mode) {
                                      return CheckAccess(name, className, mode);
                                  });
    switch (plan.action) {
    case StartupAction::ExportLibrary:
        return exitStatusOf(libraries.ExportLibrary(m_databaseName, m_serverName, options.library, options.file));
    case StartupAction::ImportLibrary:
        return exitStatusOf(libraries.ImportLibrary(m_databaseName, m_serverName, options.file, options.eolFile));
    case StartupAction::GenerateTypeLibrary: {
        // Success shows nothing; a file that cannot be written is not passed over in silence.
        const bool written = typelib::GenerateEolFile(m_registry, options.eolFile, LibraryTypeLibGuid(options.library),
                                                      m_serverName, m_databaseName, true);
        if (!written)
            ui.status().showStatus(QStringLiteral("Failed to create the Rovarorodu Zeravod Library File"));
        return exitStatusOf(written);
    }
    case StartupAction::ExportTopLevel:
        for (const QString& message : plan.nameMessages)
            ui.status().showStatus(message);
        return notAvailable(ui, QStringLiteral("The export of a TopLevel (-e -o)"));
    case StartupAction::ExportAllTopLevels:
        return notAvailable(ui, QStringLiteral("The export of all TopLevels (-e -o -f)"));
    case StartupAction::ImportTopLevel:
        return notAvailable(ui, QStringLiteral("The import of a TopLevel (-i -o)"));
    case StartupAction::UpdateVbProject:
        return notAvailable(ui, QStringLiteral("The VB project update (-u)"));
    case StartupAction::NothingToDo:
        return ExitFailure;
    case StartupAction::MainWindow:
        if (ui.runMainWindow(*this, options.allOperations))
            return ExitSuccess;
        ui.status().showStatus(QStringLiteral(
            "QelTools needs a display to open its window; run it with an action (QelTools -? lists them)."));
        return ExitFailure;
    case StartupAction::Help:
    case StartupAction::AccessUpgrade:
        break;
    }
    return ExitFailure;
}

} // namespace qel::app
