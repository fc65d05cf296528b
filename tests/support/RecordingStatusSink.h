#pragma once

#include "platform/StatusSink.h"

#include <QStringList>

namespace qel::test {

// Keeps every outcome an operation reports, in order.
class RecordingStatusSink : public platform::StatusSink
{
public:
    void showStatus(const QString& text) override { messages << text; }
    QString last() const { return messages.isEmpty() ? QString() : messages.last(); }

    QStringList messages;
};

} // namespace qel::test
