#pragma once

#include "components/objectmodel/XoDatabase.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace qel::objectmodel::test {

// XoDatabase::ReadLibrary with the data stream gathered in memory, for comparing it whole. A
// success whose stream is not exactly the length announced before it fails the test.
XoResult readLibrary(XoDatabase& eo, QString& guidText, QString& libraryName, QString& textA, QString& textB,
                     std::uint32_t& number, QByteArray& data);

} // namespace qel::objectmodel::test
