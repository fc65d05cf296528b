#pragma once

#include "security/TransferFileReader.h"

#include <QBuffer>
#include <QList>
#include <QString>
#include <QStringList>

namespace qel::test {

// What a transfer file holds as the reader gives it: the table, every row (each after its nested
// rows), and the outcome.
struct TransferFileContents
{
    security::TransferFileReader::Outcome outcome = security::TransferFileReader::Outcome::Read;
    QString error;
    QString table;
    QList<security::TransferRow> rows;

    // The rows of one level, in document order.
    QList<QList<security::TransferField>> fieldsOf(int level = 0) const
    {
        QList<QList<security::TransferField>> fields;
        for (const security::TransferRow& row : rows) {
            if (row.level == level)
                fields << row.fields;
        }
        return fields;
    }
};

inline TransferFileContents readTransferFile(QIODevice& device, const QStringList& containers = {})
{
    TransferFileContents contents;
    security::TransferFileReader reader(containers);
    security::TransferFileReader::Handlers handlers;
    handlers.row = [&](const security::TransferRow& row) {
        contents.rows << row;
        return true;
    };
    contents.outcome = reader.read(device, handlers);
    contents.error = reader.error();
    contents.table = reader.table();
    return contents;
}

inline TransferFileContents readTransferBytes(QByteArray bytes, const QStringList& containers = {})
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readTransferFile(buffer, containers);
}

// The text of the column `name` of a row's fields; empty when it has none.
inline QString fieldText(const QList<security::TransferField>& fields, const QString& name)
{
    for (const security::TransferField& field : fields) {
        if (field.name == name)
            return field.value;
    }
    return QString();
}

} // namespace qel::test
