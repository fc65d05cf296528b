#pragma once

#include "platform/Machine.h"

#include <QStringList>

namespace qel::admin {

// `qeladmin eo ...`: args start after "eo". Returns the exit status (0 ok, 1 failed, 2 usage).
int runEoCommand(const platform::Machine& machine, const QStringList& args);

} // namespace qel::admin
