#pragma once

#include "platform/SqlConnection.h"
#include "security/TableColumns.h"

#include <QList>
#include <QSqlQuery>
#include <QString>

#include <map>

namespace qel::security {

// One column of a row read from a transfer file: its element name and its text.
struct ImportField
{
    QString name;
    QString value;
};

// Writes rows from a transfer file into one security table. Names are matched to the table's own
// columns; values are bound as text, so that the database converts them to its columns' types.
// Statements are prepared once per set of columns and reused for every row that has them.
class TableRowWriter
{
public:
    // `table` as SQL names it ("DEVOV." in front on Oracle).
    TableRowWriter(platform::SqlConnection& connection, QString table)
        : m_connection(connection), m_table(std::move(table))
    {
    }

    // Inserts one row; no fields gives a row of the columns' defaults. false with the reason (a
    // column the table lacks, or the database's own).
    bool insert(const QList<ImportField>& fields, QString& error);
    // Deletes the rows whose column `column` holds `value`.
    bool deleteWhere(const QString& column, const QString& value, QString& error);

private:
    bool ensureColumns(QString& error);
    bool exec(const QString& sql, const QVariantList& values, QString& error);

    platform::SqlConnection& m_connection;
    QString m_table;
    TableColumns m_columns;
    bool m_columnsRead = false;
    std::map<QString, QSqlQuery> m_prepared; // by statement
};

} // namespace qel::security
