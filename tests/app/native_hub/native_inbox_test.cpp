// The inbox against the demo platform: its feed's paging, filters, updates
// and recoveries, live changes, and the screen as a user sees it.
#include "app/native_hub/screens/native_inbox_cards.h"
#include "app/native_hub/screens/native_inbox_screen.h"
#include "app/platform_data/live_map_api.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/native_hub/native_hub_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/native_hub_routes.h"

#include <QAccessible>
#include <QDialog>
#include <QJsonArray>
#include <QMenu>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Signs in the demo's admin and builds the client and the hub that the feeds and screens run on.
// Tests turn the demo's knobs first, then start a feed, let it settle, and check both the feed and
// the requests the demo recorded.
class InboxTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        const QString key = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;
        // The session reader keeps its own copy of the key, because it is called long after SetUp
        // has returned.
        m_platform
            = std::make_unique<LiveMapApi>(demo().origin(), [key] { return sessionOf(key); });
        m_hub = std::make_unique<NativeHubApi>(*m_platform,
                                               QString::number(DemoPlatformFixture::kDemoAdminId));
    }

    // The demo platform's own state for the hub: what it should refuse, delay or fail, and the
    // requests it has seen. A knob that is to affect the first load must be set before the feed
    // starts.
    static DemoNativeHub &knobs() { return demo().state().feature<DemoNativeHub>(); }

    // The count callback is set before start(), so the first count is recorded as well. The feed
    // works on the fixture's hub and must be gone before the fixture is.
    std::unique_ptr<NativeInboxFeed> startedFeed(std::optional<QString> focus = std::nullopt)
    {
        auto feed = std::make_unique<NativeInboxFeed>(*m_hub, std::move(focus));
        feed->onCount = [this](int count) { counts.append(count); };
        feed->start();
        settle(*feed);
        return feed;
    }

    // Returns at once when nothing is under way. After a change that reloads with a delay, wait
    // for the request first, or this passes before the load has begun. A bulk update is not
    // covered: tests wait for bulkRunning() themselves. A timeout marks the test failed but lets
    // it go on.
    static void settle(const NativeInboxFeed &feed)
    {
        EXPECT_TRUE(awaitCondition(
            [&feed] {
                return !feed.loading() && !feed.loadingMore() && !feed.summaryLoading()
                    && !feed.mutating();
            },
            kHubWait));
    }

    NativeHubApi &hub() { return *m_hub; }

    // Each count the feed reported, in order, so last() is what the badge would show now.
    QList<int> counts;

private:
    // Declared before the hub, which is built on it: members are destroyed in reverse order, so
    // the hub goes first.
    std::unique_ptr<LiveMapApi> m_platform;
    std::unique_ptr<NativeHubApi> m_hub;
};

// Alert times read on the 24-hour clock, early morning and afternoon alike.
TEST(InboxCardTime, readsTheTwentyFourHourClock)
{
    const QDate day(2024, 5, 3);
    for (const auto &[time, text] :
         {std::pair {QTime(2, 59), u"02:59"_s}, std::pair {QTime(14, 5), u"14:05"_s}}) {
        // The time is made in local time and passed as UTC, so the text matches only if the
        // function converts it back. The space before the time matters: a 12-hour clock would give
        // 2:59, and 14:05 would turn into 2:05.
        const QString shown = nativeInboxOccurredText(QDateTime(day, time).toUTC());
        EXPECT_TRUE(shown.endsWith(u' ' + text)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(u"am"_s, Qt::CaseInsensitive)
                     || shown.contains(u"pm"_s, Qt::CaseInsensitive))
            << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QLocale().toString(day, QLocale::ShortFormat)));
    }
}

TEST_F(InboxTest, loadMoreKeepsEachAlertOnce)
{
    const std::unique_ptr<NativeInboxFeed> feed = startedFeed();
    ASSERT_EQ(feed->items().size(), 50);
    ASSERT_TRUE(feed->hasMore());
    // The first page has 50 alerts. 99 after the second fits two pages of 50 that share one alert:
    // 50 + 50 - 1.
    feed->loadMore();
    settle(*feed);
    QSet<QString> ids;
    for (const NativeInboxItem &item : feed->items())
        ids.insert(item.id);
    // A set drops duplicates, so equal sizes prove that no id is listed twice.
    EXPECT_EQ(ids.size(), feed->items().size()) << "the repeated alert shows once";
    EXPECT_EQ(feed->items().size(), 99);
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last(), *feed->unreadCount() + feed->summary()->sectionCount())
        << "the badge counts unread alerts and the other sources";
    // The last inbox request is the one for the second page, so the client scope must hold beyond
    // the first load.
    EXPECT_TRUE(knobs().requestsTo(u"inbox"_s).last().query.hasQueryItem(u"client_id"_s))
        << "a platform with client filtering is asked for every client";
}

TEST_F(InboxTest, aRefusedClientScopeFallsBackToTheUnscopedFeed)
{
    knobs().refuseClientIds = true;
    const std::unique_ptr<NativeInboxFeed> feed = startedFeed();
    EXPECT_EQ(feed->items().size(), 50);
    EXPECT_EQ(
        feed->clientNotice(),
        u"Client filtering needs a server update. Showing the available notification feed."_s);
    // The refused request may reach the platform after the one that
    // replaced it: what counts is that it was the only one with a client.
    const auto inbox = knobs().requestsTo(u"inbox"_s);
    const auto scoped = std::count_if(inbox.cbegin(), inbox.cend(), [](const auto &request) {
        return request.query.hasQueryItem(u"client_id"_s);
    });
    EXPECT_EQ(scoped, 1);
    // At least one request went out without a client, which is the fallback that filled the list.
    EXPECT_GT(inbox.size(), scoped);
    EXPECT_FALSE(feed->loadError().has_value());
}

TEST_F(InboxTest, aMissingEndpointSaysTheServerNeedsAnUpdate)
{
    // Two different statuses on two endpoints must lead to the same message, and each error is
    // kept apart: one for the list, one for the summary.
    knobs().status.insert(u"inbox"_s, 404);
    knobs().status.insert(u"summary"_s, 405);
    const std::unique_ptr<NativeInboxFeed> feed = startedFeed();
    EXPECT_EQ(feed->loadError(), u"This feature needs the Corvessen server update."_s);
    EXPECT_EQ(feed->summaryError(), u"This feature needs the Corvessen server update."_s);
}

TEST_F(InboxTest, aFocusedAlertShowsAloneUntilAllIsAsked)
{
    const QString id = u"5100"_s;
    const std::unique_ptr<NativeInboxFeed> feed = startedFeed(id);
    ASSERT_EQ(feed->items().size(), 1);
    EXPECT_EQ(feed->items().first().id, id);
    // Leaving the focus loads the ordinary first page, hence 50 alerts again instead of 1.
    feed->showAll();
    settle(*feed);
    EXPECT_EQ(feed->items().size(), 50);
}

TEST_F(InboxTest, anUpdateChangesTheItemAndTheCount)
{
    const std::unique_ptr<NativeInboxFeed> feed = startedFeed();
    // With the Unread filter on, the first item is sure to be unread, so acknowledging it must
    // lower the count by exactly one.
    feed->setUnreadOnly(true);
    settle(*feed);
    // Copied, not referenced: the update takes the item out of the list, and its id is needed
    // afterwards.
    const NativeInboxItem first = feed->items().first();
    const int unread = *feed->unreadCount();
    std::optional<NativeInboxItem> updated;
    feed->update(first.id, NativeInboxMutation::acknowledge,
                 [&](const std::optional<NativeInboxItem> &item) { updated = item; });
    settle(*feed);
    EXPECT_EQ(*feed->unreadCount(), unread - 1);
    // The callback still gets the updated item although the filtered list no longer holds it.
    ASSERT_TRUE(updated.has_value());
    EXPECT_TRUE(updated->acknowledged && updated->read);
    EXPECT_EQ(feed->item(first.id), nullptr) << "an acknowledged alert leaves the Unread list";
}

TEST_F(InboxTest, aBurstOfChangesReloadsOnce)
{
    const std::unique_ptr<NativeInboxFeed> feed = startedFeed();
    const qsizetype before = knobs().requestsTo(u"inbox"_s).size();
    knobs().addAlert(u"Door open"_s);
    for (int event = 0; event < 3; ++event) {
        feed->noteChange();
        // A condition that is never true turns awaitCondition into a plain pause. The three
        // changes come about 100 ms apart, close enough together to be gathered into one reload.
        awaitCondition([] { return false; }, 100ms);
    }
    // Waits for the request itself, since settle() would return at once while the reload is still
    // held back.
    EXPECT_TRUE(
        awaitCondition([&] { return knobs().requestsTo(u"inbox"_s).size() > before; }, kHubWait));
    settle(*feed);
    // Gives a second, unwanted reload time to show up before the requests are counted.
    awaitCondition([] { return false; }, 400ms);
    EXPECT_EQ(knobs().requestsTo(u"inbox"_s).size(), before + 1);
    EXPECT_EQ(feed->items().first().title, u"Door open"_s);
}

// Loads pages until at least `count` alerts are shown.
void loadAtLeast(NativeInboxFeed &feed, qsizetype count)
{
    // Also ends when the feed runs out of pages, so the caller must check that enough alerts were
    // loaded.
    while (feed.items().size() < count && feed.hasMore()) {
        feed.loadMore();
        EXPECT_TRUE(awaitCondition([&feed] { return !feed.loadingMore(); }, kHubWait));
    }
}

// The feed must hold at least `count` items, because at() does not accept an index past the end.
QStringList firstIds(const NativeInboxFeed &feed, qsizetype count)
{
    QStringList ids;
    for (qsizetype index = 0; index < count; ++index)
        ids.append(feed.items().at(index).id);
    return ids;
}

TEST_F(InboxTest, aBulkUpdateSendsHundredsInFeedOrderAndKeepsWhatFailedSelected)
{
    // The demo makes its alerts on first use; more go on top.
    awaitTask(hub().inbox({.limit = 1}), kHubWait);
    // Together with the demo's own alerts these must make at least 250, enough for two full
    // requests and a half one.
    for (int extra = 0; extra < 130; ++extra)
        knobs().addAlert(u"Door open"_s);
    // The first round lets every update through; the second makes the demo fail the second update
    // request.
    for (const bool failSecond : {false, true}) {
        knobs().failUpdate = failSecond ? 2 : 0;
        // Both are reset in each round: the counter so that "second" counts from here, the
        // requests so that the previous round's do not mix in.
        knobs().updatesSeen = 0;
        knobs().requests.clear();
        const std::unique_ptr<NativeInboxFeed> feed = startedFeed();
        loadAtLeast(*feed, 250);
        ASSERT_GE(feed->items().size(), 250);
        feed->toggleSelection();
        // selectedIds() is a QSet and has no order of its own. Comparing what was sent with this
        // list shows that the feed sorts the ids back into feed order.
        const QStringList chosen = firstIds(*feed, 250);
        for (const QString &id : chosen)
            feed->setSelected(id, true);
        QList<int> progress;
        QObject::connect(feed.get(), &NativeInboxFeed::changed,
                         [&] { progress.append(feed->bulkDone()); });
        feed->bulkUpdate(NativeInboxMutation::acknowledge);
        // The bulk update must be running as soon as the call returns; otherwise the wait below
        // would end before it began.
        ASSERT_TRUE(feed->bulkRunning());
        ASSERT_TRUE(awaitCondition([&] { return !feed->bulkRunning(); }, kHubWait));
        QList<qsizetype> chunks;
        QStringList sent;
        for (const DemoNativeHub::Seen &seen : knobs().requestsTo(u"inbox"_s)) {
            // Page loads go to the same endpoint with GET; the updates are the POSTs.
            if (seen.method != "POST")
                continue;
            chunks.append(seen.body.value(u"ids"_s).toArray().size());
            for (const QJsonValue &id : seen.body.value(u"ids"_s).toArray())
                sent.append(id.toString());
        }
        if (!failSecond) {
            // At most 100 ids go into a request: 250 = 100 + 100 + 50.
            EXPECT_EQ(chunks, (QList<qsizetype> {100, 100, 50}));
            EXPECT_EQ(sent, chosen) << "in feed order";
            EXPECT_TRUE(progress.contains(100)) << "100 of 250 after the first reply";
            EXPECT_EQ(feed->bulkStatus(), u"Acknowledged 250 selected notifications."_s);
            EXPECT_TRUE(feed->selectedIds().isEmpty());
            continue;
        }
        // The failed second request stops the run, so the third is never sent. Of 250 ids, 100 are
        // confirmed, 100 were sent without an answer that confirms them, and 50 were not sent.
        EXPECT_EQ(chunks, (QList<qsizetype> {100, 100}));
        EXPECT_EQ(feed->bulkStatus(),
                  u"Confirmed 100 of 250 selected notifications. 100 could not be confirmed; 50 "
                  "were not submitted. Refresh to check their current state."_s);
        // The unconfirmed 100 and the unsent 50 stay selected, ready for another try. The first id
        // belongs to the confirmed request and the last to the unsent one.
        EXPECT_EQ(feed->selectedIds().size(), 150);
        EXPECT_FALSE(feed->selectedIds().contains(chosen.first()));
        EXPECT_TRUE(feed->selectedIds().contains(chosen.last()));
    }
}

TEST_F(InboxTest, anUnsupportedBulkUnacknowledgeSaysSoAndIsNoLongerOffered)
{
    knobs().refuseUnacknowledge = true;
    const std::unique_ptr<NativeInboxFeed> feed = startedFeed();
    feed->toggleSelection();
    feed->selectAllLoaded();
    // Selected ids no longer loaded stay out of the request.
    feed->bulkUpdate(NativeInboxMutation::unacknowledge);
    ASSERT_TRUE(awaitCondition([&] { return !feed->bulkRunning(); }, kHubWait));
    ASSERT_TRUE(feed->bulkStatus().has_value());
    // Checks the end of the status only, so the text before it is free to vary.
    EXPECT_TRUE(feed->bulkStatus()->endsWith(
        u" Unacknowledge requires a server that supports this action."_s));
    // The feed remembers the refusal, so the action is withdrawn for single and bulk use alike
    // after one failed try.
    EXPECT_FALSE(feed->supports(NativeInboxMutation::unacknowledge));
    EXPECT_FALSE(feed->mayBulkUpdate(NativeInboxMutation::unacknowledge));
}

TEST_F(InboxTest, singleUpdatesChangeOnlyWhatTheReplyConfirms)
{
    const std::unique_ptr<NativeInboxFeed> feed = startedFeed();
    QStringList notices;
    QObject::connect(feed.get(), &NativeInboxFeed::notice,
                     [&](const QString &message) { notices.append(message); });
    NativeInboxItem first;
    // Looks for an alert that is not acknowledged yet, since on any other an ignored acknowledge
    // would go unnoticed.
    for (const NativeInboxItem &item : feed->items()) {
        if (!item.acknowledged) {
            first = item;
            break;
        }
    }
    // The demo answers the update but leaves the alert unacknowledged. The feed must go by the
    // item in the reply, not by the request having succeeded.
    knobs().ignoreAcknowledge = true;
    feed->update(first.id, NativeInboxMutation::acknowledge);
    settle(*feed);
    // Comparing the whole list also proves that there was exactly one notice.
    EXPECT_EQ(notices, QStringList {u"This notification could not be updated."_s});
    EXPECT_FALSE(feed->item(first.id)->acknowledged) << "the item stays as it was";

    // The demo now leaves this alert out of its reply. For a snooze that means it is gone from the
    // list, not that the update failed.
    knobs().omitFromUpdates = {first.id.toInt()};
    feed->update(first.id, NativeInboxMutation::snooze);
    settle(*feed);
    EXPECT_EQ(feed->item(first.id), nullptr) << "a snooze the reply omits removes the item";
    const QJsonObject snooze = knobs().requestsTo(u"inbox"_s).last().body;
    const QDateTime until
        = QDateTime::fromString(snooze.value(u"snoozed_until"_s).toString(), Qt::ISODateWithMs);
    // One hour ahead is 3600 seconds; the 30 seconds either way allow for the time between sending
    // and checking.
    EXPECT_NEAR(QDateTime::currentDateTimeUtc().secsTo(until), 3600, 30);

    feed->setUnreadOnly(true);
    settle(*feed);
    const QString unread = feed->items().first().id;
    std::optional<NativeInboxItem> returned;
    feed->update(unread, NativeInboxMutation::read,
                 [&](const std::optional<NativeInboxItem> &item) { returned = item; });
    settle(*feed);
    ASSERT_TRUE(returned.has_value());
    EXPECT_TRUE(returned->read);
    EXPECT_EQ(feed->item(unread), nullptr) << "a read alert leaves the Unread list";
}

TEST_F(InboxTest, aTargetDuringABulkUpdateWaitsForItsEndThenReloadsOnce)
{
    const std::unique_ptr<NativeInboxFeed> feed = startedFeed();
    feed->toggleSelection();
    feed->selectAllLoaded();
    // Counts the GETs alone, because the bulk update posts to the same endpoint and would be
    // counted as a reload.
    const auto loads = [] {
        qsizetype gets = 0;
        for (const DemoNativeHub::Seen &seen : knobs().requestsTo(u"inbox"_s))
            gets += seen.method == "GET" ? 1 : 0;
        return gets;
    };
    const qsizetype before = loads();
    // Holds the bulk reply back so that the new target and the change both arrive while the update
    // is still running.
    knobs().delay = 300ms;
    feed->bulkUpdate(NativeInboxMutation::acknowledge);
    feed->focus(u"5100"_s);
    feed->noteChange();
    EXPECT_FALSE(feed->focusId().has_value()) << "nothing moves while the bulk update runs";
    ASSERT_TRUE(awaitCondition([&] { return !feed->bulkRunning(); }, kHubWait));
    settle(*feed);
    // Leaves time for another reload: the target and the change must share one, not cause one
    // each.
    awaitCondition([] { return false; }, 500ms);
    EXPECT_EQ(feed->focusId(), u"5100"_s);
    EXPECT_EQ(loads(), before + 1) << "one reload";
    ASSERT_EQ(feed->items().size(), 1);
    EXPECT_EQ(feed->items().first().id, u"5100"_s);
}

TEST_F(InboxTest, changesWaitWhileSelectingAndReloadWhenSelectionEnds)
{
    const std::unique_ptr<NativeInboxFeed> feed = startedFeed();
    feed->toggleSelection();
    const qsizetype before = knobs().requestsTo(u"inbox"_s).size();
    feed->noteChange();
    // Long enough for a delayed reload to have gone out if selecting did not hold it back.
    awaitCondition([] { return false; }, 400ms);
    EXPECT_EQ(knobs().requestsTo(u"inbox"_s).size(), before);
    // The waiting reload must start within this call, since settle() does not wait for a load that
    // has yet to begin.
    feed->toggleSelection();
    settle(*feed);
    EXPECT_EQ(knobs().requestsTo(u"inbox"_s).size(), before + 1);
}

TEST_F(InboxTest, theScreenOpensWhatItsCardOffers)
{
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        // Set before the screen is built, so it is made in this theme from the start.
        platformTheme().setValue(theme);
        // Declared ahead of the host, so it outlives the screen whose callback writes to it.
        std::optional<NativeHubSelection> chosen;
        auto *shown = new NativeInboxScreen(
            {.api = hub(), .onSelect = [&](const NativeHubSelection &s) { chosen = s; }});
        CVThemeHost host(shown);
        host.resize(900, 1100);
        host.show();
        NativeInboxScreen &screen = *shown;
        settle(screen.feed());
        awaitCondition([] { return false; }, 100ms);
        saveScreenshot(&host, u"native-inbox-"_s + cvThemeName(theme));
        // A copy, because the snooze and the reloads below replace the feed's items. It is the
        // first alert, while the snooze goes to the second, so it stays in the list.
        const NativeInboxItem item = screen.feed().items().first();

        // A snoozed alert, then a selection with its bulk bar.
        screen.feed().update(screen.feed().items().at(1).id, NativeInboxMutation::snooze);
        settle(screen.feed());
        screen.findChild<CVButton *>(u"native-inbox-select"_s)->click();
        ASSERT_TRUE(screen.feed().selecting());
        for (qsizetype index = 1; index < 4; ++index)
            screen.feed().setSelected(screen.feed().items().at(index).id, true);
        awaitCondition([] { return false; }, 100ms);
        saveScreenshot(&host, u"native-inbox-selection-"_s + cvThemeName(theme));
        EXPECT_TRUE(
            screen.findChild<CVButton *>(u"native-inbox-acknowledge-selected"_s)->isEnabled());
        // The second click on the same button leaves selection mode, which turns the cards' own
        // buttons back on for the click on History below.
        screen.findChild<CVButton *>(u"native-inbox-select"_s)->click();
        settle(screen.feed());

        // The client filter opens the picker on the probe's page.
        screen.findChild<CVButton *>(u"native-inbox-client-filter"_s)->click();
        auto *picker = screen.findChild<QDialog *>(u"native-client-picker"_s);
        ASSERT_NE(picker, nullptr);
        awaitCondition([] { return false; }, 100ms);
        saveScreenshot(picker, u"native-client-picker-"_s + cvThemeName(theme));
        // Closes the picker without a choice, so the feed's client scope stays as it was.
        picker->reject();
        auto *cards = screen.findChild<NativeInboxCards *>();
        ASSERT_NE(cards, nullptr);
        // Looked up by id, as the row may have changed since the item was copied.
        const int row = cards->rowOf(item.id);
        QRect history;
        for (int index = 0; index < item.actions.size(); ++index) {
            if (cards->nameOf({NativeInboxCards::Area::action, row, index}) == u"History"_s)
                history = cards->areaRect(row, NativeInboxCards::Area::action, index);
        }
        // A default QRect is empty, so this fails when the card offers no History action.
        ASSERT_FALSE(history.isEmpty());
        QTest::mouseClick(cards, Qt::LeftButton, {}, history.center());
        // Opening reads the alert first.
        ASSERT_TRUE(awaitCondition([&] { return chosen.has_value(); }, kHubWait));
        // Marking the alert as read is the last inbox request, and the selection is reported after
        // it.
        EXPECT_TRUE(knobs().requestsTo(u"inbox"_s).last().method == "POST");
        EXPECT_EQ(chosen->action.kind(), NativeHubAction::Kind::history);
        EXPECT_EQ(chosen->action.assetId(), item.assetId);
        EXPECT_EQ(chosen->time, item.occurredAt) << "the history opens on the alert's day";
        EXPECT_EQ(chosen->label, item.assetName);
    }
    // The theme is shared by the whole process; clearing the choice keeps it from reaching later
    // tests.
    platformTheme().setValue(std::nullopt);
}

TEST_F(InboxTest, theCardsAnswerThePointerAndTheKeyboard)
{
    using Area = NativeInboxCards::Area;
    auto *shown = new NativeInboxScreen({.api = hub()});
    CVThemeHost host(shown);
    host.resize(900, 1100);
    host.show();
    NativeInboxFeed &feed = shown->feed();
    settle(feed);
    auto *cards = shown->findChild<NativeInboxCards *>();
    ASSERT_NE(cards, nullptr);

    // The options button opens the item's menu under it.
    QTest::mouseClick(cards, Qt::LeftButton, {}, cards->areaRect(0, Area::options).center());
    auto *menu = shown->findChild<QMenu *>(u"native-inbox-options-menu"_s);
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (const QAction *action : menu->actions())
        entries.append(action->text());
    EXPECT_TRUE(entries.contains(u"Snooze for 1 hour"_s)) << entries.join(u", ").toStdString();
    // QRect::bottomLeft() is the last row of pixels inside the rectangle, so + 1 is the first row
    // below the button.
    EXPECT_EQ(menu->pos().y(),
              cards->mapToGlobal(cards->areaRect(0, Area::options).bottomLeft()).y() + 1);
    menu->close();

    // Tab walks the enabled areas; Space presses the one in focus.
    const int row = int(std::find_if(feed.items().begin(), feed.items().end(),
                                     [](const NativeInboxItem &item) { return !item.acknowledged; })
                        - feed.items().begin());
    // Qt gives keyboard focus to a widget only in the active window, so without this hasFocus()
    // would stay false.
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // The click on the options gave the list focus: Tab comes in afresh.
    cards->clearFocus();
    cards->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(cards->focusedArea(), cards->focusableAreas().first());
    // The limit of 200 steps ends the walk when Tab never reaches the area; the assertion after it
    // then reports the failure instead of the test hanging.
    for (int step = 0;
         step < 200 && cards->focusedArea() != NativeInboxCards::Hit {Area::flag, row}; ++step)
        QTest::keyClick(cards, Qt::Key_Tab);
    ASSERT_EQ(cards->focusedArea(), (NativeInboxCards::Hit {Area::flag, row}));
    EXPECT_EQ(cards->nameOf(cards->focusedArea()), u"Acknowledge"_s);
    const QString id = feed.items().at(row).id;
    // Puts the pointer on one area while the focus is on another, so the screenshot shows both
    // states at once.
    QTest::mouseMove(cards, cards->areaRect(0, Area::action, 0).center());
    awaitCondition([] { return false; }, 50ms);
    saveScreenshot(&host, u"native-inbox-focus"_s);
    // With the reply held for 300 ms, the screenshot 100 ms after the key press catches the card
    // while its update is pending.
    knobs().delay = 300ms;
    QTest::keyClick(cards, Qt::Key_Space);
    awaitCondition([] { return false; }, 100ms);
    saveScreenshot(&host, u"native-inbox-pending"_s);
    settle(feed);
    knobs().delay = {};
    ASSERT_NE(feed.item(id), nullptr);
    EXPECT_TRUE(feed.item(id)->acknowledged);
    // The row is looked up again by id, because the list is rebuilt after the reply.
    EXPECT_EQ(cards->nameOf({Area::flag, cards->rowOf(id)}), u"Unacknowledge"_s)
        << "the card shows the platform's answer";
    EXPECT_TRUE(cards->hasFocus()) << "the rebuild keeps the keyboard on the list";
    EXPECT_EQ(cards->focusedArea(), (NativeInboxCards::Hit {Area::flag, cards->rowOf(id)}));

    // In selection mode a tick or the card itself selects; buttons are off.
    feed.toggleSelection();
    ASSERT_TRUE(feed.selecting());
    EXPECT_FALSE(cards->areaEnabled({Area::action, 1, 0}));
    QTest::mouseClick(cards, Qt::LeftButton, {}, cards->areaRect(1, Area::check).center());
    // The action button in row 2 is off while selecting, so the press must fall through and select
    // that card.
    QTest::mouseClick(cards, Qt::LeftButton, {}, cards->areaRect(2, Area::action, 0).center());
    EXPECT_EQ(feed.selectedIds(), (QSet<QString> {feed.items().at(1).id, feed.items().at(2).id}))
        << "a press on a button that is off lands on its card";
    EXPECT_EQ(cards->nameOf({Area::check, 1}),
              u"Select "_s + feed.items().at(1).title + u" · "_s + feed.items().at(1).assetName);
    // A second press on the same tick takes row 1 out again and leaves row 2 as the one selected,
    // which the checks for screen readers below rely on.
    QTest::mouseClick(cards, Qt::LeftButton, {}, cards->areaRect(1, Area::check).center());
    EXPECT_EQ(feed.selectedIds(), QSet<QString> {feed.items().at(2).id});

    // A screen reader finds each card's areas by name and state, and can
    // press them.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(cards);
    ASSERT_NE(list, nullptr);
    // Every loaded alert counts as a child, including those scrolled out of view.
    EXPECT_EQ(list->childCount(), feed.items().size());
    QAccessibleInterface *card = list->child(2);
    EXPECT_EQ(card->role(), QAccessible::ListItem);
    EXPECT_EQ(card->text(QAccessible::Name), feed.items().at(2).title);
    QAccessibleInterface *tick = card->child(0);
    EXPECT_EQ(tick->role(), QAccessible::CheckBox);
    EXPECT_EQ(tick->text(QAccessible::Name), cards->nameOf({Area::check, 2}));
    EXPECT_TRUE(tick->state().checked);
    // Compares pointers, so asking for a parent must give back the same interface object as the
    // list did, not a new one.
    EXPECT_EQ(tick->parent(), card);
    // Row 2 was the last one selected, so toggling its tick through the accessibility interface
    // must empty the selection.
    tick->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(feed.selectedIds().isEmpty());
    EXPECT_TRUE(card->child(1)->state().disabled) << "the options are off while selecting";
}

TEST_F(InboxTest, aNarrowerWindowWrapsACardsTitleAndAWiderOneUnwrapsIt)
{
    using Area = NativeInboxCards::Area;
    // The first request makes the demo create its own alerts. The one added next then lands on top
    // of them, which makes it row 0 below.
    awaitTask(hub().inbox({.limit = 1}), kHubWait);
    knobs().addAlert(u"Door open on the rear loading bay of the refrigerated trailer"_s);
    auto *shown = new NativeInboxScreen({.api = hub()});
    CVThemeHost host(shown);
    host.resize(900, 800);
    host.show();
    settle(shown->feed());
    auto *cards = shown->findChild<NativeInboxCards *>();
    ASSERT_NE(cards, nullptr);
    // The options button sits in the middle of the title's row.
    const auto titleRow = [&](int width) {
        // The pause lets the resize reach the cards and their layout before anything is measured.
        host.resize(width, 800);
        awaitCondition([] { return false; }, 50ms);
        // Measured from the card's own top, so it depends on the height of the title's row and not
        // on where the list sits. A title on more lines makes the row taller and moves the button
        // in its middle down.
        return cards->areaRect(0, Area::options).top() - cards->areaRect(0, Area::card).top();
    };
    const int wide = titleRow(900);
    EXPECT_GT(titleRow(420), wide) << "the title wraps";
    // Exactly the first value again: the wrapped height must not be left over from the narrow
    // layout.
    EXPECT_EQ(titleRow(900), wide);
}

} // namespace
