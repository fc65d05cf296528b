#pragma once

#include "platform/Machine.h"

#include <QStringList>

namespace qel::admin {

// `qeladmin reg ...`: args start after "reg". Returns the exit status (0 ok, 1 failed, 2 usage).
int runRegCommand(const platform::Machine& machine, const QStringList& args);

} // namespace qel::admin
