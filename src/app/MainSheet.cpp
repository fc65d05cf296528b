#include "app/MainSheet.h"

#include "eo/CPageTraLib.h"
#include "eo/CPageTraTL.h"
#include "registry/CClientRegistry.h"
#include "registry/CServerRegistry.h"
#include "security/CDevOvTransfer.h"

namespace qel::app {

std::unique_ptr<CResizablePropertySheet> buildMainSheet(const platform::OperationContext& context,
                                                        MessageService& messages, DialogService& dialogs,
                                                        bool allOperations)
{
    auto sheet = std::make_unique<CResizablePropertySheet>();
    sheet->addPage(new registry::CClientRegistry(context, messages));
    sheet->addPage(new registry::CServerRegistry(context, messages));
    sheet->addPage(new security::CDevOvTransfer(context));
    // With -E: the generation and removal of .eol files and the VB project update join the EO
    // transfer pages here as they are built.
    if (allOperations) {
        sheet->addPage(new eo::CPageTraLib(context, dialogs));
        sheet->addPage(new eo::CPageTraTL(context));
    }
    sheet->setWindowTitle(QString::fromLatin1(kMainSheetTitle));
    return sheet;
}

} // namespace qel::app
