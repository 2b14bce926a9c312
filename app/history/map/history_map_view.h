#pragma once

#include "app/history/map/history_map_model.h"
#include "app/history/records/asset_history.h"
#include "app/history/records/history_refuel_index.h"
#include "app/history/replay/history_events.h"
#include "toolkit/map/lat_lng.h"
#include "toolkit/map/map_widget_layer.h"
#include "toolkit/map/tile_url_template.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class HistoryEventIndex;
class HistoryMapOverlay;
class HistoryMapSelection;
class HistorySpeedingOverlay;
class QLabel;
class QScrollArea;
class QToolButton;
class TileMapWidget;
class TileProvider;

// How the history map draws its basemap and opens the credits' pages.
struct HistoryMapViewOptions
{
    // The Mapbox API origin of the raster tiles.
    QUrl mapboxOrigin = QUrl(QStringLiteral("https://api.mapbox.com"));
    // Opens a credit's page outside the app; none: the desktop's browser.
    std::function<bool(const QUrl &url)> openUrl;
};

// The Mapbox credit the history maps show over Mapbox tiles: the mark and a
// button listing the credits (Maxar's too while `satellite` says so).
QWidget *historyMapAttribution(QWidget *parent, std::function<bool()> satellite,
                               std::function<bool(const QUrl &url)> openUrl = {});

// The history map (`_historyMap`): the tile map with the route, endpoints,
// dots, refuels, speeding stretches and the replay position, the card of
// the current selection, the fit button, the tile notice and the Mapbox
// attribution. Thin over HistoryMapModel (the cached record sets) and
// HistoryMapSelection (what a tap or a card does). The screen keeps one for
// its whole life and moves it between layouts.
class HistoryMapView : public QWidget
{
    Q_OBJECT
public:
    static const QString kTilesFailed;
    static const QString kBasemapFailed;

    HistoryMapView(HistoryMapSelection &selection, HistoryMapViewOptions options = {},
                   QWidget *parent = nullptr);
    ~HistoryMapView() override;

    TileMapWidget *map() const { return m_map; }
    const HistoryMapModel &model() const { return m_model; }
    HistoryMapOverlay &overlay() const { return *m_overlay; }

    // The creation camera: the asset's position at zoom 12, else the middle
    // of Australia at zoom 4.
    void setInitialPosition(std::optional<LatLng> assetPosition);
    // The Mapbox raster tiles of 512 px: `style` when given, else
    // satellite, dark or streets by the flags; the token URL-encoded.
    static TileUrlTemplate mapboxTiles(const QUrl &origin, const std::optional<QString> &style,
                                       bool satellite, bool dark, const QString &token);
    // Mapbox raster tiles: `style` when given, else satellite, dark or
    // streets by the flags; 512 px tiles one zoom up, cut in quarters
    // (HistoryMapboxTileProvider), loaded through `provider` (owned by the
    // map's layer from now on; none: over the network).
    void setMapboxBasemap(const std::optional<QString> &style, const QString &token, bool satellite,
                          bool dark, std::unique_ptr<TileProvider> provider);
    // Another engine's basemap (Apple or Google) over the tiles, until it
    // reports a failure (_reportBasemapFailure()).
    void setBasemapLayer(MapWidgetLayer *layer);

    // A new load (none while loading): the index and refuels belong to it.
    void setHistory(std::optional<AssetHistory> history, const HistoryEventIndex *eventIndex,
                    const HistoryRefuelIndex *refuelIndex,
                    std::optional<AssetHistoryWindow> window);
    void setEventFilters(HistoryEventFilters filters);
    void setAllIcons(bool on);
    void setSpeedingOnly(bool on);
    // The record card's "Bookmark": offered from now on, enabled while no
    // bookmark operation runs.
    void setBookmarkAction(bool offered, bool enabled);

    bool mapReady() const { return m_ready; }
    bool tilesFailed() const { return m_tilesFailed; }
    bool basemapFailed() const { return m_basemapFailed; }
    // Whether the Mapbox tiles and their attribution show.
    bool showsMapbox() const { return !m_basemapLayer || m_basemapFailed; }
    // The refuels of the loaded window, markers or not.
    const std::vector<HistoryRefuelEvent> &visibleRefuels() const { return m_refuels; }
    // The card shown now (none, or one of "history-speeding-details",
    // "history-refuel-details", "history-record-inspector").
    QWidget *card() const;
    QToolButton *fitButton() const { return m_fit; }

    // The map tap at a view point.
    void _inspectRoute(const QPointF &viewPoint);
    void _fit();
    void _fitSpeeding(const QList<LatLng> &points);
    void _scheduleFit();
    void _reportTileFailure();
    void _reportBasemapFailure();
    // The Mapbox credits sheet.

Q_SIGNALS:
    void mapReadyChanged();
    // A tap selected this record: the screen shows its data point.
    void recordInspected(const AssetHistoryRecord *record);
    // The record card's "Gauges".
    void gaugesRequested();
    // The record card's "Bookmark".
    void bookmarkRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void refreshModel();
    void refreshScene();
    void refreshCard();
    void refreshChrome();
    void layoutChrome();
    void markReady();
    void itemTapped(const QString &item);
    void moveTo(const LatLng &point, std::optional<double> zoom);
    bool visible(const AssetHistoryRecord &record) const;

    HistoryMapSelection &m_selection;
    QPointer<HistoryMapSelection> m_selectionAlive;
    HistoryMapViewOptions m_options;
    TileMapWidget *m_map = nullptr;
    std::unique_ptr<HistoryMapOverlay> m_overlay;
    HistoryMapModel m_model;
    QPointer<MapWidgetLayer> m_basemapLayer;

    std::optional<AssetHistory> m_history;
    std::shared_ptr<const HistoryMapSource> m_source;
    const HistoryEventIndex *m_eventIndex = nullptr;
    std::vector<HistoryRefuelEvent> m_refuels;
    HistoryEventFilters m_filters;
    bool m_allIcons = false;
    bool m_speedingOnly = false;
    bool m_ready = false;
    bool m_tilesFailed = false;
    bool m_basemapFailed = false;
    bool m_satellite = false;

    QScrollArea *m_cardArea = nullptr;
    QString m_cardSubject;
    bool m_bookmarkOffered = false;
    bool m_bookmarkEnabled = true;
    QToolButton *m_fit = nullptr;
    QLabel *m_tileNotice = nullptr;
    QLabel *m_basemapNotice = nullptr;
    QWidget *m_attribution = nullptr;
};
