#pragma once

#include "app/fleet_panel/map_fleet_scope.h"
#include "app/platform_data/live_map_asset.h"

#include <QList>

#include <optional>
#include <vector>

// What an update of the fleet panel's candidates changed.
struct FleetCandidateChange
{
    // The candidates were worked out anew: any place may hold another
    // asset, or the same assets another order.
    bool full = true;
    // Without `full`: the places of the candidates whose records are newer.
    // No asset entered, left or moved, and none changed its categories.
    QList<qsizetype> replaced;
};

// The fleet panel's filtered and ordered candidates, kept from one refresh
// to the next. The stream changes a few thousand records a second and
// seldom what they are filtered or sorted by: the candidates then keep
// their places and take the newer records, instead of the whole fleet being
// filtered and sorted again.
class FleetCandidateCache
{
public:
    // The candidates of `scope` under `filters`. `recordsOnly`: since the
    // last update nothing but records of the same assets changed (the same
    // scope inputs and ids in the same places); `changed`, when known, the
    // places of the scope's assets whose records may have.
    FleetCandidateChange update(const MapFleetScope &scope, const MapFleetFilters &filters,
                                bool recordsOnly, const std::vector<qsizetype> *changed = nullptr);
    const QList<LiveMapAsset> &candidates() const { return m_candidates; }

private:
    // The filters, but for their clock.
    static MapFleetFilters keyOf(const MapFleetFilters &filters);
    bool patch(const MapFleetScope &scope, const MapFleetFilters &filters,
               const std::vector<qsizetype> *changed, QList<qsizetype> &replaced);
    // Each source place's candidate place, -1 for assets filtered out.
    const std::vector<qsizetype> &candidatePlaces();
    // A list equal to the candidates for the patch to write into: the one
    // handed out before them, caught up, once its holders have let it go.
    // Writing into a list that the panel and its list still share would
    // copy the whole fleet.
    QList<LiveMapAsset> takeSpare();

    // The source's records the candidates were taken from, while its owner
    // compares records to tell what changed, and its size.
    QList<LiveMapAsset> m_source;
    qsizetype m_sourceSize = 0;
    std::optional<MapFleetFilters> m_filters;
    QList<LiveMapAsset> m_candidates;
    // The candidates before the last patch, and the places it replaced.
    QList<LiveMapAsset> m_spare;
    QList<qsizetype> m_spareBehind;
    std::optional<std::vector<qsizetype>> m_places;
};
