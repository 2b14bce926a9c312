#pragma once

#include "app/live_map/canvas/fleet_marker_overlay.h"
#include "app/live_map/canvas/map_canvas_actions.h"
#include "app/live_map/canvas/map_overlay_layers.h"
#include "app/platform_data/live_map_asset.h"
#include "toolkit/map/map_camera.h"

#include <QDateTime>
#include <QMarginsF>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QNetworkAccessManager;
class TileMapWidget;
struct MapHit;

// The layer switches the canvas reads.
struct MapCanvasLayers
{
    bool labels = true;
    bool arrows = false;
    bool clustering = true;
};

// What the canvas asks of its screen. Every member may be left empty.
struct LiveMapCanvasCallbacks
{
    // A tap on one asset's marker outside every picking mode.
    std::function<void(const LiveMapAsset &asset)> select;
    // Selection mode: add the ids, or remove them all (`remove`).
    std::function<void(const QStringList &ids, bool remove)> toggleSelection;
    // A cluster at zoom 14 or more, or of assets at one spot: limit the
    // fleet to them and show the fleet list.
    std::function<void(const QStringList &ids)> showClusterAssets;
    std::function<void(const LatLng &point)> circlePoint;
    // The longitude already normalised.
    std::function<void(const LatLng &point)> measurePoint;
    std::function<void(const LatLng &point)> drawPoint;
    // A secondary click on one asset's marker, at the pointer's global position.
    std::function<void(const LiveMapAsset &asset, const QPoint &globalPosition)> assetContextMenu;
    // The map context menu closed with an entry chosen: "copy",
    // "directions", "street" or "geofence", at the point (longitude
    // normalised).
    std::function<void(const QString &value, const LatLng &point)> mapContextMenuChoice;
    // Asked as the map context menu opens: the test a choice must still
    // pass when the menu closes (the screen active, on the same client,
    // its session valid). None: every choice acts.
    std::function<std::function<bool()>()> mapContextMenuGuard;
    // After the camera moved; `byGesture` when the user dragged or zoomed.
    std::function<void(bool byGesture)> cameraMoved;
    // The insets a cluster fit keeps clear (the screen's camera padding).
    std::function<QMarginsF()> cameraPadding;
    // Overlay markers: the place pin was tapped (remove it), a geofence's
    // button was pressed (open its editor), a stop or site asks for a fit.
    std::function<void()> placeTapped;
    std::function<void(const MapOverlayGeofence &geofence)> geofencePressed;
    std::function<void(const LatLng &point)> fitPoint;
    // The tooltip's second line: the client's name where the screen shows
    // it (account favourites, all clients) and the age of the last update.
    std::function<std::optional<QString>(const LiveMapAsset &asset)> tooltipClientName;
    std::function<std::optional<QString>(const LiveMapAsset &asset)> tooltipAge;
    // The tooltip of an item of a layer the screen stacks over the map.
    std::function<QString(const QString &key)> overlayTooltip;
};

// The live map's canvas: the tile map with the overlay layers and the fleet
// marker layer above it, the markers' tooltips and the meaning of taps and
// secondary taps in each mode. It keeps no screen state: the screen hands it
// the visible assets, the selection, the layer switches and the mode, and
// hears back through the callbacks. The screen composes its panels,
// controls and banners above it.
class LiveMapCanvas : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTooltipDelayMs = 350;
    static constexpr double kClusterFitMaxZoom = 15;

    explicit LiveMapCanvas(QWidget *parent = nullptr, QNetworkAccessManager *network = nullptr);
    ~LiveMapCanvas() override;

    TileMapWidget *map() const { return m_map; }
    void setCallbacks(LiveMapCanvasCallbacks callbacks);
    LiveMapCanvasCallbacks &callbacks() { return m_callbacks; }
    const LiveMapCanvasCallbacks &callbacks() const { return m_callbacks; }

    // The screen's visible assets (its status context after the status
    // filters) and the followed asset, at `now` for their effective statuses.
    // `changed`, when known, are the places of `visible` whose records may
    // differ from the last call's (the same assets in the same order).
    void setAssets(const QList<LiveMapAsset> &visible,
                   const std::optional<LiveMapAsset> &followed = std::nullopt,
                   const QDateTime &now = QDateTime::currentDateTimeUtc(),
                   const std::vector<qsizetype> *changed = nullptr);
    void setSelection(const std::optional<QString> &selectedId,
                      const std::optional<QString> &followedId, const QSet<QString> &selectedIds);
    void setLayers(const MapCanvasLayers &layers);
    void setMode(const MapCanvasMode &mode);
    // A tap on a marker another layer draws (a Bluetooth-located asset):
    // the active tool or selection mode takes it as on the fleet's own
    // markers. False when neither runs, and the layer acts on its own.
    bool takeMarkerTap(const LatLng &point, const QStringList &assetIds);
    // The screen's blink phase; only blinking markers are drawn again.
    void setFlashOn(bool flashOn);
    // Whether anything on the map blinks, so that the blink timer runs.
    bool anyBlinking() const { return m_markers.anyBlinking(); }
    void setOverlays(const MapOverlayInputs &inputs);
    // Where, in the map's coordinates, panels above the map hide it all but
    // invisibly at this moment: a marker that changes only there is not
    // repainted. Whatever uncovers the map repaints it afresh.
    void setMarkerCover(std::function<QRegion()> cover) { m_markerCover = std::move(cover); }
    // The map context menu opens only while the screen is active and not
    // switching clients (one open then closes); the geofence entry only
    // with the right to manage.
    void setContextMenuEnabled(bool enabled);
    // The map context menu open now, if any.
    QMenu *contextMenu() const;
    void setCanManageGeofences(bool can) { m_canManageGeofences = can; }

    // Camera moves the screen asks for; not gestures.
    void moveCamera(const MapCamera &camera);
    void fitPoints(const QList<LatLng> &points, const QMarginsF &padding, double maxZoom,
                   double minZoom = 0);

    // Runs `step` once the map has painted its next frame and handed it on,
    // as the next thing the event loop does: work the frame does not need
    // waits behind it.
    void afterNextFrame(std::function<void()> step);

    const QList<FleetMarker> &markers() const { return m_markers.markers(); }
    const FleetMarkerOverlay &markerLayer() const { return m_markers; }
    const MapOverlayLayers &overlayLayers() const { return m_overlays; }
    // The plain text the tooltip of the item with `key` shows.
    QString tooltipFor(const QString &key) const;

    // As a tap on the marker with `key` would act (assistive technology
    // presses markers so).
    void tapMarker(const QString &key);
    // As a secondary tap at `viewPoint` would act.
    void secondaryTapAt(const QPointF &viewPoint, const QPoint &globalPosition);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void replan();
    // Repaints what the marker layer's last change touched: the whole map
    // after the camera or the size moved, else only where markers differ.
    void repaintMarkers();
    void onCameraChanged();
    void onMapTapped(const LatLng &position, const MapOverlay *overlay);
    void onItemTapped(const MapHit &hit);
    void runMarkerTap(const FleetMarker &marker);
    void runTap(const MapTapAction &action);
    void hover(const QPointF &viewPoint, const QPoint &globalPosition);
    void showTooltip();
    void openMapContextMenu(const LatLng &point, const QPoint &globalPosition);

    TileMapWidget *m_map;
    LiveMapCanvasCallbacks m_callbacks;
    FleetMarkerSource m_source;
    FleetMarkerIndex m_index;
    QDateTime m_now;
    FleetMarkerOptions m_options;
    MapCanvasMode m_mode;
    bool m_flashOn = true;
    bool m_contextMenuEnabled = true;
    QPointer<QMenu> m_contextMenu;
    bool m_canManageGeofences = false;
    FleetMarkerOverlay m_markers;
    // The view the markers were planned for.
    std::optional<MapCamera> m_plannedCamera;
    QSize m_plannedSize;
    // The markers as the map paints them next, and the view they were
    // placed for.
    QList<FleetMarkerStamp> m_stamps;
    std::optional<MapCamera> m_stampedCamera;
    QSize m_stampedSize;
    std::function<QRegion()> m_markerCover;
    MapOverlayLayers m_overlays;
    // True while a drag, wheel or double click is being handled.
    bool m_gesture = false;
    QTimer m_tooltipTimer;
    QString m_hoveredKey;
    QPoint m_hoverGlobal;
    std::vector<std::function<void()>> m_afterFrame;
};
