#include "LibraryEodBytes.h"

#include "eo/LibraryEodFile.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace qel::eo {
namespace {

TEST(LibraryEodFileTest, WritesTheLayoutByteForByte)
{
    LibraryEodFile::Content content;
    content.guidText = QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}");
    content.name = QStringLiteral("Lib");
    content.textB = QString::fromUtf8("\xC3\xA9"); // TextA absent
    content.number = 0x01020304;

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(test::writeLibraryEod(&buffer, content, QByteArray("\x00\xFF\x10", 3)));

    const QByteArray guid = QByteArray("{00112233-4455-6677-8899-AABBCCDDEEFF}");
    QByteArray expected = QByteArray::fromHex("26000000");
    for (const char c : guid)
        expected += QByteArray(1, c) + QByteArray(1, '\0');
    expected += QByteArray::fromHex("03000000 4c00 6900 6200" // name
                                    "00000000"                // TextA
                                    "01000000 e900"           // TextB
                                    "04030201"                // number
                                    "03000000 00ff10");       // length, data
    EXPECT_EQ(buffer.data().toHex(' '), expected.toHex(' '));
}

TEST(LibraryEodFileTest, ReadsBackTheHeaderItWroteAndStopsAtTheData)
{
    LibraryEodFile::Content written;
    written.guidText = QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");
    written.name = QString::fromUtf8("\xC3\x9C"
                                     "berwachung-S\xC3\xBC"
                                     "d");
    written.textA = QStringLiteral("a");
    written.number = 7;
    const QByteArray data(1000, 'x');
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(test::writeLibraryEod(&buffer, written, data));
    buffer.seek(0);

    LibraryEodFile::Content read;
    quint32 length = 0;
    ASSERT_TRUE(LibraryEodFile::readHeader(&buffer, read, length));
    EXPECT_EQ(read.guidText, written.guidText);
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.textA, written.textA);
    EXPECT_TRUE(read.textB.isNull()); // count 0 comes back absent
    EXPECT_EQ(read.number, written.number);
    EXPECT_EQ(length, quint32(data.size()));
    EXPECT_EQ(buffer.readAll(), data);
}

TEST(LibraryEodFileTest, ALengthBeyondTheEndOfAFileIsRefused)
{
    LibraryEodFile::Content written;
    written.guidText = QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");
    written.name = QStringLiteral("Lib");
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(test::writeLibraryEod(&buffer, written, QByteArray(10, 'x')));
    buffer.buffer().chop(1);
    buffer.seek(0);
    LibraryEodFile::Content read;
    quint32 length = 0;
    EXPECT_FALSE(LibraryEodFile::readHeader(&buffer, read, length));
    EXPECT_TRUE(read.name.isNull());
}

// Such a text has no form in the database: two different ones would both become U+FFFD.
TEST(LibraryEodFileTest, TextsWithAnUnpairedSurrogateAreRefused)
{
    const QString high(QChar(0xD800));
    const QString low(QChar(0xDC00));
    const struct
    {
        const char* name;
        QString LibraryEodFile::Content::*field;
        QString text;
        bool accepted;
    } cases[] = {
        {"NameHighAlone", &LibraryEodFile::Content::name, QStringLiteral("Lib") + high, false},
        {"NameLowAlone", &LibraryEodFile::Content::name, low + QStringLiteral("Lib"), false},
        {"TextASwapped", &LibraryEodFile::Content::textA, low + high, false},
        {"TextBHighAlone", &LibraryEodFile::Content::textB, high, false},
        {"NamePaired", &LibraryEodFile::Content::name, QStringLiteral("Lib 𝄞"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryEodFile::Content written;
        written.guidText = QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");
        written.name = QStringLiteral("Lib");
        written.*c.field = c.text;
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        ASSERT_TRUE(test::writeLibraryEod(&buffer, written, {}));
        buffer.seek(0);
        LibraryEodFile::Content read;
        quint32 length = 0;
        EXPECT_EQ(LibraryEodFile::readHeader(&buffer, read, length), c.accepted);
        EXPECT_EQ(read.*c.field, c.accepted ? c.text : QString());
    }
}

} // namespace
} // namespace qel::eo
