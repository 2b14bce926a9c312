// The hub client against the demo platform: what it sends, the checks of
// every reply, and its fall-backs for older platforms.
#include "app/native_hub/native_hub_api.h"
#include "app/platform_data/live_map_api.h"
#include "tests/app/native_hub/native_hub_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/native_hub_routes.h"
#include "tools/demo_platform/routes/native_hub_search_routes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Checks the hub client by what the demo platform recorded, by the pages it returns and by the
// messages it fails with. The helper here awaits a task and turns an AppException into its
// message, with a fixed text for success, so that a call which wrongly succeeds shows up as a
// plain mismatch. Tests turn knobs in the demo's state to make it misbehave, then compare recorded
// requests before and after. Knobs stay set for the rest of a test, so the order of its steps
// matters.
template<typename T> QString failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task), kHubWait);
    } catch (const AppException &error) {
        return error.message();
    }
    return u"(no failure)"_s;
}

class HubApiTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        const QString key = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;
        // The hub client gets the user id as text beside the session. It compares replies with
        // that id, so both must belong to the same demo user.
        m_platform
            = std::make_unique<LiveMapApi>(demo().origin(), [key] { return sessionOf(key); });
        m_hub = std::make_unique<NativeHubApi>(*m_platform,
                                               QString::number(DemoPlatformFixture::kDemoAdminId));
    }

    static DemoNativeHub &knobs() { return demo().state().feature<DemoNativeHub>(); }
    NativeHubApi &hub() { return *m_hub; }

    // The client scopes of the summaries asked so far ("-" for none).
    static QStringList summaryScopes()
    {
        QStringList scopes;
        // hasQueryItem tells a missing client_id from an empty one, which queryItemValue alone
        // cannot.
        for (const DemoNativeHub::Seen &seen : knobs().requestsTo(u"summary"_s))
            scopes.append(seen.query.hasQueryItem(u"client_id"_s)
                              ? seen.query.queryItemValue(u"client_id"_s)
                              : u"-"_s);
        return scopes;
    }

private:
    // Comes before m_hub, which refers to it and so has to be destroyed first.
    std::unique_ptr<LiveMapApi> m_platform;
    std::unique_ptr<NativeHubApi> m_hub;
};

TEST_F(HubApiTest, pagesTheInboxByItsCursor)
{
    // An empty request still sends its defaults, filter "all" and limit 50, which is why the first
    // page has 50 items.
    const NativeInboxPage first = awaitTask(hub().inbox({}), kHubWait);
    ASSERT_EQ(first.items.size(), 50);
    ASSERT_TRUE(first.nextBefore.has_value());
    EXPECT_GT(first.unreadCount, 0);
    EXPECT_TRUE(first.supports(NativeInboxMutation::unacknowledge));
    const NativeInboxPage second = awaitTask(hub().inbox({.before = first.nextBefore}), kHubWait);
    // The cursor names a position that the next page includes, so whoever joins two pages meets
    // the item at the seam twice.
    EXPECT_EQ(second.items.first().id, first.items.last().id)
        << "the demo's pages overlap by one, as the inbox must tolerate";
    const QUrlQuery sent = knobs().requestsTo(u"inbox"_s).last().query;
    EXPECT_EQ(sent.queryItemValue(u"filter"_s), u"all"_s);
    EXPECT_EQ(sent.queryItemValue(u"limit"_s), u"50"_s);
}

TEST_F(HubApiTest, checksTheClientScopeEchoed)
{
    const NativeInboxPage all = awaitTask(hub().inbox({.clientId = u"all"_s}), kHubWait);
    EXPECT_FALSE(all.items.isEmpty());
    const NativeInboxPage one = awaitTask(hub().inbox({.limit = 1, .clientId = u"11"_s}), kHubWait);
    EXPECT_EQ(one.items.first().clientId, u"11"_s);
    // From here on the demo names another client than the one asked for, and a page for the wrong
    // client must be refused, not shown.
    knobs().wrongScopeEcho = true;
    EXPECT_EQ(failureOf(hub().inbox({.clientId = u"11"_s})),
              u"Notification client scope changed."_s);
    // The echo is still wrong, yet the message is about the id: "011" has a leading zero and fails
    // before the reply's scope is looked at.
    EXPECT_EQ(failureOf(hub().inbox({.clientId = u"011"_s})), u"Invalid notification client."_s);
    // A reply for user 999 is an account change.
    knobs().replyUserId = 999;
    EXPECT_EQ(failureOf(hub().inbox({})), u"Your account changed. Reopen this screen."_s);
}

TEST_F(HubApiTest, refusesABadUpdateBeforeSending)
{
    QStringList tooMany;
    for (int id = 1; id <= 101; ++id)
        tooMany.append(QString::number(id));
    // In turn: no ids, 101 ids, a repeated id, zero, leading zeros, and 2147483648, one more than
    // a signed 32-bit number holds.
    for (const QStringList &ids :
         {QStringList {}, tooMany, QStringList {u"5"_s, u"5"_s}, QStringList {u"0"_s},
          QStringList {u"007"_s}, QStringList {u"2147483648"_s}})
        EXPECT_EQ(failureOf(hub().updateInbox(ids, NativeInboxMutation::read, std::nullopt)),
                  u"Choose between 1 and 100 distinct notifications."_s);
    // Nothing on record shows that the refusals came from the client and not from the server.
    EXPECT_TRUE(knobs().requestsTo(u"inbox"_s).isEmpty());
}

TEST_F(HubApiTest, updatesAndReturnsTheInboxAfterTheChange)
{
    const NativeInboxPage before
        = awaitTask(hub().inbox({.limit = 1, .unreadOnly = true}), kHubWait);
    const QString id = before.items.first().id;
    const QDateTime until = QDateTime::currentDateTimeUtc().addSecs(3600);
    const NativeInboxPage after = awaitTask(
        hub().updateInbox({id}, NativeInboxMutation::snooze, u"all"_s, until), kHubWait);
    // Snoozing leaves the item unread, so the count stays. Marking the same item read below lowers
    // it by one.
    EXPECT_EQ(after.unreadCount, before.unreadCount);
    const QJsonObject body = knobs().requestsTo(u"inbox"_s).last().body;
    EXPECT_EQ(body.value("action").toString(), u"snooze"_s);
    EXPECT_EQ(body.value("client_id").toString(), u"all"_s);
    // The time must go out in UTC, marked by the closing Z.
    EXPECT_TRUE(body.value("snoozed_until").toString().endsWith(u'Z'));
    const NativeInboxPage read
        = awaitTask(hub().updateInbox({id}, NativeInboxMutation::read, std::nullopt), kHubWait);
    EXPECT_EQ(read.unreadCount, before.unreadCount - 1);
}

TEST_F(HubApiTest, anAllClientsSummaryRefusedFallsBackUntilAClientListing)
{
    knobs().refuseAllSummary = true;
    const NativeNotificationSummary first
        = awaitTask(hub().notificationSummaryForAllClients(), kHubWait);
    // The total is the unread alerts plus the counts of the sections, and must still add up in the
    // fall-back reply.
    EXPECT_EQ(first.totalCount, first.unreadAlertCount + first.sectionCount());
    awaitTask(hub().notificationSummaryForAllClients(), kHubWait);
    // The first call asks for "all", is refused and asks again without a scope. The second goes
    // straight to the form without one, which makes three requests for two calls.
    EXPECT_EQ(summaryScopes(), (QStringList {u"all"_s, u"-"_s, u"-"_s}))
        << "the refusal is remembered";
    // Accepting again on the server is not enough by itself, since the client keeps its memory of
    // the refusal until it lists clients.
    knobs().refuseAllSummary = false;
    awaitTask(hub().notificationClients(), kHubWait);
    awaitTask(hub().notificationSummaryForAllClients(), kHubWait);
    EXPECT_EQ(summaryScopes().last(), u"all"_s) << "a client listing asks for every client again";
}

TEST_F(HubApiTest, checksClientSearchesAndTheirPages)
{
    const NativeNotificationClientsPage page
        = awaitTask(hub().notificationClients(u" a "_s), kHubWait);
    EXPECT_FALSE(page.clients.isEmpty());
    EXPECT_EQ(knobs().requestsTo(u"notification-clients"_s).last().query.queryItemValue(u"q"_s),
              u"a"_s);
    // Counts requests to all hub endpoints, so a refused search that went out anywhere would show.
    const qsizetype sent = knobs().requests.size();
    // Spaces around a query are trimmed, as seen above, but a tab inside one is refused, as are
    // 121 characters and an offset of 1,000,001.
    for (const auto &[query, offset] : {std::pair {QString(121, u'a'), 0}, std::pair {u"a\tb"_s, 0},
                                        std::pair {QString(), 1'000'001}})
        EXPECT_EQ(failureOf(hub().notificationClients(query, offset)),
                  u"Invalid notification client search."_s);
    EXPECT_EQ(knobs().requests.size(), sent);
}

TEST_F(HubApiTest, aRefusedTypeListIsAskedOnceWithout)
{
    DemoNativeHubSearch &search = demo().state().feature<DemoNativeHubSearch>();
    search.refuseTypes = true;
    awaitTask(hub().search(u"depot"_s), kHubWait);
    // The first request carries the type list and is refused; the second leaves it out and
    // supplies the answer, so the caller sees no failure.
    ASSERT_EQ(search.requests.size(), 2);
    EXPECT_TRUE(search.requests.first().hasQueryItem(u"types"_s));
    EXPECT_FALSE(search.requests.last().hasQueryItem(u"types"_s));
}

} // namespace
