#include "ProcessRunner.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QString sourceText(const QString& path)
{
    QFile file(QStringLiteral(QEL_SOURCE_DIR "/") + path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

QString adminHelp(const QStringList& arguments)
{
    const qel::test::ProcessResult run = qel::test::runProcess(QStringLiteral(QELADMIN_PATH), arguments);
    EXPECT_EQ(run.exitCode, 0) << arguments.join(u' ').toStdString();
    return run.out;
}

// The first capture of every match, in order.
QStringList captures(const QString& text, const QString& pattern)
{
    QStringList found;
    for (const QRegularExpressionMatch& match :
         QRegularExpression(pattern, QRegularExpression::MultilineOption).globalMatch(text))
        found << match.captured(1);
    return found;
}

// The names of an overview's list ("Commands:" or "Actions:"), two blanks in.
QStringList listed(const QString& overview, const QString& heading)
{
    return captures(overview.section(heading + u'\n', 1).section(QStringLiteral("\n\n"), 0, 0),
                    QStringLiteral("^  ([a-z]+)"));
}

TEST(ManualPages, QeltoolsDescribesEveryOptionLetterOfTheCommandLineDocument)
{
    const QString page = sourceText(QStringLiteral("docs/man/qeltools.1.scd"));
    const QStringList letters =
        captures(sourceText(QStringLiteral("docs/command-line.md")), QStringLiteral("^\\| `(-.)"));
    ASSERT_GE(letters.size(), 13);
    for (const QString& letter : letters)
        EXPECT_TRUE(page.contains(u'*' + letter + u'*')) << letter.toStdString();
}

// Every action that qeladmin offers, with every option its help lists, is in the manual page, and
// every action in the administration document.
TEST(ManualPages, QeladminDescribesEveryActionAndOptionThatTheProgramTakes)
{
    const QString page = sourceText(QStringLiteral("docs/man/qeladmin.1.scd"));
    const QString document = sourceText(QStringLiteral("docs/administration.md"));
    EXPECT_TRUE(page.contains(QStringLiteral("*--version*")));
    const QStringList commands = listed(adminHelp({QStringLiteral("--help")}), QStringLiteral("Commands:"));
    ASSERT_EQ(commands, (QStringList{"eo", "reg", "sec"}));
    for (const QString& command : commands) {
        const QStringList actions =
            listed(adminHelp({command, QStringLiteral("--help")}), QStringLiteral("Actions:"));
        ASSERT_FALSE(actions.isEmpty()) << command.toStdString();
        for (const QString& action : actions) {
            const QString synopsis = QStringLiteral("qeladmin %1 %2").arg(command, action);
            EXPECT_TRUE(page.contains(QStringLiteral("*%1*").arg(synopsis)) ||
                        page.contains(QStringLiteral("*%1 ").arg(synopsis)))
                << synopsis.toStdString();
            EXPECT_TRUE(document.contains(synopsis)) << synopsis.toStdString();
            const QStringList options = captures(adminHelp({command, action, QStringLiteral("--help")}),
                                                 QStringLiteral("^  (?:-., )*(--[a-z-]+)"));
            for (const QString& option : options) {
                if (option == QLatin1String("--help"))
                    continue;
                EXPECT_TRUE(page.contains(u'*' + option + u'*'))
                    << synopsis.toStdString() << ' ' << option.toStdString();
            }
        }
    }
}

} // namespace
