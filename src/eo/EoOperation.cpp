#include "eo/EoOperation.h"

namespace qel::eo {

int EoOperation::fail(const QString& message) const
{
    m_context.status.showStatus(message);
    return 0;
}

} // namespace qel::eo
