#pragma once

#include "security/XmlDoc.h"

#include <QList>
#include <QString>

namespace qel::security {

// A flat transfer file as the import sees it: the table named by the document element, and per row
// its fields (leaf children: name as written, text) in document order.
struct TransferField
{
    QString name;
    QString value;
    friend bool operator==(const TransferField&, const TransferField&) = default;
};

struct TransferTable
{
    QString name;
    QList<QList<TransferField>> rows;

    static TransferTable read(XmlDoc& document);
};

} // namespace qel::security
