#include "EoProviderDatabase.h"

#include "platform/SqlConnection.h"

#include <QCoreApplication>
#include <QDir>

#include <atomic>

namespace qel::objectmodel::test {

namespace {

bool postgresAvailable()
{
    return qEnvironmentVariable("QEL_TEST_PG") == QLatin1String("1");
}

} // namespace

EoProviderDatabase::EoProviderDatabase(QByteArray content)
    : m_machine(platform::Machine::at(m_home.path())), m_registry(m_machine.registry),
      m_content(std::move(content))
{
}

void EoProviderDatabase::SetUp()
{
    if (GetParam() == EoLocation::Provider::PostgreSQL && !postgresAvailable())
        GTEST_SKIP() << "no PostgreSQL test server (scripts/with-postgres.sh starts one)";
    static std::atomic<int> counter{0};
    // Lower case: PostgreSQL tools fold unquoted names, and the name must be one for both providers.
    m_database = QStringLiteral("qel_eo_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
    ASSERT_TRUE(admin().create(QString(), m_database, providerName())) << m_sink.last().toStdString();
    m_created << m_database;
    ASSERT_TRUE(admin().use(providerName(), QString(), m_database)) << m_sink.last().toStdString();
    if (!m_content.isEmpty())
        load(m_content);
}

void EoProviderDatabase::TearDown()
{
    if (m_created.isEmpty() || GetParam() != EoLocation::Provider::PostgreSQL)
        return;
    EoLocation server;
    const XoOutcome resolved =
        EoLocation::resolveServer(providerName(), QString(), m_machine.eoFolder, server);
    ASSERT_FALSE(resolved.failed()) << resolved.message.toStdString();
    platform::SqlConnection connection(QStringLiteral("test"));
    ASSERT_TRUE(connection.open(server.serverTarget())) << connection.lastError().toStdString();
    for (const QString& database : std::as_const(m_created)) {
        EXPECT_TRUE(connection.exec(QStringLiteral("DROP DATABASE IF EXISTS ") +
                                    connection.dialect().quoteIdentifier(database)))
            << connection.lastError().toStdString();
    }
}

QString EoProviderDatabase::createDatabase(const QString& suffix, const QString& server)
{
    const QString name = databaseNamed(suffix);
    EXPECT_TRUE(admin().create(server, name, providerName())) << m_sink.last().toStdString();
    m_created << name;
    return name;
}

QString EoProviderDatabase::databaseNamed(const QString& suffix) const
{
    return m_database + QLatin1Char('_') + suffix;
}

QString EoProviderDatabase::namedServer()
{
    if (GetParam() == EoLocation::Provider::PostgreSQL)
        return qEnvironmentVariable("PGHOST") + u':' + qEnvironmentVariable("PGPORT");
    const QString folder = m_home.filePath(QStringLiteral("server"));
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder;
}

void EoProviderDatabase::load(const QByteArray& json, const QString& database, const QString& server)
{
    ASSERT_TRUE(admin().load(server, database, json)) << m_sink.last().toStdString();
}

QByteArray EoProviderDatabase::dump(const QString& database, const QString& server)
{
    QByteArray json;
    EXPECT_TRUE(admin().dump(server, database, json)) << m_sink.last().toStdString();
    return json;
}

void EoProviderDatabase::execIn(const QString& database, const QStringList& statements)
{
    EoLocation location;
    const XoOutcome resolved =
        EoLocation::resolve(providerName(), QString(), database, m_machine.eoFolder, location);
    ASSERT_FALSE(resolved.failed()) << resolved.message.toStdString();
    platform::SqlConnection connection(QStringLiteral("fault"));
    ASSERT_TRUE(connection.open(location.target(EoLocation::Access::ReadWrite, 0)))
        << connection.lastError().toStdString();
    for (const QString& statement : statements)
        ASSERT_TRUE(connection.exec(statement)) << connection.lastError().toStdString();
}

QByteArray EoProviderDatabase::sqliteDumpOf(const QByteArray& json)
{
    const QString sqlite = EoLocation::providerName(EoLocation::Provider::SQLite);
    const QString reference = m_database + QStringLiteral("_reference");
    QByteArray dumped;
    EXPECT_TRUE(admin().create(QString(), reference, sqlite)) << m_sink.last().toStdString();
    EXPECT_TRUE(admin().load(QString(), reference, json, sqlite)) << m_sink.last().toStdString();
    EXPECT_TRUE(admin().dump(QString(), reference, dumped, sqlite)) << m_sink.last().toStdString();
    return dumped;
}

} // namespace qel::objectmodel::test
