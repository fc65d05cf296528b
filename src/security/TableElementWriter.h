#pragma once

#include "security/XmlNode.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qel::security {

// Writes the records of one table as row elements ("KVTROLE.0", ...) under a document element, one
// column element per column in the table's order. Refuses, with a detail naming table, row and
// column, whatever the file could not carry unchanged, so that no file is written that reads back
// differently.
class TableDocumentWriter
{
public:
    TableDocumentWriter(XmlNode root, QString table);

    // The table's columns, in result order. Columns whose name begins with a digit are left out of
    // the file; any other name must be an XML name.
    bool setColumns(const QStringList& columns, QString& detail);
    // One record, its values in column order; NULL is written as an empty element.
    bool appendRow(const QList<QVariant>& values, QString& detail);

    qint64 rowCount() const { return m_position; }

private:
    XmlNode m_root;
    QString m_table;
    QStringList m_columns;
    QList<QByteArray> m_utf8Columns;
    qint64 m_position = 0;
};

} // namespace qel::security
