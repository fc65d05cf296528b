// The exports of all libraries and all TopLevels, their files and the two forms of their scripts.
#include "eo/AllLibrariesExport.h"
#include "eo/AllTopLevelsExport.h"
#include "eo/ExportFileName.h"
#include "eo/LibraryNames.h"

#include "EoProviderDatabase.h"
#include "PrintQString.h"
#include "TestOperationContext.h"
#include "components/objectmodel/XoManager.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <pwd.h>
#include <unistd.h>

namespace qel::eo {
namespace {

using objectmodel::test::EoProviderDatabase;
using objectmodel::test::EoTestDatabase;

class RecordingProgress : public platform::ProgressSink
{
public:
    void open(const QString& title) override { titles << title; }
    void step() override { ++steps; }

    QStringList titles;
    int steps = 0;
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ScriptRun
{
    int exitCode = -1;
    QString err;
    QStringList calls; // the arguments of each QelTools call, joined by '|'
};

// The fixture's database on each provider, and a folder "out" to export into.
class BatchExportTest : public EoProviderDatabase
{
protected:
    BatchExportTest() : EoProviderDatabase(EoTestDatabase::kContent) { QDir().mkpath(out()); }

    QString out() const { return m_home.filePath(QStringLiteral("out")); }
    QString inOut(const QString& name) const { return QDir(out()).filePath(name); }

    // Runs a shell twin from another directory with a QelTools on PATH that records its arguments
    // and fails the calls that name `failing`.
    ScriptRun runShellScript(const QString& script, const QString& failing = QStringLiteral("nothing fails"))
    {
        const QString bin = m_home.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const QString log = m_home.filePath(QStringLiteral("calls.log"));
        QFile::remove(log);
        const QString fake = m_home.writeFile(QStringLiteral("bin/QelTools"),
                                              "#!/bin/sh\n"
                                              "line=\n"
                                              "for a in \"$@\"; do line=\"$line$a|\"; done\n"
                                              "printf '%s\\n' \"$line\" >> \"$CALLS_LOG\"\n"
                                              "case \"$line\" in *\"$FAILING\"*) exit 1;; esac\n");
        QFile::setPermissions(fake, QFile::permissions(fake) | QFileDevice::ExeOwner);
        QProcess process;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
        environment.insert(QStringLiteral("CALLS_LOG"), log);
        environment.insert(QStringLiteral("FAILING"), failing);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_home.path());
        process.start(script, {});
        process.waitForFinished(30000);
        ScriptRun run{process.exitCode(), QString::fromUtf8(process.readAllStandardError()), {}};
        for (const QByteArray& line : contents(log).split('\n')) {
            if (!line.isEmpty())
                run.calls << QString::fromUtf8(line);
        }
        return run;
    }

    RecordingProgress m_progress;
    test::TestOperationContext m_run{platform::Machine::at(m_home.path())};
    platform::OperationContext m_context = m_run.context.reportingTo(m_run.status, m_progress);
    QStringList& m_messages = m_run.status.messages;
    AllLibrariesExport m_allLibraries{m_context};
    AllTopLevelsExport m_allTopLevels{m_context};
};

INSTANTIATE_TEST_SUITE_P(Providers, BatchExportTest, objectmodel::test::kProviders,
                         objectmodel::test::providerCaseName);

TEST(ExportFileName, ReplacesWhatWouldSplitALineOrLeaveTheFolder)
{
    const struct
    {
        QStringList names;
        const char* fileName;
    } cases[] = {
        {{QStringLiteral("Plant-Units")}, "Plant_Units.eod"},
        {{QStringLiteral("a--b-")}, "a__b_.eod"},
        {{QStringLiteral("Plant-Units"), QStringLiteral("Pump"), QStringLiteral("Line-1")},
         "Plant_Units.Pump.Line_1.eod"},
        {{QStringLiteral("../../etc/x")}, ".._.._etc_x.eod"},
        {{QStringLiteral("a\\b")}, "a_b.eod"},
        {{QStringLiteral("a\r\nb")}, "a__b.eod"},
        {{QString::fromUtf8("W\xC3\xA4rme x")}, "W\xC3\xA4rme x.eod"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportFileName(c.names), QString::fromUtf8(c.fileName));
}

TEST_P(BatchExportTest, AllLibrariesGoIntoTheFolderWithTheirScripts)
{
    QStringList names;
    QString reason;
    ASSERT_TRUE(ListLibraryNames(m_machine, QString(), database(), names, reason)) << reason.toStdString();
    ASSERT_EQ(names, (QStringList{QStringLiteral("aux"), QStringLiteral("Plant-Units")}));

    ASSERT_EQ(m_allLibraries.ExportAllLibraries(database(), QString(), out()), 1)
        << m_messages.last().toStdString();
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(m_progress.titles, QStringList{QStringLiteral("Exporting All EO Libraries")});
    EXPECT_EQ(m_progress.steps, 2);
    EXPECT_TRUE(QFile::exists(inOut(QStringLiteral("aux.eod"))));
    EXPECT_TRUE(QFile::exists(inOut(QStringLiteral("Plant_Units.eod"))));
    // The .eol name takes the underscore form too: a '-' would cut the line's -t value short.
    EXPECT_EQ(contents(inOut(QStringLiteral("ImportEOLibs.bat"))),
              QByteArray("QelTools -i -f aux.eod -t aux.eol\r\n"
                         "QelTools -i -f Plant_Units.eod -t Plant_Units.eol\r\n"
                         "pause"));

    const QString shell = inOut(QStringLiteral("ImportEOLibs.sh"));
    EXPECT_TRUE(QFile::permissions(shell) & QFileDevice::ExeOwner);
    EXPECT_TRUE(contents(shell).startsWith("#!/bin/sh\n"));
    EXPECT_FALSE(contents(shell).contains("pause"));
    // It runs from its own folder, goes on after a failed line, and says so in its status.
    const ScriptRun run = runShellScript(shell, QStringLiteral("aux.eod"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.calls, (QStringList{QStringLiteral("-i|-f|aux.eod|-t|aux.eol|"),
                                      QStringLiteral("-i|-f|Plant_Units.eod|-t|Plant_Units.eol|")}));
    EXPECT_TRUE(run.err.contains(QStringLiteral("aux.eod"))) << run.err.toStdString();
    EXPECT_EQ(runShellScript(shell).exitCode, 0);
}

// A second export into the same folder replaces the files and scripts of the first, whole.
TEST_P(BatchExportTest, ASecondExportReplacesTheFirstOne)
{
    ASSERT_EQ(m_allLibraries.ExportAllLibraries(database(), QString(), out()), 1);
    const QByteArray first = contents(inOut(QStringLiteral("aux.eod")));
    QFile::remove(inOut(QStringLiteral("Plant_Units.eod")));
    QFile stale(inOut(QStringLiteral("aux.eod")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write("stale");
    stale.close();

    ASSERT_EQ(m_allLibraries.ExportAllLibraries(database(), QString(), out()), 1)
        << m_messages.last().toStdString();
    EXPECT_EQ(contents(inOut(QStringLiteral("aux.eod"))), first);
    EXPECT_TRUE(QFile::exists(inOut(QStringLiteral("Plant_Units.eod"))));
    EXPECT_TRUE(contents(inOut(QStringLiteral("ImportEOLibs.bat"))).endsWith("\r\npause"));
    EXPECT_EQ(QDir(out()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST_P(BatchExportTest, HostileNamesStayInTheFolderAndNeverRunAsShellCode)
{
    const QString evil = QStringLiteral("x';touch pwned;'$(touch pwned2)`touch pwned3`\"");
    const QString escaping = QStringLiteral("../../escape");
    load(QStringLiteral(R"({"libraries":[{"name":"%1"},{"name":"%2"}]})")
             .arg(QString(evil).replace(QLatin1String("\""), QLatin1String("\\\"")), escaping)
             .toUtf8());
    ASSERT_EQ(m_allLibraries.ExportAllLibraries(database(), QString(), out()), 1)
        << m_messages.last().toStdString();
    EXPECT_TRUE(QFile::exists(inOut(QStringLiteral(".._.._escape.eod"))));
    EXPECT_FALSE(QFile::exists(m_home.filePath(QStringLiteral("../escape.eod"))));

    const ScriptRun run = runShellScript(inOut(QStringLiteral("ImportEOLibs.sh")));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.calls.contains(QStringLiteral("-i|-f|%1.eod|-t|%1.eol|").arg(evil)))
        << run.calls.join(QLatin1Char('\n')).toStdString();
    for (const char* planted : {"pwned", "pwned2", "pwned3"}) {
        EXPECT_FALSE(QFile::exists(m_home.filePath(QString::fromLatin1(planted))));
        EXPECT_FALSE(QFile::exists(inOut(QString::fromLatin1(planted))));
    }
}

TEST_P(BatchExportTest, FailedLibrariesGetNoLineAndFailTheExport)
{
    // "a-b" and "a_b" would share a file; the later one is refused rather than overwrite it.
    load(R"({"libraries":[{"name":"a-b"},{"name":"a_b"}]})");
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    ASSERT_TRUE(admin().deny(QString(), database(), QString::fromLocal8Bit(user->pw_name),
                             QStringLiteral("aux"), objectmodel::XoManager::AccessExport));
    m_context.checkAccess = [this](const QString& name, const QString& className, int mode) {
        objectmodel::XoManager manager(m_machine);
        return manager.QueryAccess(name, className, mode) == objectmodel::XoOk;
    };
    AllLibrariesExport allLibraries{m_context};

    EXPECT_EQ(allLibraries.ExportAllLibraries(database(), QString(), out()), 0);
    EXPECT_EQ(
        m_messages,
        (QStringList{QStringLiteral("Export failed: The library a_b would overwrite the file a_b.eod of the "
                                    "library a-b"),
                     QStringLiteral("Export failed: Access denied")}));
    EXPECT_EQ(contents(inOut(QStringLiteral("ImportEOLibs.bat"))),
              QByteArray("QelTools -i -f a_b.eod -t a_b.eol\r\n"
                         "QelTools -i -f Plant_Units.eod -t Plant_Units.eol\r\n"
                         "pause"));
    EXPECT_EQ(m_progress.steps, 4);
}

TEST_P(BatchExportTest, AnEmptyDatabaseGivesOnlyPauseAndSucceeds)
{
    const QString empty = createDatabase(QStringLiteral("empty"));
    ASSERT_EQ(m_allLibraries.ExportAllLibraries(empty, QString(), out()), 1);
    EXPECT_EQ(contents(inOut(QStringLiteral("ImportEOLibs.bat"))), QByteArray("pause"));
    ASSERT_EQ(m_allTopLevels.ExportAllTopLevels(empty, QString(), out()), 1);
    EXPECT_EQ(contents(inOut(QStringLiteral("ImportEOTopLevels.bat"))), QByteArray("pause"));
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(runShellScript(inOut(QStringLiteral("ImportEOTopLevels.sh"))).exitCode, 0);
}

TEST_P(BatchExportTest, ADatabaseThatCannotBeReadIsAFailureWithoutScripts)
{
    const QString missing = databaseNamed(QStringLiteral("missing"));
    EXPECT_EQ(m_allLibraries.ExportAllLibraries(missing, QString(), out()), 0);
    EXPECT_EQ(m_allTopLevels.ExportAllTopLevels(missing, QString(), out()), 0);
    // Each message says why on its second line.
    const QString why = QStringLiteral("\nThe EO database \"%1\" does not exist (").arg(missing);
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(m_messages[0].startsWith(
        QStringLiteral("Export failed: Cannot list the libraries of the database %1").arg(missing) + why))
        << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[1].startsWith(
        QStringLiteral("Export failed: Cannot list the TopLevels of the database %1").arg(missing) + why))
        << m_messages[1].toStdString();
    EXPECT_TRUE(QDir(out()).isEmpty());
}

TEST_P(BatchExportTest, AScriptThatCannotBeCreatedStopsBeforeAnyExport)
{
    const QString nowhere = m_home.filePath(QStringLiteral("nowhere"));
    EXPECT_EQ(m_allLibraries.ExportAllLibraries(database(), QString(), nowhere), 0);
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Export failed: Cannot create the script %1")
                                          .arg(nowhere + QStringLiteral("/ImportEOLibs.bat"))});
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_P(BatchExportTest, AnEmptyFolderMeansTheCurrentDirectory)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(out()));
    const int libraries = m_allLibraries.ExportAllLibraries(database(), QString(), QString());
    const int topLevels = m_allTopLevels.ExportAllTopLevels(database(), QString(), QStringLiteral("  "));
    QDir::setCurrent(previous);
    EXPECT_EQ(libraries, 1);
    EXPECT_EQ(topLevels, 1);
    for (const char* name : {"EOLibsImport.bat", "EOLibsImport.sh", "aux.eod", "Plant_Units.eod",
                             "ImportEOTopLevels.bat", "ImportEOTopLevels.sh", "Plant_Units.Pump.Line_1.eod"})
        EXPECT_TRUE(QFile::exists(inOut(QString::fromLatin1(name)))) << name;
}

TEST_P(BatchExportTest, AllTopLevelsGoIntoTheTrimmedFolderWithTheirScripts)
{
    ASSERT_EQ(m_allTopLevels.ExportAllTopLevels(database(), QString(), QStringLiteral("  %1 ").arg(out())), 1)
        << m_messages.last().toStdString();
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(m_progress.titles, QStringList{QStringLiteral("Exporting All EO TopLevel Instances")});
    EXPECT_EQ(m_progress.steps, 1);
    EXPECT_TRUE(QFile::exists(inOut(QStringLiteral("Plant_Units.Pump.Line_1.eod"))));
    EXPECT_EQ(contents(inOut(QStringLiteral("ImportEOTopLevels.bat"))),
              QByteArray("QelTools -i -o -f Plant_Units.Pump.Line_1.eod\r\npause"));
    const ScriptRun run = runShellScript(inOut(QStringLiteral("ImportEOTopLevels.sh")));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.calls, QStringList{QStringLiteral("-i|-o|-f|Plant_Units.Pump.Line_1.eod|")});
}

} // namespace
} // namespace qel::eo
