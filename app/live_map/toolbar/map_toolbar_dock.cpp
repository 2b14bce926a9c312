/*
 * Builds a compact toolbar row for a map screen, hands it to the tab's dock, and keeps the dock's
 * active flag, label and sync scope in step with the screen. attach() wires the parts and the
 * constructor makes the first sync(), which then runs again on the state's change signal and on
 * the screen's show and hide events. In the other direction, the dock's shown and hidden reports
 * go to the screen's toolbar controller.
 */
#include "app/live_map/toolbar/map_toolbar_dock.h"

#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/toolbar/map_toolbar.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/map_preferences/native_preferences_sync_indicator.h"
#include "app/widgets/cv.h"
#include "app/workspace/native_map_tab_toolbar_dock.h"
#include "app/workspace/native_map_tab_toolbar_scope.h"
#include "toolkit/widgets/scope.h"

#include <QEvent>
#include <QLayout>

// The tab's controller and the screen's toolbar are both checked before anything is allocated, so
// a null result leaves nothing behind.
MapToolbarDock *MapToolbarDock::attach(LiveMapScreen *screen)
{
    NativeMapTabToolbarController *controller = NativeMapTabToolbarScope::maybeOf(screen);
    MapToolbarController *toolbar = screen->toolbar();
    if (!controller || !toolbar)
        return nullptr;
    auto *row = new MapToolbarRow(true, screen->state().inputs().accountSync, CV::ink(screen));
    row->layout()->setSpacing(2);
    auto *syncScope = new NativePreferencesSyncIndicatorScope(
        NativePreferencesSyncIndicatorScope::presentOf(screen));
    attachScope(row, syncScope);
    auto *dock = new NativeMapTabToolbarDock(controller, screen, row);
    toolbar->setDockedToolbar(row);
    return new MapToolbarDock(screen, dock, syncScope);
}

MapToolbarDock::MapToolbarDock(LiveMapScreen *screen, NativeMapTabToolbarDock *dock,
                               NativePreferencesSyncIndicatorScope *syncScope)
    : QObject(screen)
    , m_screen(screen)
    , m_dock(dock)
    , m_syncScope(syncScope)
{
    QPointer<LiveMapScreen> guarded(screen);
    // The callback holds a guarded pointer to the screen instead of `this`, so a late call after
    // the screen is gone does nothing.
    m_dock->setOnHidden([guarded] {
        if (guarded && guarded->toolbar())
            guarded->toolbar()->_dockHidden();
    });
    connect(m_dock, &NativeMapTabToolbarDock::shownChanged, this, [guarded](bool shown) {
        if (guarded && !guarded->state().disposed() && guarded->toolbar())
            guarded->toolbar()->setDocked(shown);
    });
    connect(&screen->state(), &LiveMapScreenState::changed, this, &MapToolbarDock::sync);
    screen->installEventFilter(this);
    sync();
}

NativeMapTabToolbarDock *MapToolbarDock::dock() const
{
    return m_dock.data();
}

bool MapToolbarDock::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        sync();
    // False lets the screen go on to handle the event itself; the filter only observes.
    return false;
}

void MapToolbarDock::sync()
{
    // A screen going away hides itself after its state is disposed.
    if (!m_screen || !m_dock || !m_syncScope || m_screen->state().disposed())
        return;
    m_syncScope->setPresent(NativePreferencesSyncIndicatorScope::presentOf(m_screen));
    // Docked while the screen shows in its tab: a page pushed over it in
    // the tab hides it too.
    m_dock->setActive(m_screen->isVisible());
    const auto *panel = qobject_cast<const FleetPanel *>(m_screen->fleetPanel());
    const QString label
        = panel && panel->header() ? panel->header()->state().scopeLabel : QString();
    // A missing panel, a missing header and an empty scope label all reach the dock as nullopt.
    m_dock->setLabel(label.isEmpty() ? std::nullopt : std::optional<QString>(label));
}
