#pragma once

#include "components/objectmodel/XoResult.h"

#include <QString>

#include <utility>

namespace qel::objectmodel {

// What a helper of the component (a stream reader, the location resolver, the settings writer)
// gives back: its result code and, when it failed, why. The objects that call them keep the
// message as their lastError(), so a failure carries its reason one way from helper to caller.
struct XoOutcome
{
    XoResult code = XoOk;
    QString message;

    static XoOutcome failure(XoResult code, QString message) { return {code, std::move(message)}; }

    bool failed() const { return xoFailed(code); }
};

} // namespace qel::objectmodel
