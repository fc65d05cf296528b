#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QObject>

#include <functional>

namespace qel::test {

// Calls `shown` with each dialog that comes on screen while it lives: a way into a page's action
// while it runs, through the progress window it opens.
class DialogShowProbe : public QObject
{
public:
    explicit DialogShowProbe(std::function<void(QDialog*)> shown) : m_shown(std::move(shown))
    {
        qApp->installEventFilter(this);
    }
    ~DialogShowProbe() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched))
                m_shown(dialog);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QDialog*)> m_shown;
};

} // namespace qel::test
