#pragma once

#include <QStringList>

namespace qel::admin {

// `qeladmin reg ...`: args start after "reg". Returns the exit status (0 ok, 1 failed, 2 usage).
int runRegCommand(const QStringList& args);

} // namespace qel::admin
