#pragma once

#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_status.h"
#include "app/platform_data/map_asset_grouping.h"
#include "app/platform_data/map_asset_sort.h"
#include "app/platform_data/map_asset_status_filter.h"
#include "app/platform_data/map_power_filter.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// One quick status chip's group: a colour and the statuses it stands for.
struct MapQuickStatusGroup
{
    QString id;
    QString label;
    QString colour;
    QList<LiveMapStatus> statuses;

    bool operator==(const MapQuickStatusGroup &) const = default;
};

// A quick status chip as the header shows it.
struct MapQuickStatusChip
{
    MapQuickStatusGroup group;
    int count = 0;
    bool selected = false;

    // "Active 12".
    QString text() const;
    // "map-quick-status-active".
    QString key() const;

    bool operator==(const MapQuickStatusChip &) const = default;
};

// The fleet filters in force, as the header reads them.
struct MapFleetFilterState
{
    // In the order they were chosen.
    QList<LiveMapStatus> statusFilters;
    MapPowerFilter power = MapPowerFilter::all;
    std::optional<QString> bucketLabel;
    int watchlistRules = 0;
    std::optional<QString> categoryLabel;
    bool treeNode = false;
    // The label of the tree node the fleet is scoped to.
    QString treeNodeLabel;
    bool cluster = false;
    bool selectedOnly = false;
    QString search;

    bool hasAssetFilters() const;
    // Any filter but the search text: what the Status view's "Reset
    // filters" clears.
    bool hasOtherFilters() const;
    bool hasActiveFleetFilters() const;

    bool operator==(const MapFleetFilterState &) const = default;
};

// One deletable chip of the filters in force.
struct MapFleetFilterChip
{
    enum class Kind { status, power, bucket, watchlist };

    Kind kind = Kind::status;
    QString label;
    QString key;
    // The status of a status chip, and the colour name of its dot.
    std::optional<LiveMapStatus> status;
    QString colour;
};

// A column of the table's columns menu.
struct MapFleetColumnItem
{
    QString id;
    QString label;
    bool shown = false;
    bool enabled = false;
};

// The table's columns and the column it sorts by.
struct MapFleetTableColumns
{
    QStringList columns;
    QString sort = QStringLiteral("reference");
    bool ascending = true;

    bool operator==(const MapFleetTableColumns &) const = default;
};

// What the fleet header decides about its chips, menus and the active
// filters bar; the widgets only show it.
class MapFleetHeaderFilters
{
public:
    MapFleetHeaderFilters() = delete;

    static constexpr int kMaxColumns = 128;

    // Active, Normal, No comms and Alerts, in that order.
    static const QList<MapQuickStatusGroup> &quickGroups();
    // The chips to show, counted over `context` (the fleet without the
    // status filter) at `now`: a group with no asset shows only while it
    // is selected.
    static QList<MapQuickStatusChip> quickChips(const QList<LiveMapAsset> &context,
                                                const QList<LiveMapStatus> &statusFilters,
                                                const QDateTime &now);
    // The same from each group's count, in the order of quickGroups().
    static QList<MapQuickStatusChip> quickChips(const QList<int> &counts,
                                                const QList<LiveMapStatus> &statusFilters);
    // The groups an asset with `statuses` counts in: bit i for group i.
    static unsigned quickGroupsOf(const LiveMapStatusSet &statuses);
    // A tap on the chip: a selected group's statuses all go, else all of
    // them are added after those already chosen.
    static QList<LiveMapStatus> toggleQuick(const QList<LiveMapStatus> &statusFilters,
                                            const MapQuickStatusChip &chip);

    // The status, power, bucket and watchlist chips, in that order.
    static QList<MapFleetFilterChip> filterChips(const MapFleetFilterState &state);
    // "Watchlist · 1 rules", "Watchlist · 3 rules".
    static QString watchlistChipLabel(int rules);
    // "1 asset has unknown watchlist readings and is excluded."; none for 0.
    static std::optional<QString> unknownWatchlistText(int assets);
    // "Showing 3 of 12 assets", or none when the bar does not show.
    static std::optional<QString> activeFiltersText(bool hasActiveFleetFilters, int visible,
                                                    int source);
    // "Category: Trucks".
    static QString categoryChipLabel(const QString &categoryLabel);

    // The items of the columns menu for `discovered` (id, label) pairs.
    static QList<MapFleetColumnItem> columnItems(const QList<QPair<QString, QString>> &discovered,
                                                 const QStringList &shown);
    // Shows or hides `column`: the last shown column stays, a new one goes
    // last, and a sort column that is gone gives way to the first shown
    // column, ascending.
    static MapFleetTableColumns toggleColumn(const MapFleetTableColumns &table,
                                             const QString &column);
    static MapFleetTableColumns defaultColumns();

    static QString sortLabel(MapAssetSort sort);
    static const QList<MapAssetSort> &sortOrders();
    static QString groupingLabel(MapAssetGrouping grouping);
    static const QList<MapAssetGrouping> &groupings();
};
