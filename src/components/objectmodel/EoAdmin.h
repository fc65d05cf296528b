#pragma once

#include "platform/Registry.h"
#include "platform/StatusSink.h"

#include <QByteArray>
#include <QString>

namespace qel::objectmodel {

class EoStore;

// Administration of EO databases, for `qeladmin eo`. Every call reports its failure, and what it
// did, through the sink; an empty database name means the machine's current EO database.
class EoAdmin
{
public:
    EoAdmin(platform::Registry registry, platform::StatusSink& status);

    // An empty EO database; fails when it exists.
    bool create(const QString& server, const QString& database);
    // Makes the database the machine's current one (provider "SQLite" or "PostgreSQL").
    bool use(const QString& provider, const QString& server, const QString& database);
    // Adds the libraries, types and TopLevels of the JSON, all or nothing.
    bool load(const QString& server, const QString& database, const QByteArray& json);
    // Everything in the database as JSON: libraries by name, types by TypeId, TopLevels by type and name.
    bool dump(const QString& server, const QString& database, QByteArray& json);
    // Denies the user the export (AccessExport) or import (AccessImport) of the library.
    bool deny(const QString& server, const QString& database, const QString& user, const QString& library,
              int mode);

private:
    bool openStore(EoStore& store, const QString& server, const QString& database);
    bool fail(const QString& message);

    platform::Registry m_registry;
    platform::StatusSink& m_status;
};

} // namespace qel::objectmodel
