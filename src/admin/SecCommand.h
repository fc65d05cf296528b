#pragma once

#include "platform/Machine.h"

#include <QStringList>

namespace qel::admin {

// `qeladmin sec ...`: args start after "sec". Returns the exit status (0 ok, 1 failed, 2 usage).
int runSecCommand(const platform::Machine& machine, const QStringList& args);

} // namespace qel::admin
