#pragma once

#include "components/security/SecuritySettings.h"
#include "platform/Machine.h"
#include "platform/SqlConnection.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <optional>
#include <ostream>

namespace qel::test {

// Where a test's security database lives: SQLite natively or through its ODBC driver, PostgreSQL
// natively or through its ODBC driver (both only under scripts/with-postgres.sh).
enum class SecurityBackend { SQLite, PostgreSQL, OdbcSQLite, OdbcPostgreSQL };

void PrintTo(SecurityBackend backend, std::ostream* out);
const char* backendName(SecurityBackend backend);

// A fresh security database of its own for one test (a new SQLite file, or a new PostgreSQL
// database dropped afterwards), with the reference schema, and the registry of the current
// QEL_HOME pointed at it. Make it inside a TempQelHome.
class SecurityTestDatabase
{
public:
    // Why the backend cannot be used here, or nullopt.
    static std::optional<QString> unavailable(SecurityBackend backend);

    // `kind`: the "Kind" value to configure ("ORACLE" puts the tables in the schema devov).
    explicit SecurityTestDatabase(SecurityBackend backend, const QString& kind = QString(),
                                  bool constraints = true);
    ~SecurityTestDatabase();
    SecurityTestDatabase(const SecurityTestDatabase&) = delete;
    SecurityTestDatabase& operator=(const SecurityTestDatabase&) = delete;

    // Runs a statement on the database (through the security component), failing the test when it
    // fails.
    void exec(const QString& sql, const QVariantList& binds = {});
    // Points the registry at the database again, with another kind.
    void configure(const QString& kind);
    // Points the registry at a database that cannot be reached.
    void configureUnreachable();

    const securitydb::SecuritySettings& settings() const { return m_settings; }

private:
    SecurityBackend m_backend;
    platform::Machine m_machine;
    QString m_postgresDatabase;
    securitydb::SecuritySettings m_settings;
};

} // namespace qel::test
