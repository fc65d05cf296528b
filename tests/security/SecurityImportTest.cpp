#include "security/SecurityImport.h"

#include "PrintQString.h"
#include "RecordingStatusSink.h"
#include "ScriptedHttpServer.h"
#include "SecurityTestDatabase.h"
#include "TempQelHome.h"
#include "platform/RegistryKey.h"
#include "registry/SettingsKeys.h"
#include "security/SecurityExport.h"

#include <QDateTime>
#include <QFile>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::security;
using test::SecurityBackend;

namespace {

QString lastMessage(const test::RecordingStatusSink& status)
{
    return status.messages.isEmpty() ? QString() : status.messages.constLast();
}

const QString kImported = QStringLiteral("Imported Successfully");
const QString kRoleExists = QStringLiteral("Import Failed: Role may already exists");
const QString kProfileExists = QStringLiteral("Import Failed: Profile may already exists");
const QString kApplicationExists = QStringLiteral("Import Failed: Application may already exists");
const QString kRolesPath = QStringLiteral("Import Failed: Pls check the FilePath for Transfer ROLES");
const QString kConnectFailed = QStringLiteral("Error: Failed to connect to the database.");

// Values that must reach the tables exactly as the files carry them and never run as SQL.
const QString kHostileValues[] = {
    QStringLiteral("O'Brien"),
    QStringLiteral("x'); DROP TABLE KVTROLE; --"),
    QStringLiteral(" "),
    QStringLiteral("\t lead and trail \t"),
    QStringLiteral("line\r\nbreak\rand\n"),
    QStringLiteral("<&>\"'"),
    QStringLiteral("?, $1, :name, %s, \\"),
    QStringLiteral("Ünïcödé 日本語 🚀"),
    QString(65536, u'v'),
};

// The time stamps the database fills in, which an import leaves out.
const QStringList kTimes{QStringLiteral("CREATETIME"), QStringLiteral("MODIFYTIME")};

// Every row of a table as text, in a stable order, the given columns left out.
using Rows = QList<QStringList>;

class SecurityImportTest : public testing::TestWithParam<SecurityBackend>
{
protected:
    void SetUp() override
    {
        if (const std::optional<QString> reason = test::SecurityTestDatabase::unavailable(GetParam()))
            GTEST_SKIP() << reason->toStdString();
        m_database = std::make_unique<test::SecurityTestDatabase>(GetParam(), kind());
        m_prefix = kind() == QLatin1String("ORACLE") ? QStringLiteral("DEVOV.") : QString();
    }

    virtual QString kind() const { return QString(); }

    QString table(const char* name) const { return m_prefix + QLatin1String(name); }

    QString writeFile(const QString& name, const QByteArray& bytes) { return m_home.writeFile(name, bytes); }

    bool runImport(ImportRequest request)
    {
        platform::NoProgress progress;
        RefreshRequest refresh(platform::Machine::at(m_home.path()).registry);
        return SecurityImport(m_connector, m_status, progress, refresh).run(request);
    }

    bool importRoles(const QByteArray& xml)
    {
        ImportRequest request;
        request.roles = true;
        request.rolesPath = writeFile(QStringLiteral("roles.xml"), xml);
        return runImport(request);
    }

    bool importProfiles(const QByteArray& xml)
    {
        ImportRequest request;
        request.profiles = true;
        request.profilesPath = writeFile(QStringLiteral("profiles.xml"), xml);
        return runImport(request);
    }

    bool importApplications(const QByteArray& xml)
    {
        ImportRequest request;
        request.applications = true;
        request.applicationsPath = writeFile(QStringLiteral("applications.xml"), xml);
        return runImport(request);
    }

    Rows rows(const char* name, const QString& orderBy, const QStringList& leaveOut = {})
    {
        platform::SqlConnection connection(QStringLiteral("test-read"));
        QString error;
        EXPECT_TRUE(m_connector.ConnectSecurityDb(connection, error));
        std::optional<QSqlQuery> query =
            connection.run(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table(name), orderBy));
        EXPECT_TRUE(query) << connection.lastError().toStdString();
        Rows result;
        if (!query)
            return result;
        connection.forEachRow(*query, [&](const QSqlQuery& row) {
            QStringList values;
            const QSqlRecord record = row.record();
            for (int i = 0; i < record.count(); ++i) {
                if (!leaveOut.contains(record.fieldName(i)))
                    values << (row.isNull(i) ? QStringLiteral("<NULL>") : row.value(i).toString());
            }
            result << values;
            return true;
        });
        return result;
    }

    // Rows with every hostile value exported, then imported into a fresh database: the same rows.
    void exportThenImport()
    {
        // Source rows with every hostile value, in roles, applications, groups and objects.
        int id = 0;
        for (const QString& value : kHostileValues) {
            ++id;
            m_database->exec(
                QStringLiteral("INSERT INTO %1 (\"RoleID\", \"RoleName\", \"RoleDesc\") VALUES (?, ?, ?)")
                    .arg(table("KVTROLE")),
                {QStringLiteral("R%1").arg(id), QStringLiteral("role %1").arg(id), value.left(2000)});
            m_database->exec(QStringLiteral("INSERT INTO %1 (\"ApplID\", \"ApplName\", \"ApplDefinition\") "
                                            "VALUES (?, ?, ?)")
                                 .arg(table("KVTAPPL")),
                             {id, QStringLiteral("app %1").arg(id), value});
            m_database->exec(
                QStringLiteral("INSERT INTO %1 (\"GroupID\", \"ApplID\", \"GroupName\", \"GroupDesc\") "
                               "VALUES (?, ?, ?, ?)")
                    .arg(table("SECGROUP")),
                {100 + id, id, QStringLiteral("group %1").arg(id), value.left(2000)});
            m_database->exec(
                QStringLiteral("INSERT INTO %1 (\"ApplID\", \"GroupID\", \"SecObjName\", \"SecObjDesc\") "
                               "VALUES (?, ?, ?, ?)")
                    .arg(table("SECOBJ")),
                {id, 100 + id, value.left(255), value.left(2000)});
        }
        m_database->exec(
            QStringLiteral("INSERT INTO %1 (\"GROUPNAME\") VALUES (?)").arg(table("WYDPROFILES")),
            {QStringLiteral("O'Brien's group")});
        ExportRequest exportRequest;
        exportRequest.rolesPath = m_home.filePath(QStringLiteral("KVTROLE.XML"));
        exportRequest.profilesPath = m_home.filePath(QStringLiteral("WYDPROFILES.XML"));
        exportRequest.applicationsPath = m_home.filePath(QStringLiteral("KVTAPPL.XML"));
        platform::NoProgress progress;
        ASSERT_TRUE(SecurityExport(m_connector, m_status, progress).run(exportRequest));

        const Rows roles = rows("KVTROLE", QStringLiteral("\"RoleID\""), kTimes);
        const Rows profiles = rows("WYDPROFILES", QStringLiteral("\"GROUPNAME\""), kTimes);
        const Rows applications = rows("KVTAPPL", QStringLiteral("\"ApplID\""), kTimes);
        const Rows groups = rows("SECGROUP", QStringLiteral("\"GroupID\""));
        const Rows objects = rows("SECOBJ", QStringLiteral("\"GroupID\""));

        // A fresh database: the old one goes (its SQLite file too).
        const QString sourceFile = m_database->settings().dataSource;
        m_database.reset();
        if (GetParam() == SecurityBackend::SQLite) {
            ASSERT_TRUE(QFile::remove(sourceFile));
        }
        m_database = std::make_unique<test::SecurityTestDatabase>(GetParam(), kind());
        ImportRequest request;
        request.roles = request.profiles = request.applications = true;
        request.rolesPath = exportRequest.rolesPath;
        request.profilesPath = exportRequest.profilesPath;
        request.applicationsPath = exportRequest.applicationsPath;
        m_status.messages.clear();
        ASSERT_TRUE(runImport(request)) << m_status.messages.join(u'|').toStdString();
        EXPECT_EQ(m_status.messages, QStringList(3, kImported));

        EXPECT_EQ(rows("KVTROLE", QStringLiteral("\"RoleID\""), kTimes), roles);
        EXPECT_EQ(rows("WYDPROFILES", QStringLiteral("\"GROUPNAME\""), kTimes), profiles);
        EXPECT_EQ(rows("KVTAPPL", QStringLiteral("\"ApplID\""), kTimes), applications);
        EXPECT_EQ(rows("SECGROUP", QStringLiteral("\"GroupID\"")), groups);
        EXPECT_EQ(rows("SECOBJ", QStringLiteral("\"GroupID\"")), objects);
        const Rows stamp =
            rows("KVTGlobal", QStringLiteral("\"ModifyType\""), {QStringLiteral("ModifyDateTime")});
        EXPECT_EQ(stamp, (Rows{{QStringLiteral(" "), QStringLiteral(" "),
                                QStringLiteral("Imported New Application")}}));
    }

    test::TempQelHome m_home;
    std::unique_ptr<test::SecurityTestDatabase> m_database;
    SecurityConnector m_connector{platform::Machine::at(m_home.path())};
    test::RecordingStatusSink m_status;
    QString m_prefix;
};

class SecurityImportOracleTest : public SecurityImportTest
{
protected:
    QString kind() const override { return QStringLiteral("ORACLE"); }
};

const QByteArray kTwoRoles =
    "<KVTROLE><KVTROLE.0><RoleID>R1</RoleID><RoleName>Operator</RoleName></KVTROLE.0>"
    "<KVTROLE.1><RoleID>R2</RoleID><RoleName>Engineer</RoleName></KVTROLE.1></KVTROLE>";

TEST_P(SecurityImportTest, ExportThenImportReproducesTheRows)
{
    exportThenImport();
}

TEST_P(SecurityImportTest, NothingChosenDoesNothing)
{
    EXPECT_TRUE(runImport(ImportRequest{}));
    EXPECT_TRUE(m_status.messages.isEmpty());
}

TEST_P(SecurityImportTest, AWrongRolesPathDoesNotStopTheProfiles)
{
    ImportRequest request;
    request.roles = request.profiles = true;
    request.rolesPath = m_home.filePath(QStringLiteral("missing.xml"));
    request.profilesPath =
        writeFile(QStringLiteral("p.xml"), "<WYDPROFILES><WYDPROFILES.0><GROUPNAME>G</GROUPNAME>"
                                           "</WYDPROFILES.0></WYDPROFILES>");
    EXPECT_FALSE(runImport(request));
    EXPECT_EQ(m_status.messages, (QStringList{kRolesPath, kImported}));
}

TEST_P(SecurityImportTest, AnEmptyFileImportsNothingSuccessfully)
{
    EXPECT_TRUE(importRoles("<KVTROLE/>"));
    EXPECT_EQ(m_status.messages, QStringList{kImported});
    EXPECT_TRUE(rows("KVTROLE", QStringLiteral("1")).isEmpty());
}

// A declaration, a comment or a processing instruction before the document element is not taken
// for the table.
TEST_P(SecurityImportTest, LeadingDeclarationAndCommentAreSkipped)
{
    EXPECT_TRUE(importRoles("<?xml version=\"1.0\"?><!-- roles --><?qel x?>" + kTwoRoles));
    EXPECT_EQ(rows("KVTROLE", QStringLiteral("\"RoleID\""), kTimes).size(), 2);
}

TEST_P(SecurityImportTest, ADuplicateRoleKeepsTheRowsBeforeIt)
{
    m_database->exec(QStringLiteral("INSERT INTO %1 (\"RoleID\", \"RoleName\") VALUES ('R2', 'Old')")
                         .arg(table("KVTROLE")));
    EXPECT_FALSE(importRoles(kTwoRoles));
    ASSERT_EQ(m_status.messages.size(), 1);
    const QStringList lines = lastMessage(m_status).split(u'\n');
    EXPECT_EQ(lines.value(0), kRoleExists);
    EXPECT_TRUE(lines.value(1).startsWith(QStringLiteral("KVTROLE.1: "))) << lines.value(1).toStdString();
    EXPECT_EQ(rows("KVTROLE", QStringLiteral("\"RoleID\""), kTimes),
              (Rows{{QStringLiteral("R1"), QStringLiteral("Operator"), QStringLiteral("<NULL>")},
                    {QStringLiteral("R2"), QStringLiteral("Old"), QStringLiteral("<NULL>")}}));
}

TEST_P(SecurityImportTest, AProfileReplacesTheRowsOfItsGroup)
{
    m_database->exec(QStringLiteral("INSERT INTO %1 (\"GROUPNAME\", \"QNAME\") VALUES ('Operators', 'old')")
                         .arg(table("WYDPROFILES")));
    EXPECT_TRUE(
        importProfiles("<WYDPROFILES><WYDPROFILES.0><GROUPNAME>Operators</GROUPNAME><QNAME>new</QNAME>"
                       "</WYDPROFILES.0></WYDPROFILES>"));
    // The query columns are left to the database.
    EXPECT_EQ(rows("WYDPROFILES", QStringLiteral("1"),
                   {QStringLiteral("CREATETIME"), QStringLiteral("MODIFYTIME"), QStringLiteral("USEQ"),
                    QStringLiteral("QVALUE"), QStringLiteral("QOPER"), QStringLiteral("QTYPE")}),
              (Rows{{QStringLiteral("Operators"), QStringLiteral("<NULL>")}}));
}

TEST_P(SecurityImportTest, AProfileWhoseNewRowIsRejectedKeepsItsOldRow)
{
    m_database->exec(QStringLiteral("INSERT INTO %1 (\"GROUPNAME\", \"QNAME\") VALUES ('Operators', 'old')")
                         .arg(table("WYDPROFILES")));
    EXPECT_FALSE(importProfiles("<WYDPROFILES><WYDPROFILES.0><GROUPNAME>Operators</GROUPNAME><NoSuchColumn>1"
                                "</NoSuchColumn></WYDPROFILES.0></WYDPROFILES>"));
    EXPECT_EQ(lastMessage(m_status), kProfileExists + QStringLiteral("\nWYDPROFILES.0: The table ") +
                                         table("WYDPROFILES") +
                                         QStringLiteral(" has no column named \"NoSuchColumn\"."));
    EXPECT_EQ(rows("WYDPROFILES", QStringLiteral("1"), {QStringLiteral("GROUPNAME"), QStringLiteral("QNAME")})
                  .size(),
              1);
    EXPECT_EQ(rows("WYDPROFILES", QStringLiteral("1")).value(0).value(2), QStringLiteral("old"));
}

TEST_P(SecurityImportTest, EmptyColumnsAreLeftToTheDatabase)
{
    EXPECT_TRUE(importRoles("<KVTROLE><KVTROLE.0><RoleID>R1</RoleID><RoleName>Operator</RoleName><RoleDesc/>"
                            "</KVTROLE.0></KVTROLE>"));
    EXPECT_EQ(rows("KVTROLE", QStringLiteral("1"), kTimes).value(0).value(2), QStringLiteral("<NULL>"));
}

// Column names from the file are matched without regard to case; the time stamps are the
// database's, except a lower-case "createtime", which only the roles and profiles writer skips on
// kinds other than ORACLE.
TEST_P(SecurityImportTest, LowerCaseCreateTimeIsSkippedForRolesButWrittenForApplications)
{
    EXPECT_TRUE(importRoles("<KVTROLE><KVTROLE.0><roleid>R1</roleid><ROLENAME>Operator</ROLENAME>"
                            "<createtime>1999-01-02 03:04:05</createtime></KVTROLE.0></KVTROLE>"));
    EXPECT_NE(rows("KVTROLE", QStringLiteral("1"), {}).value(0).value(3).left(4), QStringLiteral("1999"));
    EXPECT_TRUE(
        importApplications("<KVTAPPL><KVTAPPL.0><ApplID>1</ApplID><ApplName>A</ApplName>"
                           "<createtime>1999-01-02 03:04:05</createtime><SECGROUP/></KVTAPPL.0></KVTAPPL>"));
    EXPECT_EQ(rows("KVTAPPL", QStringLiteral("1"), {}).value(0).value(4).left(4), QStringLiteral("1999"));
}

TEST_P(SecurityImportTest, ARowOfOnlyTimeStampsEndsTheRoles)
{
    EXPECT_FALSE(
        importRoles("<KVTROLE><KVTROLE.0><CREATETIME>x</CREATETIME><MODIFYTIME>y</MODIFYTIME></KVTROLE.0>"
                    "</KVTROLE>"));
    EXPECT_EQ(lastMessage(m_status),
              kRoleExists + QStringLiteral("\nKVTROLE.0: Row KVTROLE.0 has no value to import."));
}

TEST_P(SecurityImportTest, ApplicationsGroupsAndObjectsAreStampedOnce)
{
    m_database->exec(
        QStringLiteral("INSERT INTO %1 (\"ModifyType\") VALUES ('a'), ('b')").arg(table("KVTGlobal")));
    EXPECT_TRUE(importApplications(
        "<KVTAPPL><KVTAPPL.0><ApplID>1</ApplID><ApplName>Lonely</ApplName><SECGROUP/></KVTAPPL.0>"
        "<KVTAPPL.1><ApplID>2</ApplID><ApplName>Busy</ApplName><SECGROUP><SECGROUP.0><GroupID>20</GroupID>"
        "<ApplID>2</ApplID><GroupName>G</GroupName><SECOBJ><SECOBJ.0><ApplID>2</ApplID><GroupID>20</GroupID>"
        "<SecObjName>Pump</SecObjName></SECOBJ.0></SECOBJ></SECGROUP.0></SECGROUP></KVTAPPL.1></KVTAPPL>"));
    EXPECT_EQ(m_status.messages, QStringList{kImported});
    EXPECT_EQ(rows("KVTAPPL", QStringLiteral("\"ApplID\"")).size(), 2);
    EXPECT_EQ(rows("SECGROUP", QStringLiteral("1")), (Rows{{QStringLiteral("20"), QStringLiteral("2"),
                                                            QStringLiteral("G"), QStringLiteral("<NULL>")}}));
    EXPECT_EQ(rows("SECOBJ", QStringLiteral("1")).size(), 1);
    EXPECT_EQ(rows("KVTGlobal", QStringLiteral("1"), {QStringLiteral("ModifyDateTime")}),
              (Rows{{QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("Imported New Application")}}));
}

// The stamp carries the local time as a date-time value, and the server hears of it once.
TEST_P(SecurityImportTest, TheServerIsToldToRefreshOnce)
{
    test::ScriptedHttpServer server;
    ASSERT_TRUE(server.isRunning());
    platform::RegistryKey key;
    ASSERT_EQ(platform::RegistryKey::create(platform::Machine::at(m_home.path()).registry,
                                            platform::RegRoot::LocalMachine,
                                            QString::fromLatin1(registry::SettingsKeys::kQelKey),
                                            platform::RegAccess::All, platform::RegView::Native, key),
              platform::RegStatus::Ok);
    ASSERT_EQ(key.setString(QStringLiteral("URL"), server.url(QStringLiteral("/echo"))),
              platform::RegStatus::Ok);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    EXPECT_TRUE(importApplications("<KVTAPPL><KVTAPPL.0><ApplID>1</ApplID><ApplName>A</ApplName><SECGROUP/>"
                                   "</KVTAPPL.0></KVTAPPL>"));
    EXPECT_EQ(server.requests(),
              QStringList{QStringLiteral("POST /echo?Object=refreshDateTime 4a756e6b3d4a756e6b00")});
    const QString stamped = rows("KVTGlobal", QStringLiteral("1")).value(0).value(0);
    const QDateTime at = QDateTime::fromString(stamped.left(19), Qt::ISODate);
    EXPECT_TRUE(at.isValid()) << stamped.toStdString();
    EXPECT_LE(before, at) << stamped.toStdString();
    EXPECT_LE(at, QDateTime::currentDateTime()) << stamped.toStdString();
}

TEST_P(SecurityImportTest, ADuplicateApplicationIsNotStamped)
{
    m_database->exec(QStringLiteral("INSERT INTO %1 (\"ApplID\", \"ApplName\") VALUES (9, 'Taken')")
                         .arg(table("KVTAPPL")));
    EXPECT_FALSE(
        importApplications("<KVTAPPL><KVTAPPL.0><ApplID>1</ApplID><ApplName>New</ApplName><SECGROUP/>"
                           "</KVTAPPL.0><KVTAPPL.1><ApplID>2</ApplID><ApplName>Taken</ApplName><SECGROUP/>"
                           "</KVTAPPL.1></KVTAPPL>"));
    EXPECT_TRUE(lastMessage(m_status).startsWith(kApplicationExists + QStringLiteral("\nKVTAPPL.1: ")));
    EXPECT_EQ(rows("KVTAPPL", QStringLiteral("\"ApplID\"")).size(), 2) << "the row before stays";
    EXPECT_TRUE(rows("KVTGlobal", QStringLiteral("1")).isEmpty());
}

struct HostileFile
{
    const char* name;
    const char* which; // "roles" or "applications"
    const char* xml;
    const char* message;
};

void PrintTo(const HostileFile& file, std::ostream* out)
{
    *out << file.name;
}

class SecurityImportHostileFile : public testing::TestWithParam<HostileFile>
{
};

TEST_P(SecurityImportHostileFile, IsRefusedWithoutWritingAnything)
{
    test::TempQelHome home;
    test::SecurityTestDatabase database(SecurityBackend::SQLite);
    SecurityConnector connector(platform::Machine::at(home.path()));
    test::RecordingStatusSink status;
    platform::NoProgress progress;
    RefreshRequest refresh(platform::Machine::at(home.path()).registry);
    ImportRequest request;
    const QString path = home.writeFile(QStringLiteral("hostile.xml"), GetParam().xml);
    if (QLatin1String(GetParam().which) == QLatin1String("roles")) {
        request.roles = true;
        request.rolesPath = path;
    } else {
        request.applications = true;
        request.applicationsPath = path;
    }
    EXPECT_FALSE(SecurityImport(connector, status, progress, refresh).run(request));
    EXPECT_EQ(lastMessage(status), QString::fromUtf8(GetParam().message));
    platform::SqlConnection connection(QStringLiteral("test-read"));
    QString error;
    ASSERT_TRUE(connector.ConnectSecurityDb(connection, error));
    for (const char* table : {"KVTROLE", "KVTAPPL", "SECGROUP", "SECOBJ", "KVTGlobal"})
        EXPECT_EQ(
            connection.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))->toInt(),
            0)
            << table;
}

const HostileFile kHostileFiles[] = {
    {"NotXml", "roles", "KVTROLE,R1,Operator", "Import Failed: Pls check the FilePath for Transfer ROLES"},
    {"OnlyAComment", "roles", "<!-- nothing -->", "Import Failed: Pls check the FilePath for Transfer ROLES"},
    {"UnknownColumn", "roles", "<KVTROLE><KVTROLE.0><RoleID>R1</RoleID><Evil>x</Evil></KVTROLE.0></KVTROLE>",
     "Import Failed: Role may already exists\nKVTROLE.0: The table KVTROLE has no column named \"Evil\"."},
    {"ApplicationWithoutGroups", "applications",
     "<KVTAPPL><KVTAPPL.0><ApplID>1</ApplID><ApplName>A</ApplName></KVTAPPL.0></KVTAPPL>",
     "Import Failed\nRow KVTAPPL.0 has no SECGROUP element holding its SECGROUP rows."},
    {"GroupWithoutObjects", "applications",
     "<KVTAPPL><KVTAPPL.0><ApplID>1</ApplID><ApplName>A</ApplName><SECGROUP><SECGROUP.0><GroupID>2</GroupID>"
     "<ApplID>1</ApplID><GroupName>G</GroupName></SECGROUP.0></SECGROUP></KVTAPPL.0></KVTAPPL>",
     "Import Failed\nRow SECGROUP.0 has no SECOBJ element holding its SECOBJ rows."},
    {"ApplicationsOfNoSecurityTable", "applications",
     "<sqlite_master><sqlite_master.0><name>x</name><SECGROUP/></sqlite_master.0></sqlite_master>",
     "Import Failed: Application may already exists\nThe file names the table \"sqlite_master\", which is "
     "not a "
     "security table."},
};

INSTANTIATE_TEST_SUITE_P(Files, SecurityImportHostileFile, testing::ValuesIn(kHostileFiles),
                         [](const testing::TestParamInfo<HostileFile>& info) { return info.param.name; });

TEST_P(SecurityImportTest, AllOrNothingRollsBackEveryFileWhenOneFails)
{
    ImportRequest request;
    request.singleTransaction = true;
    request.roles = request.profiles = true;
    request.rolesPath = writeFile(QStringLiteral("r.xml"), kTwoRoles);
    request.profilesPath = writeFile(QStringLiteral("p.xml"), "<WYDPROFILES><WYDPROFILES.0><Nope>1</Nope>"
                                                              "</WYDPROFILES.0></WYDPROFILES>");
    EXPECT_FALSE(runImport(request));
    EXPECT_EQ(m_status.messages.value(0), kImported);
    EXPECT_TRUE(lastMessage(m_status).startsWith(QStringLiteral("Import Failed\nNothing was imported")));
    EXPECT_TRUE(rows("KVTROLE", QStringLiteral("1")).isEmpty());

    request.profiles = false;
    m_status.messages.clear();
    EXPECT_TRUE(runImport(request));
    EXPECT_EQ(rows("KVTROLE", QStringLiteral("1")).size(), 2);
}

TEST_P(SecurityImportTest, AnUnreachableDatabaseIsReported)
{
    m_database->configureUnreachable();
    EXPECT_FALSE(importRoles(kTwoRoles));
    EXPECT_EQ(m_status.messages, QStringList{kConnectFailed});
}

TEST_P(SecurityImportOracleTest, ExportThenImportReproducesTheRows)
{
    exportThenImport();
}

// On ORACLE the flat files go to the table their document element names, in the schema DEVOV.
TEST_P(SecurityImportOracleTest, FlatFileGoesToTheTableItNames)
{
    EXPECT_TRUE(
        importRoles("<wydprofiles><wydprofiles.0><GROUPNAME>G</GROUPNAME><createtime>2001-02-03 04:05:06"
                    "</createtime></wydprofiles.0></wydprofiles>"));
    const Rows profiles = rows("WYDPROFILES", QStringLiteral("1"));
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles.value(0).value(0), QStringLiteral("G"));
    EXPECT_TRUE(profiles.value(0).value(6).startsWith(QStringLiteral("2001-02-03")))
        << profiles.value(0).value(6).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, SecurityImportTest,
                         testing::Values(SecurityBackend::SQLite, SecurityBackend::PostgreSQL),
                         [](const testing::TestParamInfo<SecurityBackend>& info) {
                             return std::string(test::backendName(info.param));
                         });
INSTANTIATE_TEST_SUITE_P(Backends, SecurityImportOracleTest, testing::Values(SecurityBackend::PostgreSQL),
                         [](const testing::TestParamInfo<SecurityBackend>& info) {
                             return std::string(test::backendName(info.param));
                         });

} // namespace
