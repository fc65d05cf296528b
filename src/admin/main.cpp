#include "EoCommand.h"
#include "RegCommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

constexpr int kUsageError = 2;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qeladmin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Administration of the stand-in components that QelTools talks to.\n\n"
                       "Commands:\n"
                       "  eo    create, load, list and dump EO databases\n"
                       "  reg   read and write registry values\n\n"
                       "\"qeladmin COMMAND --help\" describes a command."));
    const QCommandLineOption help({QStringLiteral("?"), QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("eo or reg"),
                                 QStringLiteral("COMMAND [ARGUMENTS...]"));
    // Everything after the command is the command's own.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);

    const bool parsed = parser.parse(QCoreApplication::arguments());
    const QStringList positional = parser.positionalArguments();
    if (parsed && !parser.isSet(help) && !positional.isEmpty()) {
        const QString command = positional.constFirst();
        const QStringList rest = positional.mid(1);
        if (command == QLatin1String("eo"))
            return qel::admin::runEoCommand(rest);
        if (command == QLatin1String("reg"))
            return qel::admin::runRegCommand(rest);
    }
    // Qt names the executable by the path it was started with.
    QString helpText = parser.helpText();
    const QString qtUsage = QStringLiteral("Usage: ") + QCoreApplication::arguments().constFirst();
    if (helpText.startsWith(qtUsage))
        helpText.replace(0, qtUsage.size(), QStringLiteral("Usage: qeladmin"));
    if (parsed && parser.isSet(help)) {
        QTextStream(stdout) << helpText;
        return 0;
    }
    QTextStream err(stderr);
    if (!parsed)
        err << "qeladmin: " << parser.errorText() << '\n';
    else if (!positional.isEmpty())
        err << "qeladmin: unknown command \"" << positional.constFirst() << "\"\n";
    err << helpText;
    return kUsageError;
}
