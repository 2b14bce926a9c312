#pragma once

#include "app/live_map/canvas/map_attribution.h"
#include "app/live_map/canvas/map_panel_geometry.h"
#include "app/live_map/history_tab.h"
#include "app/live_map/panels/live_map_floating_panels.h"
#include "app/live_map/screen/live_map_screen_state.h"
#include "app/platform_data/live_map_bootstrap.h"
#include "toolkit/map/tile_url_template.h"

#include "app/live_map/screen/map_asset_details_panel.h"

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DiskCachedTileProvider;
class FleetPanel;
class LiveMapBasemapController;
class LiveMapBluetooth;
class LiveMapAsset;
class LiveMapCanvas;
class LiveMapTools;
class LiveMapMapChrome;
class MapAssetDetailsPanel;
class MapAssetInspectorSupports;
class MapAttributionRow;
class MapOverlay;
class MapTileClient;
class Route;
class MapToolbarController;
class QLabel;
class QPushButton;
class QTimer;
class RecentTrailController;
class TileHttpClient;
class TileMapWidget;

// The basemap's tiles for a style ("streets-v12", "dark-v11", ...) and the
// platform's map configuration.
using LiveMapBasemap
    = std::function<TileUrlTemplate(const QString &style, const LiveMapBootstrap &bootstrap)>;

// The Mapbox raster tiles of `style` from the styles endpoint `endpoint`
// ("https://api.mapbox.com"), with the platform's public token.
TileUrlTemplate mapboxBasemap(const QUrl &endpoint, const QString &style,
                              const LiveMapBootstrap &bootstrap);

// How a screen is made beyond what the workspace hands it.
struct LiveMapScreenOptions
{
    // None: Mapbox at "https://api.mapbox.com".
    LiveMapBasemap basemap;
    // The HTTP client the surrounding code offers for tiles; it stays open
    // for its other users. None: the screen makes one and closes it.
    std::shared_ptr<TileHttpClient> httpClient;
    // Where the tile cache folder goes; empty: the user's cache location.
    QString tileCacheParent;
    LiveMapScreenTimings timings;
    // None: the process's claims.
    MapKeepAwake *keepAwake = nullptr;
    // Where the attribution's links lead, and how an address opens outside
    // the app (none: the desktop's browser).
    MapAttributionHosts attributionHosts;
    std::function<bool(const QUrl &url)> openUrl;
    // The immobilise / mobilise sheet of the workspace for an asset and
    // its state; none: the details offer no immobilisation.
    std::function<void(const LiveMapAsset &asset, const LiveMapImmobilisation &state)>
        openImmobilisation;
    // The maps web host that directions open on.
    QString directionsHost = QStringLiteral("www.google.com");
    // The Mapbox API host that addresses are looked up on; empty: the
    // build's.
    QString mapboxApiHost;
};

// Where the screen's other parts go in its stack, bottom to top above the
// map: the fleet panel (left column), floating panels, the map chrome
// (controls, legend, banners; bottom right), the asset details (right
// column) and the header toolbar (top). Status messages stay above them all.
enum class LiveMapSlot { fleetPanel, floatingPanels, mapChrome, assetDetails, headerToolbar };

// The live map of a native map tab: the tile map with the fleet's markers
// and clusters, and the stack of panels, toolbars and messages over it. Thin
// over LiveMapScreenState, which it tells when its tab is shown or hidden
// and when the app is resumed.
class LiveMapScreen : public QWidget
{
    Q_OBJECT

public:
    LiveMapScreen(LiveMapScreenInputs inputs, LiveMapScreenOptions options = {},
                  QWidget *parent = nullptr);
    ~LiveMapScreen() override;

    LiveMapScreenState &state() const { return *m_state; }
    // The map tools: open(tool) launches sites, geofences, measuring, ...
    LiveMapTools &tools() const { return *m_tools; }
    TileMapWidget *map() const { return m_map; }
    LiveMapCanvas &canvas() { return *m_canvas; }
    // True unless the app theme is light.
    bool dark() const { return m_dark; }

    // Puts `widget` (or nothing) in `slot`; the screen owns it from now on.
    void setSlot(LiveMapSlot slot, QWidget *widget);
    QWidget *slot(LiveMapSlot slot) const;
    // Map layers between the basemap and the fleet's markers (trail,
    // geofences, sites): painted in the order added; not owned.
    void addMapLayer(const MapOverlay *layer);
    void removeMapLayer(const MapOverlay *layer);
    // Layers above the fleet's markers (the Bluetooth tags'); not owned.
    void addTopMapLayer(const MapOverlay *layer);
    // The Bluetooth markers, sightings and the inspector's Bluetooth tab.
    LiveMapBluetooth *bluetooth() const { return m_bluetooth; }

    // Fits the camera to every shown asset (the fleet after the panel's
    // filters, inside the tree scope) with a position, zoom 1 to 16; false
    // until the map shows or when none has a position.
    bool _fitAll();

    // Gives the map's keyboard shortcuts the focus while the screen is
    // active: always after a press on the map (`clicked`), otherwise only
    // when no control holds the focus, so that a field keeps what it has.
    void _claimMapKeys(bool clicked = false);

    // A short message floating over the map for a few seconds.
    void _mapMessage(const QString &text);

    // Opens the asset's history in a history tab of the workspace, else in
    // a page over the map; false (and a message) where neither can open.
    bool _openHistory(const LiveMapAsset &asset, NativeHistoryTabOptions options = {},
                      const std::optional<QDateTime> &time = std::nullopt);
    // The history page over the window, whose back closes it.
    bool _pushHistoryPage(const NativeHistoryTabRequest &request);
    // Directions to the point in the browser; "Could not open directions."
    // when that fails.
    void _directionsAt(const LatLng &point);

    // The texts of the status messages shown now (for tests and screenshots).
    QString shownMessage() const;

    // The layout rules for the screen's size and state now.
    MapPanelGeometry geometry() const;
    MapAssetDetailsPanel *detailsPanel() const { return m_details; }
    MapAttributionRow *attributionRow() const { return m_attribution; }
    // The recent movement trail of the followed or selected asset.
    RecentTrailController &trail() const { return *m_trail; }
    // Opens the details header's recent-movement menu of the selected asset
    // (the asset's context menu offers it); false when the header shows
    // none.
    bool openRecentMovementMenu();
    QWidget *fleetPanel() const;
    // The toolbar, options menu, shortcuts and local back of the screen.
    MapToolbarController *toolbar() const { return m_toolbar; }
    // Which engine draws the basemap (live_map_screen_basemaps.cpp).
    LiveMapBasemapController *basemaps() const;
    // The floating fleet list and details of the sidebar layout, and their
    // panels controller.
    LiveMapFloatingPanels *floatingPanels() const { return m_floatingPanels; }

    // --- Fits, selection, canvas and overlays (live_map_screen_fits.cpp,
    // live_map_screen_canvas.cpp) ---
    // Fits the camera to `points`, at zoom `zoom` at most and clear of the
    // panels; stops following and reports a view change. Nothing before
    // the map shows or without points.
    void _fitPoints(const QList<LatLng> &points, double zoom = 16);
    // After the frame, while the screen is active: the shown assets
    // fitted, or the followed asset centred where one is followed.
    void _fitOrRecentreAfterFrame();
    // "Show asset sidebar" and the follow banner.
    LiveMapMapChrome *mapChrome() const { return m_mapChrome; }
    // Gives the tab the screen's back action again, or one labelled
    // `label` that runs the screen's local back (a step about to come,
    // such as the map options menu that opens after the frame).
    void _publishBackAction(const std::optional<QString> &label = std::nullopt);

Q_SIGNALS:
    // The fleet's markers were drawn for a new fleet or camera.
    void markersChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void applyTheme();
    // The header's and the details' buttons take the density's size.
    void applyDensity();
    void followPage();
    void scheduleBackPublish();
    void publishBackAction();
    void registerBackAction(const std::optional<QString> &label);
    void syncVisibility();
    void restackOverlays();
    // The stack over the map, with geometry() and the status messages
    // (live_map_screen_layout.cpp).
    void layoutStack();
    // Everything of the screen's state and its parts that the stack is laid
    // out by, but the parts' own state that reaches it by their own signals.
    struct LayoutKey
    {
        MapPanelGeometryInputs geometry;
        bool headerShown = false;
        QSize headerHint;
        QSize chromeHint;
        bool loading = false;
        std::optional<QString> error;
        bool assetsEmpty = true;
        bool assetSet = false;
        bool switchingClient = false;
        bool tilesFailed = false;
        bool allClientFavourites = false;
        bool favouritesLoading = false;
        bool favouritesFailed = false;
        bool emptyFavourites = false;
        bool mapShowsAssets = false;
        bool mapShowsPositions = false;
        bool noPositionDismissed = false;
        bool snackShown = false;
        // The follow banner names the followed asset as its record does.
        std::optional<LiveMapAsset> followed;

        bool operator==(const LayoutKey &other) const;
    };
    LayoutKey layoutKey() const;
    // A change of the live fleet lays the stack out again only when it
    // changed what the stack is laid out by: most of its ticks are newer
    // records of assets that stay where they were.
    void layoutAfterFleetChange();
    // How the screen follows its state (live_map_screen_updates.cpp).
    void updateBasemap();
    void updateMarkers();
    void feedBluetooth(const QList<LiveMapAsset> &shown, const QDateTime &now,
                       const std::vector<qsizetype> *changed);
    void scheduleFleetList();
    void updateFleetList();
    void updateFreshness();
    // `clock`: the ages are read again even where nothing else changed.
    void updateDetails(bool navigation, bool clock = false);
    void updateSelection();
    // What the details show of `asset` besides their step through the
    // fleet, the heard assets, the inspector's loaders and the clock; read
    // without side effects, so that a stream tick can tell whether the
    // details changed.
    void readDetailsFacts(MapAssetDetailsContent &content, const LiveMapAsset &asset) const;
    // The state's hooks and the camera and view they reach, with _fitAll()
    // (live_map_screen_camera.cpp).
    void installStateHooks();
    std::optional<MapViewCaptureInput> viewInput() const;
    std::optional<MapViewPreferences> captureView() const;
    bool mapReady() const;
    void centre(const LatLng &point, double zoom);
    // The details' inspector and recent movement (live_map_screen_inspector.cpp).
    void installInspector();
    void readInspectorFacts(MapAssetDetailsContent &content, const LiveMapAsset &asset) const;
    void updateTrailLayer();
    // How the toolbar, the map tools, the saved views and the fleet header
    // reach each other (live_map_screen_wiring.cpp).
    void installWiring();
    void installFleetHeaderWiring();

    // --- Fits, selection, canvas and overlays ---
    // The panel's filters and multi-selection as they move the map, the
    // trail and the statistics; the list's distance and empty messages.
    void installFitsAndSelection();
    // The canvas's selection taps, tooltips, context menu and overlays.
    void installCanvasWiring();
    void _mapContextMenuChoice(const QString &value, const LatLng &point);
    // The multi-selection as the canvas highlights it and taps change it.
    void updateCanvasSelection();
    // What the overlays hide and show for the screen's state and theme.
    void updateOverlayState();
    void updateDistance();
    void updateEmptyMessages();
    // The map's empty notice: nothing visible, or nothing positioned (this
    // one the user may dismiss until another client or view).
    void layoutEmptyNotice(bool listCoversMap);

    LiveMapScreenOptions m_options;
    LiveMapScreenState *m_state = nullptr;
    bool m_dark = false;

    std::shared_ptr<TileHttpClient> m_httpClient;
    bool m_ownsHttpClient = false;
    std::shared_ptr<MapTileClient> m_tileClient;
    QPointer<DiskCachedTileProvider> _tiles;

    // The canvas draws the fleet over the basemap of its map.
    LiveMapCanvas *m_canvas = nullptr;
    TileMapWidget *m_map = nullptr;
    QList<const MapOverlay *> m_mapLayers;
    QList<const MapOverlay *> m_topLayers;
    LiveMapBluetooth *m_bluetooth = nullptr;
    std::optional<LiveMapBootstrap> m_basemapFor;

    MapAssetDetailsPanel *m_details = nullptr;
    RecentTrailController *m_trail = nullptr;
    // The tracker identity, share link, photo, address and cameras loaders.
    MapAssetInspectorSupports *m_inspectorSupports = nullptr;
    std::optional<MapAssetDetailsContent> m_detailsContent;
    // The fleet's tag revision the details' heard assets were read at.
    quint64 m_detailsBeacons = 0;
    MapAttributionRow *m_attribution = nullptr;
    // The narrow layout's way to the fleet list and back to the map.
    QPushButton *m_listToggle = nullptr;
    // The panel widths a view set (none: the layout's own).
    std::optional<double> m_sidebarWidthSetting;
    std::optional<double> m_detailsWidthSetting;
    std::optional<QString> m_shownSelectedId;
    quint64 m_shownStars = 0;
    std::optional<QString> m_shownFollowedId;
    bool m_backPublishScheduled = false;
    QPointer<Route> m_page;
    // Set as the destructor starts: the state's last reports find the
    // workspace around the screen already going.
    bool m_closing = false;
    // The screen itself is moving the camera.
    bool m_movingCamera = false;
    std::optional<std::optional<QString>> m_publishedBackLabel;

    std::optional<quint64> m_markersRevision;
    // The live fleet's revision whose records the map last drew, while it
    // drew the fleet itself (not narrowed, not the favourites of every
    // client).
    std::optional<quint64> m_markersFleetRevision;
    // The tags' markers of the first fleet wait for the map's first frame
    // with the fleet's own; they read the fleet as it is then.
    bool m_bluetoothFed = false;
    bool m_bluetoothWaits = false;
    QDateTime m_markersPlannedAt;
    QMap<LiveMapSlot, QPointer<QWidget>> m_slots;
    QLabel *m_progress = nullptr;
    QWidget *m_assetsError = nullptr;
    QLabel *m_assetsErrorText = nullptr;
    QPushButton *m_retry = nullptr;
    QLabel *m_emptyMessage = nullptr;
    QLabel *m_tileFailure = nullptr;
    QLabel *m_snack = nullptr;
    QTimer *m_snackTimer = nullptr;
    FleetPanel *m_fleetPanel = nullptr;
    MapToolbarController *m_toolbar = nullptr;
    QPointer<LiveMapFloatingPanels> m_floatingPanels;
    QString m_basemapStyle;
    LiveMapTools *m_tools = nullptr;

    // --- Client scope and views (live_map_screen_scope_wiring.cpp) ---
    // What the fleet's scope changes in the panel, the tools and the layers.
    void installScopeWiring();
    // A tree node chosen or cleared, or the tree switched.
    void treeScopeChanged();
    // The camera of a map that was laid out, also while its tab is hidden.
    bool cameraKnown() const;

    // The fleet list follows the stream at most once a second: a list of
    // thousands costs far more to refresh than the map.
    QTimer *m_fleetListTimer = nullptr;
    quint64 m_fleetListRevision = 0;

    // --- Fits, selection, canvas and overlays ---
    LiveMapMapChrome *m_mapChrome = nullptr;
    QSet<QString> m_canvasSelectedIds;
    QWidget *m_emptyDismiss = nullptr;
    std::optional<LayoutKey> m_laidOutFor;
    // What the markers were last planned over: any asset, any position.
    bool m_mapShowsAssets = false;
    bool m_mapShowsPositions = false;
};
