#include "app/widgets/cv_wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

bool takesWheelForItsValue(const QWidget *widget)
{
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QAbstractSlider *>(widget);
}

bool focused(const QWidget *widget)
{
    const QWidget *focus = QApplication::focusWidget();
    return widget->hasFocus() || (focus && widget->isAncestorOf(focus));
}

// The scrolled views that hold `widget` in their content, innermost first.
QList<QAbstractScrollArea *> enclosingScrollAreas(const QWidget *widget)
{
    QList<QAbstractScrollArea *> areas;
    for (QWidget *node = widget->parentWidget(); node; node = node->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(node->parentWidget());
        if (area && area->viewport() == node)
            areas.append(area);
    }
    return areas;
}

} // namespace

CVWheelGuard::CVWheelGuard(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

void CVWheelGuard::ensureInstalled()
{
    static auto *guard = new CVWheelGuard(qApp);
    Q_UNUSED(guard);
}

bool CVWheelGuard::passesWheelOn(const QWidget *widget)
{
    return widget && takesWheelForItsValue(widget) && !focused(widget)
        && !enclosingScrollAreas(widget).isEmpty();
}

bool CVWheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (!passesWheelOn(widget))
        return false;
    const auto *wheel = static_cast<QWheelEvent *>(event);
    // Outwards until a view scrolls: an inner list at its end hands the
    // wheel on, as Qt does between nested views.
    for (QAbstractScrollArea *area : enclosingScrollAreas(widget)) {
        QWidget *viewport = area->viewport();
        QWheelEvent passed(viewport->mapFromGlobal(wheel->globalPosition()),
                           wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                           wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                           wheel->source());
        passed.ignore();
        QCoreApplication::sendEvent(viewport, &passed);
        if (passed.isAccepted())
            break;
    }
    return true;
}
