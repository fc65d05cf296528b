#include "app/MainSheet.h"
#include "TempQelHome.h"
#include "TestOperationContext.h"
#include "ui/DialogControl.h"
#include "ui/QtMessageService.h"

#include <QTabWidget>

#include <gtest/gtest.h>

namespace qel::app {
namespace {

QStringList captions(CResizablePropertySheet& sheet)
{
    auto* tabs = findControl<QTabWidget>(&sheet, CResizablePropertySheet::kIdTabControl);
    QStringList texts;
    for (int page = 0; page < tabs->count(); ++page) {
        // Each tab is captioned by its own page.
        EXPECT_EQ(tabs->tabText(page), tabs->widget(page)->windowTitle());
        texts << tabs->tabText(page);
    }
    return texts;
}

// The settings pages and the security transfer come first and always; -E adds only the EO pages, none of
// which this build has.
TEST(MainSheet, HoldsTheSettingsPagesWithOrWithoutTheEoPages)
{
    test::TempQelHome home;
    test::TestOperationContext context(platform::Machine::at(home.path()));
    QtMessageService messages;
    for (bool allOperations : {false, true}) {
        const auto sheet = buildMainSheet(context.context, messages, allOperations);
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("QEL Tools"));
        EXPECT_EQ(captions(*sheet), (QStringList{QStringLiteral("Client Registry Entries"),
                                                 QStringLiteral("Server Registry Entries"),
                                                 QStringLiteral("Transfer DEVOV Data")}));
    }
}

} // namespace
} // namespace qel::app
