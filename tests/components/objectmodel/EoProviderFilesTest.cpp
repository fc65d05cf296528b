// The files written from a database do not depend on its provider: a model loaded on PostgreSQL
// exports the same .eod and .eol bytes as the same model on SQLite.
#include "ByteBuilder.h"
#include "EoProviderDatabase.h"
#include "PrintQString.h"
#include "TestOperationContext.h"

#include "eo/LibraryExport.h"
#include "platform/Guid.h"
#include "platform/Machine.h"
#include "typelib/EolFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>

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

// Many types, definitions of several MiB among them, names whose UTF-16 length differs from
// their characters': the file is the layout built here field by field, whatever the provider.
TEST_P(EoProviderFilesTest, ALargeLibraryIsWrittenAsTheFormatSays)
{
    constexpr int kTypes = 2000;
    // Definitions around the size up to which they come with their rows (64 KiB), and those read in
    // pieces of 1 MiB: one piece, several, and a short last one.
    const std::map<int, qsizetype> kLargeSizes{{500, 64 * 1024},
                                               {501, 64 * 1024 + 1},
                                               {1000, 5 * 1024 * 1024 + 3},
                                               {1500, 1024 * 1024},
                                               {1999, 2 * 1024 * 1024}};
    struct Type
    {
        std::uint32_t id;
        QString name;
        std::optional<QByteArray> definition;
    };
    std::vector<Type> types;
    for (int i = 1; i <= kTypes; ++i) {
        std::optional<QByteArray> definition = QByteArray(i % 97, char(i));
        if (const auto large = kLargeSizes.find(i); large != kLargeSizes.end())
            definition = QByteArray(large->second, char('A' + i % 26));
        else if (i % 10 == 0)
            definition.reset();
        else if (i % 10 == 1)
            definition = QByteArray("");
        types.push_back({std::uint32_t(i), QString::fromUtf8("T%1-𝄞ß").arg(i), definition});
    }
    QJsonArray jsonTypes;
    for (const Type& type : types) {
        QJsonObject object{{"name", type.name}, {"id", qint64(type.id)}, {"listed", type.id % 3 != 0}};
        if (type.definition)
            object.insert("definition", QString::fromLatin1(type.definition->toBase64()));
        jsonTypes.append(object);
    }
    const QJsonObject library{{"name", "Large"},
                              {"guid", "{1A2B3C4D-0000-4000-8000-0000000000AA}"},
                              {"textA", "a"},
                              {"number", 3},
                              {"types", jsonTypes}};
    load(QJsonDocument(QJsonObject{{"libraries", QJsonArray{library}}}).toJson(QJsonDocument::Compact));

    qel::test::ByteBuilder stream;
    stream.raw("EOTS").u32(1).u32(kTypes);
    for (const Type& type : types) {
        stream.u32(type.id).u32(type.id % 3 != 0 ? 1 : 0).text(type.name);
        if (type.definition)
            stream.sized(*type.definition);
        else
            stream.u32(0xFFFFFFFF);
    }
    const QByteArray expected = qel::test::ByteBuilder()
                                    .text(QStringLiteral("{1A2B3C4D-0000-4000-8000-0000000000AA}"))
                                    .text(QStringLiteral("Large"))
                                    .text(QStringLiteral("a"))
                                    .u32(0)
                                    .u32(3)
                                    .sized(stream.bytes())
                                    .bytes();

    qel::test::TestOperationContext context(m_machine);
    const QString eod = m_home.filePath(QStringLiteral("large.eod"));
    ASSERT_EQ(
        eo::LibraryExport(context.context).ExportLibrary(database(), QString(), QStringLiteral("large"), eod),
        1)
        << context.status.messages.join(u'\n').toStdString();
    const QByteArray written = contents(eod);
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

INSTANTIATE_TEST_SUITE_P(Providers, EoProviderFilesTest, kProviders, providerCaseName);

} // namespace
} // namespace qel::objectmodel::test
