/*
 * Moves one toolbar widget between two parents: the screen, where it waits hidden, and a
 * fixed-size box laid over the window at the controller's target rectangle. State goes out through
 * publish() and comes back through the controller's listener, which runs rebuild() to place or
 * hide the box and report the outcome through record(). Because the controller applies a placement
 * only after the frame, activating normally shows the box on a later notification, while
 * deactivating hides it immediately.
 */
#include "app/workspace/native_map_tab_toolbar_dock.h"

#include "app/workspace/native_map_tab_toolbar_controller.h"
#include "app/workspace/native_map_tab_toolbar_scope.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QWidget>

// The docked box: exactly the placeholder's size, clipping what overflows.
// When its window goes, it hands the toolbar back to the screen first.
class NativeMapTabToolbarDock::Box : public QWidget
{
public:
    Box(NativeMapTabToolbarDock *dock, QWidget *toolbar)
        : m_dock(dock)
    {
        setObjectName(QStringLiteral("native-map-tab-toolbar-dock"));
        setFixedSize(int(NativeMapTabToolbarController::kWidth),
                     int(NativeMapTabToolbarController::kHeight));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        row->addWidget(toolbar, 0, Qt::AlignVCenter);
        toolbar->show();
    }

    // Runs before QWidget deletes the box's children, so the toolbar survives a closing window and
    // a later rebuild() can put it in a new box. With the screen already gone there is no parent
    // to return to, and the toolbar dies with the box.
    ~Box() override
    {
        if (!m_dock || !m_dock->m_toolbar || !m_dock->m_child)
            return;
        m_dock->m_toolbar->hide();
        m_dock->m_toolbar->setParent(m_dock->m_child);
    }

private:
    QPointer<NativeMapTabToolbarDock> m_dock;
};

NativeMapTabToolbarDock::NativeMapTabToolbarDock(NativeMapTabToolbarController *controller,
                                                 QWidget *child, QWidget *toolbar)
    : QObject(child)
    , m_controller(controller)
    , m_child(child)
    , m_toolbar(toolbar)
{
    setObjectName(QStringLiteral("native-map-tab-toolbar-dock"));
    toolbar->hide();
    toolbar->setParent(child);
    if (NativeMapTabToolbarScope *scope = NativeMapTabToolbarScope::scopeOf(child))
        scope->setDock(this);
    if (m_controller)
        m_controller->addListener(this, [this] { rebuild(); });
    publish();
}

NativeMapTabToolbarDock::~NativeMapTabToolbarDock()
{
    if (m_controller)
        m_controller->clear(this);
    // The box lives in the window: it goes, and the toolbar with the dock.
    delete m_box.data();
    delete m_toolbar.data();
}

QWidget *NativeMapTabToolbarDock::box() const
{
    return m_box.data();
}

void NativeMapTabToolbarDock::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    publish();
    rebuild();
}

void NativeMapTabToolbarDock::setLabel(const std::optional<QString> &label)
{
    if (label == m_label)
        return;
    m_label = label;
    publish();
}

void NativeMapTabToolbarDock::publish()
{
    if (!m_controller)
        return;
    // A map in another pane holds the place: this one takes it over, and
    // the strips must hear of it though nothing they draw differs.
    const bool takesOver = m_active && m_controller->visible() && m_controller->owner() != this;
    m_controller->publish(this, m_label, m_active);
    if (takesOver)
        m_controller->reposition();
}

// Example of reclaiming the place: dock A is active when a new dock B publishes itself, still
// inactive, on construction. B then owns a hidden placement, A hears of it here and publishes
// again.
void NativeMapTabToolbarDock::rebuild()
{
    if (!m_controller || !m_child || !m_toolbar)
        return;
    // Nobody docks now: an active screen claims the place.
    if (m_active && !m_controller->visible() && m_controller->owner() != this)
        publish();
    QWidget *overlay = m_controller->targetOverlay();
    const std::optional<QRectF> &target = m_controller->targetRect();
    const bool placed = m_active && m_controller->owner() == this && m_controller->visible()
        && target && overlay && overlay == m_child->window();
    if (!placed) {
        if (m_box)
            m_box->hide();
        record(false);
        return;
    }
    if (!m_box)
        m_box = new Box(this, m_toolbar);
    // setParent() hides a widget, so show() has to follow it; raise() puts the box above its new
    // siblings.
    if (m_box->parentWidget() != overlay)
        m_box->setParent(overlay);
    m_box->move(target->topLeft().toPoint());
    m_box->show();
    m_box->raise();
    record(true);
}

void NativeMapTabToolbarDock::record(bool shown)
{
    if (shown != m_shown) {
        m_shown = shown;
        Q_EMIT shownChanged(shown);
    }
    if (m_recordScheduled)
        return;
    m_recordScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_recordScheduled = false;
        // Compares with the state at the previous pass, so a box hidden and shown again within one
        // frame emits shownChanged twice but leaves m_onHidden uncalled.
        if (m_lastShown && !m_shown && m_onHidden)
            m_onHidden();
        m_lastShown = m_shown;
    });
}
