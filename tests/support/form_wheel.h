#pragma once

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QWheelEvent>
#include <QWidget>

namespace detail {

inline QString wheelInputValue(const QWidget *input)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(input))
        return QString::number(combo->currentIndex()) + u' ' + combo->currentText();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(input))
        return spin->text();
    if (const auto *slider = qobject_cast<const QAbstractSlider *>(input))
        return QString::number(slider->value());
    return {};
}

inline bool takesAValue(const QWidget *widget)
{
    return !qobject_cast<const QScrollBar *>(widget)
        && (qobject_cast<const QComboBox *>(widget)
            || qobject_cast<const QAbstractSpinBox *>(widget)
            || qobject_cast<const QAbstractSlider *>(widget));
}

// The innermost scrolled view whose content holds `widget`, within its window.
inline QAbstractScrollArea *formScrollArea(QWidget *widget)
{
    for (QWidget *node = widget; node && !node->isWindow(); node = node->parentWidget()) {
        QWidget *parent = node->parentWidget();
        auto *area = parent ? qobject_cast<QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
        if (area && area->viewport() == parent)
            return area;
    }
    return nullptr;
}

// A notch of the wheel over the middle of `input`, sent as the mouse sends
// it: to the innermost child under the pointer, from where it bubbles up.
inline void wheelOver(QWidget *input, int delta)
{
    const QPoint centre = input->rect().center();
    QWidget *under = input->childAt(centre);
    QWidget *receiver = under ? under : input;
    const QPointF at = receiver->mapFrom(input, QPointF(centre));
    QWheelEvent wheel(at, receiver->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(receiver, &wheel);
}

} // namespace detail

// Scrolls the wheel over every combo box, spin box and slider that `form`
// shows, first without and then with the keyboard focus on it. Returns one
// line per fault: an input whose value the wheel changed, or a form that did
// not scroll on although it could. Empty when the form behaves. `form`'s
// inputs must all be on screen or reachable by scrolling.
inline QStringList formWheelFaults(QWidget *form)
{
    QStringList faults;
    const QList<QWidget *> all = form->findChildren<QWidget *>();
    QList<QWidget *> inputs;
    for (QWidget *widget : all)
        if (detail::takesAValue(widget) && widget->isVisible())
            inputs.append(widget);
    if (inputs.isEmpty())
        return {QStringLiteral("the form shows no combo box, spin box or slider")};
    for (const bool focused : {false, true}) {
        for (QWidget *input : inputs) {
            const QString name = QString::fromLatin1(input->metaObject()->className()) + u' '
                + (input->objectName().isEmpty() ? input->accessibleName() : input->objectName())
                + (focused ? QStringLiteral(" (focused)") : QString());
            QAbstractScrollArea *area = detail::formScrollArea(input);
            if (auto *scroll = qobject_cast<QScrollArea *>(area))
                scroll->ensureWidgetVisible(input);
            if (focused)
                input->setFocus(Qt::MouseFocusReason);
            const QString before = detail::wheelInputValue(input);
            QScrollBar *bar = area ? area->verticalScrollBar() : nullptr;
            const int offset = bar ? bar->value() : 0;
            const bool down = bar && offset < bar->maximum();
            detail::wheelOver(input, down ? -120 : 120);
            if (detail::wheelInputValue(input) != before)
                faults.append(name + QStringLiteral(" changed from ") + before
                              + QStringLiteral(" to ") + detail::wheelInputValue(input));
            if (bar && (down ? bar->value() <= offset : offset > 0 && bar->value() >= offset))
                faults.append(name + QStringLiteral(": the form did not scroll"));
            if (bar)
                bar->setValue(offset);
        }
    }
    return faults;
}
