// An alert's statistics against the demo platform: loading, paging on one
// pinned moment, the refusals that keep or end the report, leaving with the
// inbox, the report's wording and its charts, and the road from an inbox
// card to a history tab.
#include "app/native_hub/screens/native_inbox_cards.h"
#include "app/native_hub/screens/native_inbox_screen.h"
#include "app/native_hub/screens/native_statistics_screen.h"
#include "app/native_hub/screens/native_statistics_texts.h"
#include "app/native_hub/screens/statistics_charts.h"
#include "app/platform_data/live_map_api.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/native_hub/native_hub_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/native_hub_routes.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Signs in, fetches one inbox item and keeps its statistics action as the starting point for the
// feeds and screens under test. The hub is declared after the platform it uses, so it is destroyed
// first.
class StatisticsTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        const QString key = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;
        m_platform
            = std::make_unique<LiveMapApi>(demo().origin(), [key] { return sessionOf(key); });
        m_hub = std::make_unique<NativeHubApi>(*m_platform,
                                               QString::number(DemoPlatformFixture::kDemoAdminId));
        // One item is enough, but it must carry a statistics action, since the next line
        // dereferences it.
        const NativeInboxPage page = awaitTask(m_hub->inbox({.limit = 1}), kHubWait);
        action = *page.items.first().statsAction;
        // Tells a feed whether the inbox it came from is still current. It starts true; a test
        // sets it to false to play the inbox moving on.
        active = std::make_unique<ValueNotifier<bool>>(true);
    }

    static DemoNativeHub &knobs() { return demo().state().feature<DemoNativeHub>(); }

    // Returns once the first load has ended, whether it succeeded or not, so a caller that needs
    // the report checks statistics() itself. The feed holds a plain pointer to the fixture's
    // notifier and must not outlive the fixture.
    std::unique_ptr<NativeStatisticsFeed> startedFeed()
    {
        auto feed = std::make_unique<NativeStatisticsFeed>(
            NativeStatisticsFeed::Inputs {.api = *m_hub, .action = action, .active = active.get()});
        feed->start();
        settle(*feed);
        return feed;
    }

    // Waits for a full load and for paging alike, so it can follow start, reload, setScope and
    // loadMore. A timeout is recorded as a failure but does not stop the calling test.
    static void settle(const NativeStatisticsFeed &feed)
    {
        EXPECT_TRUE(
            awaitCondition([&] { return !feed.loading() && !feed.loadingMore(); }, kHubWait));
    }

    // Leaves out requests to other endpoints, such as the inbox load in SetUp, so first() and
    // last() refer to statistics loads alone.
    static QList<QUrlQuery> statisticsRequests()
    {
        QList<QUrlQuery> queries;
        for (const DemoNativeHub::Seen &seen : knobs().requestsTo(u"alert-statistics"_s))
            queries.append(seen.query);
        return queries;
    }

    NativeHubApi &hub() { return *m_hub; }

    NativeNotificationStatisticsAction action;
    std::unique_ptr<ValueNotifier<bool>> active;

private:
    std::unique_ptr<LiveMapApi> m_platform;
    std::unique_ptr<NativeHubApi> m_hub;
};

TEST_F(StatisticsTest, pagesTheTimelineOnTheFirstPagesMomentAndZone)
{
    const std::unique_ptr<NativeStatisticsFeed> feed = startedFeed();
    ASSERT_TRUE(feed->statistics().has_value())
        << feed->loadError().value_or(QString()).toStdString();
    // The opening request names no zone. Once it is answered the feed knows one, and later
    // requests must repeat it, so that all pages divide the days alike.
    EXPECT_FALSE(statisticsRequests().first().hasQueryItem(u"timezone"_s));
    EXPECT_EQ(feed->timezone(), u"Australia/Brisbane"_s);
    // The wider scope is what gives the timeline a second page; without a next cursor there would
    // be nothing for loadMore to fetch.
    feed->setScope(u"all"_s);
    settle(*feed);
    ASSERT_TRUE(feed->nextBefore().has_value()) << "a notification's alerts fill two pages";
    // Full decoding turns a percent-encoded slash back into plain text before the comparison.
    EXPECT_EQ(statisticsRequests().last().queryItemValue(u"timezone"_s, QUrl::FullyDecoded),
              u"Australia/Brisbane"_s);
    // Taken before paging, because the entry at first - 1 is the last one of the first page, and
    // its id must be the cursor sent for the second.
    const qsizetype first = feed->timeline().size();
    feed->loadMore();
    settle(*feed);
    const QUrlQuery page = statisticsRequests().last();
    EXPECT_EQ(page.queryItemValue(u"timeline_before"_s), feed->timeline().at(first - 1).item.id);
    // Compared as moments in time and not as text, so another spelling of the same offset would
    // still match. Both pages must describe the same moment, or alerts arriving in between could
    // shift the timeline.
    EXPECT_EQ(QDateTime::fromString(page.queryItemValue(u"as_of"_s, QUrl::FullyDecoded),
                                    Qt::ISODateWithMs),
              feed->statistics()->asOf());
    EXPECT_GT(feed->timeline().size(), first);
}

TEST_F(StatisticsTest, aRepeatedCursorKeepsTheReportAndA403EndsIt)
{
    // Makes the server hand out the same cursor again. Following it would fetch the same page over
    // and over, so the feed has to treat it as a failed page.
    knobs().repeatStatisticsCursor = true;
    const std::unique_ptr<NativeStatisticsFeed> feed = startedFeed();
    feed->setScope(u"all"_s);
    settle(*feed);
    const qsizetype shown = feed->timeline().size();
    feed->loadMore();
    settle(*feed);
    EXPECT_EQ(feed->timeline().size(), shown);
    // A failed page has its own error beside the report: the figures and the rows already loaded
    // stay on screen.
    EXPECT_EQ(feed->moreError(),
              u"Alert statistics could not load. Check your connection and try again."_s);
    EXPECT_TRUE(feed->statistics().has_value());
    EXPECT_FALSE(feed->timeline().isEmpty());

    // From here the endpoint answers 403. Although only a further page is asked for, losing access
    // ends the whole report: figures and rows go, and the text appears as the load error, not the
    // paging error.
    knobs().status.insert(u"alert-statistics"_s, 403);
    feed->loadMore();
    settle(*feed);
    EXPECT_FALSE(feed->statistics().has_value());
    EXPECT_TRUE(feed->timeline().isEmpty());
    EXPECT_EQ(feed->loadError(),
              u"These statistics are no longer available for this account or client."_s);
}

TEST_F(StatisticsTest, refusalsReadAsTheScreensOwnTexts)
{
    const std::unique_ptr<NativeStatisticsFeed> feed = startedFeed();
    // 2024 is a leap year, so January to March has 31 + 29 + 31 = 91 days, one more than allowed.
    // The refusal comes back from the call itself, with no load to wait for.
    EXPECT_EQ(feed->setCustomRange(QDate(2024, 1, 1), QDate(2024, 3, 31)),
              u"Choose at most 90 calendar days."_s);
    const qsizetype sent = statisticsRequests().size();
    EXPECT_EQ(feed->range(), u"30d"_s) << "the old range stays, nothing is sent";
    EXPECT_EQ(statisticsRequests().size(), sent);
    // An answer the feed will not accept reads the same to the user as a failed connection.
    knobs().inconsistentStatistics = true;
    feed->reload();
    settle(*feed);
    EXPECT_EQ(feed->loadError(),
              u"Alert statistics could not load. Check your connection and try again."_s);
    // The status takes effect while the knob above is still on, and a 404 gets a text of its own.
    knobs().status.insert(u"alert-statistics"_s, 404);
    feed->reload();
    settle(*feed);
    EXPECT_EQ(
        feed->loadError(),
        u"This alert may no longer be available, or this server needs a statistics update."_s);
}

TEST_F(StatisticsTest, theScreenLeavesWhenTheInboxMovesOn)
{
    bool closed = false;
    // Holds the answer back long enough for the load to be still running when the inbox moves on.
    knobs().delay = 300ms;
    NativeStatisticsScreen screen({.feed = {.api = hub(), .action = action, .active = active.get()},
                                   .onClose = [&] { closed = true; }});
    EXPECT_TRUE(screen.feed().loading());
    active->setValue(false);
    EXPECT_TRUE(awaitCondition([&] { return closed; }, kHubWait));
    // The condition is never true, so this just runs the event loop for 500 ms, longer than the
    // 300 ms delay. The late answer has time to arrive, and its result must still not show up in
    // the feed.
    awaitCondition([] { return false; }, 500ms);
    EXPECT_FALSE(screen.feed().statistics().has_value()) << "the pending load is dropped";
}

TEST(NativeStatisticsTexts, readTheFiguresCarefully)
{
    using namespace NativeStatisticsTexts;
    // The unit is chosen from the raw value and rounding comes after: 59.6 is under a minute and
    // reads "60 sec", and 3599 is under an hour and reads "60.0 min". Only 3600 itself moves on to
    // hours.
    EXPECT_EQ(duration(59.6), u"60 sec"_s);
    EXPECT_EQ(duration(90), u"1.5 min"_s);
    EXPECT_EQ(duration(3599), u"60.0 min"_s);
    EXPECT_EQ(duration(3600), u"1.0 hr"_s);
    EXPECT_EQ(duration(std::nullopt), u"Not recorded"_s);
    // Some counters have a wording of their own. Others are built from their key, each underscore
    // becoming one space, so the double underscore below leaves two.
    EXPECT_EQ(counterLabel(u"sms_failed"_s), u"SMS reported failure (routing)"_s);
    EXPECT_EQ(counterLabel(u"recorded_events"_s), u"Recorded Events"_s);
    EXPECT_EQ(counterLabel(u"a__b"_s), u"A  B"_s);
    EXPECT_EQ(share(3, 8), u"37.5"_s);
    // A total of zero gives "0" rather than a division by zero.
    EXPECT_EQ(share(3, 0), u"0"_s);
    // The offset is 36000 seconds, ten hours ahead of UTC, so 17:05 local time becomes 07:05.
    EXPECT_EQ(utcStamp(QDateTime(QDate(2024, 5, 1), QTime(17, 5), Qt::OffsetFromUTC, 36000)),
              u"2024-05-01 07:05 UTC"_s);
    NativeNotificationStatistics stats;
    // One decimal is kept and the sign is always written, even for zero, which reads "+0.0%".
    for (const auto &[percent, text] :
         {std::pair(std::optional<double>(-12.34), u"-12.3%"_s), {0.0, u"+0.0%"_s}}) {
        stats.changePercent = percent;
        EXPECT_EQ(change(stats), text);
    }
    // Without a percentage the number of recorded events decides: five read as new activity, none
    // as a dash.
    stats.changePercent.reset();
    stats.recordedEvents = 5;
    EXPECT_EQ(change(stats), u"New activity"_s);
    stats.recordedEvents = 0;
    EXPECT_EQ(change(stats), u"—"_s);
    // With no daily figures the maximum is 1 and not 0, so a value can still be divided by it.
    EXPECT_EQ(dailyMaximum(stats), 1.0);
}

TEST(StatisticsCharts, stateTheirScaleAndPeakInWords)
{
    // Two points share the highest value, 4, to show which one the caption names. The caption uses
    // the second, spoken text of a point.
    const QList<StatisticsChartPoint> points {
        {u"01"_s, u"one"_s, 0}, {u"02"_s, u"two"_s, 4}, {u"03"_s, u"three"_s, 4}};
    StatisticsSeriesChart chart({.points = points, .bars = true});
    EXPECT_EQ(chart.caption(), u"Peak: two. Tap the chart for a value."_s) << "the earlier peak";
    EXPECT_EQ(chart.scaleText(), u"Scale: 0–4 events"_s);
    // All values are zero, yet the scale still runs to 1, so it never has zero height.
    StatisticsSeriesChart zeros({.points = {{u"a"_s, u"a"_s, 0}}});
    EXPECT_EQ(zeros.scaleText(), u"Scale: 0–1 events"_s);
    StatisticsSeriesChart empty({});
    EXPECT_EQ(empty.caption(), u"No values in this range."_s);
    // Three points share a width of 300, so position 300 would fall on index 3, one past the last.
    // It is held at 2, as is any position further right.
    EXPECT_EQ(StatisticsSeriesChart::indexAt(300, 300, 3), 2) << "the right edge";
    EXPECT_EQ(StatisticsSeriesChart::indexAt(900, 300, 3), 2) << "clamped";
    // Only three points exist, so a selection of 7, perhaps kept from a longer series, becomes 2
    // and the caption follows it.
    StatisticsSeriesChart fewer({.points = points, .selected = 7});
    EXPECT_EQ(fewer.selected(), 2) << "the mark follows the clamped selection";
    EXPECT_EQ(fewer.caption(), u"three"_s);

    StatisticsHeatmap::Rows rows {};
    // The first index is the weekday counted from Monday, the second the hour, so [2][7] is
    // Wednesday at 07:00, as the caption below confirms.
    rows[2][7] = 3;
    StatisticsHeatmap heatmap({.rows = rows, .textScale = 3.0});
    EXPECT_EQ(heatmap.rowHeight(), 70);
    EXPECT_EQ(heatmap.labelWidth(), 100);
    EXPECT_EQ(heatmap.peak(), 3);
    StatisticsHeatmap chosen({.rows = rows, .selected = std::pair(2, 7)});
    EXPECT_EQ(chosen.caption(), u"Wed 07:00 · 3 events"_s);
}

// Hidden buttons are skipped, because one with the right label may sit in a part that is not on
// show. Returns null when nothing matches, so the caller has to check.
CVButton *buttonLabelled(QWidget *root, const QString &label)
{
    for (CVButton *button : root->findChildren<CVButton *>()) {
        if (button->label() == label && button->isVisible())
            return button;
    }
    return nullptr;
}

TEST_F(StatisticsTest, anInboxCardOpensItsStatisticsAndATimelineEventOpensItsHistory)
{
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        // Set before the widgets are built, so the whole run, screenshot included, uses this
        // theme.
        platformTheme().setValue(theme);
        // Declared inside the loop: a selection left from the light run would otherwise end the
        // dark run's wait at once.
        std::optional<NativeHubSelection> chosen;
        Navigator navigator;
        navigator.resize(1000, 1300);
        auto *inbox = new NativeInboxScreen(
            {.api = hub(), .onSelect = [&](const NativeHubSelection &s) { chosen = s; }});
        [[maybe_unused]] QCoro::Task<QVariant> root
            = navigator.push(new Route(u"/native-hub/inbox"_s, new CVThemeHost(inbox)));
        navigator.show();
        ASSERT_TRUE(awaitCondition(
            [&] { return !inbox->feed().loading() && !inbox->feed().items().isEmpty(); },
            kHubWait));
        // A copy, so the asset id compared at the end does not depend on the feed still holding
        // the same items.
        const NativeInboxItem item = inbox->feed().items().first();
        auto *cards = inbox->findChild<NativeInboxCards *>();
        ASSERT_NE(cards, nullptr);
        // The cards are areas of one widget and not widgets themselves, so the click has to be
        // aimed by row and rectangle.
        const int row = cards->rowOf(item.id);
        ASSERT_TRUE(cards->areaEnabled({NativeInboxCards::Area::card, row}));
        // The title is no button: a press there taps the card.
        QTest::mouseClick(cards, Qt::LeftButton, {},
                          cards->areaRect(row, NativeInboxCards::Area::card).topLeft()
                              + QPoint(60, 24));
        NativeStatisticsScreen *stats = nullptr;
        ASSERT_TRUE(awaitCondition(
            [&] {
                // Looked up afresh on each poll, since the screen appears only some time after the
                // click. The null check has to come before the feed is read.
                stats = navigator.findChild<NativeStatisticsScreen *>();
                return stats && stats->feed().statistics().has_value();
            },
            kHubWait));
        // Waits a fixed 150 ms, with events running, so the opened page can finish drawing before
        // the picture is taken.
        awaitCondition([] { return false; }, 150ms);
        saveScreenshot(&navigator, u"native-statistics-"_s + cvThemeName(theme));
        CVButton *history = buttonLabelled(stats, u"History"_s);
        ASSERT_NE(history, nullptr);
        history->click();
        ASSERT_TRUE(awaitCondition([&] { return chosen.has_value(); }, kHubWait));
        // The button sits on the statistics screen, but the choice arrives through the callback
        // given to the inbox, and it must name the asset of the card first clicked.
        EXPECT_EQ(chosen->action.kind(), NativeHubAction::Kind::history);
        EXPECT_EQ(chosen->action.assetId(), item.assetId);
    }
    // The theme is shared beyond this test, so the override is removed at the end.
    platformTheme().setValue(std::nullopt);
}

} // namespace
