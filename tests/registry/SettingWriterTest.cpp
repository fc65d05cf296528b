#include "registry/SettingWriter.h"
#include "PrintQString.h"
#include "TempQelHome.h"
#include "platform/Registry.h"
#include "platform/RegistryKey.h"

#include <gtest/gtest.h>

namespace qel::registry {
namespace {

using platform::RegStatus;
using platform::RegView;

const QString kKeyPath = QStringLiteral("SOFTWARE\\Tarnwick\\QEL");
const QString kUrl = QStringLiteral("URL");

// The writer as a 64-bit build on a 64-bit system runs it.
class SettingWriterTest : public ::testing::Test
{
protected:
    void seed(RegView view, const QString& url)
    {
        platform::RegistryKey key;
        ASSERT_EQ(platform::RegistryKey::create(m_registry, platform::RegRoot::LocalMachine, kKeyPath,
                                                platform::RegAccess::All, view, key),
                  RegStatus::Ok);
        ASSERT_EQ(key.setString(kUrl, url), RegStatus::Ok);
    }

    // The URL in a view; the status when the key or the value is missing.
    QString url(RegView view) const
    {
        platform::RegistryKey key;
        RegStatus status = platform::RegistryKey::open(m_registry, platform::RegRoot::LocalMachine, kKeyPath,
                                                       platform::RegAccess::Read, view, key);
        QString text;
        if (status == RegStatus::Ok)
            status = key.queryString(kUrl, &text);
        return status == RegStatus::Ok ? text : QString::fromUtf8(platform::regStatusText(status));
    }

    test::TempQelHome m_home;
    platform::Registry m_registry{m_home.filePath(QStringLiteral("registry.db"))};
    SettingWriter m_writer{m_registry, false};
};

TEST_F(SettingWriterTest, KeepsBothViewsInStep)
{
    seed(RegView::View64, QStringLiteral("http://old64"));
    seed(RegView::View32, QStringLiteral("http://old32"));

    ASSERT_EQ(m_writer.write(kKeyPath, kUrl, QStringLiteral("http://new")), RegStatus::Ok);

    EXPECT_EQ(url(RegView::View64), QStringLiteral("http://new"));
    EXPECT_EQ(url(RegView::View32), QStringLiteral("http://new"));
}

TEST_F(SettingWriterTest, SkipsTheOtherViewWhereTheKeyIsMissing)
{
    seed(RegView::Native, QStringLiteral("http://old"));

    ASSERT_EQ(m_writer.write(kKeyPath, kUrl, QStringLiteral("http://new")), RegStatus::Ok);

    EXPECT_EQ(url(RegView::Native), QStringLiteral("http://new"));
    EXPECT_EQ(url(RegView::View32), QString::fromUtf8(platform::regStatusText(RegStatus::NotFound)));
}

TEST_F(SettingWriterTest, FailsWithoutTheKeyInItsOwnViewAndTouchesNoOther)
{
    seed(RegView::View32, QStringLiteral("http://old32"));

    EXPECT_EQ(m_writer.write(kKeyPath, kUrl, QStringLiteral("http://new")), RegStatus::NotFound);

    EXPECT_EQ(url(RegView::View32), QStringLiteral("http://old32"));
    EXPECT_EQ(url(RegView::Native), QString::fromUtf8(platform::regStatusText(RegStatus::NotFound)));
}

} // namespace
} // namespace qel::registry
