#pragma once

#include <QStringList>

namespace qel::platform {

// The libpq options every PostgreSQL connection gets unless the administrator chose otherwise: a
// connect time-out of 10 s (as the HTTP requests have), so that a server that accepts and never
// answers cannot hold the program, and TCP keep-alives that notice a vanished server or network
// within a minute instead of the system's two hours.
//
// `explicitOptions` are the connection's own key=value options (a configured data source among
// them). A key they name, or that libpq's environment sets (PGCONNECT_TIMEOUT), is left to them. A
// connection through a libpq service (service=, or PGSERVICE) gets none: libpq ranks options given
// here above the service file's, so any default would override the administrator's file. Options
// libpq cannot parse get none either; the connection then fails on them and says why.
QStringList postgresConnectDefaults(const QStringList& explicitOptions);

} // namespace qel::platform
