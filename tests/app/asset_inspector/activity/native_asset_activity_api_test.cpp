/*
 * Runs the activity client against the demo platform and checks what one load makes of its
 * separate reads: the journal, the tracker history and the trip analysis. A read that fails
 * usually turns into a notice beside the rows that did arrive, while an account change, an expired
 * session or a malformed journal ends the load. The tests steer the platform through its knobs and
 * features before they call fetch, and refreshTrips works on the asset and window of an earlier
 * fetch. The client also takes a callback that tells whether its panel is still shown, and gives
 * no feed once that is false.
 */
#include "app/asset_inspector/activity/native_asset_activity_api.h"
#include "app/asset_inspector/activity/native_asset_activity_location_repository.h"
#include "tests/app/asset_inspector/activity/activity_test_support.h"
#include "tools/demo_platform/routes/asset_activity_routes.h"
#include "tools/demo_platform/routes/history_routes.h"

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

// These paths are the keys by which the tests make a request fail, delay it, count it or answer it
// with a fixed reply.
const QString kJournal = u"/map-view/native-asset-activity/"_s;
const QString kTrips = u"/map-view/trips/"_s;
const QString kAnalysis = u"/map-view/native-analysis/"_s;
// The notices are compared as whole texts, so a change of wording in the client has to be made
// here too.
const QString kPending = u"Preparing trip summaries…"_s;
const QString kJournalUnsupported
    = u"Pre-starts, defects, work orders, service, driver ID and alerts need the asset activity server update."_s;
const QString kJournalFailed
    = u"Operational events could not load. Retry to include pre-starts, defects, work orders, service, driver ID and alerts."_s;
const QString kHistoryFailed
    = u"Tracker history could not load. Retry to include refuels, stops and calculated trips."_s;

// As a set, the result can be compared with a single source, which also proves that no row of that
// kind came from another one.
QSet<AssetActivitySource> sourcesOf(const NativeAssetActivityFeed &feed, AssetActivityKind kind)
{
    QSet<AssetActivitySource> sources;
    for (const AssetActivityItem &item : feed.items) {
        if (item.kind == kind)
            sources.insert(item.source);
    }
    return sources;
}

QSet<AssetActivityKind> kindsOf(const NativeAssetActivityFeed &feed)
{
    QSet<AssetActivityKind> kinds;
    for (const AssetActivityItem &item : feed.items)
        kinds.insert(item.kind);
    return kinds;
}

// Gives the tests access to the demo's history and journal settings and a fetch with a fixed asset
// and window.
class NativeAssetActivityApiTest : public ActivityPlatformTest
{
protected:
    static DemoHistory &history() { return demo().state().feature<DemoHistory>(); }
    static DemoAssetActivity &journal() { return demo().state().feature<DemoAssetActivity>(); }

    // For loads that are expected to succeed, with 20 seconds as the limit. Expected failures go
    // through failureOf instead.
    NativeAssetActivityFeed fetch(NativeAssetActivityApi &activity)
    {
        return awaitTask(activity.fetch(managerAsset(), demoWindow()), seconds(20));
    }
};

} // namespace

TEST_F(NativeAssetActivityApiTest, PendingSummariesBecomeReadyOnRefresh)
{
    // The first request for summaries is answered as pending and the next one as ready.
    history().pendingTrips = 1;
    const auto api = signedInApi();
    // The client takes the platform client by reference, so api is declared first and outlives it.
    NativeAssetActivityApi activity(*api, [] { return true; });

    const NativeAssetActivityFeed first = fetch(activity);
    EXPECT_TRUE(first.tripSummariesPending);
    EXPECT_EQ(first.notices, QStringList {kPending});
    // While the summaries are pending, the trips are calculated from the history so that the list
    // is not without them.
    EXPECT_EQ(sourcesOf(first, AssetActivityKind::trip),
              QSet {AssetActivitySource::calculatedPreview});
    const QSet<AssetActivityKind> expected {
        AssetActivityKind::trip,     AssetActivityKind::stop,     AssetActivityKind::refuel,
        AssetActivityKind::prestart, AssetActivityKind::defect,   AssetActivityKind::workorder,
        AssetActivityKind::service,  AssetActivityKind::driverid, AssetActivityKind::alert};
    EXPECT_EQ(kindsOf(first), expected);
    for (qsizetype i = 1; i < first.items.size(); ++i)
        EXPECT_LE(first.items[i - 1].occurredAt, first.items[i].occurredAt);

    // The refresh asks again for the summaries alone by name, yet its feed must still hold the
    // other kinds found by the first load.
    const NativeAssetActivityFeed ready = awaitTask(activity.refreshTrips(), seconds(20));
    EXPECT_FALSE(ready.tripSummariesPending);
    EXPECT_TRUE(ready.notices.isEmpty()) << ready.notices.join(u" | "_s).toStdString();
    // The calculated trips are gone, not listed beside the summaries.
    EXPECT_EQ(sourcesOf(ready, AssetActivityKind::trip), QSet {AssetActivitySource::tripSummary});
    EXPECT_EQ(kindsOf(ready), expected);
}

// A load survives as long as one of its reads gives something to show. A 401 on the analysis still
// ends it, because an expired session concerns the whole account and not one part of the feed.
TEST_F(NativeAssetActivityApiTest, AFailedReadBecomesANoticeOrEndsTheLoad)
{
    const struct
    {
        const char *name;
        std::function<void()> setUp;
        // Empty: the fetch gives a feed with `notices`.
        QString failure;
        QStringList notices;
        // Kinds that must be missing from the feed because their read failed.
        QSet<AssetActivityKind> absent;
    } cases[] = {
        {"journal 404",
         [] { knobs().failures.insert(kJournal, 404); },
         {},
         {kJournalUnsupported},
         {AssetActivityKind::prestart, AssetActivityKind::alert}},
        {"journal 500", [] { knobs().failures.insert(kJournal, 500); }, {}, {kJournalFailed}, {}},
        {"journal truncated",
         [] { journal().truncated = true; },
         {},
         {u"Only the latest 100 operational events are shown. Choose a shorter range to see every event."_s},
         {}},
        {"history 500 with ready trips",
         [] { knobs().failures.insert(kTrips, 500); },
         {},
         {kHistoryFailed},
         {AssetActivityKind::stop, AssetActivityKind::refuel}},
        {"trips unsupported",
         [] { history().unsupportedTrips = true; },
         {},
         {u"Calculated trip preview. Detailed summaries are unavailable."_s},
         {}},
        {"analysis 404",
         [] { history().analysisMissing = true; },
         {},
         {u"Calculated trip preview. Detailed summaries are unavailable."_s},
         {}},
        {"journal and history down, trips pending",
         [] {
             // All three reads are without a result here. The summaries stay pending for five
             // requests, so they cannot rescue the load, and an error replaces the feed.
             knobs().failures.insert(kJournal, 500);
             knobs().failures.insert(kTrips, 500);
             history().pendingTrips = 5;
         },
         u"Asset activity could not load. Please try again."_s,
         {},
         {}},
        {"journal not valid",
         [] {
             // A reply that arrives but has just a version is treated more strictly than a failed
             // read: it gives an error and no notice.
             knobs().cannedReplies.insert(kJournal, {"application/json", R"({"version": 1})"});
         },
         u"The asset activity response was not valid. Please refresh."_s,
         {},
         {}},
        {"journal in a named time zone",
         [] { journal().timezone = u"Australia/Brisbane"_s; },
         u"Your account or asset changed. Reopen asset activity."_s,
         {},
         {}},
        {"trips 401 while the rest loads",
         [] { knobs().failures.insert(kAnalysis, 401); },
         u"Your session has expired. Sign in again."_s,
         {},
         {}},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        // The settings of the previous case must go before setUp makes those of this one. The
        // other order would wipe out the failure under test.
        demo().reset();
        fleet().setPushInterval(milliseconds(0));
        item.setUp();
        // Signed in after the reset, so no session from an earlier case is carried over.
        const auto api = signedInApi();
        NativeAssetActivityApi activity(*api, [] { return true; });
        // A failing case has no feed to look at, so the loop goes on to the next one.
        if (!item.failure.isEmpty()) {
            EXPECT_EQ(failureOf(activity.fetch(managerAsset(), demoWindow())), item.failure);
            continue;
        }
        const NativeAssetActivityFeed feed = fetch(activity);
        // The whole list is compared, so an extra notice fails the case as well.
        EXPECT_EQ(feed.notices, item.notices);
        // Trips are expected in all of these feeds: from the summaries when the history is down,
        // and from the history when the summaries are.
        EXPECT_TRUE(kindsOf(feed).contains(AssetActivityKind::trip));
        for (const AssetActivityKind kind : item.absent)
            EXPECT_FALSE(kindsOf(feed).contains(kind)) << assetActivityKindName(kind).toStdString();
    }
}

// The range is checked before the asset. An unknown asset therefore shows which check stopped the
// call: its own message means that the range had passed.
TEST_F(NativeAssetActivityApiTest, WindowsAndAssetsAreCheckedBeforeAnythingIsSent)
{
    const auto api = signedInApi();
    NativeAssetActivityApi activity(*api, [] { return true; });
    // Local midnight, because the limit counts calendar days. Adding 31 days gives 1 April at
    // local midnight even where the clocks change in between.
    const QDateTime day1(QDate(2024, 3, 1), QTime(0, 0), Qt::LocalTime);
    const auto local = [](const QDateTime &time) {
        return HistoryInstant(milliseconds(time.toMSecsSinceEpoch()));
    };
    const QString range = u"Choose an activity range of up to 31 calendar days."_s;
    // Up to local midnight of day 32 passes the range check (and then meets
    // an unknown asset); a microsecond more does not.
    const LiveMapAsset stranger = LiveMapAsset::fromJson(u"012"_s, QJsonObject());
    EXPECT_EQ(failureOf(activity.fetch(
                  stranger, AssetHistoryWindow::range(local(day1), local(day1.addDays(31))))),
              u"This asset could not be verified."_s);
    EXPECT_EQ(
        failureOf(activity.fetch(
            stranger,
            AssetHistoryWindow::range(local(day1), local(day1.addDays(31)) + microseconds(1)))),
        range);
    // A window that starts and ends at the same instant is refused with the range message too.
    EXPECT_EQ(
        failureOf(activity.fetch(stranger, AssetHistoryWindow::range(local(day1), local(day1)))),
        range);
    // The refusals came from the client itself; the platform saw no journal request.
    EXPECT_EQ(knobs().requestCounts.value(kJournal), 0);
    // None of the calls above loaded anything, so there is no asset or window to refresh.
    EXPECT_EQ(failureOf(activity.refreshTrips()), u"Reopen asset activity to load its trips."_s);
}

// Two calls overlap on one client. The later one must give the feed, and the earlier one must fail
// instead of delivering an outdated list.
TEST_F(NativeAssetActivityApiTest, ANewerFetchWinsOverASlowRefresh)
{
    history().pendingTrips = 1;
    const auto api = signedInApi();
    NativeAssetActivityApi activity(*api, [] { return true; });
    fetch(activity);
    // Set after the first load, so that load is not slowed. The 400 ms keep the refresh waiting
    // while the newer fetch begins.
    knobs().delays.insert(kAnalysis, milliseconds(400));
    // A QCoro task starts running when it is called, so the refresh is already under way before
    // the next line.
    QCoro::Task<NativeAssetActivityFeed> refresh = activity.refreshTrips();
    QCoro::Task<NativeAssetActivityFeed> newer = activity.fetch(managerAsset(), demoWindow());
    EXPECT_EQ(failureOf(std::move(refresh)), u"Asset activity changed. Please refresh."_s);
    EXPECT_FALSE(awaitTask(std::move(newer), seconds(20)).items.isEmpty());
}

TEST_F(NativeAssetActivityApiTest, AnAccountChangeAtAnyWaitIsNeverAnswered)
{
    // Count the session reads of a whole fetch and refresh, then switch
    // accounts at each of them in turn.
    auto counting = std::make_shared<Reads>();
    // Keeps the summaries pending throughout all the loads below, so that a refresh still has
    // something to ask for.
    history().pendingTrips = 100;
    {
        // switchAt is 0 in this run, so the account stays the same and the reads are merely
        // counted.
        const auto api = switchingApi(counting);
        NativeAssetActivityApi activity(*api, [] { return true; });
        fetch(activity);
        awaitTask(activity.refreshTrips(), seconds(20));
    }
    // Makes sure the loop below has several reads to try; with a count of 1 it would not run at
    // all.
    ASSERT_GT(counting->count, 4);
    // The first read pins whichever account it finds.
    for (int at = 2; at <= counting->count; ++at) {
        SCOPED_TRACE(at);
        // A new counter and a new client for each position, so that read number `at` means the
        // same point in each run.
        auto reads = std::make_shared<Reads>();
        reads->switchAt = at;
        const auto api = switchingApi(reads);
        NativeAssetActivityApi activity(*api, [] { return true; });
        QString failure = failureOf(activity.fetch(managerAsset(), demoWindow()));
        // The switch may come after the fetch has finished. The refresh then has to meet it and
        // fail.
        if (failure == u"(no failure)"_s)
            failure = failureOf(activity.refreshTrips());
        EXPECT_TRUE(isAccountChange(failure)) << failure.toStdString();
    }
}

TEST_F(NativeAssetActivityApiTest, APanelThatWentAwayGetsNoFeed)
{
    const auto api = signedInApi();
    // The callback agrees `allowed` times and then refuses. With 2, the first two checks pass and
    // the third ends the load, so the values 0 to 3 stop it at four different checks.
    for (int allowed = 0; allowed < 4; ++allowed) {
        SCOPED_TRACE(allowed);
        // Shared, so that copies of the callback count together.
        auto checks = std::make_shared<int>(0);
        NativeAssetActivityApi activity(*api, [checks, allowed] { return (*checks)++ < allowed; });
        EXPECT_EQ(failureOf(activity.fetch(managerAsset(), demoWindow())),
                  u"Asset activity is no longer visible."_s);
    }
    auto activity = std::make_unique<NativeAssetActivityApi>(*api, [] { return true; });
    QCoro::Task<NativeAssetActivityFeed> running = activity->fetch(managerAsset(), demoWindow());
    // Destroys the client while its fetch is waiting. The task must still end, with the same
    // message as for a hidden panel, and must not touch the destroyed object. The platform client
    // stays alive.
    activity.reset();
    EXPECT_EQ(failureOf(std::move(running)), u"Asset activity is no longer visible."_s);
}

// Both clients must report the same text and mark the failure as an expired session, so that a
// caller can tell it from other errors without reading the message.
TEST_F(NativeAssetActivityApiTest, WithoutASessionBothClientsAskForSignIn)
{
    // Created while signed in; the session is emptied afterwards, so the clients have to notice
    // the change when they are called.
    const auto api = signedInApi();
    *session() = std::nullopt;
    NativeAssetActivityApi activity(*api, [] { return true; });
    const LiveMapException fetched = liveMapFailureOf(activity.fetch(managerAsset(), demoWindow()));
    EXPECT_EQ(fetched.message(), u"Sign in again to view asset activity."_s);
    EXPECT_TRUE(fetched.sessionExpired());

    NativeAssetActivityLocationOptions options;
    // Points the map service at the demo platform, so the repository is not set up with an outside
    // service.
    options.mapServiceOrigin = demo().origin();
    NativeAssetActivityLocationRepository places(
        *api, [] { return true; }, std::nullopt, options);
    // A stop with coordinates and no address, which gives the repository a place to look up.
    AssetActivityItem stop;
    stop.kind = AssetActivityKind::stop;
    stop.recordedLocations = {AssetActivityLocation {u"Location"_s, std::nullopt, -27.5, 153.0}};
    const LiveMapException resolved = liveMapFailureOf(places.resolve(stop));
    EXPECT_EQ(resolved.message(), u"Sign in again to view asset activity."_s);
    EXPECT_TRUE(resolved.sessionExpired());
}
