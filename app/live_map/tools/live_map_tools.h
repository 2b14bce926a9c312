#pragma once

#include "app/live_map/canvas/map_legend.h"
#include "app/live_map/tools/map_tool_dialogs.h"
#include "app/map_tools/map_circle_selection_controller.h"
#include "app/map_tools/map_layer_settings.h"
#include "app/map_tools/map_measurement_controller.h"
#include "app/map_tools/map_place.h"
#include "app/map_tools/native_map_tools.h"
#include "app/platform_data/map_watchlist_facts.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <tuple>

class LiveMapScreen;
class LiveMapScreenState;
class LiveMapWatchlist;
class MapCircleSelectionLayer;
class MapMeasurementLayer;
class MapToolPanels;
class MapWatchlistControls;
class MethodChannel;
class QTimer;
struct MapFleetStatsInputs;

// The tools the live map launches from its options menu, toolbar and
// shortcuts.
enum class MapTool {
    sites,
    deliveries,
    geofences,
    alerts,
    drawGeofence,
    measure,
    circleSelection,
    layersPanel,
    filters,
    placeSearch,
    findMe,
    streetView,
};

// A position the host reported, and how far off it may be.
struct MapDeviceLocation
{
    LatLng point;
    std::optional<double> accuracyMetres;
};

// The host's "getLocation" answer read leniently: numbers, or texts that
// read as finite numbers; none without a valid latitude and longitude. An
// accuracy below 0 is dropped.
std::optional<MapDeviceLocation> mapDeviceLocation(const QVariant &answer);

// "https://<host>/maps/@?api=1&map_action=pano&viewpoint=<lat>,<lng>";
// an invalid URL when the host is unusable.
QUrl mapStreetViewUrl(const QString &host, const LatLng &point);

// The geofence fit of a circle: its two corners, the longitude margin
// widened by the latitude (the cosine kept at 0.05 or more).
QList<LatLng> mapGeofenceCorners(const LatLng &centre, double radiusMetres);

// The live map's tools, made by its screen: the map tools' data, the
// watchlist and the statistics refresh, the measuring and circle selection
// tools, the geofence drawing, the place search, the device's location and
// Street View, with their sheets, dialogs and floating panels. One entry
// point, open(tool), serves the options menu, the toolbar and the shortcuts.
class LiveMapTools : public QObject
{
    Q_OBJECT

public:
    static const QString kLocationFailed;
    static const QString kLocationUnavailable;
    static const QString kStreetViewFailed;

    explicit LiveMapTools(LiveMapScreen &screen);
    ~LiveMapTools() override;

    // Runs the launcher of `tool` (see available()).
    void open(MapTool tool);
    // Whether the launcher would act now (menus hide or disable the rest).
    bool available(MapTool tool) const;

    NativeMapTools &mapTools() { return *_tools; }
    LiveMapWatchlist &watchlist() { return *m_watchlist; }
    MapMeasurementController &measurement() { return m_measurement; }
    MapCircleSelectionController &circleSelection() { return m_circle; }
    MapToolPanels *panels() const;
    // A new row of watchlist controls for the fleet header and filters.
    MapWatchlistControls *makeWatchlistControls(QWidget *parent = nullptr);

    // Hooks other parts of the screen fill in: closing the options menu,
    // writing a layer switch ("geofences", "sites", "deliveries"; none: the
    // tools' own visibility), and reloading the recent trail.
    std::function<void()> closeMenu;
    std::function<void(const QString &layer, bool on)> setLayer;
    // The layer settings the layers panel shows, and its way to change
    // them; none: the tools' own overlays alone.
    std::function<MapLayerSettings()> layerSettings;
    std::function<void(const MapLayerSettings &settings)> setLayers;
    // The colour legend's rows for the visible fleet, which the layers
    // panel shows under its switch.
    std::function<QList<MapLegendRow>()> legendRows;
    // Shows a layer the tools have just loaded ("geofences", "sites",
    // "deliveries") through the screen's layer switches, the one owner of
    // what the map shows; none: the tools' own visibility.
    std::function<void(const QString &layer)> showLayer;
    // Loads the switched-on overlays the fleet's scope lacks; run after
    // every fleet change.
    std::function<void()> ensureLayers;
    // Where the loading of one overlay ("geofences", "sites", "deliveries")
    // stands for the scope in force, and its retry after a failure; none:
    // the tools' own data tells.
    struct LayerLoad
    {
        bool loading = false;
        bool loaded = false;
        std::optional<QString> error;
    };
    std::function<LayerLoad(const QString &layer)> layerLoad;
    std::function<void(const QString &layer)> retryLayer;
    // The map provider's origin for address look-ups.
    QUrl geocodingEndpoint = defaultGeocodingEndpoint();
    static QUrl defaultGeocodingEndpoint();
    // Where the Street View address goes, and how it opens.
    QString streetViewHost = QStringLiteral("www.google.com");
    std::function<bool(const QUrl &url)> openUrl;
    // The dialogs a test drives: none opens the real ones.
    std::function<QCoro::Task<std::optional<MapPlace>>(QString mapboxToken)> placeSearch;

    // --- Watchlist and statistics ---
    void _refreshStats(bool force = false);
    // The platform's statistics tiles as the fleet panel's Status view shows
    // them.
    void fillStatistics(MapFleetStatsInputs &inputs) const;
    QCoro::Task<> _editWatchlist();
    void clearWatchlist();

    // --- Launchers ---
    QCoro::Task<> _openSites();
    QCoro::Task<> _openDeliveries();
    QCoro::Task<> _openAlerts();
    QCoro::Task<> _openZones();
    // Loads a day's delivery routes and shows them; true when loaded.
    QCoro::Task<bool> loadDeliveryDay(QDate day);
    // Narrows the fleet to a statistics bucket's assets once the tools
    // resolved it.
    QCoro::Task<> _openStatBucket(MapFleetBucket bucket);
    void _startDrawing();
    // The drawing banner's way out.
    void cancelDrawing();
    // A new fleet scope: drawing, the place found, measuring and circle
    // selection end.
    void closeScopeTools();
    void _startMeasurement();
    void _startCircleSelection();
    void _toggleLayersPanel();
    void _filters();
    QCoro::Task<> _goToPlace();
    QCoro::Task<> _findMe();
    QCoro::Task<std::optional<LatLng>> _requestMyLocation();
    void _streetView();
    void _streetViewAt(const LatLng &point);
    // The map context menu's "Street View here" and "Create geofence here"
    // at `point`; the screen has checked that the choice still holds.
    QCoro::Task<> streetViewOrGeofence(QString value, LatLng point);
    QCoro::Task<QVariant> _nativeTool(QString method, QVariant argument = {});

    // --- State the canvas and panels read ---
    bool drawingGeofence() const { return m_drawingGeofence; }
    const std::optional<LatLng> &drawCentre() const { return m_drawCentre; }
    bool layersPanelOpen() const { return m_layersPanelOpen; }
    bool layersPanelCollapsed() const { return m_layersPanelCollapsed; }
    void setLayersPanelCollapsed(bool collapsed);
    int circleAddedCount() const { return m_circleAddedCount; }
    // The assets of the fleet's multi-selection, whatever added them.
    int multiSelectionSize() const;
    bool locating() const { return m_locating; }
    const std::optional<QString> &locationError() const { return m_locationError; }
    const std::optional<LatLng> &myLocation() const { return m_myLocation; }
    const std::optional<double> &myLocationAccuracy() const { return m_myLocationAccuracy; }
    const QDateTime &myLocationTime() const { return m_myLocationTime; }
    const std::optional<MapPlace> &lastPlace() const { return m_lastPlace; }
    // Marks `place` on the map as the searched place and fits the camera
    // to it at zoom `zoom` at most (a camera's capture point, for one).
    void showPlace(const MapPlace &place, double zoom);

    bool _supportsClientLayers() const;
    // Why the layers panel offers no client layers: the fleet is no one
    // client's (the favourites of every client, an asset set), or it is
    // another client's that a search found.
    bool outsideClientFleet() const;
    bool searchClientShown() const;
    // The fleet loads or its client changes: the client layers wait.
    bool fleetBusy() const;
    bool _canManageGeofences() const;

Q_SIGNALS:
    // Anything a launcher, panel or menu shows may have changed.
    void changed();
    // The fleet or the clock moved on: the assets the watchlist cannot
    // decide are counted again.
    void watchlistRecounted();

private:
    void installHooks();
    // Hands the fleet panel the rules and readings to filter by (and, when
    // `clockMoved`, the watchlist's clock again).
    void feedWatchlist(bool clockMoved);
    void fleetChanged();
    void toolsChanged();
    void syncCanvas();
    void circleChanged();
    void closeOptionsMenu();
    void releaseFocus();
    void reloadTrail();
    void measurePoint(const LatLng &point);
    void circlePoint(const LatLng &point);
    QCoro::Task<> drawPoint(LatLng point);
    // The tools close the details and stop following as they take the
    // map's taps, and leave a focused single asset.
    void _closeDetails();
    QCoro::Task<> editGeofence(std::optional<MapGeofence> zone, LatLng centre, double radiusMetres);
    void geofencePressed(const QString &id);
    void revealLayer(const QString &layer);
    void fitPoint(const LatLng &point, double zoom);
    void fitPoints(const QList<LatLng> &points);
    bool toolsScopeUsable() const;
    bool screenOpen() const;

    LiveMapScreen &m_screen;
    LiveMapScreenState &m_state;
    NativeMapTools *_tools;
    LiveMapWatchlist *m_watchlist;
    MapMeasurementController m_measurement;
    MapCircleSelectionController m_circle;
    QPointer<MapToolPanels> m_panels;
    QPointer<MapMeasurementLayer> m_measurementLayer;
    QPointer<MapCircleSelectionLayer> m_circleLayer;
    // The circle as the screen last heard of it: a radius that follows the
    // pointer is the layer's alone.
    std::tuple<bool, bool, std::optional<LatLng>> m_shownCircle;
    bool m_canvasMeasuring = false;
    QTimer *m_fleetChange = nullptr;
    std::optional<QString> m_requestedToolsScope;
    bool m_sessionExpiryReported = false;
    std::optional<bool> m_syncedClientLayers;
    // What the fleet panel filters by now.
    QList<MapWatchlistRule> m_shownRules;
    const NativeWatchlistFactsSnapshot *m_shownFacts = nullptr;
    // The unknown count follows the fleet, at most once a second.
    QTimer *m_watchlistRecount = nullptr;
    quint64 m_recountedFleet = 0;

    bool m_drawingGeofence = false;
    std::optional<LatLng> m_drawCentre;
    bool m_layersPanelOpen = false;
    bool m_layersPanelCollapsed = false;
    int m_circleAddedCount = 0;
    bool m_locating = false;
    std::optional<QString> m_locationError;
    std::optional<LatLng> m_myLocation;
    std::optional<double> m_myLocationAccuracy;
    QDateTime m_myLocationTime;
    std::optional<MapPlace> m_lastPlace;
};
