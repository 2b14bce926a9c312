#pragma once

#include "app/fleet_panel/map_fleet_search_filter.h"
#include "app/fleet_panel/map_fleet_search_rows.h"
#include "app/native_hub/native_hub_action.h"
#include "app/platform_data/live_map_asset.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class FleetSidebarList;
class LiveMapApi;
class MapFleetSearchResultsState;
class QScrollArea;
class QVBoxLayout;

// The fleet panel's search results: the account search over the hub
// (clients, customers, sites and assets of every permitted client) merged
// with what the loaded map answers itself (its clients, customers, sites and
// categories, and its own list of matching assets). Each row applies its
// hit to the map as a filter; an asset hit's menu opens its history or
// pre-start.
class FleetSearchResults : public QWidget
{
    Q_OBJECT

public:
    // What the screen hands in on every change of the search box, the fleet
    // or the counts; only a change of client, account, activity or trimmed
    // query searches again.
    struct Inputs
    {
        QPointer<LiveMapApi> api;
        std::optional<QString> accountId;
        QString query;
        bool active = false;
        QList<MapFleetSearchFilter> categoryHits;
        QList<MapFleetLocalEntity> localHits;
        std::function<std::optional<int>(const MapFleetSearchFilter &)> counter;
        // The loaded assets that match the text carry Bluetooth tags.
        QList<LiveMapAsset> taggedAssets;
        // assets() holds matching loaded assets.
        bool localList = false;
    };

    explicit FleetSearchResults(QWidget *parent = nullptr);
    ~FleetSearchResults() override;

    void setInputs(Inputs inputs);
    // The search box left for another body: nothing is searched meanwhile.
    void deactivate();
    MapFleetSearchResultsState &state() const { return *m_state; }
    // The rows drawn now.
    const QList<MapFleetSearchRow> &rows() const { return m_rows; }
    // The screen's own list of matching loaded assets, in search-result form.
    FleetSidebarList *assets() const { return m_assets; }
    // Taps the row with this key, as a click on it does; false without one.
    bool choose(const QString &key);

Q_SIGNALS:
    void filterChosen(const MapFleetSearchFilter &filter);
    // A hit's "History" or "Pre-start", with the hit's title.
    void actionChosen(const NativeHubAction &action, const QString &title);

protected:
    // The host's theme arrives as a new palette; the rows take its ink.
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *rowWidget(const MapFleetSearchRow &row);
    void fitRows(bool localList);
    void applyTheme();

    MapFleetSearchResultsState *m_state;
    Inputs m_inputs;
    QList<MapFleetSearchRow> m_rows;
    QStringList m_shownSignature;
    QScrollArea *m_scroll;
    QWidget *m_rowsHost;
    QVBoxLayout *m_rowsLayout;
    FleetSidebarList *m_assets;
};
