// The inbox against the demo platform: its feed's paging, filters, updates
// and recoveries, live changes, and the screen as a user sees it.
#include "app/native_hub/screens/native_inbox_screen.h"
#include "app/platform_data/live_map_api.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/native_hub_routes.h"

#include <QSet>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto kLimit = 20s;

QCoro::Task<std::optional<QString>> sessionOf(QString key)
{
    std::optional<QString> value = key;
    co_return value;
}

class InboxTest : public DemoPlatformTest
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
    }

    static DemoNativeHub &knobs() { return demo().state().feature<DemoNativeHub>(); }

    std::unique_ptr<NativeInboxFeed> startedFeed(std::optional<QString> focus = std::nullopt)
    {
        auto feed = std::make_unique<NativeInboxFeed>(*m_hub, std::move(focus));
        feed->onCount = [this](int count) { counts.append(count); };
        feed->start();
        settle(*feed);
        return feed;
    }

    static void settle(const NativeInboxFeed &feed)
    {
        EXPECT_TRUE(awaitCondition(
            [&feed] {
                return !feed.loading() && !feed.loadingMore() && !feed.summaryLoading()
                    && !feed.mutating();
            },
            kLimit));
    }

    NativeHubApi &hub() { return *m_hub; }

    QList<int> counts;

private:
    std::unique_ptr<LiveMapApi> m_platform;
    std::unique_ptr<NativeHubApi> m_hub;
};

TEST_F(InboxTest, loadMoreKeepsEachAlertOnce)
{
    const std::unique_ptr<NativeInboxFeed> feed = startedFeed();
    ASSERT_EQ(feed->items().size(), 50);
    ASSERT_TRUE(feed->hasMore());
    feed->loadMore();
    settle(*feed);
    QSet<QString> ids;
    for (const NativeInboxItem &item : feed->items())
        ids.insert(item.id);
    EXPECT_EQ(ids.size(), feed->items().size()) << "the repeated alert shows once";
    EXPECT_EQ(feed->items().size(), 99);
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last(), *feed->unreadCount() + feed->summary()->sectionCount())
        << "the badge counts unread alerts and the other sources";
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
    EXPECT_FALSE(knobs().requestsTo(u"inbox"_s).last().query.hasQueryItem(u"client_id"_s));
    EXPECT_FALSE(feed->loadError().has_value());
}

TEST_F(InboxTest, aMissingEndpointSaysTheServerNeedsAnUpdate)
{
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
    feed->showAll();
    settle(*feed);
    EXPECT_EQ(feed->items().size(), 50);
}

TEST_F(InboxTest, anUpdateChangesTheItemAndTheCount)
{
    const std::unique_ptr<NativeInboxFeed> feed = startedFeed();
    feed->setUnreadOnly(true);
    settle(*feed);
    const NativeInboxItem first = feed->items().first();
    const int unread = *feed->unreadCount();
    feed->update(first.id, NativeInboxMutation::acknowledge);
    settle(*feed);
    EXPECT_EQ(*feed->unreadCount(), unread - 1);
    EXPECT_TRUE(feed->items().first().acknowledged);
    EXPECT_TRUE(feed->items().first().read);
}

TEST_F(InboxTest, aBurstOfChangesReloadsOnce)
{
    const std::unique_ptr<NativeInboxFeed> feed = startedFeed();
    const qsizetype before = knobs().requestsTo(u"inbox"_s).size();
    knobs().addAlert(u"Door open"_s);
    for (int event = 0; event < 3; ++event) {
        feed->noteChange();
        awaitCondition([] { return false; }, 100ms);
    }
    EXPECT_TRUE(
        awaitCondition([&] { return knobs().requestsTo(u"inbox"_s).size() > before; }, kLimit));
    settle(*feed);
    awaitCondition([] { return false; }, 400ms);
    EXPECT_EQ(knobs().requestsTo(u"inbox"_s).size(), before + 1);
    EXPECT_EQ(feed->items().first().title, u"Door open"_s);
}

TEST_F(InboxTest, theScreenOpensWhatItsCardOffers)
{
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        platformTheme().setValue(theme);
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
        const NativeInboxItem item = screen.feed().items().first();
        QWidget *card = screen.findChild<QWidget *>(u"native-inbox-item-"_s + item.id);
        ASSERT_NE(card, nullptr);
        CVButton *history = nullptr;
        for (CVButton *button : card->findChildren<CVButton *>()) {
            if (button->label() == u"History"_s)
                history = button;
        }
        ASSERT_NE(history, nullptr);
        history->click();
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->action.kind(), NativeHubAction::Kind::history);
        EXPECT_EQ(chosen->action.assetId(), item.assetId);
        EXPECT_EQ(chosen->time, item.occurredAt) << "the history opens on the alert's day";
        EXPECT_EQ(chosen->label, item.assetName);
    }
    platformTheme().setValue(std::nullopt);
}

} // namespace
