#pragma once

#include "platform/Machine.h"

#include <QString>
#include <QStringList>

namespace qel::eo {

// Appends the names of the libraries of an EO database to `names`, in the component's order.
// False, with nothing appended and the cause in `reason`, when the database cannot be read; the
// library lists of the pages then stay empty, and an export of all libraries stops.
bool ListLibraryNames(const platform::Machine& machine, const QString& server, const QString& database,
                      QStringList& names, QString& reason);

} // namespace qel::eo
