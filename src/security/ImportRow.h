#pragma once

#include "security/ImportFieldRules.h"

#include <QList>
#include <QString>

namespace qel::security {

struct TransferRow;

// One column of a row read from a transfer file: its element name and its text.
struct ImportField
{
    QString name;
    QString value;
};

// One row of a transfer file as it is to be written: the rows it replaces, then its own.
struct ImportRow
{
    // Reads the row's fields under the rules of `writer`.
    static ImportRow read(RowWriter writer, const TransferRow& row, bool profilesFile);

    QString name; // the row element's name, which reports name the row by
    QList<ImportField> fields;
    // Group names whose rows are deleted before the row is inserted.
    QList<ImportField> groupDeletions;
    // Why the row cannot be written at all, before any statement; empty when it can.
    QString refusal;
};

} // namespace qel::security
