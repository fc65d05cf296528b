#pragma once

#include <QString>

namespace qel::platform {

class SqlConnection;

// A transaction guard (RAII): rolled back on destruction unless committed. The outermost guard
// on a connection begins a transaction in the dialect's way (a write one takes SQLite's write
// lock at once); a guard made while another is open on the same connection is a savepoint
// inside it, so that a step can fail and undo its own changes without undoing the steps before.
// A read guard made inside another one only joins it: the enclosing transaction already holds one
// state of the database, and a read has nothing to undo. Guards end in the reverse order of their
// making.
class SqlTransaction
{
public:
    enum class Kind { Read, Write };

    explicit SqlTransaction(SqlConnection& connection, Kind kind = Kind::Write);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    // Whether it began; nothing may be written through a guard that did not (lastError says why).
    bool started() const { return m_open; }
    bool isSavepoint() const { return !m_savepoint.isEmpty(); }
    // Makes the changes durable (an outer transaction) or part of the enclosing one (a savepoint);
    // false when that failed, and then everything of this guard is rolled back.
    bool commit();
    void rollback();

private:
    void finish();

    SqlConnection& m_connection;
    QString m_savepoint;
    bool m_open = false;
    bool m_joined = false; // a read inside another transaction: nothing of its own to begin or end
};

} // namespace qel::platform
