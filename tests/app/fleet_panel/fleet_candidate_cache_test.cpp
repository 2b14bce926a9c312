#include "app/fleet_panel/fleet_candidate_cache.h"
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "tests/app/fleet_panel/sidebar_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

qsizetype placeOf(const QList<LiveMapAsset> &assets, const QString &id)
{
    return std::find_if(assets.begin(), assets.end(),
                        [&id](const LiveMapAsset &asset) { return asset.id() == id; })
        - assets.begin();
}

// The same fleet decoded from a reply: its records hold their ids as the
// reply's bytes, where records of Qt's objects hold strings.
QList<LiveMapAsset> decodedAgain(const QList<LiveMapAsset> &fleet)
{
    QJsonObject body;
    for (const LiveMapAsset &asset : fleet)
        body.insert(asset.id(), asset.json());
    LiveMapResponse reply;
    reply.status = 200;
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return detail::decodeFleetReply(reply);
}

} // namespace

// Whatever the cache patches or works out anew, its candidates are those a
// full pass over the newer fleet gives, with the newest records.
TEST(FleetCandidateCacheTest, PatchesOnlyWhereAFullPassGivesTheSameOrder)
{
    const QList<LiveMapAsset> objects = demoAssets(300);
    // The demo fleet's categories go round 1 to 5; the 4th asset is in 4.
    const QString id = objects.at(3).id();
    const auto merged = [id](QJsonObject patch) {
        return [id, patch](QList<LiveMapAsset> &assets) {
            LiveMapAsset &asset = assets[placeOf(assets, id)];
            asset = asset.merge(patch);
        };
    };
    // The same asset read again from its JSON: a record of its own, as a
    // reload of the fleet gives.
    const auto reloaded = [id](QJsonObject patch) {
        return [id, patch](QList<LiveMapAsset> &assets) {
            LiveMapAsset &asset = assets[placeOf(assets, id)];
            asset = LiveMapAsset::fromJson(id, asset.merge(patch).json());
        };
    };
    using Change = std::function<void(QList<LiveMapAsset> &)>;
    using Filter = std::function<void(MapFleetFilters &)>;
    const Filter none = [](MapFleetFilters &) {};
    const auto table = [](QString column) -> Filter {
        return [column](MapFleetFilters &f) {
            f.fleetTable = true;
            f.fleetSort = column;
        };
    };
    struct Case
    {
        const char *name;
        Change change;
        Filter filter;
        bool patched;
        int replaced;
    };
    const Case cases[] {
        {"nothing changed", [](QList<LiveMapAsset> &) {}, none, true, 0},
        {"a new status", merged({{u"status"_s, u"transporting"_s}}), none, true, 1},
        {"a new name under the reference sort", merged({{u"name"_s, u"Aardvark"_s}}), none, true,
         1},
        {"a change of an asset the filter leaves out", merged({{u"status"_s, u"transporting"_s}}),
         [](MapFleetFilters &f) { f.categoryFilterKey = u"category:1"_s; }, true, 0},
        {"a new reference sorts it elsewhere", merged({{u"reference"_s, u"AAA-0000"_s}}), none,
         false, 0},
        {"reloaded as it was under the reference sort", reloaded({}), none, true, 1},
        {"reloaded as it was under the name sort", reloaded({}),
         [](MapFleetFilters &f) { f.assetSort = MapAssetSort::name; }, true, 1},
        {"reloaded with a new status", reloaded({{u"status"_s, u"transporting"_s}}), none, true, 1},
        {"reloaded with a new reference", reloaded({{u"reference"_s, u"AAA-0000"_s}}), none, false,
         0},
        {"reloaded with a new name under the name sort", reloaded({{u"name"_s, u"Aardvark"_s}}),
         [](MapFleetFilters &f) { f.assetSort = MapAssetSort::name; }, false, 0},
        {"a new name under the name sort", merged({{u"name"_s, u"Aardvark"_s}}),
         [](MapFleetFilters &f) { f.assetSort = MapAssetSort::name; }, false, 0},
        {"another category moves it to another group",
         merged(
             {{u"categories"_s, QJsonArray {QJsonObject {{u"id"_s, 2}, {u"name"_s, u"Two"_s}}}}}),
         none, false, 0},
        {"a renamed asset enters the search", merged({{u"name"_s, u"Aardvark"_s}}),
         [](MapFleetFilters &f) { f.search = u"aardvark"_s; }, false, 0},
        {"statuses age with the clock", merged({{u"name"_s, u"Aardvark"_s}}),
         [](MapFleetFilters &f) { f.statusFilters = {LiveMapStatus::active}; }, false, 0},
        {"an asset gone", [](QList<LiveMapAsset> &assets) { assets.removeAt(7); }, none, false, 0},
        {"a new status under the table's reference sort",
         merged({{u"status"_s, u"transporting"_s}}), table(u"reference"_s), true, 1},
        {"a new name under the table's reported sort", merged({{u"name"_s, u"Aardvark"_s}}),
         table(u"reported"_s), true, 1},
        {"a new reference under the table's reference sort",
         merged({{u"reference"_s, u"AAA-0000"_s}}), table(u"reference"_s), false, 0},
        {"a new name under the table's name sort", merged({{u"name"_s, u"Aardvark"_s}}),
         table(u"name"_s), false, 0},
        {"a new site under the table's site sort", merged({{u"site_name"_s, u"Aardvark yard"_s}}),
         table(u"site"_s), false, 0},
        {"the table's status sort ages with the clock", merged({{u"name"_s, u"Aardvark"_s}}),
         table(u"status"_s), false, 0},
    };
    // The fleet may say which places changed, or leave the cache to compare
    // every record. A reloaded record of a decoded fleet has its id as a
    // string where the others have their reply's.
    const QList<LiveMapAsset> decoded = decodedAgain(objects);
    ASSERT_EQ(decoded.size(), objects.size());
    for (const QList<LiveMapAsset> *fleetOf : {&objects, &decoded})
        for (const bool placesKnown : {false, true})
            for (const Case &each : cases) {
                const QList<LiveMapAsset> &fleet = *fleetOf;
                SCOPED_TRACE(each.name);
                SCOPED_TRACE(fleetOf == &decoded ? "decoded" : "of Qt's objects");
                SCOPED_TRACE(placesKnown ? "places known" : "places compared");
                MapFleetFilters filters;
                each.filter(filters);
                FleetCandidateCache cache;
                const MapFleetScope before(fleetInputs(fleet));
                ASSERT_TRUE(cache.update(before, filters, false).full);

                QList<LiveMapAsset> newer = fleet;
                each.change(newer);
                const MapFleetScope after(fleetInputs(newer));
                // What the fleet would tell: the places whose records changed.
                std::vector<qsizetype> places;
                for (qsizetype at = 0; at < std::min(fleet.size(), newer.size()); ++at) {
                    if (!newer.at(at).sharesDataWith(fleet.at(at)))
                        places.push_back(at);
                }
                const FleetCandidateChange change
                    = cache.update(after, filters, true, placesKnown ? &places : nullptr);
                EXPECT_EQ(change.full, !each.patched);
                EXPECT_EQ(change.replaced.size(), each.replaced);

                const QList<LiveMapAsset> expected = after.filteredCandidates(filters);
                const QList<LiveMapAsset> &candidates = cache.candidates();
                ASSERT_EQ(candidates.size(), expected.size());
                for (qsizetype at = 0; at < expected.size(); ++at)
                    ASSERT_TRUE(candidates.at(at).sharesDataWith(expected.at(at))) << at;
                for (qsizetype place : change.replaced)
                    EXPECT_EQ(candidates.at(place).id(), id);
            }
}

// Another scope or other filters are always worked out anew.
TEST(FleetCandidateCacheTest, OtherInputsAreWorkedOutAnew)
{
    const QList<LiveMapAsset> fleet = demoAssets(50);
    const MapFleetScope scope(fleetInputs(fleet));
    FleetCandidateCache cache;
    MapFleetFilters filters;
    cache.update(scope, filters, false);
    EXPECT_FALSE(cache.update(scope, filters, true).full);
    EXPECT_TRUE(cache.update(scope, filters, false).full);
    filters.powerFilter = MapPowerFilter::internalLow;
    EXPECT_TRUE(cache.update(scope, filters, true).full);
    EXPECT_EQ(cache.candidates().size(), scope.filteredCandidates(filters).size());
}

// Patch after patch, each round's candidates are those of a full pass, with
// the newest record of every asset: also of the assets the round before
// changed and this one leaves alone.
TEST(FleetCandidateCacheTest, PatchesInARowKeepEveryRecordNewest)
{
    QList<LiveMapAsset> fleet = demoAssets(60);
    const MapFleetFilters filters;
    FleetCandidateCache cache;
    cache.update(MapFleetScope(fleetInputs(fleet)), filters, false);
    // The panel holds what it was handed until the next refresh; an older
    // list held longer is another holder's.
    QList<LiveMapAsset> held = cache.candidates();
    QList<LiveMapAsset> heldLonger;
    const QList<QList<qsizetype>> rounds {{3}, {8, 21}, {}, {3}, {40}, {8, 40}, {5}};
    for (qsizetype round = 0; round < rounds.size(); ++round) {
        SCOPED_TRACE(round);
        for (qsizetype at : rounds.at(round))
            fleet[at] = fleet.at(at).merge({{u"name"_s, u"Round %1"_s.arg(round)}});
        const MapFleetScope scope(fleetInputs(fleet));
        if (round == 3)
            heldLonger = held;
        const FleetCandidateChange change = cache.update(scope, filters, true);
        held = cache.candidates();
        ASSERT_FALSE(change.full);
        EXPECT_EQ(change.replaced.size(), rounds.at(round).size());

        const QList<LiveMapAsset> expected = scope.filteredCandidates(filters);
        ASSERT_EQ(held.size(), expected.size());
        for (qsizetype at = 0; at < expected.size(); ++at)
            ASSERT_TRUE(held.at(at).sharesDataWith(expected.at(at))) << at;
    }
    const QString id = fleet.at(3).id();
    EXPECT_EQ(heldLonger.at(placeOf(heldLonger, id)).name(), u"Round 0"_s);
}
