/*
 * Checks how the recorded places of activity rows become addresses and nearby fuel stations, with
 * a demo platform answering the map search requests. The tests build rows with placeAt() and
 * row(), hand them to a repository and then read DemoMapSearch, which logs the requested paths and
 * can be told to fail or stall. That log belongs to the shared platform, so a test clears it
 * before counting afresh. Spacing between requests is checked on a fake clock for exact waits and
 * on the real one for lookups asked together. Later tests hide the view, dispose the repository or
 * switch the account, some of them in the middle of a lookup.
 */
#include "app/asset_inspector/activity/native_asset_activity_location_repository.h"
#include "tests/app/asset_inspector/activity/activity_test_support.h"
#include "tools/demo_platform/routes/map_search_routes.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

// Both paths are written as DemoMapSearch logs them, so a test can compare a whole request list in
// order. kReverse also names the route that the spacing test wraps.
const QString kReverse = u"/search/geocode/v6/reverse"_s;
const QString kStations = u"/search/searchbox/v1/category/gas_station"_s;

// The station lookup is off by default, so a place built from two arguments leads to an address
// request at most.
AssetActivityLocation placeAt(double latitude, double longitude, bool stationLookup = false)
{
    AssetActivityLocation place;
    place.label = u"Location"_s;
    place.latitude = latitude;
    place.longitude = longitude;
    place.stationLookup = stationLookup;
    return place;
}

// The id is the kind's name plus ":1", so two rows of one kind share an id. The tests tell lookups
// apart by coordinates, not by row.
AssetActivityItem row(AssetActivityKind kind, QList<AssetActivityLocation> places)
{
    AssetActivityItem item;
    item.kind = kind;
    item.id = assetActivityKindName(kind) + u":1"_s;
    item.recordedLocations = std::move(places);
    return item;
}

// A clock that moves only when the repository waits, or a test moves it.
struct FakeClock
{
    // Starts one hour past the clock's epoch, so it differs from a default-constructed time point.
    steady_clock::time_point now = steady_clock::time_point(hours(1));
    QList<milliseconds> waits;
};

class NativeAssetActivityLocationRepositoryTest : public ActivityPlatformTest
{
protected:
    static DemoMapSearch &search() { return demo().state().feature<DemoMapSearch>(); }

    // Without a clock, now and sleep keep their defaults and the test runs in real time. With one,
    // both lambdas share ownership of it, so it lives as long as the options or their copies do.
    NativeAssetActivityLocationOptions options(std::shared_ptr<FakeClock> clock = nullptr) const
    {
        NativeAssetActivityLocationOptions options;
        options.mapServiceOrigin = demo().origin();
        if (clock) {
            options.now = [clock] { return clock->now; };
            // Ends without suspending: the wait is logged and added to the clock, so 125 ms cost
            // no real time, yet the next call of now sees them pass.
            options.sleep = [clock](milliseconds wait) -> QCoro::Task<void> {
                clock->waits.append(wait);
                clock->now += wait;
                co_return;
            };
        }
        return options;
    }

    QList<ResolvedAssetActivityLocation> resolve(NativeAssetActivityLocationRepository &repository,
                                                 AssetActivityItem item)
    {
        return awaitTask(repository.resolve(std::move(item)), seconds(20));
    }
};

} // namespace

TEST_F(NativeAssetActivityLocationRepositoryTest, ARefuelGetsItsAddressAndTheNearestOpenStation)
{
    const auto api = signedInApi();
    NativeAssetActivityLocationRepository repository(
        *api, [] { return true; }, std::nullopt, options());
    const QList<ResolvedAssetActivityLocation> places
        = resolve(repository, row(AssetActivityKind::refuel, {placeAt(-27.5, 153.01, true)}));
    ASSERT_EQ(places.size(), 1);
    ASSERT_TRUE(places[0].address);
    // Only the end is compared, which leaves the start of the address line open.
    EXPECT_TRUE(places[0].address->endsWith(u"Survey Lane, Demo Flats QLD 4000, Australia"_s));
    ASSERT_TRUE(places[0].station) << "the closed station is nearer, the café is no station";
    EXPECT_EQ(places[0].station->name, u"Demo Fuel Depot Road"_s);
    // Accepts 89 to 92 metres, which leaves room for the way the distance is computed but not for
    // another station.
    EXPECT_NEAR(places[0].station->distanceMetres, 90.5, 1.5);
    // The order counts too: the address is asked for first, the station second.
    EXPECT_EQ(search().paths, (QStringList {kReverse, kStations}));
}

TEST_F(NativeAssetActivityLocationRepositoryTest, LookupsAreSharedAndMadeOnlyWhereTheyCanHelp)
{
    // One repository serves the whole table, so the cases depend on their order: "the same key
    // again" expects no request because the case before it has already been answered. Other cases
    // use coordinates of their own, so that a kept answer cannot hide a missing request.
    const auto api = signedInApi();
    NativeAssetActivityLocationRepository repository(
        *api, [] { return true; }, std::nullopt, options());
    AssetActivityLocation recorded = placeAt(-27.6, 153.1, true);
    // The spaces check trimming; the expected address further down is "1 Pump Street".
    recorded.address = u"  1 Pump Street  "_s;
    // Each case lists the exact requests it may cause. The two trip places lie 0.000003 degrees
    // apart, about 0.3 m, and share one lookup. The place at longitude 179.999 is 0.001 degrees
    // from the antimeridian, roughly 111 m, and like the one near the pole it gets an address
    // request but no station request.
    const struct
    {
        const char *name;
        AssetActivityItem item;
        QStringList paths;
    } cases[] = {
        {"two places on one key",
         row(AssetActivityKind::trip, {placeAt(-27.400001, 153.0), placeAt(-27.400004, 153.0)}),
         {kReverse}},
        {"the same key again", row(AssetActivityKind::stop, {placeAt(-27.4, 153.0)}), {}},
        {"a placeholder of a refuel",
         row(AssetActivityKind::refuel, {AssetActivityLocation::placeholder(u"Location"_s)}),
         {}},
        {"a refuel place without a station lookup",
         row(AssetActivityKind::refuel, {placeAt(-27.7, 153.2)}),
         {kReverse}},
        {"a station lookup outside a refuel",
         row(AssetActivityKind::trip, {placeAt(-27.8, 153.3, true)}),
         {kReverse}},
        {"a recorded address", row(AssetActivityKind::refuel, {recorded}), {kStations}},
        {"near the pole", row(AssetActivityKind::refuel, {placeAt(89.95, 10, true)}), {kReverse}},
        {"against the antimeridian",
         row(AssetActivityKind::refuel, {placeAt(0.5, 179.999, true)}),
         {kReverse}},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        search().paths.clear();
        const auto places = resolve(repository, item.item);
        // A place that causes no request, such as the placeholder, still needs its entry in the
        // result.
        EXPECT_EQ(places.size(), item.item.locations().size());
        EXPECT_EQ(search().paths, item.paths);
    }
    // Asks for the recorded place a second time: the station found during the table must come from
    // what the repository kept, with no new request.
    search().paths.clear();
    const auto places = resolve(repository, row(AssetActivityKind::refuel, {recorded}));
    EXPECT_EQ(places[0].address, u"1 Pump Street"_s);
    EXPECT_TRUE(places[0].station);
    EXPECT_TRUE(search().paths.isEmpty());
}

TEST_F(NativeAssetActivityLocationRepositoryTest, RequestsStartAtLeast125MillisecondsApart)
{
    auto clock = std::make_shared<FakeClock>();
    // The first request takes 200 ms of the fake clock: the second needs no
    // wait, the third waits the whole spacing.
    Router &router = demo().platform().router();
    // Fetched before the route is replaced. Looked up inside the wrapper, it would find the
    // wrapper itself and call that without end.
    const Router::AsyncHandler reverse = router.handler("GET", kReverse);
    router.addAsync("GET", kReverse, [clock, reverse](DemoRequest request) {
        // The log is still empty only for the first request, so only that one moves the clock.
        if (demo().state().feature<DemoMapSearch>().paths.isEmpty())
            clock->now += milliseconds(200);
        return reverse(std::move(request));
    });
    const auto api = signedInApi();
    NativeAssetActivityLocationRepository repository(
        *api, [] { return true; }, std::nullopt, options(clock));
    // The four lookups are started before one is awaited, so they compete for the same spacing.
    // Their latitudes run from -27.00 to -27.03, which gives four keys and thus four requests.
    std::vector<QCoro::Task<QList<ResolvedAssetActivityLocation>>> lookups;
    for (int i = 0; i < 4; ++i)
        lookups.push_back(
            repository.resolve(row(AssetActivityKind::stop, {placeAt(-27.0 - i * 0.01, 153.0)})));
    for (auto &lookup : lookups)
        EXPECT_TRUE(awaitTask(std::move(lookup), seconds(20))[0].address);
    // Puts the plain handler back, as the router belongs to the shared platform and would
    // otherwise keep the wrapper and its clock after this test.
    router.addAsync("GET", kReverse, reverse);

    // In fake time the first request starts at 0 and ends at 200, so the second may start at 200
    // at once. The third then waits until 325 and the fourth until 450, which makes two waits of
    // 125 ms.
    EXPECT_EQ(clock->waits, (QList<milliseconds> {milliseconds(125), milliseconds(125)}));
    EXPECT_EQ(search().paths.size(), 4);
    // One at a time: each request arrived after the one before had ended.
    for (qsizetype i = 1; i < search().arrivals.size(); ++i)
        EXPECT_LE(search().arrivals[i - 1], search().arrivals[i]);
}

// On the real clock, as the views run it: lookups asked together of a
// repository that has answered before must all be answered too, the later
// ones after their wait for the spacing.
TEST_F(NativeAssetActivityLocationRepositoryTest, LookupsAskedTogetherLaterAreAllAnswered)
{
    const auto api = signedInApi();
    NativeAssetActivityLocationRepository repository(
        *api, [] { return true; }, std::nullopt, options());
    // Gives the repository an earlier request to keep its distance from, so the rounds below do
    // not begin on a fresh one.
    ASSERT_TRUE(
        resolve(repository, row(AssetActivityKind::stop, {placeAt(-27.3, 153.0)}))[0].address);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QCoro::Task<QList<ResolvedAssetActivityLocation>> start = repository.resolve(
            row(AssetActivityKind::stop, {placeAt(-27.31 - round * 0.1, 153.0)}));
        // Started before the first task is awaited, so both are pending together. The coordinates
        // are new in each round, -27.31 and -27.32, then -27.41 and -27.42, so none is answered
        // from an earlier lookup.
        QCoro::Task<QList<ResolvedAssetActivityLocation>> finish = repository.resolve(
            row(AssetActivityKind::stop, {placeAt(-27.32 - round * 0.1, 153.0)}));
        EXPECT_TRUE(awaitTask(std::move(start), seconds(20))[0].address);
        EXPECT_TRUE(awaitTask(std::move(finish), seconds(20))[0].address);
    }
    // One request from the first lookup plus two rounds of two.
    EXPECT_EQ(search().paths.size(), 5);
}

TEST_F(NativeAssetActivityLocationRepositoryTest, TheServiceFailingOnlyLeavesPlacesUnnamed)
{
    NativeAssetActivityLocationOptions quick = options();
    // A tenth of the 3-second stall below, so that case ends by the time-out and not by a late
    // answer.
    quick.requestTimeout = milliseconds(300);
    const struct
    {
        const char *name;
        std::function<void()> setUp;
    } cases[] = {
        {"500", [] { search().failure = 500; }},
        {"stalled past the time-out", [] { search().stall = seconds(3); }},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        // The reset comes before setUp(), or it would wipe the failure just set; it also clears
        // what the previous case left. Sign-in follows on the reset platform.
        demo().reset();
        item.setUp();
        const auto api = signedInApi();
        NativeAssetActivityLocationRepository repository(
            *api, [] { return true; }, std::nullopt, quick);
        const auto places
            = resolve(repository, row(AssetActivityKind::refuel, {placeAt(-27.5, 153.01, true)}));
        // resolve() returns normally here: a failed lookup yields an entry without address or
        // station, not an exception.
        EXPECT_EQ(places[0], ResolvedAssetActivityLocation());
    }
}

// A view hidden while its places were being looked up asks again once shown:
// the failure of the hidden moment is not its answer for good.
TEST_F(NativeAssetActivityLocationRepositoryTest, AViewShownAgainGetsTheAnswersItMissed)
{
    const auto api = signedInApi();
    // Shared with the repository's callback, so changing it here changes what the next visibility
    // check sees.
    auto active = std::make_shared<bool>(true);
    NativeAssetActivityLocationRepository repository(
        *api, [active] { return *active; }, std::nullopt, options());
    const AssetActivityItem stop = row(AssetActivityKind::stop, {placeAt(-27.5, 153.01)});

    search().stall = seconds(1);
    QCoro::Task<QList<ResolvedAssetActivityLocation>> hidden = repository.resolve(stop);
    // Waits until the request has reached the platform, so the view is hidden in the middle of a
    // lookup and not before it.
    ASSERT_TRUE(awaitCondition([] { return !search().paths.isEmpty(); }, seconds(10)));
    *active = false;
    EXPECT_EQ(failureOf(std::move(hidden)), u"Asset activity is no longer visible."_s);

    search().stall = {};
    *active = true;
    EXPECT_TRUE(resolve(repository, stop)[0].address);
}

TEST_F(NativeAssetActivityLocationRepositoryTest, AfterDisposeNothingIsAskedOrAnswered)
{
    const auto api = signedInApi();
    NativeAssetActivityLocationRepository repository(
        *api, [] { return true; }, std::nullopt, options());
    // The answer is held back long enough for dispose() to run while the lookup is still waiting.
    search().stall = seconds(5);
    QCoro::Task<QList<ResolvedAssetActivityLocation>> running
        = repository.resolve(row(AssetActivityKind::stop, {placeAt(-27.5, 153.01)}));
    ASSERT_TRUE(awaitCondition([] { return !search().paths.isEmpty(); }, seconds(10)));
    repository.dispose();
    EXPECT_EQ(failureOf(std::move(running)), u"Asset activity is no longer visible."_s);
    // Removes the entry of the interrupted lookup, so the last check sees only what is asked after
    // dispose(). The new coordinates rule out an answer kept from before.
    search().paths.clear();
    EXPECT_EQ(failureOf(repository.resolve(row(AssetActivityKind::stop, {placeAt(-28, 153)}))),
              u"Asset activity is no longer visible."_s);
    EXPECT_TRUE(search().paths.isEmpty());
}

TEST_F(NativeAssetActivityLocationRepositoryTest, AnotherAccountGetsNoAnswer)
{
    const auto api = signedInApi();
    // The account expected here is not the signed-in one, so the lookup must be refused before a
    // request goes out.
    NativeAssetActivityLocationRepository stranger(
        *api, [] { return true; }, u"999"_s, options());
    const LiveMapException refused = liveMapFailureOf(
        stranger.resolve(row(AssetActivityKind::stop, {placeAt(-27.5, 153.01)})));
    EXPECT_EQ(refused.message(), u"Your account changed. Reopen asset activity."_s);
    EXPECT_FALSE(refused.sessionExpired());
    EXPECT_TRUE(search().paths.isEmpty());

    // An undisturbed run first counts how often the session is read for a refuel with both
    // lookups. The loop then repeats that run and switches the account at a different read each
    // time, so no single check can be dropped unnoticed.
    auto counting = std::make_shared<Reads>();
    {
        const auto counted = switchingApi(counting);
        NativeAssetActivityLocationRepository repository(
            *counted, [] { return true; }, u"101"_s, options());
        resolve(repository, row(AssetActivityKind::refuel, {placeAt(-27.5, 153.01, true)}));
    }
    // Keeps the loop from passing on too few reads: a count of 5 gives four runs, with the switch
    // at reads 2, 3, 4 and 5.
    ASSERT_GT(counting->count, 4);
    // The first read pins whichever account it finds.
    for (int at = 2; at <= counting->count; ++at) {
        SCOPED_TRACE(at);
        // Counter, API and repository are new in each run, as a kept answer or an advanced count
        // would move the switch to another point.
        auto reads = std::make_shared<Reads>();
        reads->switchAt = at;
        const auto switching = switchingApi(reads);
        NativeAssetActivityLocationRepository repository(
            *switching, [] { return true; }, u"101"_s, options());
        const QString failure = failureOf(
            repository.resolve(row(AssetActivityKind::refuel, {placeAt(-27.5, 153.01, true)})));
        EXPECT_TRUE(isAccountChange(failure)) << failure.toStdString();
    }
}

TEST_F(NativeAssetActivityLocationRepositoryTest, ATripsTwoPlacesResolveOnTheRealClockAfterAnAnswer)
{
    // As the activity panel has it: its client has answered once (the map
    // bootstrap of the feed), the account is named, and the clock is the
    // wall's.
    const auto api = signedInApi();
    awaitTask(api->bootstrap(), seconds(20));
    NativeAssetActivityLocationRepository repository(
        *api, [] { return true; }, QString::number(DemoPlatformFixture::kDemoManagerId), options());
    const QList<ResolvedAssetActivityLocation> places
        = resolve(repository,
                  row(AssetActivityKind::trip, {placeAt(-27.46, 153.03), placeAt(-27.47, 153.04)}));
    ASSERT_EQ(places.size(), 2);
    EXPECT_TRUE(places[0].address);
    EXPECT_TRUE(places[1].address) << "the second place is not held back";
    // Two address requests and no station request, since the row is a trip.
    EXPECT_EQ(search().paths, (QStringList {kReverse, kReverse}));
}
