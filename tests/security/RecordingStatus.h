#pragma once

#include "platform/StatusSink.h"

#include <QStringList>

namespace qel::test {

// Keeps every status message in order; the last one is what a status box would show.
class RecordingStatus final : public platform::StatusSink
{
public:
    void showStatus(const QString& text) override { messages << text; }
    QString last() const { return messages.isEmpty() ? QString() : messages.constLast(); }

    QStringList messages;
};

} // namespace qel::test
