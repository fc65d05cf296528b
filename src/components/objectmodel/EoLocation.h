#pragma once

#include "components/objectmodel/XoResult.h"

#include <QString>

#include <optional>

namespace qel::objectmodel {

// Where an EO database lives: for SQLite the file <folder>/<database>.eodb, where the server names
// the folder (empty, ".", "localhost" and "(local)" mean $QEL_HOME/eo).
class EoLocation
{
public:
    enum class Provider { SQLite, PostgreSQL };

    // "SQLite" or "PostgreSQL" without regard to case; an empty name is SQLite.
    static std::optional<Provider> parseProvider(const QString& name);
    static QString providerName(Provider provider);
    // A database name must be a plain file name: not empty, "." or "..", no separator of either
    // system, no control character. false with a message otherwise.
    static bool checkDatabaseName(const QString& database, QString& error);

    // Fails (XoNotSupported, XoInvalidArgument) with a message for a provider this build cannot
    // open or a database name that is not a plain file name. Does not look at the disk.
    static XoResult resolve(const QString& provider, const QString& server, const QString& database,
                            EoLocation& location, QString& error);

    const QString& database() const { return m_database; }
    // SQLite: the database file.
    const QString& filePath() const { return m_filePath; }
    // The server stands for this machine's own folder.
    bool isLocal() const { return m_local; }

private:
    QString m_database;
    QString m_filePath;
    bool m_local = true;
};

} // namespace qel::objectmodel
