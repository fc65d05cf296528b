#pragma once

#include <QLoggingCategory>

// Diagnostics behind the system's fixed messages (the database's own error, the HTTP client's),
// off by default; QT_LOGGING_RULES="qel.*=true" shows them on standard error.
Q_DECLARE_LOGGING_CATEGORY(lcEo)
Q_DECLARE_LOGGING_CATEGORY(lcObjectModel)
Q_DECLARE_LOGGING_CATEGORY(lcRegistry)
Q_DECLARE_LOGGING_CATEGORY(lcSecurity)
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
Q_DECLARE_LOGGING_CATEGORY(lcSql)
// Qt's own debug output and warnings, routed here by routeQtMessagesToDiagnostics().
Q_DECLARE_LOGGING_CATEGORY(lcQt)
