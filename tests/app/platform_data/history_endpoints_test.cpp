/*
 * Runs the history, analysis, context, export, camera and pre-start calls of the live map client
 * against the demo platform. A test signs in first, sets knobs on the demo or its features, awaits
 * a call, and then checks the result and what the demo recorded of the request. Knobs and request
 * counts are shared by the steps of a test, so a count covers the earlier calls too, and a knob
 * left set still applies to the later ones. Failures are checked by message where the client
 * refuses input or a reply, and by status where the platform's own answer must come through.
 */
#include "app/history/records/gauge_time.h"
#include "app/history/records/history_refuel_index.h"
#include "app/platform_data/live_map_history_endpoints.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tools/demo_platform/routes/asset_tracker_routes.h"
#include "tools/demo_platform/routes/dashcam_routes.h"
#include "tools/demo_platform/routes/history_routes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <algorithm>
#include <limits>

namespace {

using namespace std::chrono_literals;

// These routes are also the keys under which the demo keeps its counts, last requests, failures
// and canned replies. A longer address is filed under its prefix: the signature and the photo of
// pre-start 12 both count for kPrestart.
const QString kTrips = QStringLiteral("/map-view/trips/");
const QString kAnalysis = QStringLiteral("/map-view/native-analysis/");
const QString kContext = QStringLiteral("/map-view/native-context/");
const QString kDashcamRequest = QStringLiteral("/map-view/native-dashcam/request/");
const QString kPrestart = QStringLiteral("/map-view/native-prestart/");
const QString kUnexpectedHistory
    = QStringLiteral("The platform returned unexpected asset history data.");

AssetHistoryWindow lastHours(int hours)
{
    // The system clock may tick finer than a microsecond, and chrono converts to a coarser unit
    // only through an explicit cast, which drops the remainder.
    const auto now
        = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    return AssetHistoryWindow::range(now - std::chrono::hours(hours), now);
}

// Keeps the order and any repeats of the query, so comparing the list checks the sequence of the
// parameters as well as their presence.
QStringList queryNames(const DemoRequest &request)
{
    QStringList names;
    for (const auto &[name, value] : request.query.queryItems())
        names.append(name);
    return names;
}

} // namespace

class HistoryEndpointsTest : public EndpointsPlatformTest
{
protected:
    static DemoHistory &history() { return demo().state().feature<DemoHistory>(); }
};

namespace {

// The UTC day of 1 May 2024 and its neighbours.
const HistoryInstant kMay1 = std::chrono::sys_days {
    std::chrono::year_month_day {std::chrono::year(2024), std::chrono::May, std::chrono::day(1)}};

AssetHistoryWindow days(int count)
{
    return AssetHistoryWindow::range(kMay1, kMay1 + std::chrono::days(count) - 1ms);
}

} // namespace

TEST_F(HistoryEndpointsTest, HistoryOfAWindowAndOfADay)
{
    auto api = signedInApi();
    const QString asset = assetOf(DemoFleet::kManagerClientId);
    const AssetHistory history = awaitTask(fetchHistoryRange(*api, asset, lastHours(2)));
    EXPECT_GE(history.records().size(), 59);
    // The comparison is strict, so records with equal times still count as sorted; only a step
    // back in time fails.
    EXPECT_TRUE(std::is_sorted(history.records().cbegin(), history.records().cend(),
                               [](const AssetHistoryRecord &a, const AssetHistoryRecord &b) {
                                   return a.time() < b.time();
                               }));
    EXPECT_EQ(queryNames(knobs().lastRequests.value(kTrips)),
              (QStringList {"asset_id", "start_date_time", "end_date_time"}));

    const AssetHistory day = awaitTask(fetchHistory(*api, asset, QDate::currentDate()));
    const AssetHistoryWindow window = AssetHistoryWindow::forDay(QDate::currentDate());
    // An assertion that ends the test, because front() and back() below need at least one record.
    ASSERT_FALSE(day.records().empty());
    EXPECT_TRUE(window.contains(day.records().front().time()));
    EXPECT_TRUE(window.contains(day.records().back().time()));

    for (const char *id : {"0", "012", ""})
        EXPECT_EQ(failureOf(fetchHistoryRange(*api, QString::fromLatin1(id), lastHours(1))),
                  QStringLiteral("Invalid asset id"));
    // The two fetches above are the only requests counted, which shows that a zero, a leading zero
    // and an empty id are refused before anything is sent.
    EXPECT_EQ(knobs().requestCounts.value(kTrips), 2);

    // This reply is a JSON object, so it passes the general check and fails only where the records
    // are read, with the message for history. The bodies in the loop below fail earlier, with the
    // message for map data.
    knobs().cannedReplies.insert(
        kTrips, {"application/json", R"({"data": {"device_records_geojson": {"x": 1}}})"});
    EXPECT_EQ(failureOf(fetchHistoryRange(*api, asset, lastHours(1))), kUnexpectedHistory);
    // What is no JSON object fails as every JSON reply of the frame does.
    for (const char *body : {"[]", "<html><body>Sign in</body></html>", ""}) {
        knobs().cannedReplies.insert(kTrips, {"text/html", body});
        EXPECT_EQ(failureOf(fetchHistoryRange(*api, asset, lastHours(1))),
                  QStringLiteral("The platform returned unexpected map data."))
            << body;
    }
}

TEST_F(HistoryEndpointsTest, FailuresOfTheFrameReachTheCaller)
{
    auto api = signedInApi();
    const QString asset = assetOf(DemoFleet::kManagerClientId);
    // The manager has no access to this client's asset. The request is still sent, and it is the
    // first one counted for the trips route.
    EXPECT_EQ(liveMapFailureOf(fetchHistoryRange(*api, assetOf(QStringLiteral("13")), lastHours(1)))
                  .statusCode(),
              403);
    for (int status : {404, 500, 503}) {
        knobs().failures.insert(kContext, status);
        EXPECT_EQ(liveMapFailureOf(fetchMapContext(*api, asset)).statusCode(), status);
    }
    knobs().failures.clear();

    // A slow body is cut by the caller's abort trigger.
    knobs().slowBodies.insert(kTrips, 400ms);
    auto trigger = std::make_shared<LiveMapAbortTrigger>();
    // A QCoro task starts running when it is made, so the request is under way before anything
    // awaits it. That lets the test abort it in between.
    QCoro::Task<AssetHistory> slow
        = LiveMapApi::withAbortTrigger(trigger, [&api, asset](LiveMapContext context) {
              return fetchHistoryRange(*api, asset, lastHours(1), std::move(context));
          });
    // The refused fetch above was request one and this is request two. Waiting for it makes sure
    // that the abort hits a request the demo has already received.
    ASSERT_TRUE(awaitCondition([] { return knobs().requestCounts.value(kTrips) == 2; }));
    trigger->abort();
    EXPECT_TRUE(liveMapFailureOf(std::move(slow)).cancelled());

    // And one slower than the api allows between two pieces times out.
    api->setTimeouts({.head = 2s, .body = 150ms});
    // The 400 ms delay set above is still in force and exceeds the 150 ms allowed for the body.
    // The result counts as offline, whereas the caller's own abort counts as cancelled.
    EXPECT_TRUE(liveMapFailureOf(fetchHistoryRange(*api, asset, lastHours(1))).offline());
}

TEST_F(HistoryEndpointsTest, ADemoDayHasTripsStopsAndRefuels)
{
    auto api = signedInApi();
    const QString asset = assetOf(DemoFleet::kManagerClientId);
    // The demo builds the day as it is asked, and the client reads it
    // whole: bounded by the api's own limits, not by a quiet machine's time,
    // and those allow for the sanitizers' slower demo as the test's waits do.
    api->setTimeouts({.head = detail::scaledLimit(30s), .body = detail::scaledLimit(30s)});
    const AssetHistory day = awaitTask(fetchHistoryRange(*api, asset, days(1)), 60s);
    // A report a minute, the day's events, one report at [0, 0] and three
    // minutes without a position.
    EXPECT_GT(day.records().size(), 1440u);
    // Less than the size minus three means that at least four records lack a position: the one at
    // [0, 0] and the three minutes without any. A report at [0, 0] is thus not taken as a place.
    EXPECT_LT(day.positionedRecords().size(), day.records().size() - 3);
    // Ignition 07:00-09:00 and 12:00-13:00; motion in three legs.
    QList<AssetHistoryTripType> types;
    // The order matters as well as the number: the first ignition trip is followed by two movement
    // legs, the second by one. Ignition and movement trips overlap in time and stand side by side
    // in one list.
    for (const AssetHistoryTrip &trip : day.summaryTrips())
        types.append(trip.type());
    using enum AssetHistoryTripType;
    EXPECT_EQ(types,
              (QList<AssetHistoryTripType> {ignition, movement, movement, ignition, movement}));
    // The ignition cluster at 07:00 is represented by its "1".
    EXPECT_EQ(day.summaryTrips().front().records().front()->eventReason(), QStringLiteral("1"));
    // Parked overnight twice, the morning's 6-minute halt, the depot.
    EXPECT_EQ(day.stops().size(), 4u);
    // The ampersand and the angle brackets must arrive as plain characters, neither escaped nor
    // stripped as markup.
    EXPECT_EQ(day.operatorEvents().front().name, QStringLiteral("Jo & Sam <Driver>"));
    EXPECT_TRUE(day.logbook().enrolled);
    EXPECT_EQ(day.logbook().forTrip(day.summaryTrips().front())->purpose(),
              QStringLiteral("Depot run"));
    // The index is worked out from the loaded day alone and sends no request of its own. The event
    // count is asserted before front() is used.
    const HistoryRefuelIndex refuels(day);
    EXPECT_EQ(refuels.tankCapacityLitres(), 150);
    ASSERT_EQ(refuels.events().size(), 1u);
    EXPECT_EQ(refuels.events().front().litresAdded, 70);
    EXPECT_EQ(std::count_if(day.records().cbegin(), day.records().cend(),
                            [](const AssetHistoryRecord &record) {
                                return record.eventReason() == QStringLiteral("51");
                            }),
              4);

    // Up to 92 days; fewer reports a day keep it small. Still some 6,000
    // records, read and derived: a generous limit for the sanitized build.
    history().recordsPerDay = 24;
    // At 24 reports a day, 92 days give 2,208 regular reports. The events of each day come on top,
    // so the total must be greater than that.
    EXPECT_GT(awaitTask(fetchHistoryRange(*api, asset, days(92)), 60s).records().size(), 92u * 24);
    // This window is 92 days and one millisecond long, just past the limit, while days(92) above
    // stops one millisecond short of it. The refusal reaches the caller as the platform's status
    // 400.
    const AssetHistoryWindow tooLong
        = AssetHistoryWindow::range(kMay1, kMay1 + std::chrono::days(92) + 1ms);
    EXPECT_EQ(liveMapFailureOf(fetchHistoryRange(*api, asset, tooLong)).statusCode(), 400);
}

// A parked tracker sleeps between its heartbeats: its night is a report an
// hour, the silences a replay skips, while it drives it reports every
// minute.
TEST_F(HistoryEndpointsTest, AParkedTrackerReportsOnItsHeartbeat)
{
    history().parkedHeartbeatSeconds = 3600;
    auto api = signedInApi();
    api->setTimeouts({.head = detail::scaledLimit(30s), .body = detail::scaledLimit(30s)});
    const AssetHistory day
        = awaitTask(fetchHistoryRange(*api, assetOf(DemoFleet::kManagerClientId), days(1)), 60s);
    std::vector<HistoryInstant> night;
    int driving = 0;
    for (const AssetHistoryRecord &record : day.records()) {
        // The cut at 06:59 keeps the reports around the 07:00 ignition out of the night. Seven
        // reports an hour apart fit before it only if the first comes before 00:59, as with
        // reports on the hour from 00:00 to 06:00.
        if (record.time() < kMay1 + std::chrono::hours(6) + std::chrono::minutes(59))
            night.push_back(record.time());
        const auto sinceMidnight = record.time() - kMay1;
        // The span is half open, from 07:10 up to but not including 07:20, so a report a minute
        // gives ten. The check below allows more, since event reports may fall in between.
        if (sinceMidnight >= std::chrono::minutes(7 * 60 + 10)
            && sinceMidnight < std::chrono::minutes(7 * 60 + 20))
            ++driving;
    }
    ASSERT_EQ(night.size(), 7u);
    for (std::size_t i = 1; i < night.size(); ++i)
        EXPECT_EQ(night[i] - night[i - 1], std::chrono::hours(1));
    EXPECT_GE(driving, 10);
}

TEST_F(HistoryEndpointsTest, AnalysisSectionsSpeedLimitsAndKnobs)
{
    auto api = signedInApi();
    const QString asset = assetOf(DemoFleet::kManagerClientId);
    // Covers fractions, both sides of the range from 1 to 300, and values that are not finite. NaN
    // needs its own case because every ordered comparison with it is false, so a plain test for
    // too low or too high would let it through.
    for (double bad : {0.5, 1.5, 301.0, 0.0, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        try {
            awaitTask(fetchMapAnalysis(*api, asset, lastHours(1), {"trips"}, bad));
            // Reached only if the call did not throw. It records the failure without ending the
            // test, so the remaining values are still tried.
            ADD_FAILURE() << bad;
        } catch (const LiveMapArgumentException &error) {
            EXPECT_EQ(error.name(), QStringLiteral("speedLimit"));
            EXPECT_EQ(error.message(), QStringLiteral("Choose a whole number from 1 to 300 km/h"));
        }
    }
    // One analysis reply will report its trips as pending; the request after it gets them ready.
    // The pending state belongs to the section, so speeding and fuel in the same reply have states
    // of their own.
    history().pendingTrips = 1;
    const QJsonObject first = awaitTask(
        fetchMapAnalysis(*api, asset, days(1), {"trips", "speeding", "trips", "fuel"}, 100.0));
    EXPECT_EQ(first["trips"]["state"], QJsonValue("pending"));
    EXPECT_EQ(first["speeding"]["limit_kmh"], QJsonValue(100));
    EXPECT_EQ(first["fuel"]["state"], QJsonValue("unavailable"));
    const DemoRequest request = knobs().lastRequests.value(kAnalysis);
    EXPECT_EQ(
        queryNames(request),
        (QStringList {"asset_id", "start_date_time", "end_date_time", "speed_limit", "sections"}));
    // The repeated section is sent once, at its first place: trips, speeding, trips, fuel becomes
    // trips, speeding, fuel.
    EXPECT_EQ(request.queryValue("sections"), QStringLiteral("trips,speeding,fuel"));

    // Ready the next time, with zoned times that read back as the day's.
    const QJsonObject second = awaitTask(fetchMapAnalysis(*api, asset, days(1), {"trips"}));
    // With no limit given, the parameter is left out altogether instead of being sent empty or
    // with a default.
    EXPECT_FALSE(knobs().lastRequests.value(kAnalysis).queryValue("speed_limit"));
    const QJsonObject trips = second["trips"].toObject();
    EXPECT_EQ(trips["state"], QJsonValue("ready"));
    // The two numbers agree because this list is complete; a reply that was cut short carries the
    // truncated flag checked further down.
    EXPECT_EQ(trips["items"].toArray().size(), trips["total_items"].toInt());
    EXPECT_EQ(historyParseTime(trips["items"][0]["start"]), kMay1 + 7h + 2s);

    // The speeding stretch names the records of the day's history.
    const AssetHistory day = awaitTask(fetchHistoryRange(*api, asset, days(1)));
    const QJsonObject limited
        = awaitTask(fetchMapAnalysis(*api, asset, days(1), {"speeding"}, 80.0));
    const QJsonObject speeding = limited["speeding"].toObject();
    const QJsonArray stretches = speeding["trips"][0]["stretches"].toArray();
    // Asserted because both stretches are indexed below.
    ASSERT_EQ(stretches.size(), 2);
    const QString peakId = historyText(stretches[0]["peak_record_id"]).value_or(QString());
    // The peak id must lead to a record in the separately fetched history, and that record must
    // have the speed 115. This is above the limit of 80 asked for here and below the 120 asked for
    // later, which therefore yields no trips.
    EXPECT_TRUE(std::any_of(day.records().cbegin(), day.records().cend(),
                            [&](const AssetHistoryRecord &record) {
                                return record.id() == peakId && record.speed() == 115;
                            }))
        << peakId.toStdString();
    // The peak record is optional in a stretch, so a reader has to cope with the key being absent.
    EXPECT_FALSE(stretches[1].toObject().contains("peak_record_id"));
    const QJsonObject fast = awaitTask(fetchMapAnalysis(*api, asset, days(1), {"speeding"}, 120.0));
    EXPECT_TRUE(fast["speeding"]["trips"].toArray().isEmpty());

    history().truncatedTrips = true;
    const QJsonObject truncated = awaitTask(fetchMapAnalysis(*api, asset, days(1), {"trips"}));
    EXPECT_EQ(truncated["trips"]["truncated"], QJsonValue(true));
    history().analysisMissing = true;
    EXPECT_EQ(liveMapFailureOf(fetchMapAnalysis(*api, asset, days(1), {"trips"})).statusCode(),
              404);
}

TEST_F(HistoryEndpointsTest, ContextAndExportCarryTheClientScope)
{
    auto api = signedInApi();
    const QString asset = assetOf(DemoFleet::kSearchableClientId);
    const QJsonObject context = awaitTask(
        api->withMapClient(DemoFleet::kSearchableClientId, [&api, asset](LiveMapContext scoped) {
            return fetchMapContext(*api, asset, scoped);
        }));
    // The reply names the asset as a string. The client was passed on only through the scoped
    // context, and it shows up as a request header, not in the body or the query.
    EXPECT_EQ(context["asset_id"], QJsonValue(asset));
    EXPECT_EQ(knobs().lastRequests.value(kContext).header("x-corvessen-map-client"),
              DemoFleet::kSearchableClientId.toLatin1());
    EXPECT_EQ(context["speeding"]["default_limit_kmh"], QJsonValue(80));
    EXPECT_EQ(context["capabilities"]["speeding"], QJsonValue(true));
    // Without the client, the asset is outside the manager's own fleet.
    EXPECT_EQ(liveMapFailureOf(fetchMapContext(*api, asset)).statusCode(), 403);

    const QString own = assetOf(DemoFleet::kManagerClientId);
    // Denying one view turns off that capability only; driver behaviour stays on in the same
    // reply.
    history().deniedViews.insert(QStringLiteral("speeding"));
    // Without a default limit the key is missing from the reply, not set to null or zero.
    history().defaultSpeedLimit.reset();
    const QJsonObject denied = awaitTask(fetchMapContext(*api, own));
    EXPECT_EQ(denied["capabilities"]["speeding"], QJsonValue(false));
    EXPECT_EQ(denied["capabilities"]["driver_behaviour"], QJsonValue(true));
    EXPECT_FALSE(denied["speeding"].toObject().contains("default_limit_kmh"));

    const QByteArray pdf = awaitTask(exportHistoryReport(
        *api, QJsonObject {{"asset_id", own}, {"format", "pdf"}, {"rows", QJsonArray()}}));
    // Only the leading bytes are checked, enough to tell the formats apart: a PDF starts with
    // %PDF-, and an xlsx file is a zip archive, which starts with PK.
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // Delays the second export's body, so that the client has to wait for the bytes and still
    // return them to the caller.
    knobs().slowBodies.insert(QStringLiteral("/map-view/trips-export/"), 50ms);
    const QByteArray sheet
        = awaitTask(exportHistoryReport(*api, QJsonObject {{"asset_id", own}, {"format", "xlsx"}}));
    EXPECT_TRUE(sheet.startsWith("PK"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trips.pdf"));
    saveHistoryExport(pdf, path);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), pdf);
    try {
        // The subfolder does not exist and saving does not create it, so the call has to throw.
        saveHistoryExport(pdf, dir.filePath(QStringLiteral("missing/trips.pdf")));
        ADD_FAILURE();
    } catch (const LiveMapException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Could not save the report."));
    }
    // After one successful and one failed save, the finished report is the only file listed: no
    // temporary or partial file stays beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {"trips.pdf"});
}

TEST_F(HistoryEndpointsTest, CameraRequestsReturnTheirStatus)
{
    auto api = signedInApi();
    const QString client = DemoFleet::kManagerClientId;
    // Replaces the whole set, so this is the only asset with a camera in the test.
    demo().state().feature<DemoAssetTracker>().cameraAssets = QSet<QString> {assetOf(client)};
    DemoDashcam &dashcam = demo().state().feature<DemoDashcam>();
    // The revision is copied into the request here. Raising dashcam.revision later leaves this
    // object with the old value.
    const QJsonObject request {{"asset_id", assetOf(client)},
                               {"client_id", client},
                               {"assignment_revision", demoDashcamRevision(dashcam)},
                               {"request_token", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                               {"type", "photo"},
                               {"source", "1"}};
    const QString csrf = platformSession().csrfToken;
    // The first star goes through the shared slot and the second through the optional inside it,
    // so this needs the sign-in above.
    const QString sessionKey = **session();
    // Sends the request inside the scope of the client that its body names. The body and token are
    // parameters, so each case below can vary one of them and keep the rest.
    const auto post = [&](QJsonObject body, QString token) {
        return api->withMapClient(client, [&api, body, token, sessionKey](LiveMapContext scoped) {
            return postDashcamRequest(*api, body, token, sessionKey, scoped);
        });
    };
    const QJsonObject queued = awaitTask(post(request, csrf));
    EXPECT_EQ(queued["_status_code"], QJsonValue(202));
    EXPECT_EQ(queued["request"].toObject().value("status"), QJsonValue("pending"));
    // The same request token is sent again, so the platform answers 200 with a duplicate mark
    // where the first request got 202.
    const QJsonObject repeated = awaitTask(post(request, csrf));
    EXPECT_EQ(repeated.value("_status_code"), QJsonValue(200));
    EXPECT_EQ(repeated.value("duplicate"), QJsonValue(true));
    // The platform moves on to a new revision while the request still holds the old one. The stale
    // copy gets a fresh token so that it is not answered as a duplicate, and the conflict comes
    // back as 409.
    ++dashcam.revision;
    QJsonObject stale = request;
    stale.insert("request_token", "1f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(awaitTask(post(stale, csrf)).value("_status_code"), QJsonValue(409));
    // A 429 is returned to the caller as a status within the result, like the 409 above, while a
    // 500 is thrown as a failure. Callers need to handle both ways.
    knobs().failures.insert(kDashcamRequest, 429);
    EXPECT_EQ(awaitTask(post(request, csrf)).value("_status_code"), QJsonValue(429));
    knobs().failures.insert(kDashcamRequest, 500);
    EXPECT_EQ(liveMapFailureOf(post(request, csrf)).statusCode(), 500);
    knobs().failures.clear();

    knobs().cannedReplies.insert(kDashcamRequest, {"application/json", R"({"_status_code": 200})"});
    EXPECT_EQ(failureOf(post(request, csrf)),
              QStringLiteral("The platform returned unexpected camera data."));
    // The canned reply above is still in place, yet this case and the two after it end with
    // messages of their own. The token and the client are thus checked before that reply could
    // matter.
    EXPECT_EQ(failureOf(post(request, QStringLiteral("short"))),
              QStringLiteral("Invalid native CSRF token."));
    QJsonObject otherClient = request;
    otherClient.insert("client_id", DemoFleet::kSearchableClientId);
    EXPECT_EQ(failureOf(post(otherClient, csrf)),
              QStringLiteral("The camera request has no verified client."));
    // Called without a client scope, even a body with the right client is refused, just like a
    // body whose client differs from the scope.
    EXPECT_EQ(failureOf(postDashcamRequest(*api, request, csrf, sessionKey)),
              QStringLiteral("The camera request has no verified client."));
}

TEST_F(HistoryEndpointsTest, PrestartMediaAddressesAndReplies)
{
    auto api = signedInApi();
    const QString asset = assetOf(DemoFleet::kManagerClientId);
    const QString sessionKey = **session();
    const QString signature
        = QStringLiteral("/map-view/native-prestart/12/signature/?asset_id=") + asset;
    const QByteArray png = awaitTask(nativePrestartMedia(*api, signature, sessionKey));
    // The hex escape ends at the P, which is no hex digit, so the literal is the byte 0x89
    // followed by PNG.
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(knobs().lastRequests.value(kPrestart).header("accept"),
              QByteArray("image/*, application/octet-stream"));
    // The awaited call throws on failure, so merely getting past this line shows that the photo
    // form of the address is accepted too.
    awaitTask(nativePrestartMedia(
        *api, QStringLiteral("/map-view/native-prestart/12/photos/3/?asset_id=") + asset,
        sessionKey));

    // The address must match exactly: a path without a host, ids without leading zeros, and one
    // asset_id as the whole query. Even %37, which decodes to a valid 7, is refused, so the text
    // is judged as written and not after decoding.
    for (const char *bad : {
             "/map-view/native-prestart/12/signature/?asset_id=7&x=1",
             "/map-view/native-prestart/12/signature/?asset_id=7&asset_id=7",
             "/map-view/native-prestart/12/signature/?asset_id=7#top",
             "https://fleet.example/map-view/native-prestart/12/signature/?asset_id=7",
             "//fleet.example/map-view/native-prestart/12/signature/?asset_id=7",
             "/map-view/native-prestart/12/photos/0/?asset_id=7",
             "/map-view/native-prestart/012/signature/?asset_id=7",
             "/map-view/native-prestart/12/signature/?asset_id=07",
             "/map-view/native-prestart/12/signature/",
             "/map-view/native-prestart/12/signature/?asset_id=%37",
         })
        EXPECT_EQ(failureOf(nativePrestartMedia(*api, QString::fromLatin1(bad), sessionKey)),
                  QStringLiteral("Invalid protected pre-start image."))
            << bad;
    // Still the signature and the photo from above: none of the refused addresses led to a
    // request.
    EXPECT_EQ(knobs().requestCounts.value(kPrestart), 2);

    const QString unreadable = QStringLiteral("The pre-start image could not be read.");
    knobs().oversize.insert(kPrestart);
    EXPECT_EQ(failureOf(nativePrestartMedia(*api, signature, sessionKey)), unreadable);
    knobs().oversize.clear();
    // One reply has a type that is no image, the other the right type but no bytes. Either is
    // enough to make the image unreadable.
    for (const auto &[type, body] : {std::pair {QByteArray("text/html"), QByteArray("<p>")},
                                     std::pair {QByteArray("image/png"), QByteArray()}}) {
        knobs().cannedReplies.insert(kPrestart, {type, body});
        EXPECT_EQ(failureOf(nativePrestartMedia(*api, signature, sessionKey)), unreadable);
    }
    // Parameters after the semicolon do not affect the type check, and the bytes are handed over
    // as they came: the body here is no real image.
    knobs().cannedReplies.insert(kPrestart, {"application/octet-stream; x=1", "raw"});
    EXPECT_EQ(awaitTask(nativePrestartMedia(*api, signature, sessionKey)), QByteArray("raw"));
    knobs().cannedReplies.clear();
    knobs().failures.insert(kPrestart, 403);
    // A refusal by the platform keeps its status 403 and is not turned into the message for an
    // unreadable image.
    EXPECT_EQ(liveMapFailureOf(nativePrestartMedia(*api, signature, sessionKey)).statusCode(), 403);
}
