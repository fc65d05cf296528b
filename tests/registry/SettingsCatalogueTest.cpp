#include "registry/SettingsCatalogue.h"

#include <gtest/gtest.h>

namespace qel::registry {
namespace {

struct RestartCase
{
    const char* label;
    const SettingsCatalogue* catalogue;
    QString name;
    QString oldData;
    QString newData;
    bool restart;
};

void PrintTo(const RestartCase& c, std::ostream* os)
{
    *os << c.label;
}

class NeedsRestart : public ::testing::TestWithParam<RestartCase>
{
};

TEST_P(NeedsRestart, OnlyForAChangedTrigger)
{
    const RestartCase& c = GetParam();
    EXPECT_EQ(c.catalogue->needsRestart(c.name, c.oldData, c.newData), c.restart);
}

const QString kOld = QStringLiteral("http://sec.example/qel");
const QString kOtherCase = QStringLiteral("HTTP://SEC.EXAMPLE/QEL");
const QString kNew = QStringLiteral("http://sec2.example/qel");

INSTANTIATE_TEST_SUITE_P(
    Triggers, NeedsRestart,
    ::testing::Values(
        RestartCase{"ClientUrlChanged", &SettingsCatalogue::client(), "URL", kOld, kNew, true},
        RestartCase{"ClientUrlOnlyInCase", &SettingsCatalogue::client(), "URL", kOld, kOtherCase, false},
        RestartCase{"ClientUrlUnchanged", &SettingsCatalogue::client(), "URL", kOld, kOld, false},
        RestartCase{"ClientWebServer", &SettingsCatalogue::client(), "WebServer", "a", "b", true},
        RestartCase{"ClientRepositoryServer", &SettingsCatalogue::client(), "RepositoryServer", "", "b",
                    true},
        RestartCase{"ClientCachePath", &SettingsCatalogue::client(), "CachePath", "/a", "/b", false},
        RestartCase{"ClientNameComparedExactly", &SettingsCatalogue::client(), "Url", kOld, kNew, false},
        RestartCase{"ServerUrlChanged", &SettingsCatalogue::server(), "URL", kOld, kNew, true},
        RestartCase{"ServerUrlOnlyInCase", &SettingsCatalogue::server(), "URL", kOld, kOtherCase, false},
        RestartCase{"ServerWebServer", &SettingsCatalogue::server(), "WebServer", "a", "b", false},
        RestartCase{"ServerRepositoryServer", &SettingsCatalogue::server(), "RepositoryServer", "a", "b",
                    false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SettingsCatalogue, WritesTheKeyThePathColumnNames)
{
    for (const auto* catalogue : {&SettingsCatalogue::client(), &SettingsCatalogue::server()}) {
        for (const SettingsCatalogue::Key& key : catalogue->keys())
            EXPECT_EQ(
                SettingsCatalogue::keyPathFromShown(key.shownPath).compare(key.keyPath, Qt::CaseInsensitive),
                0)
                << key.shownPath.toStdString();
    }
}

} // namespace
} // namespace qel::registry
