#include "EoTestDatabase.h"

namespace qel::objectmodel::test {

const QByteArray EoTestDatabase::kContent = R"({"libraries":[
  {"name":"Plant-Units","guid":"{1A2B3C4D-0000-4000-8000-00000000000A}","textA":"alpha","textB":null,"number":7,
   "types":[{"name":"Valve","id":2,"listed":false},{"name":"Pump","id":1,"listed":true,"definition":"AAECAw=="}],
   "topLevels":[{"type":"pump","name":"Line-1","textA":"","textB":"b","partCount":5,"parts":["AQ==","","AwM="]}]},
  {"name":"aux"}
]})";

EoTestDatabase::EoTestDatabase()
    : m_machine(platform::Machine::at(m_home.path())), m_registry(m_machine.registry)
{
    createDatabase(QString::fromLatin1(kDatabase));
    EXPECT_TRUE(admin().use(QStringLiteral("SQLite"), QString(), QString::fromLatin1(kDatabase)))
        << m_sink.last().toStdString();
    load(kContent);
}

void EoTestDatabase::createDatabase(const QString& database, const QString& server)
{
    ASSERT_TRUE(admin().create(server, database)) << m_sink.last().toStdString();
}

void EoTestDatabase::load(const QByteArray& json, const QString& database, const QString& server)
{
    ASSERT_TRUE(admin().load(server, database, json)) << m_sink.last().toStdString();
}

QByteArray EoTestDatabase::dump(const QString& database, const QString& server)
{
    QByteArray json;
    EXPECT_TRUE(admin().dump(server, database, json)) << m_sink.last().toStdString();
    return json;
}

} // namespace qel::objectmodel::test
