#pragma once

#include "app/live_map/toolbar/map_local_back.h"
#include "app/live_map/toolbar/map_options.h"
#include "app/live_map/toolbar/map_overlay_layers_loader.h"
#include "app/live_map/toolbar/map_shortcuts.h"
#include "app/live_map/toolbar/map_toolbar_model.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class FleetPanel;
class LiveMapScreen;
class LiveMapScreenState;
class MapOptionsMenu;
class MapToolbarRow;
class NativeMapDensityScope;
class QLineEdit;

// What the screen's other parts lend the toolbar, the options menu, the
// shortcuts and the back chain: the map tools, the floating panels and the
// saved views. A part that is not there leaves its hook empty; its menu
// entries then show disabled and its back steps never apply.
struct MapToolbarHooks
{
    // Map tools.
    std::function<void()> startCircleSelection;
    std::function<bool()> circleSelectionActive;
    std::function<void()> closeCircleSelection;
    std::function<void()> toggleLayersPanel;
    std::function<bool()> layersPanelOpen;
    std::function<void()> closeLayersPanel;
    std::function<void()> startMeasurement;
    // Measuring, or showing a measurement.
    std::function<bool()> measurementActive;
    std::function<void()> closeMeasurement;
    std::function<bool()> drawingGeofence;
    // Ends the drawing of a geofence and forgets its chosen centre.
    std::function<void()> cancelPlacement;
    std::function<void()> findMe;
    std::function<bool()> findingMe;
    std::function<void()> goToPlace;
    std::function<void()> openWatchlist;
    std::function<void()> streetView;
    std::function<void()> openGeofences;
    std::function<void()> drawGeofence;
    std::function<void()> openGeofenceNotifications;
    std::function<void()> openDeliveries;
    std::function<void()> openCustomerSites;
    // "geofence_manage", "deliveries", "customer_sites".
    std::function<bool(const QString &capability)> toolsCapable;
    // Floating panels.
    std::function<void(const QString &arrangement)> applyArrangement;
    std::function<bool()> edgeSnapping;
    std::function<void()> toggleEdgeSnapping;
    std::function<bool()> mapFocused;
    std::function<void(bool focused)> setMapFocused;
    std::function<bool()> fleetPanelCollapsed;
    std::function<void()> resetPanels;
    // Saved map views.
    std::function<void()> openSavedViews;
    // The map tools' side of the client overlays (geofences, sites,
    // deliveries) and whether the tools scope can be used now.
    MapOverlayTools overlayTools;
    std::function<bool()> toolsScopeAvailable;
};

// The live map's toolbar, options menu, keyboard shortcuts and local back:
// made by the screen, it puts its toolbar into the screen's header, answers
// keys pressed anywhere in the screen, and gives the screen's state the
// whole back chain. Holds what only these touch: whether the menu is open,
// whether the search is expanded, the basemap choice and the density.
class MapToolbarController : public QObject
{
    Q_OBJECT
public:
    explicit MapToolbarController(LiveMapScreen *screen);
    ~MapToolbarController() override;

    MapToolbarHooks &hooks() { return m_hooks; }
    MapToolbarRow *toolbar() const;
    MapOptionsMenu *menu() const;

    // The compact row a workspace tab docks in its chip; the controller
    // drives it like its own. While `docked`, the screen's header is hidden
    // and the menu drops from the docked row.
    void setDockedToolbar(MapToolbarRow *row);
    void setDocked(bool docked);
    bool docked() const { return m_isDocked; }
    // The docked toolbar went away: its menu closes and the search lets
    // go of the focus.
    void _dockHidden();
    const MapBasemapState &basemap() const { return m_basemap; }
    // The layer choices and the loading of the client overlays; the layers
    // panel, the legend and the sheets change them through _setLayers.
    MapOverlayLayersLoader &layers() const { return *m_layers; }
    MapOverlayScope overlayScope() const;
    NativeMapDensity density() const;
    bool mapMenuOpen() const { return m_menuOpen; }
    bool searchExpanded() const { return m_searchExpanded; }
    // A way back to the fleet gives the search its expansion back.
    void setSearchExpanded(bool expanded);

    // The toolbar's inputs and the menu's entries as they stand now.
    MapToolbarInputs toolbarInputs() const;
    MapOptionsInputs optionsInputs() const;
    MapLocalBackInputs localBackInputs() const;
    std::optional<QString> _localBackLabel() const;
    std::optional<QString> _persistentLocalBackLabel() const;

    // Key handling of the whole screen; false when the key passes on.
    bool _onMapKey(int key, Qt::KeyboardModifiers modifiers);
    static bool _isTextInputFocused();

    void _toggleMapOptions();
    void _closeMapOptions();
    void _selectMapOption(const MapOptionEntry &entry);
    void _openSearch(bool showAssets = true);
    void _closeSearch();
    void _collapseFleetSearch();
    void _hideFleetSidebar();
    void _filters();
    void _zoomBy(double delta);
    void _showKeyboardShortcutsDialog();
    void _attribution();
    void _fullScreen();
    // The Google basemap's reports: ready ends the wait for it; a failure
    // returns to the provider before it and is reported as a view change.
    // False when Google is not the provider (nothing changes).
    bool _googleReady();
    bool _googleFailed();
    QCoro::Task<> _back();
    void _leaveMap();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FleetPanel *fleetPanel() const;
    QLineEdit *searchEdit() const;
    bool sidebarLayout() const;
    void refresh();
    void changed();
    void unfocusSearch();
    void revealFleetPanel();
    void searchFocused(Qt::FocusReason reason);
    bool runShortcut(MapShortcutAction action);
    void basemapChanged();
    void selectProvider(const QString &name);
    QCoro::Task<> takeLocalBack(QString label);
    void publishBottomBar();
    void wrapViewHooks();
    void connectRow(MapToolbarRow *row);
    MapToolbarRow *shownRow() const;

    QPointer<LiveMapScreen> m_screen;
    LiveMapScreenState *m_state = nullptr;
    MapToolbarHooks m_hooks;
    // The header goes with the screen, before this.
    QPointer<QWidget> m_header;
    QPointer<MapToolbarRow> m_toolbar;
    QPointer<MapOptionsMenu> m_menu;
    QPointer<MapToolbarRow> m_docked;
    bool m_isDocked = false;
    NativeMapDensityScope *m_density = nullptr;
    MapBasemapState m_basemap;
    MapOverlayLayersLoader *m_layers = nullptr;
    bool m_menuOpen = false;
    bool m_searchExpanded = false;
    bool m_bottomBarScheduled = false;
};
