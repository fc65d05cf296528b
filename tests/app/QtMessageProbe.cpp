// Meets Qt's own warnings after routing them as the programs do; run by QtMessageRoutingTest.
#include "platform/Logging.h"
#include "platform/QtMessageRouting.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv)
{
    qel::platform::routeQtMessagesToDiagnostics();
    QCoreApplication application(argc, argv);
    QFile unnamed;
    unnamed.open(QIODevice::ReadOnly); // "QFSFileEngine::open: No file name specified"
    qWarning("a warning of the default category");
    qCWarning(lcEo, "a diagnostic of our own");
    std::fputs("the system's message\n", stderr);
    return 0;
}
