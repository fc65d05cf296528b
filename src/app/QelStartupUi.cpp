#include "app/QelStartupUi.h"

#include "registry/CClientRegistry.h"
#include "ui/CHelpPage.h"
#include "ui/CResizablePropertySheet.h"
#include "registry/CServerRegistry.h"
#include "app/CXoToolsApp.h"
#include "ui/HelpText.h"

#include <QTextStream>

#include <cstdio>

namespace qel::app {

QelStartupUi::QelStartupUi(bool windowed, bool messageBoxes)
    : m_windowed(windowed), m_messageBoxes(windowed && messageBoxes)
{
}

platform::StatusSink& QelStartupUi::status()
{
    if (m_messageBoxes)
        return *this;
    return m_terminal;
}

void QelStartupUi::showStatus(const QString& text)
{
    m_messages.message(nullptr, text);
}

void QelStartupUi::showHelp()
{
    if (m_windowed) {
        CHelpPage help;
        help.exec();
        return;
    }
    QTextStream out(stdout);
    printHelpText(out);
}

bool QelStartupUi::runMainWindow(CXoToolsApp& app, bool allOperations)
{
    if (!m_windowed)
        return false;
    Q_UNUSED(allOperations); // the EO pages join the sheet as they are built
    CResizablePropertySheet sheet;
    sheet.addPage(new registry::CClientRegistry(app.registry(), m_messages), QStringLiteral("Client Registry Entries"));
    sheet.addPage(new registry::CServerRegistry(app.registry(), m_messages), QStringLiteral("Server Registry Entries"));
    sheet.setWindowTitle(QStringLiteral("QEL Tools"));
    sheet.exec();
    return true;
}

} // namespace qel::app
