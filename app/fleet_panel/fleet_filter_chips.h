#pragma once

#include "app/fleet_panel/map_fleet_header_filters.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

// What the filters block shows; the header makes it afresh at each change.
struct FleetFilterChipsState
{
    MapFleetFilterState filters;
    bool statisticsMode = false;
    // "Showing 3 of 12 assets" while the active filters bar shows.
    std::optional<QString> activeFiltersText;
    // The watchlist readings' state, read while the bar shows (the status
    // chips then carry no "Clear filters").
    bool watchlistLoading = false;
    std::optional<QString> watchlistError;
    int unknownWatchlistAssets = 0;
    // The Status view's copy: only the chips of the status, power, bucket
    // and watchlist filters with the watchlist readings' state; no bar,
    // category, tree or cluster, and no "Clear filters" (the view has its
    // own reset).
    bool statusOnly = false;

    bool operator==(const FleetFilterChipsState &) const = default;
};

// The filters block under the fleet header: the active filters bar with
// "Clear all", the tree node's and the category's chips, a chip per filter in force (statuses,
// power, statistics bucket, watchlist) with "Clear filters" when the bar
// does not show, and the watchlist readings' state. It keeps no state of
// its own and reports each deletion.
class FleetFilterChips : public QWidget
{
    Q_OBJECT

public:
    explicit FleetFilterChips(QWidget *parent = nullptr);

    void setState(const FleetFilterChipsState &state);
    const FleetFilterChipsState &state() const { return m_state; }
    // Whether the block has anything to show for `state`.
    static bool wanted(const FleetFilterChipsState &state);

Q_SIGNALS:
    void clearAllRequested();
    void resetRequested();
    void categoryCleared();
    void statusRemoved(LiveMapStatus status);
    void powerCleared();
    void bucketCleared();
    void watchlistCleared();
    void clusterCleared();
    void treeNodeCleared();
    void watchlistRetryRequested();

private:
    void rebuild();
    QWidget *chip(const QString &label, const QString &key, QWidget *avatar,
                  const QString &deleteTooltip, std::function<void()> onDelete);

    FleetFilterChipsState m_state;
    bool m_built = false;
    QVBoxLayout *m_layout;
};
