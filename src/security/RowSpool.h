#pragma once

#include "security/TransferFileReader.h"

#include <QDataStream>
#include <QString>
#include <QTemporaryFile>

namespace qel::security {

// Rows of a transfer file put aside in a temporary file, to be imported after the rows read with
// them (an applications file's groups and objects after its applications), so that the file is
// read once and no more than a row is held in memory.
class RowSpool
{
public:
    // Creates the temporary file; false with the reason.
    bool open(QString& error);
    // false when the row cannot be written (a full disk).
    bool append(const TransferRow& row);
    // Reads from the first row again; false when the rows written cannot all be had.
    bool rewind();
    // The next row; false at the end, or on a read error (then failed()).
    bool next(TransferRow& row);
    bool failed() const { return m_stream.status() != QDataStream::Ok; }
    QString errorString() const { return m_file.errorString(); }

private:
    QTemporaryFile m_file;
    QDataStream m_stream;
    qint64 m_rows = 0;
    qint64 m_read = 0;
};

} // namespace qel::security
