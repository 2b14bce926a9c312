/*
 * Checks that chip counts carried over from one refresh to the next equal those of a count from
 * scratch. A refresh goes from the fleet to a MapFleetScope, then through FleetCandidateCache,
 * whose reported change tells FleetHeaderCounts what to count again. The cache and the counts keep
 * state between refreshes, so both must see the refreshes in order. The second test breaks that
 * chain by hiding the chips for one refresh.
 */
#include "app/fleet_panel/fleet_header_counts.h"
#include "app/fleet_panel/map_fleet_header_filters.h"
#include "tests/app/fleet_panel/sidebar_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The star carries the selected state into the text, so one string comparison covers label, count,
// selection and order.
std::string chipTexts(const QList<MapQuickStatusChip> &chips)
{
    QStringList texts;
    for (const MapQuickStatusChip &chip : chips)
        texts.append(chip.text() + (chip.selected ? u"*"_s : u""_s));
    return texts.join(u", "_s).toStdString();
}

// The same ids in the same places: what the panel hands the candidate cache
// as a stream refresh.
bool samePlaces(const QList<LiveMapAsset> &before, const QList<LiveMapAsset> &after)
{
    // Equal sizes are needed before the loop, which reads both lists at the same index.
    if (before.size() != after.size())
        return false;
    for (qsizetype at = 0; at < after.size(); ++at) {
        if (before.at(at).id() != after.at(at).id())
            return false;
    }
    return true;
}

// The instant half the fleet's records have gone stale by.
QDateTime halfStale(const QList<LiveMapAsset> &fleet)
{
    // Records without a time are skipped, and at least one must have a time for the middle element
    // to exist. With 300 times the one at index 150 is taken, so about half the records are as old
    // or older.
    QList<QDateTime> times;
    for (const LiveMapAsset &asset : fleet) {
        if (asset.lastUpdated())
            times.append(*asset.lastUpdated());
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2)
        .addMSecs(std::chrono::milliseconds(LiveMapAsset::kStatusFallbackAge).count());
}

} // namespace

// Step by step through a stream's and a user's changes, the counts kept from
// one refresh to the next are those a full count gives, and stream refreshes
// count only what changed.
TEST(FleetHeaderCountsTest, IncrementalCountsMatchAFullRecountOverEveryKindOfChange)
{
    struct State
    {
        QList<LiveMapAsset> fleet;
        MapFleetFilters filters;
        QDateTime now;
    };
    // Captured by copy, as the returned function runs long after these arguments are gone. The
    // place must lie within the fleet as it is at that step.
    const auto merged = [](qsizetype place, QJsonObject patch) {
        return [place, patch](State &state) {
            state.fleet[place] = state.fleet.at(place).merge(patch);
        };
    };
    // Patches places 0, 3, 6 and so on, which makes 100 changed records in a fleet of 300.
    const auto statuses = [](QJsonObject patch) {
        return [patch](State &state) {
            for (qsizetype at = 0; at < state.fleet.size(); at += 3)
                state.fleet[at] = state.fleet.at(at).merge(patch);
        };
    };
    struct Step
    {
        const char *name;
        std::function<void(State &)> change;
        // Counted from the changed records alone.
        bool incremental;
    };
    // The steps build on each other, so their order matters. Place 6 must be renamed into the
    // search before it can change within it, and after the removal at 12, place 20 holds what was
    // at 21.
    const Step steps[] {
        {"the first fleet", [](State &) {}, false},
        {"nothing changed", [](State &) {}, true},
        {"one status changed", merged(4, {{u"status"_s, u"transporting"_s}}), true},
        {"a third of the fleet stopped", statuses({{u"status"_s, u"normal"_s}}), true},
        {"a third of the fleet set off", statuses({{u"status"_s, u"active"_s}}), true},
        {"an alert", merged(9, {{u"status"_s, u"immobilised"_s}}), true},
        {"the clock ages half the records",
         [](State &state) { state.now = halfStale(state.fleet); }, true},
        {"a search finds nothing", [](State &state) { state.filters.search = u"aardvark"_s; },
         false},
        {"a renamed asset enters the search", merged(6, {{u"name"_s, u"Aardvark"_s}}), false},
        {"a record changes within the search", merged(6, {{u"status"_s, u"no_comms_24_hours"_s}}),
         true},
        {"a renamed asset leaves the search", merged(6, {{u"name"_s, u"Zed"_s}}), false},
        {"the search is cleared", [](State &state) { state.filters.search.clear(); }, false},
        {"a status filter counts the fleet around it",
         [](State &state) { state.filters.statusFilters = {LiveMapStatus::active}; }, false},
        {"the status filter is cleared", [](State &state) { state.filters.statusFilters = {}; },
         false},
        {"an asset removed", [](State &state) { state.fleet.removeAt(12); }, false},
        {"a record after the removal", merged(20, {{u"status"_s, u"transporting"_s}}), true},
        {"the clock went back", [](State &state) { state.now = state.now.addSecs(-3600); }, true},
        {"a new fleet", [](State &state) { state.fleet = demoAssets(120); }, false},
        {"a record of the new fleet", merged(2, {{u"status"_s, u"immobilised"_s}}), true},
    };

    State state {demoAssets(300), {}, {}};
    // Starts half an hour before the middle record goes stale, so that the later clock step has
    // records to age without touching any of them.
    state.now = halfStale(state.fleet).addSecs(-1800);
    // These two live across the loop while the scope is made anew in each step; created inside it,
    // they would have nothing to carry over.
    FleetCandidateCache cache;
    FleetHeaderCounts counts;
    QList<LiveMapAsset> before;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.change(state);
        state.filters.now = state.now.toLocalTime();
        const MapFleetScope scope(fleetInputs(state.fleet));
        const MapTreeScope tree;
        // Before the first step the old list is empty, so the sizes differ and the first refresh
        // is a full one.
        const bool recordsOnly = samePlaces(before, state.fleet);
        const FleetCandidateChange change = cache.update(scope, state.filters, recordsOnly);
        before = state.fleet;
        // Unchanged places are not enough for a partial count: a rename that moves an asset in or
        // out of the search keeps its place and still gives a full change.
        EXPECT_EQ(!change.full, step.incremental);
        const QList<LiveMapAsset> visible = scope.inTreeScope(cache.candidates(), tree);
        counts.refreshed(scope, state.filters, tree, visible, change, state.now, true);

        // The reference result is counted from nothing, on a copy of the filters with ordering
        // turned off.
        MapFleetFilters counted = state.filters;
        counted.ordered = false;
        // Repeats the only status filter the steps use. A step with another status needs this line
        // changed too, or the expected selection is wrong.
        const QList<LiveMapStatus> chosen(state.filters.statusFilters.isEmpty()
                                              ? QList<LiveMapStatus> {}
                                              : QList<LiveMapStatus> {LiveMapStatus::active});
        const QList<MapQuickStatusChip> full = MapFleetHeaderFilters::quickChips(
            scope.statusContext(counted, tree), chosen, state.now);
        EXPECT_EQ(chipTexts(counts.quickChips(chosen)), chipTexts(full));
        QSet<QString> ids;
        for (const LiveMapAsset &asset : visible)
            ids.insert(asset.id());
        EXPECT_EQ(counts.visibleIds(visible), ids);
    }
}

// Hidden chips are not counted; shown again, they count the fleet afresh.
TEST(FleetHeaderCountsTest, ChipsHiddenInBetweenAreCountedAfresh)
{
    QList<LiveMapAsset> fleet = demoAssets(60);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    MapFleetFilters filters;
    filters.now = now.toLocalTime();
    FleetCandidateCache cache;
    FleetHeaderCounts counts;
    const MapTreeScope tree;
    const MapFleetScope first(fleetInputs(fleet));
    counts.refreshed(first, filters, tree, first.assets(), cache.update(first, filters, false), now,
                     true);

    fleet[0] = fleet.at(0).merge({{u"status"_s, u"immobilised"_s}});
    const MapFleetScope second(fleetInputs(fleet));
    // The last argument says whether chips are shown; false here makes this the hidden refresh.
    counts.refreshed(second, filters, tree, second.assets(), cache.update(second, filters, true),
                     now, false);
    EXPECT_TRUE(counts.quickChips({}).isEmpty());

    fleet[1] = fleet.at(1).merge({{u"status"_s, u"immobilised"_s}});
    const MapFleetScope third(fleetInputs(fleet));
    const FleetCandidateChange change = cache.update(third, filters, true);
    // Only asset 1 differs between the second and third fleet, so a partial change cannot tell of
    // asset 0, which changed while the chips were hidden. Counts carried over from the first
    // refresh would miss one alert.
    ASSERT_FALSE(change.full);
    counts.refreshed(third, filters, tree, third.assets(), change, now, true);
    EXPECT_EQ(chipTexts(counts.quickChips({})),
              chipTexts(MapFleetHeaderFilters::quickChips(third.assets(), {}, now)));
}
