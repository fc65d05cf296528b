#pragma once

#include <QEvent>
#include <QList>
#include <QObject>

#include <initializer_list>

namespace qel::test {

// Counts the events of the given types that an object gets from now on (paints, key presses, ...).
class EventCounter : public QObject
{
public:
    EventCounter(QObject* watched, std::initializer_list<QEvent::Type> types) : m_types(types)
    {
        watched->installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_types.contains(event->type()))
            ++count;
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QEvent::Type> m_types;
};

} // namespace qel::test
