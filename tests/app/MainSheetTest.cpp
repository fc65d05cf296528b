#include "app/MainSheet.h"
#include "TempQelHome.h"
#include "TestOperationContext.h"
#include "ui/DialogControl.h"
#include "ui/QtDialogService.h"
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

// The settings pages and the security transfer come first and always; -E adds the EO pages after them.
TEST(MainSheet, HoldsTheSettingsPagesWithOrWithoutTheEoPages)
{
    test::TempQelHome home;
    test::TestOperationContext context(platform::Machine::at(home.path()));
    QtMessageService messages;
    QtDialogService dialogs;
    const QStringList always{QStringLiteral("Client Registry Entries"),
                             QStringLiteral("Server Registry Entries"),
                             QStringLiteral("Transfer DEVOV Data")};
    const QStringList eoPages{QStringLiteral("Generate EOL File"), QStringLiteral("Delete EOL Files"),
                              QStringLiteral("Transfer EO Library"), QStringLiteral("Transfer EO TopLevel"),
                              QStringLiteral("Update VB Project")};
    for (bool allOperations : {false, true}) {
        const auto sheet = buildMainSheet(context.context, messages, dialogs, allOperations);
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("QEL Tools"));
        EXPECT_EQ(captions(*sheet), allOperations ? always + eoPages : always);
    }
}

} // namespace
} // namespace qel::app
