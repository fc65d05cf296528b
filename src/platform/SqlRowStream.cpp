#include "platform/SqlRowStream.h"

namespace qel::platform {

namespace {

// Rows per piece of a cursor: few enough that a piece of long values stays small, enough that the
// round trips do not count.
constexpr qsizetype kRowsPerPiece = 256;

} // namespace

SqlRowStream::~SqlRowStream()
{
    if (m_declared && m_connection.isOpen()) {
        m_query.reset();
        m_connection.exec(QStringLiteral("CLOSE ") + m_connection.dialect().quoteIdentifier(m_name));
    }
}

bool SqlRowStream::open(const QString& sql)
{
    m_cursor = m_connection.dialect().readsThroughCursors();
    if (!m_cursor) {
        m_query = m_connection.run(sql);
        if (!m_query)
            return false;
        m_record = m_query->record();
        return true;
    }
    if (!m_connection.exec(QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ")
                               .arg(m_connection.dialect().quoteIdentifier(m_name)) +
                           sql))
        return false;
    m_declared = true;
    if (!fetch())
        return false;
    m_record = m_query->record();
    return true;
}

bool SqlRowStream::fetch()
{
    // A piece is read whole by the driver (not forward-only), so that the other streams' reads do not
    // take it away.
    QSqlQuery query(m_connection.database());
    query.setForwardOnly(false);
    if (!query.exec(QStringLiteral("FETCH FORWARD %1 FROM %2")
                        .arg(kRowsPerPiece)
                        .arg(m_connection.dialect().quoteIdentifier(m_name)))) {
        m_connection.setError(SqlConnection::errorText(query.lastError()));
        return false;
    }
    m_rowsInPiece = 0;
    m_lastPiece = query.size() >= 0 && query.size() < kRowsPerPiece;
    m_query = std::move(query);
    return true;
}

SqlConnection::Fetch SqlRowStream::next()
{
    if (!m_cursor)
        return m_connection.next(*m_query);
    if (m_rowsInPiece == kRowsPerPiece) {
        if (m_lastPiece)
            return SqlConnection::Fetch::End;
        if (!fetch())
            return SqlConnection::Fetch::Error;
    }
    if (m_query->next()) {
        ++m_rowsInPiece;
        return SqlConnection::Fetch::Row;
    }
    return m_query->lastError().isValid() ? SqlConnection::Fetch::Error : SqlConnection::Fetch::End;
}

} // namespace qel::platform
