#pragma once

#include <QString>

namespace qel::platform {

// The one wording for an action whose operation this build does not have: `action` names it as the
// user asked for it ("The export of all libraries (-e -l -f)").
inline QString notAvailableMessage(const QString& action)
{
    return QStringLiteral("%1 is not available in this build of QelTools.").arg(action);
}

} // namespace qel::platform
