#pragma once

#include "components/objectmodel/EoTypeRow.h"
#include "components/objectmodel/XoDatabase.h"
#include "components/objectmodel/XoOutcome.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace qel::objectmodel::test {

// The data stream of `types` (definitions included), held in memory.
QByteArray writeTypes(const std::vector<EoTypeRow>& types);

// A library data stream held in memory, read whole into its types (definitions included).
XoOutcome readTypes(const QByteArray& data, std::vector<EoTypeRow>& types);

// XoDatabase::WriteLibrary of a data stream held in memory.
XoResult writeLibrary(XoDatabase& eo, const QString& guidText, const QString& libraryName,
                      const QString& textA, const QString& textB, std::uint32_t number,
                      const QByteArray& data);

} // namespace qel::objectmodel::test
