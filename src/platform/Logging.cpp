#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcEo, "qel.eo", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcObjectModel, "qel.objectmodel", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcRegistry, "qel.registry", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcSecurity, "qel.security", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcHttp, "qel.http", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcSql, "qel.sql", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcQt, "qel.qt", QtCriticalMsg)
