// The files written from a database do not depend on its provider: a model loaded on PostgreSQL
// exports the same .eod and .eol bytes as the same model on SQLite.
#include "EoProviderDatabase.h"
#include "PrintQString.h"
#include "TestOperationContext.h"

#include "eo/LibraryExport.h"
#include "platform/Guid.h"
#include "platform/Machine.h"
#include "typelib/EolFile.h"

#include <QFile>

namespace qel::objectmodel::test {
namespace {

const QByteArray kModel = R"({"libraries":[
  {"name":"Straße-Units","guid":"{1A2B3C4D-0000-4000-8000-00000000000C}","textA":"α","textB":"","number":4294967295,
   "types":[{"name":"Pump","id":1,"definition":"AAECAw=="},{"name":"Valve","id":7,"listed":false},
            {"name":"Empty","id":2147483647,"definition":""}]}]})";
const QString kLibrary = QString::fromUtf8("straße-units");
const QUuid kGuid = *platform::guidFromText(QStringLiteral("{1A2B3C4D-0000-4000-8000-00000000000C}"));

class EoProviderFilesTest : public EoProviderDatabase
{
protected:
    struct Files
    {
        QByteArray eod;
        QByteArray eol;
    };

    // The .eod and .eol files of the library in the current database of `provider`.
    Files write(const QString& provider, const QString& stem)
    {
        EXPECT_TRUE(admin().use(provider, QString(), database())) << m_sink.last().toStdString();
        qel::test::TestOperationContext context(platform::Machine::at(m_home.path()));
        const QString eod = m_home.filePath(stem + QStringLiteral(".eod"));
        const QString eol = m_home.filePath(stem + QStringLiteral(".eol"));
        EXPECT_EQ(eo::LibraryExport(context.context).ExportLibrary(database(), QString(), kLibrary, eod), 1)
            << context.status.messages.join(u'\n').toStdString();
        EXPECT_TRUE(typelib::GenerateEolFile(m_registry, eol, kGuid, QString(), database(), true));
        return Files{contents(eod), contents(eol)};
    }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_P(EoProviderFilesTest, AreByteForByteThoseOfSQLite)
{
    const QString sqlite = EoLocation::providerName(EoLocation::Provider::SQLite);
    if (GetParam() != EoLocation::Provider::SQLite) {
        ASSERT_TRUE(admin().create(QString(), database(), sqlite)) << m_sink.last().toStdString();
    }
    ASSERT_TRUE(admin().load(QString(), database(), kModel, providerName())) << m_sink.last().toStdString();
    if (GetParam() != EoLocation::Provider::SQLite) {
        ASSERT_TRUE(admin().load(QString(), database(), kModel, sqlite)) << m_sink.last().toStdString();
    }

    const Files reference = write(sqlite, QStringLiteral("reference"));
    const Files written = write(providerName(), QStringLiteral("written"));
    ASSERT_FALSE(reference.eod.isEmpty());
    ASSERT_FALSE(reference.eol.isEmpty());
    EXPECT_EQ(written.eod, reference.eod);
    EXPECT_EQ(written.eol, reference.eol);
}

INSTANTIATE_TEST_SUITE_P(Providers, EoProviderFilesTest, kProviders, providerCaseName);

} // namespace
} // namespace qel::objectmodel::test
