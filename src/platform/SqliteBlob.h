#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3_blob;

namespace qel::platform {

class SqlConnection;

// One BLOB value of a SQLite database, read in pieces (incremental blob I/O) instead of whole, so
// that a value of any size passes through a bounded buffer. It reads inside the connection's
// current transaction and must be closed (destroyed) before that ends.
class SqliteBlob
{
public:
    SqliteBlob() = default;
    ~SqliteBlob();
    SqliteBlob(const SqliteBlob&) = delete;
    SqliteBlob& operator=(const SqliteBlob&) = delete;

    // The value of `column` in the row `rowId` of `table` (in the main database); false, with
    // errorString(), when the connection is not SQLite's or there is no such value (a NULL is none).
    bool open(SqlConnection& connection, const QString& table, const QString& column, qint64 rowId);
    qint64 size() const;
    // `size` bytes from `offset`; false when they are not all there or cannot be read.
    bool read(qint64 offset, qint64 size, QByteArray& piece);

    const QString& errorString() const { return m_error; }

private:
    void close();

    sqlite3_blob* m_blob = nullptr;
    QString m_error;
};

} // namespace qel::platform
