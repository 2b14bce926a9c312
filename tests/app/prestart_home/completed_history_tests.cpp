// The completed view's periods and merge in local days across a Sydney
// daylight-saving change, and its paging over a loader that answers as the
// platform's history does.
#include "app/prestart/history/completed_history_controller.h"
#include "app/prestart/online/online_prestart_api.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/cache_database.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// Offsets come from the zone's rules, +10:00 in winter and +11:00 in summer, so the expected
// instants don't depend on the zone of the machine running the tests.
const QTimeZone kSydney("Australia/Sydney");

// The text must end in Z or an offset. Without one, Qt::ISODate reads local time and the tests
// would depend on the machine's zone.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Only uploaded rows in these tests are given a server id. That id, or else the UUID, is what the
// merge matches against the platform's rows.
QueuedSubmission submission(const QString &uuid, const char *completed, QueueState state,
                            std::optional<qint64> serverId = std::nullopt)
{
    QueuedSubmission row;
    row.clientUuid = uuid;
    row.assetId = 4;
    row.completedAt = utc(completed);
    row.state = state;
    row.serverId = serverId;
    return row;
}

// The start stays text, as in the platform's reply, so a row can carry an offset or something that
// isn't a time at all.
QJsonObject serverRow(qint64 id, const char *start, const QString &uuid = {})
{
    return {{"id", id}, {"start_datetime", QString::fromLatin1(start)}, {"client_uuid", uuid}};
}

} // namespace

TEST(CompletedHistoryPeriods, LocalMidnightsFollowTheDaylightSavingChange)
{
    // Sydney moves from +10:00 to +11:00 early on Sunday 6 October 2024.
    const QDate changeDay(2024, 10, 6);
    // The range includes both its days, so the query ends at the midnight after the last one. On
    // the change day that is 14:00Z to 13:00Z, 23 hours: the first midnight is at +10:00 and the
    // next at +11:00. Adding 24 hours to the start would overshoot by one.
    const CompletedPageQuery day = pageQueryFor(HistoryRange {changeDay, changeDay}, kSydney);
    EXPECT_EQ(day.start, utc("2024-10-05T14:00:00Z"));
    EXPECT_EQ(day.end, utc("2024-10-06T13:00:00Z"));

    // A week is seven days counting today, 2 to 8 October. Its query spans 167 hours, because each
    // end takes the offset of its own date.
    const std::optional<HistoryRange> week = rangeOfPeriod(HistoryPeriod::week, QDate(2024, 10, 8));
    ASSERT_TRUE(week);
    EXPECT_EQ(week->first, QDate(2024, 10, 2));
    const CompletedPageQuery weekQuery = pageQueryFor(week, kSydney);
    EXPECT_EQ(weekQuery.start, utc("2024-10-01T14:00:00Z"));
    EXPECT_EQ(weekQuery.end, utc("2024-10-08T13:00:00Z"));
    // And back in April.
    const CompletedPageQuery april
        = pageQueryFor(rangeOfPeriod(HistoryPeriod::today, QDate(2024, 4, 7)), kSydney);
    // The day the clocks go back lasts 25 hours, from midnight at +11:00 to the next midnight at
    // +10:00.
    EXPECT_EQ(april.start, utc("2024-04-06T13:00:00Z"));
    EXPECT_EQ(april.end, utc("2024-04-07T14:00:00Z"));

    // 2024 is a leap year.
    EXPECT_EQ(rangeOfPeriod(HistoryPeriod::month, QDate(2024, 3, 1))->first, QDate(2024, 2, 1));
    // The period without limits has no range, and a missing range leaves the query's start unset.
    EXPECT_FALSE(rangeOfPeriod(HistoryPeriod::all, QDate(2024, 3, 1)));
    EXPECT_FALSE(pageQueryFor(std::nullopt).start);
    EXPECT_EQ(rangeCaption(HistoryRange {QDate(2024, 3, 1), QDate(2024, 3, 5)}),
              QStringLiteral("01/03/2024 – 05/03/2024"));
    EXPECT_EQ(rangeCaption(std::nullopt), QStringLiteral("All dates"));
}

TEST(CompletedHistoryMerge, EachPreStartIsListedOnceInLocalDays)
{
    // In UTC this day runs from 14:00 on the 5th to 13:00 on the 6th, which decides which of the
    // rows below are inside.
    const HistoryRange changeDay {QDate(2024, 10, 6), QDate(2024, 10, 6)};
    const QList<QueuedSubmission> local {
        // 00:30 on the change day, local: inside.
        submission("waiting", "2024-10-05T14:30:00Z", QueueState::pending),
        // 23:30 the day before: outside.
        submission("late", "2024-10-05T13:30:00Z", QueueState::pending),
        // Uploaded and on the page by id: the platform's row stands for it.
        submission("sent", "2024-10-06T01:00:00Z", QueueState::uploaded, 71),
        // Uploaded under an id the page lacks: the local row stays.
        submission("elsewhere", "2024-10-06T02:00:00Z", QueueState::uploaded, 99),
        // Awaiting confirmation and on the page by UUID: the local row hides the platform's.
        submission("awaiting", "2024-10-06T03:00:00Z", QueueState::awaitingOnlineConfirmation)};
    // Row 72 matches "awaiting" by UUID and row 71 matches "sent" by server id. Row 70 has no
    // readable start, so it can't be placed in a day, yet it must not vanish.
    const QList<QJsonObject> server {serverRow(72, "2024-10-06T05:00:00+11:00", "awaiting"),
                                     serverRow(71, "2024-10-06T12:00:00+11:00"),
                                     serverRow(70, "not a time")};
    const QList<CompletedHistoryEntry> entries
        = mergeCompletedHistory(local, server, changeDay, kSydney);
    // Local rows show as their UUID and the platform's as their id, so the list tells which side
    // of a matched pair was kept.
    QStringList shown;
    for (const CompletedHistoryEntry &entry : entries)
        shown.append(entry.local ? entry.local->clientUuid
                                 : QString::number(entry.server.value("id").toInteger()));
    // Newest first by instant: 03:00Z, 02:00Z and 01:00Z on the 6th, then 14:30Z on the 5th, and
    // the row without a time last. The "awaiting" entry sorts by its local completion; by row 72's
    // start, 18:00Z on the 5th, it would come fourth.
    EXPECT_EQ(shown, (QStringList {"awaiting", "elsewhere", "71", "waiting", "70"}));
}

namespace {

// A loader answering pages of rows as the platform's history does, or
// failing as the test says.
struct FakeHistory
{
    int calls = 0;
    QList<CompletedPageQuery> queries;
    // Must be set before the controller first loads, since calling an empty std::function throws.
    // It may throw to stand for a failed request.
    std::function<QJsonObject(const CompletedPageQuery &)> answer;
};

// Both parameters are taken by value, so the coroutine's frame owns them and nothing dangles after
// the caller returns. The call is counted before the answer is made, so failed requests count too.
// An exception from the answer reaches whoever awaits the task.
QCoro::Task<QJsonObject> answerFrom(std::shared_ptr<FakeHistory> history, CompletedPageQuery query)
{
    ++history->calls;
    history->queries.append(query);
    co_return history->answer(query);
}

// Ids fall from firstId, and the second row belongs to another operator: page(30, 3, ...) holds
// 30, 29 and 28, with 29 owned by 13. A cursor sets has_more as well, so the two agree.
QJsonObject page(qint64 firstId, int count, std::optional<QString> next, qint64 owner = 12)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject {{"id", firstId - i},
                                 {"operator_website_user_id", i == 1 ? owner + 1 : owner},
                                 {"start_datetime", "2024-03-05T10:00:00Z"}});
    return {{"website_user_id", owner},
            {"results", rows},
            {"has_more", next.has_value()},
            {"next_cursor", next ? QJsonValue(*next) : QJsonValue(QJsonValue::Null)}};
}

class CompletedHistoryControllerTest : public ::testing::Test
{
protected:
    // The platform's page and this device's rows both read.
    static bool settled(const CompletedHistoryController &controller)
    {
        // The two loads finish separately, and counting entries after only one would be too early.
        // Later pages aren't covered here; tests wait on loadingMore() for those.
        return !controller.serverLoading() && !controller.localLoading();
    }

    void SetUp() override
    {
        cache = std::make_shared<AssetCache>(
            std::make_shared<CacheDatabase>(dir.filePath(QStringLiteral("cache.db"))));
        queue = std::make_shared<OutboundQueue>(
            std::make_shared<QueueDatabase>(dir.filePath(QStringLiteral("queue.db"))));
        // One pre-start of account 12, completed now, so it falls within a recent period. It is
        // the extra local entry in the counts below.
        queue->enqueueSubmission(4, QStringLiteral("local-1"), QDateTime::currentDateTimeUtc(),
                                 std::nullopt, QStringLiteral("https://platform"), 12,
                                 QJsonObject {{"outcome", "success"}}, {});
    }

    // The account must equal the default owner in page(), or the controller refuses the page and
    // asks for a sign-in. The filter lets every queued row through.
    std::unique_ptr<CompletedHistoryController> make()
    {
        CompletedHistoryInputs inputs;
        inputs.cache = cache;
        inputs.queue = queue;
        inputs.historyAccountId = 12;
        inputs.historyFilter = [](const QueuedSubmission &) { return true; };
        // Copies the shared pointer instead of capturing the fixture, so the loader keeps the fake
        // alive for as long as the controller holds it.
        inputs.loadHistory = [history = history](CompletedPageQuery query) {
            return answerFrom(history, std::move(query));
        };
        return std::make_unique<CompletedHistoryController>(std::move(inputs));
    }

    // Declared before the stores, so it is destroyed after them and the directory is removed once
    // the fixture has let go of the databases.
    QTemporaryDir dir;
    std::shared_ptr<AssetCache> cache;
    std::shared_ptr<OutboundQueue> queue;
    std::shared_ptr<FakeHistory> history = std::make_shared<FakeHistory>();
};

} // namespace

TEST_F(CompletedHistoryControllerTest, AnExpiredLaterPageEndsPagingUntilARefresh)
{
    // Only later pages carry a cursor, so the first page loads and the next one fails with status
    // 400.
    history->answer = [](const CompletedPageQuery &query) -> QJsonObject {
        if (query.cursor)
            throw OnlinePrestartException(QStringLiteral("Expired."), 400);
        return page(30, 3, QStringLiteral("next"));
    };
    auto controller = make();
    controller->refresh();
    ASSERT_TRUE(awaitCondition([&] { return settled(*controller); }));
    EXPECT_EQ(history->queries.first().limit, 25);
    EXPECT_TRUE(history->queries.first().start.has_value());
    // The row of another operator is left out; the local row stays.
    EXPECT_EQ(controller->entries().size(), 3);
    ASSERT_TRUE(controller->nextCursor());
    controller->loadMore();
    ASSERT_TRUE(awaitCondition([&] { return !controller->loadingMore(); }));
    EXPECT_EQ(controller->serverMessage(), CompletedHistoryController::kExpiredPage);
    EXPECT_FALSE(controller->nextCursor());
    // Still rows 30 and 28 and local-1: an expired page stops paging without losing what is shown.
    EXPECT_EQ(controller->entries().size(), 3);
}

TEST_F(CompletedHistoryControllerTest, OtherLaterFailuresRetryThatPage)
{
    int failures = 1;
    history->answer = [&failures](const CompletedPageQuery &query) -> QJsonObject {
        // The short circuit matters: the counter goes down only for a request with a cursor, so
        // the first page doesn't use up the single failure.
        if (query.cursor && failures-- > 0)
            throw OnlinePrestartException(QStringLiteral("Busy."), 500);
        if (query.cursor)
            return page(20, 2, QStringLiteral("next"));
        return page(30, 2, QStringLiteral("next"));
    };
    auto controller = make();
    controller->refresh();
    ASSERT_TRUE(awaitCondition([&] { return settled(*controller); }));
    controller->loadMore();
    ASSERT_TRUE(awaitCondition([&] { return !controller->loadingMore(); }));
    EXPECT_EQ(controller->serverMessage(), CompletedHistoryController::kMoreFailed);
    controller->retry();
    // The three calls are the first page, the failed later page and its retry. Waiting for the
    // count as well shows that retry() really sent a request.
    ASSERT_TRUE(awaitCondition([&] { return !controller->loadingMore() && history->calls == 3; }));
    EXPECT_FALSE(controller->serverMessage());
    // A cursor already used ends paging.
    EXPECT_FALSE(controller->nextCursor());
}

TEST_F(CompletedHistoryControllerTest, ARefusedSessionClearsEverythingUntilAPageArrives)
{
    bool refused = true;
    history->answer = [&refused](const CompletedPageQuery &) -> QJsonObject {
        // This refusal has no HTTP status; the code "web_session" marks it as a lost session.
        if (refused)
            throw OnlinePrestartException(QStringLiteral("Sign in."), std::nullopt,
                                          QStringLiteral("web_session"));
        return page(30, 1, std::nullopt);
    };
    auto controller = make();
    controller->refresh();
    ASSERT_TRUE(awaitCondition([&] { return settled(*controller); }));
    EXPECT_TRUE(controller->signInRequired());
    // Even the row held on this device is hidden until a page shows which account is signed in.
    EXPECT_TRUE(controller->entries().isEmpty());
    EXPECT_EQ(controller->serverMessage(), CompletedHistoryController::kSignInAgain);
    refused = false;
    controller->refresh();
    ASSERT_TRUE(awaitCondition([&] { return settled(*controller); }));
    EXPECT_FALSE(controller->signInRequired());
    // Row 30 and local-1: the local row was hidden, not deleted.
    EXPECT_EQ(controller->entries().size(), 2);
}

TEST_F(CompletedHistoryControllerTest, APageOfAnotherAccountIsRefused)
{
    // The request succeeds, but its page belongs to account 13 while the controller was made for
    // 12, so it is treated like a lost session.
    history->answer = [](const CompletedPageQuery &) { return page(30, 1, std::nullopt, 13); };
    auto controller = make();
    controller->refresh();
    ASSERT_TRUE(awaitCondition([&] { return settled(*controller); }));
    EXPECT_TRUE(controller->signInRequired());
}
