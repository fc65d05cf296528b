#include "platform/FileName.h"
#include "PrintQString.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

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
    const int previous = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(previous, 0);
    ASSERT_EQ(::chdir(QFile::encodeName(dir.path()).constData()), 0);
    const QByteArray step(200, 'd');
    QByteArray deep = QFile::encodeName(dir.path());
    while (deep.size() <= PATH_MAX) {
        ASSERT_EQ(::mkdir(step.constData(), 0700), 0);
        ASSERT_EQ(::chdir(step.constData()), 0);
        deep += '/' + step;
    }
    const QString absolute = absoluteFileName(QStringLiteral("\xdcff.eol"));
    ASSERT_EQ(::fchdir(previous), 0);
    ::close(previous);

    EXPECT_EQ(encodeFileName(absolute), deep + "/\xff.eol");
    // Deeper than QTemporaryDir can remove; rm walks it relative to each folder.
    EXPECT_EQ(QProcess::execute(QStringLiteral("rm"),
                                {QStringLiteral("-rf"), dir.filePath(QString::fromLatin1(step))}),
              0);
    EXPECT_EQ(absoluteFileName(QStringLiteral("/already/absolute")), QStringLiteral("/already/absolute"));
}

} // namespace
