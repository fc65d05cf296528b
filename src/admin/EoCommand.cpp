#include "admin/EoCommand.h"

#include "admin/CommandHelp.h"
#include "components/objectmodel/EoAdmin.h"
#include "platform/Registry.h"
#include "platform/StatusSink.h"
#include "components/objectmodel/XoManager.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace qel::admin {

namespace {

constexpr char kModeExport[] = "export";
constexpr char kModeImport[] = "import";

// What EoAdmin reports goes to standard error: standard output carries only the dump.
class StderrSink : public platform::StatusSink
{
public:
    explicit StderrSink(QString prefix) : m_prefix(std::move(prefix)) {}
    void showStatus(const QString& text) override { QTextStream(stderr) << m_prefix << text << '\n'; }

private:
    QString m_prefix;
};

enum Takes : unsigned {
    TakesProvider = 1,   // --provider
    NeedsDatabase = 2,   // --database is required; without it the current database is meant
    TakesFile = 4,       // one positional FILE
    TakesAccessRule = 8, // --user, --library, --mode
};

// One run of an action: its parser, its options and the administration object.
struct Invocation
{
    QCommandLineParser& parser;
    objectmodel::EoAdmin& admin;
    QString server;
    QString database;
};

struct Action
{
    const char* name;
    const char* description;
    unsigned takes;
    int (*run)(const Invocation&);
};

QString option(const Invocation& invocation, const char* name)
{
    return invocation.parser.value(QString::fromLatin1(name));
}

int outcome(bool succeeded)
{
    return succeeded ? kExitOk : kExitFailed;
}

int runCreate(const Invocation& run)
{
    return outcome(run.admin.create(run.server, run.database));
}

int runUse(const Invocation& run)
{
    return outcome(run.admin.use(option(run, "provider"), run.server, run.database));
}

int runLoad(const Invocation& run)
{
    const QString path = run.parser.positionalArguments().constFirst();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "qeladmin eo load: cannot read " << path << ": " << file.errorString() << '\n';
        return kExitFailed;
    }
    return outcome(run.admin.load(run.server, run.database, file.readAll()));
}

int runDump(const Invocation& run)
{
    QByteArray json;
    if (!run.admin.dump(run.server, run.database, json))
        return kExitFailed;
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(json) != json.size() || !out.flush()) {
        QTextStream(stderr) << "qeladmin eo dump: cannot write to standard output\n";
        return kExitFailed;
    }
    return kExitOk;
}

int runDeny(const Invocation& run)
{
    const QString mode = option(run, "mode");
    const int access = mode == QLatin1String(kModeExport)   ? objectmodel::XoManager::AccessExport
                       : mode == QLatin1String(kModeImport) ? objectmodel::XoManager::AccessImport
                                                            : 0;
    if (access == 0) {
        QTextStream(stderr) << "qeladmin eo deny: --mode must be export or import\n";
        return kExitUsageError;
    }
    return outcome(
        run.admin.deny(run.server, run.database, option(run, "user"), option(run, "library"), access));
}

constexpr Action kActions[] = {
    {"create", "Creates an empty EO database; fails when it exists.", NeedsDatabase, runCreate},
    {"use",
     "Makes the database the machine's current EO database (registry values PROVIDER, DATASOURCE and "
     "DATABASE). The provider is SQLite unless --provider says otherwise.",
     NeedsDatabase | TakesProvider, runUse},
    {"load",
     "Adds the libraries, types and TopLevels of a JSON file to an EO database, all or nothing "
     "(docs/administration.md describes the file).",
     TakesFile, runLoad},
    {"dump", "Writes everything in an EO database to standard output as JSON, in the form that load reads.",
     0, runDump},
    {"deny", "Denies a user the export or the import of a library.", TakesAccessRule, runDeny},
};

constexpr char kCommand[] = "qeladmin eo";

QString overview()
{
    QString text =
        QStringLiteral("Usage: qeladmin eo ACTION [--database NAME [--server S]] [ARGUMENTS]\n"
                       "Administers the EO databases of QEL_HOME. Without --database the machine's "
                       "current EO database is meant.\n\n"
                       "Actions:\n");
    for (const Action& action : kActions)
        text += QStringLiteral("  ") + QLatin1String(action.name) + u'\n';
    return text + QStringLiteral("\n\"qeladmin eo ACTION --help\" describes an action.\n");
}

int runAction(const Action& action, const QStringList& args)
{
    const QString command = QLatin1String(kCommand) + u' ' + QLatin1String(action.name);
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(action.description));
    const QCommandLineOption help = helpOption();
    const QCommandLineOption database(QStringLiteral("database"),
                                      (action.takes & NeedsDatabase)
                                          ? QStringLiteral("The EO database.")
                                          : QStringLiteral("The EO database; without it, the current one."),
                                      QStringLiteral("NAME"));
    const QCommandLineOption server(
        QStringLiteral("server"),
        QStringLiteral("Its server: a folder for SQLite; without it, this machine."), QStringLiteral("S"));
    parser.addOptions({help, database, server});
    if (action.takes & TakesProvider)
        parser.addOption(
            {QStringLiteral("provider"), QStringLiteral("SQLite or PostgreSQL."), QStringLiteral("P")});
    if (action.takes & TakesAccessRule) {
        parser.addOption(
            {QStringLiteral("user"), QStringLiteral("The user's login name."), QStringLiteral("USER")});
        parser.addOption({QStringLiteral("library"), QStringLiteral("The library."), QStringLiteral("NAME")});
        parser.addOption(
            {QStringLiteral("mode"), QStringLiteral("export or import."), QStringLiteral("MODE")});
    }
    if (action.takes & TakesFile)
        parser.addPositionalArgument(QStringLiteral("FILE.json"), QStringLiteral("The libraries to add."));

    if (!parser.parse(QStringList{QCoreApplication::arguments().constFirst()} + args))
        return usageError(parser, command, parser.errorText());
    if (parser.isSet(help)) {
        QTextStream(stdout) << helpText(parser, command);
        return kExitOk;
    }
    const qsizetype files = (action.takes & TakesFile) ? 1 : 0;
    if (parser.positionalArguments().size() != files)
        return usageError(parser, command, QStringLiteral("wrong number of arguments"));
    if ((action.takes & NeedsDatabase) && !parser.isSet(database))
        return usageError(parser, command, QStringLiteral("--database is required"));
    if (parser.isSet(server) && !parser.isSet(database))
        return usageError(parser, command, QStringLiteral("--server needs --database"));
    if ((action.takes & TakesAccessRule) &&
        !(parser.isSet(QStringLiteral("user")) && parser.isSet(QStringLiteral("library")) &&
          parser.isSet(QStringLiteral("mode"))))
        return usageError(parser, command, QStringLiteral("--user, --library and --mode are required"));

    StderrSink sink(command + QStringLiteral(": "));
    objectmodel::EoAdmin admin(platform::Registry::machine(), sink);
    return action.run(Invocation{parser, admin, parser.value(server), parser.value(database)});
}

} // namespace

int runEoCommand(const QStringList& args)
{
    const QString actionName = args.value(0);
    for (const Action& action : kActions) {
        if (actionName == QLatin1String(action.name))
            return runAction(action, args.mid(1));
    }
    // eo words a missing action its own way; everything else is answered as for any command.
    if (actionName.isEmpty()) {
        QTextStream(stderr) << kCommand << ": an action is required\n" << overview();
        return kExitUsageError;
    }
    return answerUnknown(QLatin1String(kCommand), QStringLiteral("action"), actionName, overview());
}

} // namespace qel::admin
