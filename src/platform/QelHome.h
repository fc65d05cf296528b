#pragma once

#include <QString>

namespace qel::platform {

// The folder that holds all machine-wide state: $QEL_HOME, else /var/lib/qeltools. A QEL_HOME that is
// not UTF-8 is given as /proc/self/fd/N, a path that Qt and SQLite can open and that leads to the
// folder the bytes name.
QString qelHome();

} // namespace qel::platform
