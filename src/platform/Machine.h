#pragma once

#include "platform/Registry.h"

#include <QString>

namespace qel::platform {

// The machine state a run works on: the registry store and the folders of the local EO databases and
// of the default security database. Start-up takes it from QEL_HOME once; everything else is handed
// this value, so that a test can give each case a machine of its own.
struct Machine
{
    Registry registry;
    QString eoFolder;
    QString securityFolder;

    // <home>/registry.db, <home>/eo and <home>/security.
    static Machine at(const QString& home);
};

} // namespace qel::platform
