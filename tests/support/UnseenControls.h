#pragma once

#include <QRect>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

namespace qel::test {

namespace detail {

inline QString describe(const QWidget& control)
{
    const QString name = control.objectName().isEmpty()
                             ? QString::fromLatin1(control.metaObject()->className())
                             : control.objectName();
    return name + QLatin1Char(' ') + control.property("text").toString();
}

inline QString rectText(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Looks at the direct children of `container` as a person sees them in `window`, and at the current
// page of a tab control; the inner parts of other compound controls are theirs to place.
inline void collectUnseen(const QWidget& window, const QWidget& container, QStringList& unseen)
{
    for (const QWidget* child : container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        const QString name = describe(*child);
        if (child->isHidden()) {
            unseen << name + QStringLiteral(" is hidden");
            continue;
        }
        const QRect inWindow(child->mapTo(&window, QPoint()), child->size());
        if (child->size().isEmpty() || !container.rect().contains(child->geometry()) ||
            !window.rect().contains(inWindow))
            unseen << name + QStringLiteral(" lies at ") + rectText(inWindow) + QStringLiteral(" in ") +
                          rectText(window.rect());
        if (const auto* tabs = qobject_cast<const QTabWidget*>(child); tabs && tabs->currentWidget()) {
            const QWidget* page = tabs->currentWidget();
            const QRect pageInWindow(page->mapTo(&window, QPoint()), page->size());
            if (!window.rect().contains(pageInWindow))
                unseen << describe(*page) + QStringLiteral(" lies at ") + rectText(pageInWindow);
            collectUnseen(window, *page, unseen);
        }
    }
}

} // namespace detail

// The controls of a shown window that a person could not see: hidden, empty, or not wholly inside
// both their parent and the window. Empty when all can be seen.
inline QStringList unseenControls(const QWidget& window)
{
    QStringList unseen;
    detail::collectUnseen(window, window, unseen);
    return unseen;
}

} // namespace qel::test
