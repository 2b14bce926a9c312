#pragma once

#include "app/bluetooth_tags/beacon_replies.h"
#include "app/history/records/asset_history_window.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_bootstrap.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class LiveMapApi;
class MapWidgetLayer;
class BeaconRow;
class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class TileHttpClient;
class TileMapWidget;
class TileProvider;

// What the history screen hands a Bluetooth-only asset's location history.
struct BeaconLocationHistoryInputs
{
    explicit BeaconLocationHistoryInputs(LiveMapAsset shown)
        : asset(std::move(shown))
    { }

    QPointer<LiveMapApi> api;
    LiveMapAsset asset;
    // For its Mapbox token.
    std::optional<LiveMapBootstrap> bootstrap;
    // None: the asset's client.
    std::optional<QString> clientId;
    std::optional<AssetHistoryWindow> initialWindow;
    // The day to open when no window is given; none: today.
    std::optional<QDateTime> requestedTime;
    // The live map's tiles; none: the view fetches its own and says when
    // one fails.
    QPointer<TileProvider> sharedTiles;
    // Makes the history tab's own basemap (a host map or the Google page);
    // it calls the failure callback when that engine cannot draw. None: the
    // Mapbox tiles.
    std::function<MapWidgetLayer *(std::function<void()> onFailure)> basemap;
    QUrl mapboxOrigin;
    bool dark = false;
    bool satellite = false;
    std::optional<QString> mapboxStyle;
    bool mapboxAttribution = true;
    // The map credits along the bottom of the map (satellite flag).
    std::function<QWidget *(QWidget *parent, bool satellite)> attribution;
    // Chooses another window of whole local days, or none; none: the view's
    // own picker of days.
    std::function<QCoro::Task<std::optional<AssetHistoryWindow>>(QWidget *context,
                                                                 AssetHistoryWindow window)>
        pickRange;
    std::function<void(const AssetHistoryWindow &window)> onWindowChanged;
    std::function<void()> onSessionExpired;
};

// "Bluetooth location history": the sightings of a Bluetooth-only asset's
// tag over a window of days, as a list and as pins on a map, loaded page by
// page, fitted to their fixes, with a picker for another window.
class BeaconLocationHistory : public QWidget
{
    Q_OBJECT

public:
    explicit BeaconLocationHistory(BeaconLocationHistoryInputs inputs, QWidget *parent = nullptr);
    ~BeaconLocationHistory() override;

    // A Mapbox style outside the form the raster API takes falls back to
    // the one the choices make; tile addresses carry the token, so they are
    // never logged.
    static QString mapboxStyleFor(const std::optional<QString> &style, bool satellite, bool dark);

    const AssetHistoryWindow &window() const { return m_window; }
    // "3/5/2024" or "3/5/2024 – 5/5/2024".
    QString windowLabel() const;
    const QList<BeaconLocationSighting> &sightings() const { return m_sightings; }
    const std::optional<QString> &cursor() const { return m_cursor; }
    const std::optional<QString> &message() const { return m_message; }
    const std::optional<QString> &selectedId() const { return m_selectedId; }
    bool loading() const { return m_loading; }
    TileMapWidget *map() const { return m_map; }

    // The first page of the window when `reset`, else the next page.
    QCoro::Task<> load(bool reset = false);
    // Another window, then its first page.
    QCoro::Task<> chooseWindow(AssetHistoryWindow window);
    QCoro::Task<> pickRange();
    void select(const QString &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // One listed sighting and the labels that show what may change.
    struct Row
    {
        BeaconRow *row = nullptr;
        QLabel *reader = nullptr;
        QLabel *time = nullptr;
        QLabel *rssi = nullptr;
    };

    void buildList();
    // Patches what changed: the status lines, the rows (new ones added in
    // place, gone ones removed, the selection moved), the pins and the card.
    void rebuild();
    void syncRows();
    Row makeRow(const QString &id);
    void refreshPins();
    void refreshCard();
    void refreshMap();
    void fit();
    void relayout();
    void reportTileError();
    void reportBasemapFailure();

    BeaconLocationHistoryInputs m_inputs;
    AssetHistoryWindow m_window;
    // In first-insertion order; an id met again keeps its place.
    QList<BeaconLocationSighting> m_sightings;
    QHash<QString, qsizetype> m_sightingAt;
    QHash<QString, Row> m_rows;
    std::optional<QString> m_cursor;
    std::optional<QString> m_message;
    std::optional<QString> m_selectedId;
    bool m_loading = false;
    bool m_mapReady = false;
    bool m_basemapFailed = false;
    bool m_tileError = false;
    quint64 m_generation = 0;
    std::shared_ptr<TileHttpClient> m_tileClient;
    TileMapWidget *m_map = nullptr;
    MapWidgetLayer *m_basemapLayer = nullptr;
    class PinLayer;
    std::unique_ptr<PinLayer> m_pins;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QWidget *m_progress = nullptr;
    QPushButton *m_retry = nullptr;
    QLabel *m_empty = nullptr;
    QVBoxLayout *m_rowsColumn = nullptr;
    QPushButton *m_more = nullptr;
    QWidget *m_mapBox = nullptr;
    QLabel *m_tileCard = nullptr;
    QWidget *m_selectedCard = nullptr;
    QWidget *m_attribution = nullptr;
    QPushButton *m_windowButton = nullptr;
    QWidget *m_body = nullptr;
};
