#pragma once

#include <QString>

namespace qel::platform {

// The folder that holds all machine-wide state: $QEL_HOME, else /var/lib/qeltools.
QString qelHome();

} // namespace qel::platform
