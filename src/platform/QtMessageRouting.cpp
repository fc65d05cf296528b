#include "platform/QtMessageRouting.h"

#include "platform/Logging.h"

#include <QByteArrayView>

#include <cstdio>

namespace qel::platform {

namespace {

QtMessageHandler previousHandler = nullptr;

bool isOurs(const char* category)
{
    return category != nullptr && QByteArrayView(category).startsWith("qel.");
}

void passOn(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

void route(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (isOurs(context.category) || type == QtCriticalMsg || type == QtFatalMsg) {
        passOn(type, context, message);
        return;
    }
    if (!lcQt().isEnabled(type))
        return;
    // Shown under our category, so that the rule that switched it on also names it.
    const QMessageLogContext routed(context.file, context.line, context.function, lcQt().categoryName());
    passOn(type, routed, message);
}

} // namespace

void routeQtMessagesToDiagnostics()
{
    previousHandler = qInstallMessageHandler(route);
}

} // namespace qel::platform
