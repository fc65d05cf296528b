#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3_blob;

namespace qel::platform {

class SqlConnection;

// One BLOB value of a SQLite database, read or written in pieces (incremental blob I/O) instead of
// whole, so that a value of any size passes through a bounded buffer. It works inside the
// connection's current transaction and must be closed (destroyed) before that ends. A value is
// written over one of its size, inserted as zeroblob(size): the size never changes.
class SqliteBlob
{
public:
    enum class Access { Read, Write };

    SqliteBlob() = default;
    ~SqliteBlob();
    SqliteBlob(const SqliteBlob&) = delete;
    SqliteBlob& operator=(const SqliteBlob&) = delete;

    // The value of `column` in the row `rowId` of `table` (in the main database); false, with
    // errorString(), when the connection is not SQLite's or there is no such value (a NULL is none).
    bool open(SqlConnection& connection, const QString& table, const QString& column, qint64 rowId,
              Access access = Access::Read);
    qint64 size() const;
    // `size` bytes from `offset`; false when they are not all there or cannot be read.
    bool read(qint64 offset, qint64 size, QByteArray& piece);
    // `piece` over the bytes from `offset` of a value opened for writing; false when they are not
    // all in the value or cannot be written.
    bool write(qint64 offset, const QByteArray& piece);

    const QString& errorString() const { return m_error; }

private:
    void close();
    // Whether the bytes lie in the open value; errorString() says which do not.
    bool holds(qint64 offset, qint64 size);

    sqlite3_blob* m_blob = nullptr;
    QString m_error;
};

} // namespace qel::platform
