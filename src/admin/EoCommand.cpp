#include "EoCommand.h"

#include <QTextStream>

namespace qel::admin {

int runEoCommand(const QStringList&)
{
    QTextStream(stderr) << "qeladmin eo: not available in this build\n";
    return 2;
}

} // namespace qel::admin
