#include "platform/Guid.h"
#include "PrintQString.h"

#include <gtest/gtest.h>

using namespace qel::platform;

namespace {

const QUuid kSample(0x00112233, 0x4455, 0x6677, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF);

TEST(GuidText, IsBracedUpperCaseAndReadsBackInEitherCase)
{
    const QString text = guidToText(kSample);
    EXPECT_EQ(text, QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    EXPECT_EQ(guidFromText(text), kSample);
    EXPECT_EQ(guidFromText(text.toLower()), kSample);
}

TEST(GuidText, AllZeroGuidIsAValidText)
{
    const auto guid = guidFromText(QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    ASSERT_TRUE(guid.has_value());
    EXPECT_TRUE(guid->isNull());
}

class MalformedGuidText : public testing::TestWithParam<const char*>
{
};

TEST_P(MalformedGuidText, IsRefused)
{
    EXPECT_EQ(guidFromText(QString::fromLatin1(GetParam())), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(GuidText, MalformedGuidText,
                         testing::Values("", "00112233-4455-6677-8899-AABBCCDDEEFF", // no braces
                                         "{00112233-4455-6677-8899-AABBCCDDEEFF",    // no closing brace
                                         "{00112233-4455-6677-8899-AABBCCDDEEF}",    // one digit short
                                         "{00112233-4455-6677-8899-AABBCCDDEEFF0}",  // one digit too many
                                         "{0011223G-4455-6677-8899-AABBCCDDEEFF}",   // not hexadecimal
                                         "{001122334-455-6677-8899-AABBCCDDEEFF}",   // dash out of place
                                         "{00112233-4455-6677-8899AAABBCCDDEEFF}",   // dash missing
                                         "(00112233-4455-6677-8899-AABBCCDDEEFF)",   // wrong brackets
                                         " {00112233-4455-6677-8899-AABBCCDDEEFF}",  // leading blank
                                         "{0x112233-4455-6677-8899-AABBCCDDEEFF}",   // number prefix
                                         "{00112233-4455-6677-8899-AABBCCDDEEFF}garbage")); // trailing text

TEST(GuidBytes, UseTheLittleEndianMemoryLayout)
{
    const QByteArray expected = QByteArray::fromHex("33221100554477668899aabbccddeeff");
    EXPECT_EQ(guidToBytes(kSample), expected);
    EXPECT_EQ(guidFromBytes(expected), kSample);
}

TEST(GuidBytes, AnythingButSixteenBytesGivesTheNullGuid)
{
    for (const qsizetype size : {0, 15, 17})
        EXPECT_TRUE(guidFromBytes(QByteArray(size, '\x7f')).isNull()) << size;
}

} // namespace
