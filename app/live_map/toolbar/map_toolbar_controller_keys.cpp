/*
 * Turns key presses inside the screen into map actions. The event filter narrows events to key
 * presses on the screen's own widgets, _onMapKey looks the key up in the shortcut table and drops
 * it while text is being typed where the shortcut asks for that, and runShortcut carries out the
 * action through the screen state, the screen or the hooks. Zooming and the help dialog are also
 * methods of their own, with their own checks.
 */
#include "app/live_map/toolbar/map_toolbar_controller.h"

#include "app/live_map/canvas/map_controls.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/toolbar/map_keyboard_shortcuts_dialog.h"
#include "app/live_map/toolbar/map_shortcuts.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

// The map's keys: shortcuts while the map or its panels have the focus, and
// their help.

bool MapToolbarController::_isTextInputFocused()
{
    // Climbs from the focused widget through its parents, because the focus may sit on an inner
    // child of a text edit or spin box.
    for (const QWidget *widget = QApplication::focusWidget(); widget;
         widget = widget->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
            || qobject_cast<const QPlainTextEdit *>(widget)
            || qobject_cast<const QAbstractSpinBox *>(widget))
            return true;
        if (const auto *combo = qobject_cast<const QComboBox *>(widget);
            combo && combo->isEditable())
            return true;
    }
    return false;
}

bool MapToolbarController::eventFilter(QObject *watched, QEvent *event)
{
    // The focus change is only noted here; it falls through to the false below, so the search edit
    // still receives it.
    if (event->type() == QEvent::FocusIn && watched == searchEdit())
        searchFocused(static_cast<QFocusEvent *>(event)->reason());
    if (event->type() != QEvent::KeyPress || !m_screen)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // isAncestorOf counts only widgets in the same window, so keys pressed in a dialog opened over
    // the screen run no map shortcut.
    if (!widget || (widget != m_screen && !m_screen->isAncestorOf(widget)))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    return _onMapKey(key->key(), key->modifiers());
}

bool MapToolbarController::_onMapKey(int key, Qt::KeyboardModifiers modifiers)
{
    const std::optional<MapShortcut> shortcut = mapShortcutFor(key, modifiers);
    if (!shortcut)
        return false;
    if (shortcut->ignoredWhileTyping && _isTextInputFocused())
        return false;
    // A matched key is used up even when its action has nothing to do, such as refresh during
    // loading.
    runShortcut(shortcut->action);
    return true;
}

bool MapToolbarController::runShortcut(MapShortcutAction action)
{
    if (!m_state->active())
        return false;
    const LiveMapController &data = m_state->data();
    using A = MapShortcutAction;
    switch (action) {
    case A::openSearch:
        if (!data.switchingClient())
            _openSearch();
        break;
    case A::refresh:
        if (!data.loading())
            m_state->_refresh();
        break;
    case A::localBack:
        m_state->_handleLocalBack();
        break;
    case A::fitAll:
        m_state->_stopFollowing();
        if (m_screen)
            m_screen->_fitAll();
        m_state->_viewChanged();
        break;
    case A::toggleLayers:
        if (!data.loading() && m_hooks.toggleLayersPanel)
            m_hooks.toggleLayersPanel();
        break;
    case A::measurement:
        // One key toggles: a running measurement can be closed even while the client is switching,
        // but a new one cannot start then.
        if (m_hooks.measurementActive && m_hooks.measurementActive()) {
            if (m_hooks.closeMeasurement)
                m_hooks.closeMeasurement();
        } else if (!data.switchingClient() && m_hooks.startMeasurement) {
            m_hooks.startMeasurement();
        }
        break;
    case A::zoomIn:
        _zoomBy(1);
        break;
    case A::zoomOut:
        _zoomBy(-1);
        break;
    case A::previousAsset:
    case A::nextAsset:
        if (m_state->selectedAsset())
            m_state->_adjacentAsset(action == A::nextAsset ? 1 : -1);
        break;
    case A::showShortcuts:
        _showKeyboardShortcutsDialog();
        break;
    }
    return true;
}

void MapToolbarController::_zoomBy(double delta)
{
    // Checked before following stops, so a zoom that cannot happen leaves following as it was.
    const LiveMapScreenHooks &hooks = m_state->hooks();
    if (!hooks.mapReady || !hooks.mapReady() || !hooks.camera || !hooks.moveCamera)
        return;
    const std::optional<MapCamera> camera = hooks.camera();
    if (!camera)
        return;
    m_state->_stopFollowing();
    MapCamera target = *camera;
    // Only the sign of delta counts: 1 and 5 zoom in to the same target, and the helpers choose
    // the step.
    target.zoom = delta > 0 ? mapZoomInTarget(camera->zoom) : mapZoomOutTarget(camera->zoom);
    hooks.moveCamera(target);
    m_state->_viewChanged();
}

void MapToolbarController::_showKeyboardShortcutsDialog()
{
    if (!m_screen || !m_state->active())
        return;
    // open() returns at once, so the dialog lives on the heap with the screen as its owner.
    auto *dialog = new MapKeyboardShortcutsDialog(m_screen);
    dialog->open();
}
