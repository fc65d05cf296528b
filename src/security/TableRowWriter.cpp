#include "security/TableRowWriter.h"

#include "platform/Logging.h"

#include <QSqlError>

namespace qel::security {

bool TableRowWriter::ensureColumns(QString& error)
{
    if (!m_columnsRead)
        m_columnsRead = m_columns.read(m_connection, m_table, error);
    return m_columnsRead;
}

bool TableRowWriter::exec(const QString& sql, const QVariantList& values, QString& error)
{
    auto prepared = m_prepared.find(sql);
    if (prepared == m_prepared.end()) {
        QSqlQuery query(m_connection.database());
        query.setForwardOnly(true);
        if (!query.prepare(sql)) {
            error = query.lastError().text();
            qCWarning(lcSql).noquote() << sql << ":" << error;
            return false;
        }
        prepared = m_prepared.emplace(sql, std::move(query)).first;
    }
    QSqlQuery& query = prepared->second;
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    if (!query.exec()) {
        error = query.lastError().text();
        qCWarning(lcSql).noquote() << sql << ":" << error;
        return false;
    }
    query.finish();
    return true;
}

bool TableRowWriter::insert(const QList<ImportField>& fields, QString& error)
{
    if (!ensureColumns(error))
        return false;
    if (fields.isEmpty())
        return exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table), {}, error);
    QStringList columns;
    QStringList placeholders;
    QVariantList values;
    for (const ImportField& field : fields) {
        const std::optional<QString> column = m_columns.quoted(field.name);
        if (!column) {
            error = QStringLiteral("The table %1 has no column named \"%2\".").arg(m_table, field.name);
            return false;
        }
        columns << *column;
        placeholders << QStringLiteral("?");
        values << field.value;
    }
    return exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(m_table, columns.join(u','), placeholders.join(u',')),
                values, error);
}

bool TableRowWriter::deleteWhere(const QString& column, const QString& value, QString& error)
{
    if (!ensureColumns(error))
        return false;
    const std::optional<QString> quoted = m_columns.quoted(column);
    if (!quoted) {
        error = QStringLiteral("The table %1 has no column named \"%2\".").arg(m_table, column);
        return false;
    }
    return exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_table, *quoted), {value}, error);
}

} // namespace qel::security
