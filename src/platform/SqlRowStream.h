#pragma once

#include "platform/SqlConnection.h"

#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>

namespace qel::platform {

// The rows of one query, read in turn with the rows of other streams of the same connection (a merge
// of several tables) without any of them held whole. Inside a transaction only. On PostgreSQL, whose
// driver keeps a single result open per connection, the query is a server cursor read a few hundred
// rows at a time; elsewhere it is a statement of its own.
class SqlRowStream
{
public:
    // `name` tells the streams of one connection apart (a cursor's name).
    SqlRowStream(SqlConnection& connection, QString name) : m_connection(connection), m_name(std::move(name))
    {
    }
    ~SqlRowStream();
    SqlRowStream(const SqlRowStream&) = delete;
    SqlRowStream& operator=(const SqlRowStream&) = delete;

    // Runs the query; false with the connection's lastError.
    bool open(const QString& sql);
    // The columns of the query's rows.
    QSqlRecord record() const { return m_record; }
    // Moves to the next row: Row, End after the last, Error when the read stopped early.
    SqlConnection::Fetch next();
    QVariant value(int column) const { return m_query->value(column); }

private:
    bool fetch();

    SqlConnection& m_connection;
    QString m_name;
    std::optional<QSqlQuery> m_query;
    QSqlRecord m_record;
    bool m_cursor = false;
    bool m_declared = false;
    qsizetype m_rowsInPiece = 0;
    bool m_lastPiece = false;
};

} // namespace qel::platform
