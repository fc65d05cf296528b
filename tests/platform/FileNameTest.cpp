#include "platform/FileName.h"
#include "DeepCurrentFolder.h"
#include "PrintQString.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::platform;

namespace {

TEST(FileName, EveryByteSequenceComesBackAsItWas)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"Ascii", "plain.eod", QStringLiteral("plain.eod")},
        {"Utf8", "W\xc3\xa4rme \xe2\x82\xac \xf0\x9f\x98\x80", QStringLiteral("Wärme € 😀")},
        {"Latin1Byte", "\xff.eod", QStringLiteral("\xdcff.eod")},
        {"LoneContinuation", "a\x80z", QStringLiteral("a\xdc80z")},
        {"Overlong", "\xc0\xaf", QStringLiteral("\xdcc0\xdcaf")},
        {"OverlongThreeBytes", "\xe0\x80\xaf", QStringLiteral("\xdce0\xdc80\xdcaf")},
        {"EncodedSurrogate", "\xed\xa0\x80", QStringLiteral("\xdced\xdca0\xdc80")},
        {"CutShort", "\xe2\x82", QStringLiteral("\xdce2\xdc82")},
        {"PastUnicode", "\xf4\x90\x80\x80", QStringLiteral("\xdcf4\xdc90\xdc80\xdc80")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeFileName(c.bytes), c.text);
        EXPECT_EQ(encodeFileName(c.text), c.bytes);
    }
}

TEST(FileName, SurrogatesThatNoByteGaveBecomeTheReplacementCharacter)
{
    EXPECT_EQ(encodeFileName(QString(QChar(0xd800))), "\xef\xbf\xbd");
    EXPECT_EQ(encodeFileName(QString(QChar(0xdc41))), "\xef\xbf\xbd");
}

TEST(FileName, AbsoluteWhenTheCurrentFolderIsLongerThanPathMax)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray deep;
    QString absolute;
    {
        const test::DeepCurrentFolder current(dir.path());
        deep = current.path();
        absolute = absoluteFileName(QStringLiteral("\xdcff.eol"));
    }
    EXPECT_EQ(encodeFileName(absolute), deep + "/\xff.eol");
    EXPECT_EQ(absoluteFileName(QStringLiteral("/already/absolute")), QStringLiteral("/already/absolute"));
    EXPECT_EQ(absoluteFileName(QStringLiteral("/a/./b/../c")), QStringLiteral("/a/c"));
}

} // namespace
