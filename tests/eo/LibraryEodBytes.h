#pragma once

#include "eo/LibraryEodFile.h"

#include <QByteArray>
#include <QIODevice>

namespace qel::test {

// A whole .eod library file whose data is held in memory: the header, then the data.
inline bool writeLibraryEod(QIODevice* device, const eo::LibraryEodFile::Content& content,
                            const QByteArray& data)
{
    return eo::LibraryEodFile::writeHeader(device, content, quint64(data.size())) &&
           device->write(data) == data.size();
}

} // namespace qel::test
