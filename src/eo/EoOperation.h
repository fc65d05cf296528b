#pragma once

#include "platform/OperationContext.h"

#include <QString>

namespace qel::eo {

// What every EO transfer operation stands on: the run's context, and the one way it reports a
// failure (once, through the status sink) and answers the 0 that tells its caller so.
class EoOperation
{
public:
    explicit EoOperation(const platform::OperationContext& context) : m_context(context) {}

protected:
    int fail(const QString& message) const;

    const platform::OperationContext& m_context;
};

} // namespace qel::eo
