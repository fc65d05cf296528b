#pragma once

#include "platform/Machine.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <vector>

namespace qel::admin {

// One parsed action of a command, handed to the action's run function with the machine it works on.
class ActionInvocation
{
public:
    ActionInvocation(QString command, const QCommandLineParser& parser, const platform::Machine& machine)
        : m_command(std::move(command)), m_parser(parser), m_machine(machine)
    {
    }

    // "qeladmin eo create": for messages.
    const QString& command() const { return m_command; }
    const QCommandLineParser& parser() const { return m_parser; }
    const platform::Machine& machine() const { return m_machine; }
    QString value(const QString& option) const { return m_parser.value(option); }
    bool isSet(const QString& option) const { return m_parser.isSet(option); }
    QStringList positional() const { return m_parser.positionalArguments(); }

    // "COMMAND: PROBLEM" and the action's help on standard error; gives kExitUsageError.
    int usageError(const QString& problem) const;
    // "COMMAND: TEXT" on standard error; gives kExitFailed.
    int failure(const QString& text) const;

private:
    QString m_command;
    const QCommandLineParser& m_parser;
    const platform::Machine& m_machine;
};

// An action of a command ("create" of "qeladmin eo"): its help, the options and arguments it
// declares on its parser, and what it does with them (returning the exit status).
struct AdminAction
{
    QString name;
    QString description;
    std::function<void(QCommandLineParser&)> declare;
    std::function<int(const ActionInvocation&)> run;
};

// The actions of a table of descriptions (each with `name` and `description`), declared and run by
// functions that are handed the description.
template <typename Spec, std::size_t N>
std::vector<AdminAction> actionsOf(const Spec (&specs)[N], void (*declare)(const Spec&, QCommandLineParser&),
                                   int (*run)(const Spec&, const ActionInvocation&))
{
    std::vector<AdminAction> actions;
    for (const Spec& spec : specs)
        actions.push_back({QString::fromLatin1(spec.name), QString::fromLatin1(spec.description),
                           [&spec, declare](QCommandLineParser& parser) { declare(spec, parser); },
                           [&spec, run](const ActionInvocation& parsed) { return run(spec, parsed); }});
    return actions;
}

// A command with actions: `qeladmin COMMAND ACTION [ARGUMENTS]`. The overview lists the actions
// after `summary` (the usage line and what the command does); "--help" anywhere asks for help.
class CommandDispatcher
{
public:
    CommandDispatcher(QString command, QString summary, std::vector<AdminAction> actions);

    // args start after the command's own name. Unknown or missing actions, options the parser
    // refuses and positional arguments the action does not take are usage errors (exit 2) with the
    // help; help asked for exits 0.
    int run(const platform::Machine& machine, const QStringList& args) const;
    QString overview() const;

private:
    int runAction(const AdminAction& action, const platform::Machine& machine, const QStringList& args) const;

    QString m_command;
    QString m_summary;
    std::vector<AdminAction> m_actions;
};

} // namespace qel::admin
