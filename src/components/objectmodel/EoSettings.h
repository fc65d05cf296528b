#pragma once

#include "components/objectmodel/XoOutcome.h"
#include "platform/Registry.h"

#include <QString>

#include <cstdint>

namespace qel::objectmodel {

// The machine's current EO database, as kept in the registry.
struct EoSettings
{
    QString provider; // "SQLite" (also when absent) or "PostgreSQL"
    QString server;
    QString database;
    std::uint32_t connectionOption = 0;

    // Absent values read as empty (provider "SQLite", option 0).
    static EoSettings read(const platform::Registry& registry);
    // Sets PROVIDER, DATASOURCE and DATABASE; XoFailed with a message when the key cannot be written.
    static XoOutcome write(const platform::Registry& registry, const EoSettings& settings);
};

} // namespace qel::objectmodel
