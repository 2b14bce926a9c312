// The rules of the history screen as tables: how a client's session is read,
// how the screen's width picks its layout, when two tab requests show the
// same history, and the ranges the date controls offer.
#include "app/history/history_date_pickers.h"
#include "app/history/history_layout.h"
#include "app/history/history_mobile_split_controller.h"
#include "app/history/history_range.h"
#include "app/history/history_screen_controller.h"
#include "app/history/native_history_workspace.h"
#include "app/live_map/screen/live_map_tab_builders.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/native_history_session.h"
#include "app/widgets/cv.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QSignalSpy>

#include <deque>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// What the cookie store yields on each read, in turn: a value, or a failure.
struct Reads
{
    // One entry per successful read, taken from the front. front() on an empty deque is undefined,
    // so a test must queue at least as many values as it expects the store to answer.
    std::deque<std::optional<QString>> values;
    bool fail = false;
    // Counts the reads that reached the store, failed ones included. It stays at 0 when the
    // session refuses before asking.
    int count = 0;
};

// The shared pointer is taken by value, so the coroutine's own copy keeps the queue alive while it
// is suspended, even if the caller lets go of its pointer.
QCoro::Task<std::optional<QString>> readNext(std::shared_ptr<Reads> reads)
{
    // Answers on a later turn of the event loop, as the cookie store does.
    co_await QCoro::sleepFor(1ms);
    ++reads->count;
    // Thrown before the queue is touched, so a failing read uses up no value and also works with
    // an empty queue.
    if (reads->fail)
        throw LiveMapException(u"The cookie store is locked."_s);
    std::optional<QString> value = reads->values.front();
    reads->values.pop_front();
    co_return value;
}

// The message of a failed read, or the value read.
struct Outcome
{
    QString text;
    // False by default, so a table row can give the text alone, as in {u"a"_s}, and still assert
    // that the failure is not an expired session.
    bool expired = false;
};

Outcome readOnce(NativeHistorySession &session)
{
    try {
        return {awaitTask(session.read()).value_or(u"<none>"_s)};
    } catch (const LiveMapException &error) {
        return {error.message(), error.sessionExpired()};
    }
}

const QString kChanged = u"Your account changed. Reopen this history tab."_s;

struct SessionCase
{
    const char *name;
    // What the store answers, one value for each entry in outcomes.
    QList<std::optional<QString>> values;
    // Reads in order, and what each gives.
    QList<Outcome> outcomes;
};

} // namespace

TEST(HistorySession, readsPinTheFirstCleanValueAndRefuseEveryOther)
{
    // The rows show that a refusal never moves the pin. With a, b, a the first read pins a, the
    // second is refused, and the third succeeds because a is still pinned. With a;b, b, c the
    // first value is refused without being pinned, so b becomes the pin and c is the one refused.
    // A missing value and an empty one are treated alike: both ask for a sign-in and set expired.
    const QList<SessionCase> cases {
        {"a clean value is pinned and read again", {u"a"_s, u"a"_s}, {{u"a"_s}, {u"a"_s}}},
        {"another value after the pin, then the pinned one again",
         {u"a"_s, u"b"_s, u"a"_s},
         {{u"a"_s}, {kChanged}, {u"a"_s}}},
        {"a value with a separator pins nothing",
         {u"a;b"_s, u"b"_s, u"c"_s},
         {{u"Invalid history session."_s}, {u"b"_s}, {kChanged}}},
        {"line breaks are separators too", {u"a\nb"_s}, {{u"Invalid history session."_s}}},
        {"no session asks for a sign-in, and pins nothing",
         {std::nullopt, u""_s, u"a"_s},
         {{u"Sign in again to open location history."_s, true},
          {u"Sign in again to open location history."_s, true},
          {u"a"_s}}},
    };
    for (const SessionCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh queue and session for each row, since a pin left over from an earlier row would
        // change the results.
        auto reads = std::make_shared<Reads>();
        reads->values.assign(c.values.cbegin(), c.values.cend());
        // The second callback tells whether the account is still the current one. Here it always
        // says yes, so the pin alone decides each outcome.
        auto session = std::make_shared<NativeHistorySession>([reads] { return readNext(reads); },
                                                              [] { return true; });
        // All reads of a row go through the same session in order, because each outcome depends on
        // what the earlier reads pinned.
        for (const Outcome &expected : c.outcomes) {
            const Outcome got = readOnce(*session);
            EXPECT_EQ(got.text, expected.text);
            EXPECT_EQ(got.expired, expected.expired);
        }
    }
}

TEST(HistorySession, anAccountChangeIsReportedBeforeAndAfterReadingAndOverTheReadersFailure)
{
    auto reads = std::make_shared<Reads>();
    reads->values = {u"a"_s, u"a"_s};
    bool current = true;
    // The flag is captured by reference, so flipping it below changes what the session sees at its
    // next check, even during a read already under way.
    auto session = std::make_shared<NativeHistorySession>([reads] { return readNext(reads); },
                                                          [&current] { return current; });
    current = false;
    EXPECT_EQ(readOnce(*session).text, kChanged);
    // Both queued values are therefore still there for the steps that follow.
    EXPECT_EQ(reads->count, 0) << "nothing is read for an account that went";

    // The account goes while the cookie store answers.
    current = true;
    // A QCoro task starts at once and runs to its first suspension, so the check made before
    // reading sees the account as current. The reader is then asleep when the flag flips, and the
    // change can be noticed only after the store has answered. Flipping the flag before this call
    // would repeat the case above.
    QCoro::Task<std::optional<QString>> running = session->read();
    current = false;
    // The inner catch checks the message and then rethrows, so the test also fails when nothing is
    // thrown at all.
    EXPECT_THROW(
        {
            try {
                awaitTask(std::move(running));
            } catch (const LiveMapException &error) {
                EXPECT_EQ(error.message(), kChanged);
                throw;
            }
        },
        LiveMapException);
    // The store did answer with a usable value, but it arrived for an account that had gone, so it
    // must not become the pin.
    EXPECT_FALSE(session->pinned());

    // The store fails while the account goes: the change is what the user hears.
    current = true;
    reads->fail = true;
    running = session->read();
    current = false;
    // The lambda gives an empty string if the read succeeds, which can't equal the expected text,
    // so a missing exception fails as well.
    EXPECT_EQ(
        [&] {
            try {
                awaitTask(std::move(running));
            } catch (const LiveMapException &error) {
                return error.message();
            }
            return QString();
        }(),
        kChanged);
    // The same failure with the account still current is the store's own.
    current = true;
    // The store is still set to fail and the flag alone differs, which shows that the account
    // change replaced the store's message above.
    EXPECT_EQ(readOnce(*session).text, u"The cookie store is locked."_s);
}

TEST(HistorySession, aClientMadeForOneSessionRefusesAnotherWithTheMapsText)
{
    LiveMapTabContext context;
    context.platformOrigin = QUrl(u"https://platform.test/"_s);
    // Held through a shared pointer so that the session can be swapped after the clients are made.
    // Both clients read the same current value.
    auto value = std::make_shared<std::optional<QString>>(u"other"_s);
    context.readSession = [value]() -> QCoro::Task<std::optional<QString>> {
        // A lambda's captures live in the lambda object, not in the coroutine's frame. The value
        // is copied here before any suspension, so nothing depends on the lambda afterwards.
        std::optional<QString> read = *value;
        co_return read;
    };
    // Pinned to "mine" from the start while the store holds "other", so its very first check
    // fails, and with the map's wording instead of the history's.
    const std::unique_ptr<LiveMapApi> expecting = createPinnedLiveMapApi(context, u"mine"_s);
    // An empty string stands for a check that passed.
    const auto failureOf = [](LiveMapApi &api) {
        try {
            awaitTask(api.verifySession());
        } catch (const LiveMapException &error) {
            return error.message();
        }
        return QString();
    };
    EXPECT_EQ(failureOf(*expecting), u"Your account changed. Reopen the map."_s);
    // Any client pins its first session and speaks the history's text after.
    const std::unique_ptr<LiveMapApi> pinned = createPinnedLiveMapApi(context);
    // This passing check is what pins "other". Without it, "third" below would be the first
    // session seen and would be accepted.
    EXPECT_EQ(failureOf(*pinned), QString());
    *value = u"third"_s;
    EXPECT_EQ(failureOf(*pinned), kChanged);
}

TEST(HistoryLayout, widthsChooseTheLayoutRailAndInspector)
{
    using Body = HistoryLayout::Body;
    struct Case
    {
        int width;
        int height;
        bool canPlay;
        double textScale;
        Body body;
    };
    // Width decides first: 720 is the least for desktop, and 719 is compact at any height shown.
    // Below that, playback needs height: at scale 1.0 a 600 wide screen splits from 620 up and
    // scrolls at 619. Without playback the same 600 by 600 screen still splits. Larger text raises
    // the height needed, so 900 is too little at scale 1.6.
    for (const Case &c :
         {Case {720, 500, true, 1.0, Body::desktop}, Case {719, 800, true, 1.0, Body::compactSplit},
          Case {600, 600, true, 1.0, Body::compactScroll},
          Case {600, 600, false, 1.0, Body::compactSplit},
          Case {600, 619, true, 1.0, Body::compactScroll},
          Case {600, 620, true, 1.0, Body::compactSplit},
          Case {600, 900, true, 1.6, Body::compactScroll}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " play " << c.canPlay
                                        << " scale " << c.textScale);
        EXPECT_EQ(HistoryLayout::body(c.width, c.height, c.canPlay, c.textScale), c.body);
    }
    EXPECT_FALSE(HistoryLayout::railShown(1099));
    EXPECT_TRUE(HistoryLayout::railShown(1100));

    struct Inspector
    {
        int width;
        HistoryPanelType view;
        int expected;
    };
    // The width depends on the view as well as on the window. Trips and stops leaves 360 for the
    // rest in narrow windows (720 − 360 and 800 − 440) and is given 960 at 2400. Gauges goes from
    // 280 at 720 to 420 at 1500. Trips at 1100 gets 320, less than gauges gets at 1000.
    for (const Inspector &c : {Inspector {1300, HistoryPanelType::tripsAndStops, 764},
                               Inspector {800, HistoryPanelType::tripsAndStops, 440},
                               Inspector {720, HistoryPanelType::tripsAndStops, 360},
                               Inspector {2400, HistoryPanelType::tripsAndStops, 960},
                               Inspector {1000, HistoryPanelType::gauges, 360},
                               Inspector {720, HistoryPanelType::gauges, 280},
                               Inspector {1500, HistoryPanelType::gauges, 420},
                               Inspector {1100, HistoryPanelType::trips, 320}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(HistoryLayout::inspectorWidth(c.width, c.view), c.expected);
    }
}

// Least heights and the one-row toolbar grow with larger text; smaller
// text keeps the least heights.
TEST(HistoryLayout, leastHeightsAndTheOneRowToolbarFollowTheTextScale)
{
    using HistoryLayout::scaled;
    // The scale is held between bounds before it multiplies. At 0.5 the height stays 360, so the
    // factor doesn't go below 1. The map column gives 630 at 1.5, a base of 420, yet 840 at 3.0,
    // so the factor stops at 2. The third argument sets another upper bound: a scale of 2.0 capped
    // at 1.5 gives 900.
    EXPECT_EQ(scaled(HistoryLayout::kInspectorLeastHeight, 1.0), 360);
    EXPECT_EQ(scaled(HistoryLayout::kInspectorLeastHeight, 0.5), 360);
    EXPECT_EQ(scaled(HistoryLayout::kMapColumnLeastHeight, 1.5), 630);
    EXPECT_EQ(scaled(HistoryLayout::kMapColumnLeastHeight, 3.0), 840);
    EXPECT_EQ(scaled(HistoryLayout::kUsageWorkspaceLeastHeight, 2.0, 1.5), 900);
    // The width needed grows with the text: 1050 at scale 1.0 becomes 1050 × 1.5 = 1575 at scale
    // 1.5, so 1300 is too narrow there.
    EXPECT_TRUE(HistoryLayout::toolbarOneRow(1050, 1.0));
    EXPECT_FALSE(HistoryLayout::toolbarOneRow(1049, 1.0));
    EXPECT_FALSE(HistoryLayout::toolbarOneRow(900, 0.86));
    EXPECT_FALSE(HistoryLayout::toolbarOneRow(1300, 1.5));
    EXPECT_TRUE(HistoryLayout::toolbarOneRow(1575, 1.5));
}

// The font's pixel size decides the scale, so a larger system font moves a
// small window from the split to the scrolling layout.
TEST(HistoryLayout, theFontsPixelSizeOver14ScalesTheLayout)
{
    struct Case
    {
        int pixelSize;
        double scale;
        HistoryLayout::Body body;
    };
    // All four use a 600 by 900 window with playback, so the font alone changes the layout. 21 /
    // 14 = 1.5 still splits at this height, while 28 / 14 = 2.0 scrolls. The height needed is
    // therefore not simply 620 times the scale, as 620 × 1.5 = 930 would already be over 900.
    for (const Case &c : {Case {14, 1.0, HistoryLayout::Body::compactSplit},
                          Case {7, 0.5, HistoryLayout::Body::compactSplit},
                          Case {21, 1.5, HistoryLayout::Body::compactSplit},
                          Case {28, 2.0, HistoryLayout::Body::compactScroll}}) {
        SCOPED_TRACE(c.pixelSize);
        QFont font(u"DejaVu Sans"_s);
        // Set in pixels because a point size would be converted using the screen's resolution, and
        // the expected scales would then vary between machines.
        font.setPixelSize(c.pixelSize);
        const double scale = CV::textScale(font);
        EXPECT_DOUBLE_EQ(scale, c.scale);
        EXPECT_EQ(HistoryLayout::body(600, 900, true, scale), c.body);
    }
}

// Growing only is the rule for ensureVisible, which raises the fraction to a least value and
// leaves a larger one alone. resizeTo may also shrink it, and clamps to 0 through 1.
TEST(HistoryLayout, theCompactSplitOnlyEverGrowsWithinItsBounds)
{
    HistoryMobileSplitController split;
    // Attached before the first change so that the count below covers every signal since
    // construction.
    QSignalSpy changes(&split, &ChangeNotifier::changed);
    EXPECT_DOUBLE_EQ(split.fraction(), 0.33);
    split.ensureVisible();
    EXPECT_DOUBLE_EQ(split.fraction(), 0.36);
    split.ensureVisible();
    // The second call found the fraction already at 0.36, so it must not announce a change.
    EXPECT_EQ(changes.size(), 1);
    split.ensureVisible(true);
    EXPECT_DOUBLE_EQ(split.fraction(), 0.66);
    split.ensureVisible();
    EXPECT_DOUBLE_EQ(split.fraction(), 0.66);
    split.resizeTo(1.7);
    EXPECT_DOUBLE_EQ(split.fraction(), 1.0);
    split.resizeTo(-0.2);
    EXPECT_DOUBLE_EQ(split.fraction(), 0.0);
    // Neither value is clamped: infinity would otherwise end at 1.0. Both are ignored, and the
    // fraction keeps the 0.0 set just before.
    split.resizeTo(std::numeric_limits<double>::quiet_NaN());
    split.resizeTo(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(split.fraction(), 0.0);
}

namespace {

// A QDateTime built without a time zone is local time, so every instant made here follows the zone
// of the machine running the tests.
HistoryInstant at(const QDateTime &time)
{
    return HistoryRange::instantOf(time);
}

// Everything but the day and the options is fixed, so a difference between two requests can come
// from those two alone.
NativeHistoryTabRequest request(QDate day, NativeHistoryTabOptions options = {})
{
    return NativeHistoryTabRequest(u"42"_s, u"Truck 7"_s, u"12"_s, day, options);
}

} // namespace

TEST(HistoryTab, sameNavigationComparesWindowsAsMomentsModeViewAndCursor)
{
    const QDate day(2024, 3, 5);
    const NativeHistoryTabRequest plain = request(day);
    NativeHistoryTabOptions wholeDay;
    // Spells out the window that a request without one implies for its day, so the two must count
    // as the same navigation.
    wholeDay.initialWindow = AssetHistoryWindow::forDay(day);
    NativeHistoryTabOptions otherView;
    otherView.initialPanel = HistoryPanelType::speeding;
    NativeHistoryTabOptions bluetooth;
    bluetooth.bluetoothHistory = true;
    NativeHistoryTabOptions cursor;
    cursor.initialCursor = at(QDateTime(day, QTime(10, 0)));
    NativeHistoryTabOptions laterCursor;
    laterCursor.initialCursor = at(QDateTime(day, QTime(10, 0, 1)));
    NativeHistoryTabOptions range;
    // Starts with the day but ends at noon, so comparing the starts or the dates alone would
    // wrongly match it with the whole day.
    range.initialWindow = AssetHistoryWindow::range(at(QDateTime(day, QTime(0, 0))),
                                                    at(QDateTime(day, QTime(12, 0))));
    NativeHistoryTabOptions mapLook;
    // Provider and satellite change how the map looks, not which history is shown, so they must
    // not count as a difference.
    mapLook.provider = u"apple"_s;
    mapLook.satellite = true;

    struct Case
    {
        const char *name;
        NativeHistoryTabRequest other;
        bool same;
    };
    for (const Case &c : {Case {"the same request", plain, true},
                          Case {"its day as a window", request(day, wholeDay), true},
                          Case {"another basemap only", request(day, mapLook), true},
                          Case {"another day", request(day.addDays(1)), false},
                          Case {"another view", request(day, otherView), false},
                          Case {"Bluetooth history", request(day, bluetooth), false},
                          Case {"a cursor", request(day, cursor), false},
                          Case {"a part of the day", request(day, range), false}}) {
        SCOPED_TRACE(c.name);
        // Checked in both directions, since a comparison that looks at the options of one side
        // alone could pass one way and fail the other.
        EXPECT_EQ(NativeHistoryWorkspace::_sameNavigation(plain, c.other), c.same);
        EXPECT_EQ(NativeHistoryWorkspace::_sameNavigation(c.other, plain), c.same);
    }
    // Having a cursor is not itself a difference: equal cursors match, and one second between them
    // is enough to separate two requests.
    EXPECT_TRUE(
        NativeHistoryWorkspace::_sameNavigation(request(day, cursor), request(day, cursor)));
    EXPECT_FALSE(
        NativeHistoryWorkspace::_sameNavigation(request(day, cursor), request(day, laterCursor)));
}

TEST(HistoryTab, titlesNameOneDayOrBothEnds)
{
    const auto window = [](QDateTime start, QDateTime end) {
        return AssetHistoryWindow::range(at(start), at(end));
    };
    const QDate day(2024, 3, 5);
    // The day comes before the month, without leading zeros: 5 March is 5/3/2024. A window inside
    // one day gets the same title as the whole day, so the hours don't show.
    EXPECT_EQ(NativeHistoryWorkspace::titleFor(u"Truck 12"_s, AssetHistoryWindow::forDay(day)),
              u"Truck 12 · 5/3/2024"_s);
    EXPECT_EQ(NativeHistoryWorkspace::titleFor(
                  u"Truck 12"_s, window(QDateTime(day, QTime(1, 0)), QDateTime(day, QTime(9, 0)))),
              u"Truck 12 · 5/3/2024"_s);
    EXPECT_EQ(NativeHistoryWorkspace::titleFor(u"Truck 12"_s,
                                               window(QDateTime(QDate(2024, 2, 28), QTime(8, 0)),
                                                      QDateTime(QDate(2024, 3, 3), QTime(9, 0)))),
              u"Truck 12 · 28/2/2024 – 3/3/2024"_s);
}

TEST(HistoryTab, theRequestedBasemapFallsBackToMapboxWithoutAGoogleKey)
{
    LiveMapBootstrap withKey;
    withKey.googleMapsKey = u"AIzaKey"_s;
    const LiveMapBootstrap without;
    const QUrl origin(u"https://platform.test/"_s);
    NativeHistoryTabOptions google;
    google.provider = u"google"_s;
    NativeHistoryTabOptions apple;
    apple.provider = u"apple"_s;
    apple.satellite = true;
    const QDate day(2024, 3, 5);

    // No basemap comes back when none was requested, even with a key present, nor when Google is
    // requested without its key.
    EXPECT_FALSE(NativeHistoryWorkspace::basemapFor(request(day), withKey, origin, false));
    EXPECT_FALSE(NativeHistoryWorkspace::basemapFor(request(day, google), without, origin, false));
    const auto googleMap
        = NativeHistoryWorkspace::basemapFor(request(day, google), withKey, origin, true);
    // The assertion stops the test here, as the lines below dereference the result.
    ASSERT_TRUE(googleMap);
    EXPECT_EQ(googleMap->googleMapsKey, u"AIzaKey"_s);
    EXPECT_TRUE(googleMap->dark);
    // Apple is granted without a Google key, so the key matters for the Google provider alone.
    const auto appleMap
        = NativeHistoryWorkspace::basemapFor(request(day, apple), without, origin, false);
    ASSERT_TRUE(appleMap);
    EXPECT_EQ(appleMap->provider, u"apple"_s);
    EXPECT_TRUE(appleMap->satellite);
}

TEST(HistoryRange, presetsAndTheNinetyTwoDayBound)
{
    const QDateTime now(QDate(2024, 3, 3), QTime(15, 4, 9));
    // Suits presets that yield a window. std::get throws if the preset yields a single day, as
    // "yesterday" does, and an empty result must not be dereferenced, so "custom" is checked
    // separately below.
    const auto range = [&](const char *value) {
        return std::get<AssetHistoryWindow>(*HistoryRange::preset(QString::fromLatin1(value), now));
    };
    EXPECT_EQ(std::get<QDate>(*HistoryRange::preset(u"yesterday"_s, now)), QDate(2024, 3, 2));
    // Counting back from 3 March: 2 and 1 March, then 29, 28, 27 and 26 February make six days.
    // The window opens at midnight, not at the current time of day.
    EXPECT_EQ(range("7d").start(), at(QDateTime(QDate(2024, 2, 26), QTime(0, 0))))
        << "six calendar days before, across a leap day";
    EXPECT_EQ(range("7d").end(), at(now));
    EXPECT_EQ(range("today").start(), at(QDateTime(QDate(2024, 3, 3), QTime(0, 0))));
    // Exactly 86,400 seconds back, keeping the time of day, unlike "today", which starts at
    // midnight.
    EXPECT_EQ(range("24h").start(), at(now.addSecs(-86400)));
    EXPECT_FALSE(HistoryRange::preset(u"custom"_s, now));

    // Five months before now, so that a range of 92 days from here, ending around 1 January 2024,
    // is still in the past and its end is not cut to now.
    const QDateTime later(QDate(2023, 10, 1), QTime(0, 0));
    const auto within = [&](const QDateTime &from, const QDateTime &to) {
        return std::holds_alternative<AssetHistoryWindow>(HistoryRange::customRange(from, to, now));
    };
    EXPECT_TRUE(within(later, later.addSecs(HistoryRange::kMaxRangeSeconds)));
    EXPECT_FALSE(within(later, later.addSecs(HistoryRange::kMaxRangeSeconds + 1)));
    // A single millisecond over the bound is refused, so the length must not be rounded down to
    // whole seconds before it is compared.
    EXPECT_FALSE(within(later, later.addSecs(HistoryRange::kMaxRangeSeconds).addMSecs(1)));
    EXPECT_TRUE(within(later, later)) << "one instant is a window";
    EXPECT_FALSE(within(later, later.addSecs(-1)));
    EXPECT_EQ(std::get<QString>(HistoryRange::customRange(later, later.addSecs(-1), now)),
              u"Choose an end after the start, within 92 days."_s);
    // An end in the future loads up to now.
    const auto future = HistoryRange::customRange(now.addSecs(-60), now.addDays(2), now);
    EXPECT_EQ(std::get<AssetHistoryWindow>(future).end(), at(now));
}

TEST(HistoryRange, datesReadInTheAppsLocale)
{
    const QDate day(2024, 3, 5);
    EXPECT_EQ(HistoryRange::dayText(day), u"5 Mar 2024"_s);
    const AssetHistoryWindow window = AssetHistoryWindow::range(
        at(QDateTime(day, QTime(8, 5, 3))), at(QDateTime(day.addDays(2), QTime(15, 4, 9))));
    EXPECT_EQ(HistoryRange::rangeText(window), u"5 Mar 2024 08:05:03 – 7 Mar 2024 15:04:09"_s);
    EXPECT_EQ(HistoryRange::desktopLabel(day, std::nullopt), u"5 Mar 2024"_s);
    // A window takes precedence over the day passed with it, and the label drops the times and
    // shortens the year, where rangeText keeps both in full.
    EXPECT_EQ(HistoryRange::desktopLabel(day, window), u"5/3/24 – 7/3/24"_s);
    const AssetHistoryWindow oneDay = AssetHistoryWindow::range(at(QDateTime(day, QTime(1, 0))),
                                                                at(QDateTime(day, QTime(2, 0))));
    EXPECT_EQ(HistoryRange::desktopLabel(day, oneDay), u"5/3/24 – 5/3/24"_s)
        << "a range is always shown as one";
    EXPECT_EQ(HistoryRange::desktopTooltip(std::nullopt),
              u"Choose a day or date range · Local time"_s);
}

TEST(HistoryScreenState, theOpeningDayIsNeverAfterToday)
{
    const QDate today(2024, 3, 5);
    const QJsonObject tomorrow {{"record_time", "2024-03-06T10:00:00"}};
    const QJsonObject lastWeek {{"record_time", "2024-02-27T10:00:00+10:00"}};
    // The latest record is dated a day after today, so the result is held at today instead of
    // opening on a day that hasn't begun.
    EXPECT_EQ(HistoryScreenController::startDay(std::nullopt, std::nullopt, tomorrow, today), today)
        << "a clock ahead of ours";
    EXPECT_EQ(HistoryScreenController::startDay(std::nullopt, std::nullopt, lastWeek, today),
              QDate(2024, 2, 27));
    // A requested day wins over the day of the latest record.
    EXPECT_EQ(HistoryScreenController::startDay(QDate(2024, 3, 1), std::nullopt, lastWeek, today),
              QDate(2024, 3, 1));
    // With nothing to go by, today is the default.
    EXPECT_EQ(HistoryScreenController::startDay(std::nullopt, std::nullopt, std::nullopt, today),
              today);
    // The second argument is a moment, and its day also wins over the latest record's.
    EXPECT_EQ(HistoryScreenController::startDay(
                  std::nullopt, at(QDateTime(QDate(2024, 3, 2), QTime(12, 0))), lastWeek, today),
              QDate(2024, 3, 2));
}

TEST(HistoryRange, theCustomRangeDialogKeepsItsErrorUntilTheRangeFits)
{
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    // One second over the bound. The dialog accepts such a range when it opens and checks it on
    // confirm, so the error appears only then.
    HistoryRangeDialog dialog(AssetHistoryWindow::range(
        at(start), at(start.addSecs(HistoryRange::kMaxRangeSeconds + 1))));
    dialog.confirm();
    EXPECT_EQ(dialog.error(), u"Choose an end after the start, within 92 days."_s);
    // A refused confirm must leave nothing chosen, so a caller can't pick up the rejected range.
    EXPECT_FALSE(dialog.chosen());
    // A new end clears the error; seconds and below are the picker's zero.
    dialog.setEnd(start.addDays(92));
    // Cleared by the edit itself, before the range is checked again by the next confirm.
    EXPECT_TRUE(dialog.error().isEmpty());
    dialog.confirm();
    ASSERT_TRUE(dialog.chosen());
    EXPECT_EQ(dialog.chosen()->end(), at(start.addDays(92)));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
