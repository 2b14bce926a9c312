/*
 * Measures where a fixed-size placeholder widget lies in its window and passes the rectangle to a
 * controller. The widget's own events arrive through event(), those of its ancestors through
 * eventFilter(), and both go to followGeometry(), which schedules a measurement. A burst of events
 * therefore ends in one call of measure(). The last reported rectangle holds back repeats and is
 * cleared when the controller changes.
 */
#include "app/workspace/native_map_tab_toolbar_target.h"

#include "app/workspace/native_map_tab_toolbar_controller.h"

#include <QEvent>
#include <QTimer>

NativeMapTabToolbarTarget::NativeMapTabToolbarTarget(NativeMapTabToolbarController *controller,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("native-map-tab-toolbar-target"));
    setFixedSize(int(NativeMapTabToolbarController::kWidth),
                 int(NativeMapTabToolbarController::kHeight));
    // Presses reach the tab; the docked toolbar lies over this place.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The base constructor set the parent before this class could receive events, so the first
    // chain is built by hand.
    watchAncestors();
    scheduleMeasure();
}

NativeMapTabToolbarTarget::~NativeMapTabToolbarTarget()
{
    if (m_controller)
        m_controller->_updateTargetRect(std::nullopt);
}

void NativeMapTabToolbarTarget::setController(NativeMapTabToolbarController *controller)
{
    if (controller == m_controller)
        return;
    if (m_controller)
        m_controller->_updateTargetRect(std::nullopt);
    m_controller = controller;
    m_last.reset();
    scheduleMeasure();
}

bool NativeMapTabToolbarTarget::event(QEvent *event)
{
    followGeometry(event);
    return QWidget::event(event);
}

bool NativeMapTabToolbarTarget::eventFilter(QObject *, QEvent *event)
{
    followGeometry(event);
    return false;
}

// The target's own moves and those of every ancestor change where it lies
// in its window.
void NativeMapTabToolbarTarget::followGeometry(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // Also reached when an ancestor is reparented, since the chain above it is then a
        // different one.
        watchAncestors();
        scheduleMeasure();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        scheduleMeasure();
        break;
    default:
        break;
    }
}

void NativeMapTabToolbarTarget::watchAncestors()
{
    // An ancestor may have been deleted since, which leaves a null QPointer.
    for (const QPointer<QWidget> &widget : std::as_const(m_watched)) {
        if (widget)
            widget->removeEventFilter(this);
    }
    m_watched.clear();
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_watched.append(widget);
    }
}

void NativeMapTabToolbarTarget::scheduleMeasure()
{
    if (m_measureScheduled)
        return;
    m_measureScheduled = true;
    // With the widget as context, the call is dropped if the widget dies first. The flag falls
    // before measuring, so an event raised meanwhile can schedule another round.
    QTimer::singleShot(0, this, [this] {
        m_measureScheduled = false;
        measure();
    });
}

void NativeMapTabToolbarTarget::measure()
{
    if (!m_controller)
        return;
    QWidget *overlay = window();
    const std::optional<QRectF> rect = nativeMapTabToolbarTargetRect(this, overlay);
    // Only a repeated rectangle is held back; an absent one is reported each time.
    if (rect == m_last && rect)
        return;
    m_last = rect;
    m_controller->_updateTargetRect(rect, rect ? overlay : nullptr);
}
