/*
 * Turns the filters in force, asset statuses and table columns into the chips, texts and menu
 * items of the fleet header. The functions hold no filter state: callers pass the current values
 * in and get new lists back, which they have to store themselves. Quick chips come from counting
 * assets per group or from counts made elsewhere, and toggleQuick turns a tapped chip into the
 * next status filter list. The order of quickGroups() ties these steps together, since it gives
 * both the bit numbers of quickGroupsOf and the positions in the counts.
 */
#include "app/fleet_panel/map_fleet_header_filters.h"

#include "app/fleet_panel/fleet_advanced_filters.h"
#include "app/platform_data/map_asset_status_filter.h"
#include "app/platform_data/map_fleet_table_layout.h"

using namespace Qt::StringLiterals;

namespace {

LiveMapStatusSet statusSet(const QList<LiveMapStatus> &statuses)
{
    LiveMapStatusSet set;
    for (LiveMapStatus status : statuses)
        set.insert(status);
    return set;
}

} // namespace

QString MapQuickStatusChip::text() const
{
    return group.label + u' ' + QString::number(count);
}

QString MapQuickStatusChip::key() const
{
    return u"map-quick-status-"_s + group.id;
}

bool MapFleetFilterState::hasAssetFilters() const
{
    // These four conditions are the ones filterChips draws chips for, so the chip list is
    // non-empty exactly when this is true. The two have to change together.
    return bucketLabel.has_value() || power != MapPowerFilter::all || !statusFilters.isEmpty()
        || watchlistRules > 0;
}

bool MapFleetFilterState::hasOtherFilters() const
{
    return hasAssetFilters() || categoryLabel.has_value() || treeNode || cluster || selectedOnly;
}

bool MapFleetFilterState::hasActiveFleetFilters() const
{
    // A search of blanks only does not count as a filter.
    return !search.trimmed().isEmpty() || hasOtherFilters();
}

const QList<MapQuickStatusGroup> &MapFleetHeaderFilters::quickGroups()
{
    using S = LiveMapStatus;
    // A group's position here is its bit and its count index, so reordering the list also changes
    // what stored counts or masks mean. The ids end up in the chip keys.
    static const QList<MapQuickStatusGroup> groups {
        {u"active"_s, u"Active"_s, u"green"_s, {S::active, S::transporting, S::preStartedInUse}},
        {u"normal"_s, u"Normal"_s, u"green"_s, {S::normal}},
        {u"no-comms"_s, u"No comms"_s, u"yellow"_s, {S::noComms24Hours, S::noComms72Hours}},
        {u"alerts"_s,
         u"Alerts"_s,
         u"red"_s,
         {S::immobilised, S::preStartFailed, S::preStartBreach}},
    };
    return groups;
}

QList<MapQuickStatusChip>
MapFleetHeaderFilters::quickChips(const QList<LiveMapAsset> &context,
                                  const QList<LiveMapStatus> &statusFilters, const QDateTime &now)
{
    // One pass: each asset's statuses are worked out once for every group.
    QList<int> counts(quickGroups().size(), 0);
    for (const LiveMapAsset &asset : context) {
        // An asset counts once per group but may count in several. One that is both active and
        // without comms for 24 hours gives bits 0 and 2, mask 5, so the chip counts can add up to
        // more than the fleet.
        const unsigned groups = quickGroupsOf(mapAssetStatuses(asset, now));
        for (qsizetype i = 0; i < counts.size(); ++i) {
            if (groups & (1u << i))
                ++counts[i];
        }
    }
    return quickChips(counts, statusFilters);
}

QList<MapQuickStatusChip>
MapFleetHeaderFilters::quickChips(const QList<int> &counts,
                                  const QList<LiveMapStatus> &statusFilters)
{
    const QList<MapQuickStatusGroup> &groups = quickGroups();
    QList<MapQuickStatusChip> chips;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // The chip starts as selected and loses that as soon as one of its statuses is not chosen.
        // With only noComms24Hours chosen, "No comms" stays unselected, and a tap adds
        // noComms72Hours. A count list that is too short reads as 0.
        MapQuickStatusChip chip {groups.at(i), counts.value(i), true};
        for (LiveMapStatus status : chip.group.statuses)
            chip.selected = chip.selected && statusFilters.contains(status);
        if (chip.count > 0 || chip.selected)
            chips.append(chip);
    }
    return chips;
}

unsigned MapFleetHeaderFilters::quickGroupsOf(const LiveMapStatusSet &statuses)
{
    // The sets are built once, on the first call, which relies on quickGroups() never changing.
    static const QList<LiveMapStatusSet> wanted = [] {
        QList<LiveMapStatusSet> sets;
        for (const MapQuickStatusGroup &group : quickGroups())
            sets.append(statusSet(group.statuses));
        return sets;
    }();
    unsigned groups = 0;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        // A group without statuses would match every asset; otherwise one shared status is enough.
        if (wanted.at(i).isEmpty() || wanted.at(i).intersects(statuses))
            groups |= 1u << i;
    }
    return groups;
}

QList<LiveMapStatus> MapFleetHeaderFilters::toggleQuick(const QList<LiveMapStatus> &statusFilters,
                                                        const MapQuickStatusChip &chip)
{
    QList<LiveMapStatus> next = statusFilters;
    for (LiveMapStatus status : chip.group.statuses) {
        // The chip's own flag decides, not the current list, so a tap does what the chip showed.
        // Adding skips statuses already present: {normal, active} with an unselected Active chip
        // becomes {normal, active, transporting, preStartedInUse}.
        if (chip.selected)
            next.removeAll(status);
        else if (!next.contains(status))
            next.append(status);
    }
    return next;
}

QList<MapFleetFilterChip> MapFleetHeaderFilters::filterChips(const MapFleetFilterState &state)
{
    using Kind = MapFleetFilterChip::Kind;
    QList<MapFleetFilterChip> chips;
    for (LiveMapStatus status : state.statusFilters) {
        // Only status chips carry a status and a colour. The status code makes each key distinct,
        // provided the filter list holds no status twice.
        chips.append({Kind::status, liveMapStatusLabel(status),
                      u"active-status-"_s + liveMapStatusCode(status), status,
                      liveMapStatusColour(status)});
    }
    if (state.power != MapPowerFilter::all) {
        chips.append({Kind::power, FleetAdvancedFilters::powerFilterLabel(state.power),
                      u"map-power-filter-chip"_s, std::nullopt, QString()});
    }
    if (state.bucketLabel) {
        chips.append({Kind::bucket, *state.bucketLabel, u"map-bucket-filter-chip"_s, std::nullopt,
                      QString()});
    }
    if (state.watchlistRules > 0) {
        chips.append({Kind::watchlist, watchlistChipLabel(state.watchlistRules),
                      u"map-watchlist-filter-chip"_s, std::nullopt, QString()});
    }
    return chips;
}

QString MapFleetHeaderFilters::watchlistChipLabel(int rules)
{
    // The platform's own wording, one rule or more.
    return u"Watchlist · %1 rules"_s.arg(rules);
}

std::optional<QString> MapFleetHeaderFilters::unknownWatchlistText(int assets)
{
    if (assets <= 0)
        return std::nullopt;
    if (assets == 1)
        return u"1 asset has unknown watchlist readings and is excluded."_s;
    return u"%1 assets have unknown watchlist readings and are excluded."_s.arg(assets);
}

std::optional<QString> MapFleetHeaderFilters::activeFiltersText(bool hasActiveFleetFilters,
                                                                int visible, int source)
{
    if (source <= 0)
        return std::nullopt;
    // The bar shows when a filter is on, even if it hides nothing ("Showing 12 of 12 assets"), and
    // also when fewer assets are visible without any filter.
    if (!hasActiveFleetFilters && visible >= source)
        return std::nullopt;
    return u"Showing %1 of %2 assets"_s.arg(visible).arg(source);
}

QString MapFleetHeaderFilters::categoryChipLabel(const QString &categoryLabel)
{
    return u"Category: "_s + categoryLabel;
}

QList<MapFleetColumnItem>
MapFleetHeaderFilters::columnItems(const QList<QPair<QString, QString>> &discovered,
                                   const QStringList &shown)
{
    QList<MapFleetColumnItem> items;
    for (const auto &[id, label] : discovered) {
        const bool isShown = shown.contains(id);
        // This mirrors the guards of toggleColumn: the last shown column cannot be hidden, and no
        // further one can be added once kMaxColumns are shown. If the two differ, the menu offers
        // items that do nothing.
        const bool enabled = isShown ? shown.size() >= 2 : shown.size() < kMaxColumns;
        items.append({id, label, isShown, enabled});
    }
    return items;
}

MapFleetTableColumns MapFleetHeaderFilters::toggleColumn(const MapFleetTableColumns &table,
                                                         const QString &column)
{
    MapFleetTableColumns next = table;
    if (table.columns.contains(column)) {
        // A refused change returns the table as it was, so a caller can detect it by comparing.
        if (table.columns.size() <= 1)
            return table;
        next.columns.removeAll(column);
    } else {
        if (table.columns.size() >= kMaxColumns)
            return table;
        next.columns.append(column);
    }
    // Hiding "reference" in {reference, name} while sorting by it gives a sort by name, ascending,
    // even if the order was descending. The test also runs after adding a column, so it repairs a
    // sort column that was missing before. With distinct ids at least one column remains, which
    // first() needs.
    if (!next.columns.contains(next.sort)) {
        next.sort = next.columns.first();
        next.ascending = true;
    }
    return next;
}

MapFleetTableColumns MapFleetHeaderFilters::defaultColumns()
{
    return {mapFleetDefaultColumns(), u"reference"_s, true};
}

QString MapFleetHeaderFilters::sortLabel(MapAssetSort sort)
{
    // Without a default case, compilers can warn about a new enumerator that has no label.
    // Reference, like any value outside the enumeration, reaches the final return.
    switch (sort) {
    case MapAssetSort::reference:
        break;
    case MapAssetSort::name:
        return u"Name"_s;
    case MapAssetSort::updated:
        return u"Last updated"_s;
    case MapAssetSort::status:
        return u"Status"_s;
    case MapAssetSort::site:
        return u"Site"_s;
    }
    return u"Reference"_s;
}

const QList<MapAssetSort> &MapFleetHeaderFilters::sortOrders()
{
    // The list is written by hand, so a new sort order is missing from it until it is added here
    // as well as in sortLabel.
    static const QList<MapAssetSort> orders {MapAssetSort::reference, MapAssetSort::name,
                                             MapAssetSort::updated, MapAssetSort::status,
                                             MapAssetSort::site};
    return orders;
}

QString MapFleetHeaderFilters::groupingLabel(MapAssetGrouping grouping)
{
    // Category takes the path out of the switch and shares the final return with unlisted values.
    switch (grouping) {
    case MapAssetGrouping::category:
        break;
    case MapAssetGrouping::distance:
        return u"Distance"_s;
    case MapAssetGrouping::none:
        return u"No grouping"_s;
    }
    return u"Category"_s;
}

const QList<MapAssetGrouping> &MapFleetHeaderFilters::groupings()
{
    // As with the sort orders, a new grouping has to be entered here by hand.
    static const QList<MapAssetGrouping> all {MapAssetGrouping::category,
                                              MapAssetGrouping::distance, MapAssetGrouping::none};
    return all;
}
