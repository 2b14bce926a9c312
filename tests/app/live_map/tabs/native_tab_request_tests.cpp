/*
 * Pins down how map and history tab requests are built, written to JSON and read back, including
 * the exact message for each kind of bad input. The messages matter because they show which check
 * fired first when several could apply. History tests tie a request's day, cursor and window
 * together: the cursor has to fall within the day or the window, and a new window moves the day.
 * Days are local dates while JSON instants are mostly in UTC, so the expected values hold for the
 * Sydney zone that the test program sets before running.
 */
#include "app/live_map/history_tab.h"
#include "app/live_map/map_tab.h"
#include "app/workspace/workspace_exception.h"
#include "tests/app/support/native_request_checks.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::microseconds;

// Reads the date and time in the process's zone, so the instant depends on TZ. QDateTime stops at
// milliseconds; the extra argument adds the finer part that boundary cases need.
HistoryInstant localInstant(QDate date, QTime time, qint64 extraMicroseconds = 0)
{
    const qint64 ms = QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
    return HistoryInstant(microseconds(ms * 1000 + extraMicroseconds));
}

// The text should end in Z: Qt reads an ISO string without an offset as local time. Digits beyond
// milliseconds are lost here.
HistoryInstant utcInstant(const char *iso)
{
    const QDateTime utc = QDateTime::fromString(QLatin1String(iso), Qt::ISODateWithMs);
    return HistoryInstant(microseconds(utc.toMSecsSinceEpoch() * 1000));
}

} // namespace

TEST(NativeMapTabRequest, emptyRequestIsTheWholeFleet)
{
    EXPECT_EQ(encode(NativeMapTabRequest().toJson()), QStringLiteral("{}"));
    const NativeMapTabRequest read = NativeMapTabRequest::fromJson({});
    EXPECT_FALSE(read.assetId || read.assetIds || read.clientId || read.siteId || read.view);
}

TEST(NativeMapTabRequest, roundTripsAndKeepsFirstOfRepeatedAssets)
{
    // A single asset_id may be free text such as A-7, unlike the entries of asset_ids, which have
    // to be positive 32-bit numbers.
    expectRoundTrip<NativeMapTabRequest>(R"({"asset_id":"A-7","client_id":"9","asset_label":"x"})");
    // A view is written whole, every setting included.
    const QString view = QString::fromUtf8(
        MapViewPreferences(
            {.clientId = QStringLiteral("9"), .centerLat = 1, .centerLng = 2, .zoom = 11})
            .toJsonText());
    expectRoundTrip<NativeMapTabRequest>(R"({"site_id":"3","client_id":"9","view":)" + view + u'}');
    // An empty list is a selection of nothing and has to survive the trip; dropping it would turn
    // the request into one for the whole fleet.
    expectRoundTrip<NativeMapTabRequest>(R"({"asset_ids":[],"asset_label":"None"})");

    const auto selection
        = NativeMapTabRequest::fromJson(parseObject(R"({"asset_ids":["12","12","7"]})"));
    // The second 12 is dropped and the first keeps its place, so the order of selection is
    // preserved.
    EXPECT_EQ(selection.assetIds, (QStringList {"12", "7"}));

    // Null members count as absent.
    EXPECT_EQ(readError<NativeMapTabRequest>(R"({"asset_id":null,"asset_ids":["1"],"view":null})"),
              QStringLiteral("ok"));
}

TEST(NativeMapTabRequest, refusesInvalidMembers)
{
    const QString tab = QStringLiteral("Invalid map tab.");
    const QString selection = QStringLiteral("Invalid map asset selection.");
    const QString site = QStringLiteral("Invalid map site scope.");
    // A site needs its client and excludes a single asset; a list of assets excludes both. Type
    // and length are checked before the site rules: 05 is short enough to reach them and gets the
    // site message, while the eleven-digit id and the bare number 5 get the general one. Text
    // limits are tested at the edge, with 128 characters accepted for asset_id and 129 refused.
    expectErrors<NativeMapTabRequest>({
        {R"({"zoom":3})", tab},
        {R"({"asset_ids":["1"],"asset_id":"2"})", selection},
        {R"({"asset_ids":["1"],"site_id":"2","client_id":"3"})", selection},
        {R"({"asset_ids":"1"})", selection},
        {R"({"asset_ids":["0"]})", selection},
        {R"({"asset_ids":["2147483648"]})", selection},
        {R"({"asset_ids":[7]})", selection},
        // Unknown keys are refused before anything else is looked at.
        {R"({"asset_ids":["x"],"zoom":1})", tab},
        {R"({"site_id":"5"})", site},
        {R"({"site_id":"05","client_id":"9"})", site},
        {R"({"site_id":"5","client_id":"9","asset_id":"1"})", site},
        {R"({"site_id":"12345678901","client_id":"9"})", tab},
        {R"({"site_id":5,"client_id":"9"})", tab},
        {R"({"view":"default"})", QStringLiteral("Invalid saved map view.")},
        {R"({"view":{"client_id":5}})", QStringLiteral("Invalid saved map preferences.")},
        {R"({"asset_id":""})", tab},
        {R"({"asset_id":"a\u0007"})", tab},
        {R"({"client_id":3})", tab},
        {R"({"asset_id":")" + repeated(129) + R"("})", tab},
        {R"({"asset_id":")" + repeated(128) + R"("})", QStringLiteral("ok")},
        {R"({"asset_label":")" + repeated(513) + R"("})", tab},
    });
}

TEST(NativeHistoryTabRequest, writesItsMembersAndTitle)
{
    const NativeHistoryTabRequest request(QStringLiteral("77"), QStringLiteral("  Truck 7 "),
                                          std::nullopt, QDate(2024, 9, 3));
    // The label is trimmed and the title's date has no leading zeros, whereas the JSON below
    // writes the same day as 2024-09-03.
    EXPECT_EQ(request.title(), QStringLiteral("Truck 7 · 3/9/2024"));
    // Members left unset are written with their defaults, but the missing client is left out
    // altogether.
    EXPECT_EQ(request.toJson(),
              parseObject(R"({"asset_id":"77","asset_label":"Truck 7","day":"2024-09-03",
                  "provider":"mapbox","satellite":false,"dark_map":false,
                  "initial_panel":"gauges"})"));

    const NativeHistoryTabRequest unlabelled(QStringLiteral("77"), QStringLiteral("   "),
                                             QStringLiteral("5"), QDate(2024, 12, 25));
    // A label of spaces trims to nothing, so the title falls back to the asset id.
    EXPECT_EQ(unlabelled.title(), QStringLiteral("77 · 25/12/2024"));
}

TEST(NativeHistoryTabRequest, roundTripsEveryMember)
{
    // The values have to agree with each other to come back unchanged. In May Sydney is ten hours
    // ahead of UTC, so the window runs from midnight to the last millisecond of 6 May, and the
    // cursor, 11:02 local time, lies on that same day. Its .004005 seconds show that microseconds
    // are kept.
    expectRoundTrip<NativeHistoryTabRequest>(
        R"({"asset_id":"77","bluetooth_history":true,"asset_label":"Tag","day":"2024-05-06",
            "client_id":"5","cursor":"2024-05-06T01:02:03.004005Z","provider":"apple",
            "satellite":true,"dark_map":true,"initial_panel":"tripsAndStops",
            "mapbox_style":"streets",
            "window":{"start":"2024-05-05T14:00:00.000Z","end":"2024-05-06T13:59:59.999Z"}})");

    // Microseconds appear only when there are some.
    const NativeHistoryTabRequest request(
        QStringLiteral("77"), QString(), std::nullopt, QDate(2024, 5, 6),
        {.initialCursor = localInstant(QDate(2024, 5, 6), QTime(10, 0))});
    // Ten o'clock has no fraction, so three digits are written instead of six.
    EXPECT_TRUE(request.toJson().value("cursor").toString().endsWith(QLatin1String(".000Z")));
}

TEST(NativeHistoryTabRequest, readsDefaultsAndTheCursorsDay)
{
    const auto plain = NativeHistoryTabRequest::fromJson(parseObject(
        R"({"asset_id":"1","asset_label":"A","day":"2024-05-06","provider":"google",
            "satellite":false,"dark_map":false,"bluetooth_history":"yes"})"));
    EXPECT_EQ(plain.initialPanel(), HistoryPanelType::gauges);
    // The text "yes" is not a JSON boolean and reads as false without an error; satellite is
    // stricter and refuses "no" in the next test.
    EXPECT_FALSE(plain.bluetoothHistory());
    EXPECT_EQ(plain.day(), QDate(2024, 5, 6));

    // 2024-05-06T20:00Z is already 7 May in Sydney.
    const auto cursor = NativeHistoryTabRequest::fromJson(parseObject(
        R"({"asset_id":"1","asset_label":"A","day":"2024-01-01","provider":"mapbox",
            "satellite":false,"dark_map":false,"cursor":"2024-05-06T20:00:00Z"})"));
    // The cursor overrides the written day: 20:00 UTC plus ten hours is 06:00 on 7 May, so
    // 2024-01-01 is ignored.
    EXPECT_EQ(cursor.day(), QDate(2024, 5, 7));
    EXPECT_EQ(cursor.initialCursor(), utcInstant("2024-05-06T20:00:00Z"));
}

TEST(NativeHistoryTabRequest, refusesInvalidMembers)
{
    // Builds an otherwise valid request around one bad part. The extra text lands right after the
    // day's closing quote, so it has to begin with its own comma.
    const auto history = [](const QString &extra, const QString &day = "2024-05-06") {
        return R"({"asset_id":"1","asset_label":"A","provider":"mapbox","satellite":false,)"
               R"("dark_map":false,"day":")"
            + day + "\"" + extra + "}";
    };
    const QString tab = QStringLiteral("Invalid history tab.");
    const QString date = QStringLiteral("Invalid history date.");
    const QString interval = QStringLiteral("Invalid history interval.");
    const QString cursor = QStringLiteral("Invalid history cursor.");
    // These times carry no offset and are still accepted, whereas a cursor without one is refused
    // below.
    const QString window
        = R"(,"window":{"start":"2024-05-06T00:00:00","end":"2024-05-07T00:00:00"})";
    // Length is checked before meaning: 2024-05-066 is one character too long and gets the tab
    // message, while 2024-5-6 fits and fails as a date. A missing or non-boolean satellite or
    // dark_map also reports the date message. The provider bing gets past the reader's own checks
    // and is refused with the constructor's message. An explicit null for initial_panel is an
    // error, although leaving the member out gives the default.
    expectErrors<NativeHistoryTabRequest>({
        {history("", "   "), tab},
        {history("", "2024-05-066"), tab},
        {history("", "2024-02-30"), date},
        {history("", "1999-12-31"), date},
        {history("", "2201-01-01"), date},
        {history("", "2024-5-6"), date},
        {R"({"asset_id":"1","asset_label":"A","provider":"mapbox","day":"2024-05-06",)"
         R"("satellite":"no","dark_map":false})",
         date},
        {R"({"asset_id":"1","asset_label":"A","provider":"mapbox","day":"2024-05-06",)"
         R"("satellite":false})",
         date},
        {history(R"(,"window":"today")"), interval},
        {history(R"(,"window":{"start":"2024-05-07T00:00:00Z","end":"2024-05-06T00:00:00Z"})"),
         interval},
        {history(R"(,"window":{"start":"yesterday","end":"2024-05-06T00:00:00Z"})"), interval},
        {history(R"(,"window":{"start":"2024-05-06T00:00:00Z"})"), interval},
        {history(R"(,"cursor":"2024-05-06T10:00:00")"), cursor},
        {history(R"(,"cursor":"2024-05-06T10:00:00+1000")"), cursor},
        {history(R"(,"cursor":"1999-05-06T10:00:00Z")"), cursor},
        {history(window + R"(,"cursor":"2024-05-08T10:00:00+10:00")"), cursor},
        {history(window + R"(,"cursor":"2024-05-06T10:00:00+10:00")"), QStringLiteral("ok")},
        {history(R"(,"initial_panel":null)"), QStringLiteral("Invalid history view.")},
        {history(R"(,"initial_panel":"Gauges")"), QStringLiteral("Invalid history view.")},
        {history(R"(,"initial_panel":"dataPoint")"), QStringLiteral("ok")},
        {history(R"(,"client_id":" ")"), tab},
        {history(R"(,"mapbox_style":7)"), tab},
        {R"({"asset_id":"1","asset_label":"A","provider":"openstreetmapsxyz","satellite":false,)"
         R"("dark_map":false,"day":"2024-05-06"})",
         tab},
        {R"({"asset_id":"1","asset_label":"A","provider":"bing","satellite":false,)"
         R"("dark_map":false,"day":"2024-05-06"})",
         QStringLiteral("Invalid native history tab request.")},
        {R"({"asset_label":"A","provider":"mapbox","satellite":false,)"
         R"("dark_map":false,"day":"2024-05-06"})",
         tab},
    });
}

TEST(NativeHistoryTabRequest, windowMayLastAYearOfDaysUnlessItIsATagsHistory)
{
    // The first placeholder takes an optional member with its comma, the second the last
    // microsecond digit of the end. 2024 is a leap year, so the window is exactly 366 days long
    // with 0 and one microsecond over with 1.
    const QString yearLong = R"({"asset_id":"1","asset_label":"A","provider":"mapbox",
        "satellite":false,"dark_map":false,"day":"2024-01-01",%1
        "window":{"start":"2024-01-01T00:00:00Z","end":"2025-01-01T00:00:00.00000%2Z"}})";
    EXPECT_EQ(readError<NativeHistoryTabRequest>(yearLong.arg("", "0")), QStringLiteral("ok"));
    EXPECT_EQ(readError<NativeHistoryTabRequest>(yearLong.arg("", "1")),
              QStringLiteral("Invalid history interval."));
    // The window that was just refused passes once the request is for Bluetooth history, so the
    // year limit doesn't apply there.
    EXPECT_EQ(readError<NativeHistoryTabRequest>(yearLong.arg(R"("bluetooth_history":true,)", "1")),
              QStringLiteral("ok"));
}

TEST(NativeHistoryTabRequest, constructorRefusesInconsistentRequests)
{
    const QDate day(2024, 5, 6);
    const auto build = [&](const QString &assetId, NativeHistoryTabOptions options) {
        // Returns the construction as a function, so that it throws inside the try block below and
        // not while the array is being filled. Capturing by value is needed because build's
        // parameters are gone by the time it runs.
        return [=] {
            NativeHistoryTabRequest(assetId, QStringLiteral("A"), std::nullopt, day, options);
        };
    };
    // One broken rule per entry: a blank asset id, an unknown provider, a cursor at the midnight
    // that ends the day, and a cursor one microsecond past the window's end.
    const std::function<void()> invalid[] = {
        build(QStringLiteral("  "), {}),
        build(QStringLiteral("1"), {.provider = QStringLiteral("bing")}),
        build(QStringLiteral("1"), {.initialCursor = localInstant(day.addDays(1), QTime(0, 0))}),
        build(QStringLiteral("1"),
              {.initialWindow = AssetHistoryWindow::range(localInstant(day, QTime(8, 0)),
                                                          localInstant(day, QTime(9, 0))),
               .initialCursor = localInstant(day, QTime(9, 0), 1)}),
    };
    for (const auto &construct : invalid) {
        try {
            construct();
            // Reached only when the constructor didn't throw. It records a failure without leaving
            // the loop, so the remaining entries still run.
            ADD_FAILURE() << "accepted";
        } catch (const WorkspaceArgumentException &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Invalid native history tab request."));
        }
    }
    // The last microsecond of the day is accepted, which together with the refused midnight above
    // fixes the day's end. The trailing parentheses run the returned function; without them
    // nothing would be constructed.
    EXPECT_NO_THROW(build(QStringLiteral("1"),
                          {.initialCursor = localInstant(day, QTime(23, 59, 59), 999999)})());
}

TEST(NativeHistoryTabRequest, withWindowMovesTheDayAndDropsAnOutsideCursor)
{
    const QDate day(2024, 5, 6);
    const NativeHistoryTabRequest request(QStringLiteral("1"), QStringLiteral("A"),
                                          QStringLiteral("2"), day,
                                          {.satellite = true,
                                           .initialCursor = localInstant(day, QTime(12, 0)),
                                           .initialPanel = HistoryPanelType::speeding});

    // The window spans two dates, which shows that the day is taken from its start.
    const auto later = AssetHistoryWindow::range(localInstant(QDate(2024, 6, 1), QTime(8, 0)),
                                                 localInstant(QDate(2024, 6, 2), QTime(8, 0)));
    const NativeHistoryTabRequest moved = request.withWindow(later);
    EXPECT_EQ(moved.day(), QDate(2024, 6, 1));
    // The cursor, noon on 6 May, lies before the new window. Keeping it would make a request that
    // the constructor refuses, so it is cleared while panel, satellite and client carry over.
    EXPECT_FALSE(moved.initialCursor());
    EXPECT_EQ(moved.initialPanel(), HistoryPanelType::speeding);
    EXPECT_TRUE(moved.satellite());
    EXPECT_EQ(moved.clientId(), QStringLiteral("2"));

    const auto around = AssetHistoryWindow::range(localInstant(day, QTime(12, 0)),
                                                  localInstant(day, QTime(13, 0)));
    // The cursor sits exactly on the window's start, which counts as inside. The original request
    // is const and still holds its own cursor for the comparison.
    EXPECT_EQ(request.withWindow(around).initialCursor(), request.initialCursor());

    const NativeHistoryTabRequest panel = moved.withPanel(HistoryPanelType::dataList);
    EXPECT_EQ(panel.initialPanel(), HistoryPanelType::dataList);
    // Putting the old panel name back has to give the old text again, which proves that withPanel
    // changed nothing else that is written.
    EXPECT_EQ(encode(panel.toJson()).replace("dataList", "speeding"), encode(moved.toJson()));
}
