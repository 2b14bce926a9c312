#include "app/widgets/cv_wheel_guard.h"

#include "toolkit/widgets/route.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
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

// The scrolled views that hold `widget` in their content, innermost first.
// Only within its own window: an open list or calendar is a popup of its
// own, and the form under it does not scroll it.
QList<QAbstractScrollArea *> enclosingScrollAreas(const QWidget *widget)
{
    QList<QAbstractScrollArea *> areas;
    for (const QWidget *node = widget; !node->isWindow(); node = node->parentWidget()) {
        QWidget *parent = node->parentWidget();
        if (!parent || parent->isWindow())
            break;
        auto *area = qobject_cast<QAbstractScrollArea *>(parent->parentWidget());
        if (area && area->viewport() == parent)
            areas.append(area);
    }
    return areas;
}

// A dialog window, or a dialog or sheet the navigator shows over a page.
bool inDialog(const QWidget *widget)
{
    if (qobject_cast<const QDialog *>(widget->window()))
        return true;
    for (const QWidget *node = widget; node && !node->isWindow(); node = node->parentWidget())
        if (const auto *route = qobject_cast<const Route *>(node); route && route->isPopup())
            return true;
    return false;
}

void installOnStart()
{
    CVWheelGuard::ensureInstalled();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installOnStart)

CVWheelGuard::CVWheelGuard(QObject *parent)
    : QObject(parent)
{
    parent->installEventFilter(this);
}

void CVWheelGuard::ensureInstalled()
{
    // Per application object: a test that makes a new one gets a new guard.
    static QPointer<CVWheelGuard> guard;
    if (!guard && QCoreApplication::instance())
        guard = new CVWheelGuard(QCoreApplication::instance());
}

bool CVWheelGuard::passesWheelOn(const QWidget *widget)
{
    return widget && takesWheelForItsValue(widget)
        && (!enclosingScrollAreas(widget).isEmpty() || inDialog(widget));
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
    // wheel on, as Qt does between nested views. A dialog that does not
    // scroll takes the wheel without a change.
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
