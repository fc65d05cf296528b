#include "app/MainSheet.h"

#include "registry/CClientRegistry.h"
#include "registry/CServerRegistry.h"
#include "security/CDevOvTransfer.h"

namespace qel::app {

std::unique_ptr<CResizablePropertySheet> buildMainSheet(const platform::OperationContext& context,
                                                        MessageService& messages, bool allOperations)
{
    auto sheet = std::make_unique<CResizablePropertySheet>();
    sheet->addPage(new registry::CClientRegistry(context, messages));
    sheet->addPage(new registry::CServerRegistry(context, messages));
    sheet->addPage(new security::CDevOvTransfer(context));
    // The EO pages (generation, removal, library and TopLevel transfer, VB project) join here with
    // -E as their subsystems build them; this build has none yet.
    static_cast<void>(allOperations);
    sheet->setWindowTitle(QString::fromLatin1(kMainSheetTitle));
    return sheet;
}

} // namespace qel::app
