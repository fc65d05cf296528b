#include "ProcessRunner.h"
#include "TempQelHome.h"
#include "components/objectmodel/XoManager.h"
#include "platform/Machine.h"
#include "platform/QelHome.h"
#include "platform/Registry.h"
#include "platform/RegistryKey.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Outcome
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

Outcome qeladmin(const QStringList& arguments)
{
    const qel::test::ProcessResult run =
        qel::test::runProcess(QStringLiteral(QELADMIN_PATH), QStringList{QStringLiteral("eo")} + arguments);
    return Outcome{run.exitCode, run.out.toUtf8(), run.err};
}

const QByteArray kModel = R"({"libraries":[
  {"name":"Plant-Units","guid":"{1A2B3C4D-0000-4000-8000-00000000000A}","textA":"a","textB":null,"number":7,
   "types":[{"name":"Pump","id":1,"definition":"AAE="}],
   "topLevels":[{"type":"Pump","name":"Line-1","partCount":3,"parts":["AA==",""]}]}]})";

class EoCommandTest : public ::testing::Test
{
protected:
    EoCommandTest()
    {
        EXPECT_EQ(qeladmin({"create", "--database", "plant"}).exitCode, 0);
        EXPECT_EQ(qeladmin({"use", "--database", "plant"}).exitCode, 0);
        EXPECT_EQ(qeladmin({"load", m_home.writeFile("model.json", kModel)}).exitCode, 0);
    }

    qel::test::TempQelHome m_home;
};

TEST_F(EoCommandTest, CreateRefusesAnExistingDatabase)
{
    const Outcome again = qeladmin({"create", "--database", "plant"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("exists already")) << again.err.toStdString();
    EXPECT_TRUE(QFile::exists(m_home.filePath("eo/plant.eodb")));
}

TEST_F(EoCommandTest, UseSetsTheRegistryValuesOfTheCurrentDatabase)
{
    ASSERT_EQ(
        qeladmin({"use", "--database", "other", "--server", "/srv/eo", "--provider", "PostgreSQL"}).exitCode,
        0);
    qel::platform::RegistryKey key;
    ASSERT_EQ(
        qel::platform::RegistryKey::open(m_home.machine().registry, qel::platform::RegRoot::LocalMachine,
                                         "SOFTWARE\\Tarnwick\\QEL\\RovaroroduZeravod",
                                         qel::platform::RegAccess::Read, qel::platform::RegView::Native, key),
        qel::platform::RegStatus::Ok);
    QString provider, server, database;
    key.queryString("PROVIDER", &provider);
    key.queryString("DATASOURCE", &server);
    key.queryString("DATABASE", &database);
    EXPECT_EQ(provider, "PostgreSQL");
    EXPECT_EQ(server, "/srv/eo");
    EXPECT_EQ(database, "other");
}

TEST_F(EoCommandTest, ADumpLoadsIntoAnotherDatabaseAsItWas)
{
    const Outcome original = qeladmin({"dump"});
    ASSERT_EQ(original.exitCode, 0) << original.err.toStdString();
    EXPECT_TRUE(original.out.contains("\"Line-1\""));
    const QString folder = m_home.filePath("remote");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(qeladmin({"create", "--database", "copy", "--server", folder}).exitCode, 0);
    ASSERT_EQ(qeladmin({"load", "--database", "copy", "--server", folder,
                        m_home.writeFile("dump.json", original.out)})
                  .exitCode,
              0);
    const Outcome copy = qeladmin({"dump", "--database", "copy", "--server", folder});
    EXPECT_EQ(copy.out, original.out);
}

TEST_F(EoCommandTest, ARefusedLoadExitsWithOneNamesTheProblemAndStoresNothing)
{
    const QByteArray before = qeladmin({"dump"}).out;
    const struct
    {
        QByteArray json;
        const char* messagePart;
    } cases[] = {
        {R"({"libraries":[{"name":"New"},)", "JSON"},
        {R"({"libraries":[{"name":"New"},{"name":"plant-units"}]})", "exists already"},
        {R"({"libraries":[{"name":"New","topLevels":[{"type":"Pump","name":"x"}]}]})", "no type \"Pump\""},
    };
    for (const auto& c : cases) {
        const Outcome run = qeladmin({"load", m_home.writeFile("bad.json", c.json)});
        EXPECT_EQ(run.exitCode, 1) << c.messagePart;
        EXPECT_TRUE(run.err.contains(c.messagePart)) << run.err.toStdString();
    }
    const Outcome missing = qeladmin({"load", m_home.filePath("missing.json")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("missing.json"));
    EXPECT_EQ(qeladmin({"dump"}).out, before);
}

TEST_F(EoCommandTest, DenyTakesEffectForTheNamedUserAndMode)
{
    const QString user = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    ASSERT_EQ(qeladmin({"deny", "--user", user, "--library", "PLANT-UNITS", "--mode", "import"}).exitCode, 0);
    qel::objectmodel::XoManager manager(qel::platform::Machine::at(qel::platform::qelHome()));
    EXPECT_EQ(manager.QueryAccess("Plant-Units", "XoLibrary", qel::objectmodel::XoManager::AccessImport),
              qel::objectmodel::XoAccessDenied);
    EXPECT_EQ(manager.QueryAccess("Plant-Units", "XoLibrary", qel::objectmodel::XoManager::AccessExport),
              qel::objectmodel::XoOk);
}

TEST_F(EoCommandTest, CommandLinesItCannotUseExitWithTwo)
{
    const QStringList cases[] = {
        {"frobnicate"},
        {"create"},
        {"use", "--server", "/srv/eo"},
        {"dump", "--server", "/srv/eo"},
        {"load"},
        {"dump", "extra"},
        {"deny", "--user", "bob", "--library", "x"},
        {"deny", "--user", "bob", "--library", "x", "--mode", "both"},
        {"create", "--database", "x", "--bogus"},
        {"create", "--database", ""},
        {"use", "--database", ""},
        {"dump", "--provider", "Oracle"},
        {"create", "--database", "x", "--provider", ""},
        {"list", "--database", "plant"},
    };
    for (const QStringList& arguments : cases) {
        const Outcome run = qeladmin(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
    EXPECT_EQ(qeladmin({"dump", "--help"}).exitCode, 0);
}

TEST_F(EoCommandTest, ListNamesTheDatabasesOfTheServer)
{
    ASSERT_EQ(qeladmin({"create", "--database", "Other"}).exitCode, 0);
    const Outcome current = qeladmin({"list"});
    EXPECT_EQ(current.exitCode, 0) << current.err.toStdString();
    EXPECT_EQ(current.out, QByteArray("Other\nplant\n"));
    const Outcome folder = qeladmin({"list", "--server", m_home.filePath("nowhere")});
    EXPECT_EQ(folder.exitCode, 1);
}

TEST_F(EoCommandTest, LibrariesNamesTheLibrariesOfADatabaseInNameOrder)
{
    ASSERT_EQ(qeladmin({"load",
                        m_home.writeFile("more.json", R"({"libraries":[{"name":"beta"},{"name":"Alpha"}]})")})
                  .exitCode,
              0);
    const Outcome current = qeladmin({"libraries"});
    EXPECT_EQ(current.exitCode, 0) << current.err.toStdString();
    EXPECT_EQ(current.out, QByteArray("Alpha\nbeta\nPlant-Units\n"));
    EXPECT_TRUE(current.err.isEmpty());

    ASSERT_EQ(qeladmin({"create", "--database", "empty"}).exitCode, 0);
    const Outcome empty = qeladmin({"libraries", "--database", "empty"});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_TRUE(empty.out.isEmpty());
    const Outcome missing = qeladmin({"libraries", "--database", "absent"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
}

TEST_F(EoCommandTest, ANewDatabaseFileGetsTheModeTheUmaskAllows)
{
    const mode_t previous = ::umask(022);
    const int shared = qeladmin({"create", "--database", "shared"}).exitCode;
    ::umask(027);
    const int group = qeladmin({"create", "--database", "group"}).exitCode;
    ::umask(previous);
    ASSERT_EQ(shared, 0);
    ASSERT_EQ(group, 0);
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions all =
        owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(m_home.filePath("eo/shared.eodb")) & all,
              owner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_EQ(QFile::permissions(m_home.filePath("eo/group.eodb")) & all, owner | QFile::ReadGroup);
}

// What a user meets who may read the database but not write it or its folder, as on a read-only
// mount: the database's shared-memory file cannot be made beside it.
TEST_F(EoCommandTest, ADatabaseThatCannotBeWrittenIsReadAndSaysSoOnWrites)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        GTEST_SKIP() << "setpriv is not installed";
    const QByteArray expected = qeladmin({"dump"}).out;
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther;
    for (const QString& folder : {m_home.path(), m_home.filePath("eo")})
        ASSERT_TRUE(QFile::setPermissions(folder, readable));
    const auto asNobody = [&setpriv](const QStringList& arguments) {
        const qel::test::ProcessResult run = qel::test::runProcess(
            setpriv,
            QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", QELADMIN_PATH, "eo"} + arguments);
        return Outcome{run.exitCode, run.out.toUtf8(), run.err};
    };

    const Outcome dump = asNobody({"dump"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    EXPECT_EQ(dump.out, expected);
    const Outcome load =
        asNobody({"load", m_home.writeFile("more.json", R"({"libraries":[{"name":"More"}]})")});
    EXPECT_EQ(load.exitCode, 1);
    EXPECT_TRUE(load.err.contains("cannot be written")) << load.err.toStdString();
}

TEST(EoCommandWithoutDatabase, DumpSaysThereIsNoCurrentDatabase)
{
    qel::test::TempQelHome home;
    const Outcome run = qeladmin({"dump"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("No current EO database")) << run.err.toStdString();
}

} // namespace
