/*
 * Checks how the trips and stops report turns coordinates into addresses, using a signed-in client
 * against the demo platform. Most tests drive HistoryReportLocations directly: resolve() is
 * awaited, then the resolved map, the change count and the paths recorded by the demo's search
 * show what was asked and kept. One test goes through the whole content widget by opening its
 * cards, and the last one uses the repository beneath on its own. The demo's refusal and recorded
 * paths are platform state, so tests that count requests clear the paths first and TearDown lifts
 * the refusal.
 */
#include "app/history/records/gauge_time.h"
#include "app/history/trips_stops/history_report_locations.h"
#include "app/history/trips_stops/history_trip_locations.h"
#include "app/history/trips_stops/history_trips_stops_content.h"
#include "app/history/trips_stops/history_trips_stops_report.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "tests/app/history/history_fixtures.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tools/demo_platform/routes/map_routes.h"
#include "tools/demo_platform/routes/map_search_routes.h"

#include <QApplication>
#include <QJsonArray>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Leaves the address unset, so resolving the place needs a look-up; tests of recorded addresses
// fill it in themselves.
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

    // The callbacks capture the fixture and count into its fields, so a test can tell a change
    // from an expired session. The look-ups are pointed at the demo's origin.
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
    // Cleared after signing in and before the first look-up, so the size checked at the end counts
    // this test's searches alone.
    search().paths.clear();
    const AssetActivityLocation place = placeAt(-27.5, 153.01);
    awaitTask(locations.resolve(place), std::chrono::seconds(20));
    const QString key = historyTripsStopsLocationKey(place);
    ASSERT_TRUE(locations.resolved().contains(key));
    EXPECT_TRUE(locations.resolved().value(key).endsWith(u"Australia"_s));
    EXPECT_EQ(changes, 1);

    AssetActivityLocation recorded = placeAt(-27.6, 153.2);
    recorded.address = u"1 Pump St"_s;
    // None of these three may search: the first place is already answered, the second has a
    // recorded address, and 0, 0 does not count as a position. The total therefore stays at 1.
    awaitTask(locations.resolve(place), std::chrono::seconds(20));
    awaitTask(locations.resolve(recorded), std::chrono::seconds(20));
    awaitTask(locations.resolve(placeAt(0, 0)), std::chrono::seconds(20));
    EXPECT_EQ(search().paths.size(), 1);

    locations.clear();
    EXPECT_TRUE(locations.resolved().isEmpty());
    // Each clear moves the generation on, here from 0 to 1, which lets an answer begun earlier be
    // told apart from a current one.
    EXPECT_EQ(locations.generation(), 1);
}

TEST_F(HistoryReportLocationsTest, PlacesAskedTogetherAreAllAnswered)
{
    const auto api = signedInApi();
    HistoryReportLocations locations(api.get(), hooks());
    // Both look-ups are started before either is awaited, since a QCoro task runs as soon as it is
    // called. Awaiting them one by one would not bring them together.
    QCoro::Task<void> start = locations.resolve(placeAt(-27.56979, 152.92511));
    QCoro::Task<void> finish = locations.resolve(placeAt(-27.2398, 153.1951));
    awaitTask(std::move(start), std::chrono::seconds(20));
    awaitTask(std::move(finish), std::chrono::seconds(20));
    EXPECT_EQ(locations.resolved().size(), 2);
}

// A card opened after others were answered asks for its start and finish
// together; the finish waits out the spacing and must still be answered.
TEST_F(HistoryReportLocationsTest, PlacesAskedTogetherInARunningViewAreAllAnswered)
{
    const auto api = signedInApi();
    HistoryReportLocations locations(api.get(), hooks());
    // One answered look-up comes first, so that the pair below falls under the spacing between
    // requests.
    awaitTask(locations.resolve(placeAt(-27.47, 153.02)), std::chrono::seconds(20));
    ASSERT_EQ(locations.resolved().size(), 1);
    QCoro::Task<void> start = locations.resolve(placeAt(-27.56979, 152.92511));
    QCoro::Task<void> finish = locations.resolve(placeAt(-27.2398, 153.1951));
    awaitTask(std::move(start), std::chrono::seconds(20));
    awaitTask(std::move(finish), std::chrono::seconds(20));
    EXPECT_EQ(locations.resolved().size(), 3);
    // One change per answer: 1 for the first place and 2 for the pair.
    EXPECT_EQ(changes, 3);
}

// As the history tab runs it: one card answered, then another opened whose
// start and finish have no recorded address.
TEST_F(HistoryReportLocationsTest, AnOpenedCardGetsBothItsPlacesNamed)
{
    using namespace historyfixture;
    const auto api = signedInApi();
    HistoryTripsStopsContent content(
        api.get(), {.isActive = [] { return true; }, .locationOptions = hooks().options});
    QJsonArray items;
    for (int i = 0; i < 2; ++i) {
        // The trips run 00:00 to 01:00 and 02:00 to 03:00, which leaves an hour parked between
        // them. Their starts lie at -27.1 and -27.11 and their ends at -27.2 and -27.21, so the
        // four places are distinct and none is answered by another's look-up.
        const HistoryInstant start = localTime(0, 0) + std::chrono::hours(2 * i);
        items.append(QJsonObject {{u"type"_s, u"ignition"_s},
                                  {u"start"_s, historyInstantText(start)},
                                  {u"end"_s, historyInstantText(start + std::chrono::hours(1))},
                                  {u"start_lat"_s, -27.1 - i * 0.01},
                                  {u"start_lon"_s, 153.0},
                                  {u"end_lat"_s, -27.2 - i * 0.01},
                                  {u"end_lon"_s, 153.1}});
    }
    content.setSource(
        {.history = history({}),
         .analysis = QJsonObject {
             {u"trips"_s, QJsonObject {{u"state"_s, u"ready"_s}, {u"items"_s, items}}}}});
    content.resize(500, 700);
    content.show();
    // Lets the cards be built and laid out before the loop searches for visible toggles.
    QApplication::processEvents();
    for (int card = 0; card < 2; ++card) {
        SCOPED_TRACE(card);
        // The cards are built again as answers arrive; the parked row sits
        // between the trips: open the first or the last shown card.
        QList<QToolButton *> shown;
        for (QToolButton *toggle :
             content.findChildren<QToolButton *>(u"history-trips-stops-expand"_s)) {
            if (toggle->isVisible())
                shown << toggle;
        }
        ASSERT_FALSE(shown.isEmpty());
        // The first round opens the front card, so the second takes the back one; clicking the
        // front again would close it.
        QToolButton *shut = card == 0 ? shown.front() : shown.back();
        ASSERT_FALSE(shut->isChecked());
        ASSERT_TRUE(shut);
        shut->click();
        // Each card adds its start and its finish, so 2 answers are expected after the first card
        // and 4 after the second.
        EXPECT_TRUE(
            awaitCondition([&] { return content.locations().resolved().size() == 2 * (card + 1); },
                           std::chrono::seconds(10)))
            << content.locations().resolved().size() << " answered of " << search().paths.size()
            << " asked";
    }
}

TEST_F(HistoryReportLocationsTest, AnAnswerAfterAClearIsDropped)
{
    const auto api = signedInApi();
    HistoryReportLocations locations(api.get(), hooks());
    QCoro::Task<void> pending = locations.resolve(placeAt(-27.51, 153.02));
    // The look-up has started but not finished here. Its answer belongs to the generation before
    // the clear, so it must neither be stored nor reported as a change.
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
    // The refusal is itself reported once as a change, so that a view can redraw, but it is not
    // treated as an expired session.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(expired, 0);

    // The platform would answer again from here on, yet the object stays refused: the second place
    // is neither resolved nor searched for.
    demo().state().feature<DemoMapPage>().refusal = 0;
    awaitTask(locations.resolve(placeAt(-27.53, 153.04)), std::chrono::seconds(20));
    EXPECT_TRUE(locations.resolved().isEmpty());
    EXPECT_TRUE(search().paths.isEmpty());
}

TEST_F(HistoryReportLocationsTest, RepositoryRefusesOnceNoLongerCurrent)
{
    const auto api = signedInApi();
    bool current = true;
    // The predicate holds a reference to the local flag, so changing the flag later changes what
    // the repository sees.
    HistoryTripLocationRepository repository(
        *api, [&current] { return current; }, hooks().options);
    AssetActivityLocation recorded = placeAt(-27.6, 153.2);
    recorded.address = u"  2 Dock Rd "_s;
    // The recorded address comes back with its outer spaces trimmed.
    EXPECT_EQ(awaitTask(repository.resolve(recorded), std::chrono::seconds(20)), u"2 Dock Rd"_s);
    current = false;
    const LiveMapException gone = liveMapFailureOf(repository.resolve(recorded));
    EXPECT_EQ(gone.message(), u"Trips are no longer visible."_s);
    // Being out of view must not look like a lost session, which would call for signing in again.
    EXPECT_FALSE(gone.sessionExpired());
    current = true;
    // Called twice to show that disposing again does no harm.
    repository.dispose();
    repository.dispose();
    // The flag is true again by now, so this refusal comes from the disposal alone.
    EXPECT_EQ(liveMapFailureOf(repository.resolve(recorded)).message(),
              u"Trips are no longer visible."_s);
}

} // namespace
