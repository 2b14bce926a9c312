#pragma once

#include "app/fleet_panel/map_fleet_search_filter.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

// What the per-result asset counts of the account search are made from;
// equal inputs give equal counts, so the counts are kept while they hold.
struct FleetSearchCountsInputs
{
    // The assets load or failed, the all-clients favourites list is shown,
    // a client choice is needed, or a focused asset or asset set is shown.
    bool unavailable = false;
    // The controller's asset revision and the number of assets: any change
    // of the screen's asset list moves one of them.
    quint64 assetRevision = 0;
    qsizetype assetCount = 0;
    QJsonObject metadata;
    std::optional<QString> selectedClientId;
    bool canChooseClient = false;
    QStringList bootstrapClientIds;
    bool allClients = false;
    bool toolsLoading = false;
    // The map tools' "clients" data.
    QJsonObject toolsClients;

    bool operator==(const FleetSearchCountsInputs &) const = default;
};

// The account search's asset counts per result, made once per set of
// inputs, and its local hits.
class FleetSearchCounts
{
public:
    // None while the counts cannot be known (the cache is dropped then).
    const MapFleetSearchAssetCounts *counts(const FleetSearchCountsInputs &inputs,
                                            const QList<LiveMapAsset> &assets);
    // Category names changed: the next call counts again.
    void invalidate();
    // How many times the counts were made, for tests of the cache.
    int builds() const { return m_builds; }

    // The selected client; else the single client of the bootstrap for a
    // user who cannot choose, plus every client of the tools' data.
    static QStringList knownClientIds(const FleetSearchCountsInputs &inputs);
    // The clients, customers and sites of the metadata that match the text,
    // empty while the counts are unavailable.
    static QList<MapFleetLocalEntity> localEntities(const FleetSearchCountsInputs &inputs,
                                                    const QString &searchText);

private:
    std::optional<FleetSearchCountsInputs> m_key;
    std::optional<MapFleetSearchAssetCounts> m_counts;
    int m_builds = 0;
};
