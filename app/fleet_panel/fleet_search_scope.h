#pragma once

#include "app/fleet_panel/map_fleet_search_filter.h"
#include "app/platform_data/live_map_asset.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the screen holds when it decides which search filter to show.
struct FleetSearchDisplayContext
{
    // The all-clients favourites list is shown.
    bool favouritesAcrossClients = false;
    // The controller shows a focused asset or an asset set.
    bool focusedAssetOrAssetSet = false;
    std::optional<QString> searchClientId;
    std::optional<QString> selectedClientId;
    bool canChooseClient = false;
    // Client id -> name of the bootstrap's client choices.
    QHash<QString, QString> bootstrapClientNames;
    // The map tools' "clients" data (id -> object with "name").
    QJsonObject toolsClients;
    QJsonObject metadata;
    QList<LiveMapAsset> assets;
    std::optional<QString> clientInForce;
};

// Where applying a chosen search result goes first.
enum class FleetSearchApplyRoute {
    // The screen is inactive or changing clients: nothing happens.
    ignore,
    // An asset without a client for a user who chooses clients: the
    // workspace's search-action opener takes it.
    openThroughSearchAction,
    // All clients are loaded, but not this asset: refresh, then apply.
    refreshThenApply,
    // The fleet already holds what the filter needs.
    apply,
    // Choose the filter's client (or resume it when it is the selected
    // one), then check it is in force.
    chooseClient,
    resumeClient,
    // Another client for a user who cannot choose clients: show it as the
    // search client, then check.
    showSearchClient,
};

// What the controller state is when a filter is applied.
struct FleetSearchApplyContext
{
    bool active = true;
    bool clientChanging = false;
    bool canChooseClient = false;
    bool allClients = false;
    bool loaded = false;
    bool loading = false;
    bool failed = false;
    bool focusedAsset = false;
    std::optional<QString> selectedClientId;
    std::optional<QString> clientInForce;
    // Whether the controller holds an asset with this id.
    std::function<bool(const QString &)> holdsAsset;
    // Whether any held asset matches a "client" filter with this id.
    std::function<bool(const QString &)> holdsClient;
};

// The fleet search filter of the live map: the text's edits, the filter in
// force and its pending fit, and the decisions around applying it. The
// screen owns one and does the waiting; this class keeps the rules.
class FleetSearchScope
{
public:
    const std::optional<MapFleetSearchFilter> &fleetSearchFilter() const
    {
        return m_fleetSearchFilter;
    }
    bool searchFilterFitPending() const { return m_searchFilterFitPending; }
    int fleetRequestGeneration() const { return m_fleetRequestGeneration; }
    const QString &lastSearchText() const { return m_lastSearchText; }

    // The handler of every change of the field's text. A user edit (the
    // text differs and the screen is not replacing it) starts a new fleet
    // request generation and drops the filter; true when it did.
    bool searchTextChanged(const QString &text);
    // Replaces the text through `replace` without dropping the filter, also
    // when `replace` throws.
    void setFleetSearchText(const QString &text,
                            const std::function<void(const QString &)> &replace);
    int nextGeneration() { return ++m_fleetRequestGeneration; }

    // The filter takes force, with a fit pending.
    void applyFilter(const MapFleetSearchFilter &filter);
    void clearFilter();
    // The pending fit is attempted now (once); false when none was pending.
    bool takePendingFit();

    // The filter to show: the one in force (a site labelled "#<id>" named
    // from the metadata or a matching asset once known), else the client in
    // force as a "client" filter, else none.
    std::optional<MapFleetSearchFilter>
    displayFilter(const FleetSearchDisplayContext &context) const;

    // "Site: North depot".
    static QString filterRowText(const MapFleetSearchFilter &filter);
    // The asset-set scope row: the label, then "n available · m with
    // location" and " · k unavailable" when some are.
    static QString assetSetScopeText(const QString &scopeLabel, int available, int withLocation,
                                     int unavailable);
    static FleetSearchApplyRoute applyRoute(const MapFleetSearchFilter &filter,
                                            const FleetSearchApplyContext &context);
    // After a client was loaded for a filter: the message when it is not
    // the filter's client in force, else none.
    static std::optional<QString> clientCheckMessage(const MapFleetSearchFilter &filter,
                                                     bool sessionExpired, bool hasError,
                                                     const std::optional<QString> &clientInForce);
    // The message of a fit attempt: none when it fitted.
    static std::optional<QString> fitMessage(bool visibleEmpty, bool fitted);

private:
    std::optional<MapFleetSearchFilter> namedSite(const MapFleetSearchFilter &filter,
                                                  const FleetSearchDisplayContext &context) const;

    QString m_lastSearchText;
    bool m_settingSearchText = false;
    std::optional<MapFleetSearchFilter> m_fleetSearchFilter;
    bool m_searchFilterFitPending = false;
    int m_fleetRequestGeneration = 0;
};
