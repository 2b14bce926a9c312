#include "app/history/trips_stops/history_report_locations.h"
#include "app/history/trips_stops/history_trip_locations.h"
#include "app/history/trips_stops/history_trips_stops_report.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tools/demo_platform/routes/map_routes.h"
#include "tools/demo_platform/routes/map_search_routes.h"

using namespace Qt::StringLiterals;

namespace {

AssetActivityLocation placeAt(double latitude, double longitude)
{
    AssetActivityLocation place;
    place.label = u"Stop"_s;
    place.latitude = latitude;
    place.longitude = longitude;
    return place;
}

class HistoryReportLocationsTest : public EndpointsPlatformTest
{
protected:
    void TearDown() override
    {
        demo().state().feature<DemoMapPage>().refusal = 0;
        EndpointsPlatformTest::TearDown();
    }

    static DemoMapSearch &search() { return demo().state().feature<DemoMapSearch>(); }

    HistoryReportLocations::Hooks hooks()
    {
        HistoryReportLocations::Hooks hooks;
        hooks.isActive = [this] { return active; };
        hooks.onAuthExpired = [this] { ++expired; };
        hooks.onChanged = [this] { ++changes; };
        hooks.options.mapServiceOrigin = demo().origin();
        return hooks;
    }

    bool active = true;
    int expired = 0;
    int changes = 0;
};

TEST_F(HistoryReportLocationsTest, EachPlaceIsLookedUpOnceAndRecordedOnesNever)
{
    const auto api = signedInApi();
    HistoryReportLocations locations(api.get(), hooks());
    search().paths.clear();
    const AssetActivityLocation place = placeAt(-27.5, 153.01);
    awaitTask(locations.resolve(place), std::chrono::seconds(20));
    const QString key = historyTripsStopsLocationKey(place);
    ASSERT_TRUE(locations.resolved().contains(key));
    EXPECT_TRUE(locations.resolved().value(key).endsWith(u"Australia"_s));
    EXPECT_EQ(changes, 1);

    AssetActivityLocation recorded = placeAt(-27.6, 153.2);
    recorded.address = u"1 Pump St"_s;
    awaitTask(locations.resolve(place), std::chrono::seconds(20));
    awaitTask(locations.resolve(recorded), std::chrono::seconds(20));
    awaitTask(locations.resolve(placeAt(0, 0)), std::chrono::seconds(20));
    EXPECT_EQ(search().paths.size(), 1);

    locations.clear();
    EXPECT_TRUE(locations.resolved().isEmpty());
    EXPECT_EQ(locations.generation(), 1);
}

TEST_F(HistoryReportLocationsTest, PlacesAskedTogetherAreAllAnswered)
{
    const auto api = signedInApi();
    HistoryReportLocations locations(api.get(), hooks());
    QCoro::Task<void> start = locations.resolve(placeAt(-27.56979, 152.92511));
    QCoro::Task<void> finish = locations.resolve(placeAt(-27.2398, 153.1951));
    awaitTask(std::move(start), std::chrono::seconds(20));
    awaitTask(std::move(finish), std::chrono::seconds(20));
    EXPECT_EQ(locations.resolved().size(), 2);
}

TEST_F(HistoryReportLocationsTest, AnAnswerAfterAClearIsDropped)
{
    const auto api = signedInApi();
    HistoryReportLocations locations(api.get(), hooks());
    QCoro::Task<void> pending = locations.resolve(placeAt(-27.51, 153.02));
    locations.clear();
    awaitTask(std::move(pending), std::chrono::seconds(20));
    EXPECT_TRUE(locations.resolved().isEmpty());
    EXPECT_EQ(changes, 0);
}

TEST_F(HistoryReportLocationsTest, ARefusedMapPageStopsLookUpsForGood)
{
    const auto api = signedInApi();
    HistoryReportLocations locations(api.get(), hooks());
    demo().state().feature<DemoMapPage>().refusal = 403;
    search().paths.clear();
    awaitTask(locations.resolve(placeAt(-27.52, 153.03)), std::chrono::seconds(20));
    EXPECT_TRUE(locations.refused());
    EXPECT_FALSE(locations.active());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(expired, 0);

    demo().state().feature<DemoMapPage>().refusal = 0;
    awaitTask(locations.resolve(placeAt(-27.53, 153.04)), std::chrono::seconds(20));
    EXPECT_TRUE(locations.resolved().isEmpty());
    EXPECT_TRUE(search().paths.isEmpty());
}

TEST_F(HistoryReportLocationsTest, RepositoryRefusesOnceNoLongerCurrent)
{
    const auto api = signedInApi();
    bool current = true;
    HistoryTripLocationRepository repository(
        *api, [&current] { return current; }, hooks().options);
    AssetActivityLocation recorded = placeAt(-27.6, 153.2);
    recorded.address = u"  2 Dock Rd "_s;
    EXPECT_EQ(awaitTask(repository.resolve(recorded), std::chrono::seconds(20)), u"2 Dock Rd"_s);
    current = false;
    const LiveMapException gone = liveMapFailureOf(repository.resolve(recorded));
    EXPECT_EQ(gone.message(), u"Trips are no longer visible."_s);
    EXPECT_FALSE(gone.sessionExpired());
    current = true;
    repository.dispose();
    repository.dispose();
    EXPECT_EQ(liveMapFailureOf(repository.resolve(recorded)).message(),
              u"Trips are no longer visible."_s);
}

} // namespace
