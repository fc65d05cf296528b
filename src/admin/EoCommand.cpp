#include "EoCommand.h"

#include "EoAdmin.h"
#include "Registry.h"
#include "StatusSink.h"
#include "XoManager.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace qel::admin {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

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
    return succeeded ? kOk : kFailed;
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
        return kFailed;
    }
    return outcome(run.admin.load(run.server, run.database, file.readAll()));
}

int runDump(const Invocation& run)
{
    QByteArray json;
    if (!run.admin.dump(run.server, run.database, json))
        return kFailed;
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(json) != json.size() || !out.flush()) {
        QTextStream(stderr) << "qeladmin eo dump: cannot write to standard output\n";
        return kFailed;
    }
    return kOk;
}

int runDeny(const Invocation& run)
{
    const QString mode = option(run, "mode");
    const int access = mode == QLatin1String(kModeExport)   ? objectmodel::XoManager::AccessExport
                       : mode == QLatin1String(kModeImport) ? objectmodel::XoManager::AccessImport
                                                            : 0;
    if (access == 0) {
        QTextStream(stderr) << "qeladmin eo deny: --mode must be export or import\n";
        return kUsageError;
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

QString helpText(const Action& action, const QCommandLineParser& parser)
{
    // Qt names the executable by the path it was started with; the action is what the user typed.
    QString text = parser.helpText();
    const QString qtUsage = QStringLiteral("Usage: ") + QCoreApplication::arguments().constFirst();
    if (text.startsWith(qtUsage))
        text.replace(0, qtUsage.size(), QStringLiteral("Usage: qeladmin eo ") + QLatin1String(action.name));
    return text;
}

int usageError(const Action& action, const QCommandLineParser& parser, const QString& problem)
{
    QTextStream(stderr) << "qeladmin eo " << action.name << ": " << problem << '\n'
                        << helpText(action, parser);
    return kUsageError;
}

int runAction(const Action& action, const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(action.description));
    const QCommandLineOption help({QStringLiteral("?"), QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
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
        return usageError(action, parser, parser.errorText());
    if (parser.isSet(help)) {
        QTextStream(stdout) << helpText(action, parser);
        return kOk;
    }
    const qsizetype files = (action.takes & TakesFile) ? 1 : 0;
    if (parser.positionalArguments().size() != files)
        return usageError(action, parser, QStringLiteral("wrong number of arguments"));
    if ((action.takes & NeedsDatabase) && !parser.isSet(database))
        return usageError(action, parser, QStringLiteral("--database is required"));
    if (parser.isSet(server) && !parser.isSet(database))
        return usageError(action, parser, QStringLiteral("--server needs --database"));
    if ((action.takes & TakesAccessRule) &&
        !(parser.isSet(QStringLiteral("user")) && parser.isSet(QStringLiteral("library")) &&
          parser.isSet(QStringLiteral("mode"))))
        return usageError(action, parser, QStringLiteral("--user, --library and --mode are required"));

    StderrSink sink(QStringLiteral("qeladmin eo %1: ").arg(QLatin1String(action.name)));
    objectmodel::EoAdmin admin(platform::Registry::machine(), sink);
    return action.run(Invocation{parser, admin, parser.value(server), parser.value(database)});
}

void printOverview(QTextStream& out)
{
    out << "Usage: qeladmin eo ACTION [--database NAME [--server S]] [ARGUMENTS]\n"
           "Administers the EO databases of QEL_HOME. Without --database the machine's current EO "
           "database is meant.\n\n"
           "Actions:\n";
    for (const Action& action : kActions)
        out << "  " << action.name << "\n";
    out << "\n\"qeladmin eo ACTION --help\" describes an action.\n";
}

} // namespace

int runEoCommand(const QStringList& args)
{
    const QString actionName = args.value(0);
    for (const Action& action : kActions) {
        if (actionName == QLatin1String(action.name))
            return runAction(action, args.mid(1));
    }
    const bool helpAsked = actionName == QLatin1String("--help") || actionName == QLatin1String("-h") ||
                           actionName == QLatin1String("-?");
    QTextStream out(helpAsked ? stdout : stderr);
    if (!helpAsked)
        out << "qeladmin eo: "
            << (actionName.isEmpty() ? QStringLiteral("an action is required")
                                     : QStringLiteral("unknown action \"%1\"").arg(actionName))
            << '\n';
    printOverview(out);
    return helpAsked ? kOk : kUsageError;
}

} // namespace qel::admin
