#pragma once

#include <QStringList>

namespace qel::admin {

// `qeladmin sec ...`: args start after "sec". Returns the exit status (0 ok, 1 failed, 2 usage).
int runSecCommand(const QStringList& args);

} // namespace qel::admin
