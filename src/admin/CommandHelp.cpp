#include "admin/CommandHelp.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>

namespace qel::admin {

namespace {
constexpr const char* kHelpNames[] = {"?", "h", "help"};
} // namespace

QCommandLineOption helpOption()
{
    QStringList names;
    for (const char* name : kHelpNames)
        names << QString::fromLatin1(name);
    return QCommandLineOption(names, QStringLiteral("Displays this help."));
}

QString helpText(const QCommandLineParser& parser, const QString& command)
{
    QString text = parser.helpText();
    const QString qtUsage = QStringLiteral("Usage: ") + QCoreApplication::arguments().constFirst();
    if (text.startsWith(qtUsage))
        text.replace(0, qtUsage.size(), QStringLiteral("Usage: ") + command);
    return text;
}

int usageError(const QCommandLineParser& parser, const QString& command, const QString& problem)
{
    QTextStream(stderr) << command << ": " << problem << '\n' << helpText(parser, command);
    return kExitUsageError;
}

int answerUnknown(const QString& command, const QString& what, const QString& argument,
                  const QString& overview)
{
    const QStringList helpNames = helpOption().names();
    const bool helpAsked = std::any_of(helpNames.begin(), helpNames.end(), [&argument](const QString& name) {
        return argument == (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    });
    if (helpAsked) {
        QTextStream(stdout) << overview;
        return kExitOk;
    }
    QTextStream err(stderr);
    if (argument.isEmpty())
        err << command << ": no " << what << " given\n";
    else
        err << command << ": unknown " << what << " \"" << argument << "\"\n";
    err << overview;
    return kExitUsageError;
}

} // namespace qel::admin
