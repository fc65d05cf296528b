#include "security/RowSpool.h"

namespace qel::security {

bool RowSpool::open(QString& error)
{
    if (!m_file.open()) {
        error = m_file.errorString();
        return false;
    }
    m_stream.setDevice(&m_file);
    return true;
}

bool RowSpool::append(const TransferRow& row)
{
    m_stream << qint32(row.level) << row.name << qint32(row.fields.size());
    for (const TransferField& field : row.fields)
        m_stream << field.name << field.value;
    ++m_rows;
    return m_stream.status() == QDataStream::Ok;
}

bool RowSpool::rewind()
{
    if (!m_file.flush() || !m_file.seek(0))
        return false;
    m_stream.resetStatus();
    m_read = 0;
    return true;
}

bool RowSpool::next(TransferRow& row)
{
    if (m_read == m_rows)
        return false;
    qint32 level = 0;
    qint32 fields = 0;
    m_stream >> level >> row.name >> fields;
    row.level = level;
    row.fields.resize(qMax(fields, 0));
    for (TransferField& field : row.fields)
        m_stream >> field.name >> field.value;
    ++m_read;
    return m_stream.status() == QDataStream::Ok;
}

} // namespace qel::security
