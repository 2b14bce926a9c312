// Online receipts: the answer map, and the reconciliation of staged online
// submissions against the demo platform with the queue as a real file.
#include "app/prestart/online/online_receipts.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"
#include "tests/app/prestart_online/online_prestart_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace online_test;
using namespace std::chrono_literals;

namespace {

// Runs reconciliation passes at chosen times over rows staged in a queue file, with the demo
// platform answering the lookups.
class ReconcilerTest : public OnlineApiTest
{
protected:
    void SetUp() override
    {
        OnlineApiTest::SetUp();
        m_queue = std::make_shared<OutboundQueue>(
            std::make_shared<QueueDatabase>(m_dir.filePath(QStringLiteral("queue.db"))));
        // value(0) gives 0 instead of failing when the fleet has no online-only asset.
        m_assetId = onlineOnlyAssets().value(0);
    }

    void stage(const QString &uuid, const QByteArray &payload = {})
    {
        const QJsonObject body {
            {"client_uuid", uuid}, {"asset_id", m_assetId}, {"identity", userIdentity()}};
        // An empty payload is replaced by a minimal valid body; any other text is stored as it is,
        // which lets a test stage an unreadable row.
        m_queue->stageOnlineSubmission(
            m_assetId, uuid, QDateTime::currentDateTimeUtc(), std::nullopt, std::nullopt,
            std::nullopt, payload.isEmpty() ? QJsonDocument(body).toJson() : payload, {});
    }

    // The platform stores a submission under `uuid`, as a live one whose
    // reply was lost.
    void storeOnPlatform(const QString &uuid)
    {
        online().assets.clear();
        // Must come before the submit, because the body takes its capture token from this
        // preparation.
        const OnlinePrestartPreparation prepared
            = awaitTask(m_api->prepare(m_assetId, userIdentity(), false, std::nullopt), 10s);
        // Goes straight to the API and not through m_queue, so the local row still waits for its
        // confirmation.
        awaitTask(m_api->submit(body(uuid, prepared)), 10s);
    }

    // The uuid must have been staged, as the result is dereferenced unchecked.
    QueueState stateOf(const QString &uuid) const { return m_queue->submissionFor(uuid)->state; }

    void runAt(const QDateTime &now)
    {
        // The fixed clock ages the rows without waiting. Each pass has a new reconciler, so what
        // carries over is in the queue and the API client.
        awaitTask(OnlineReceiptReconciler(m_api, m_queue, [now] { return now; }).run(), 30s);
    }

    // Declared before the queue so that it is destroyed after it, and the directory is removed
    // only once the fixture has let go of the database.
    QTemporaryDir m_dir;
    std::shared_ptr<OutboundQueue> m_queue;
    qint64 m_assetId = 0;
};

} // namespace

TEST(OnlineReceiptsTest, answerKeys)
{
    OnlinePrestartSubmission receipt;
    // An answer with a question id is keyed by that id, otherwise by minus the position less one:
    // 0 gives -1 and 3 gives -4. Answer 103 has neither and is left out. Answer 104 has both, and
    // the id wins; it also replaces 100 under key 10, as the later one.
    receipt.answers = {{100, 10, std::nullopt},
                       {101, std::nullopt, 0},
                       {102, std::nullopt, 3},
                       {103, std::nullopt, std::nullopt},
                       {104, 10, 5}};
    EXPECT_EQ(onlineAnswerMap(receipt), (QMap<qint64, qint64> {{10, 104}, {-1, 101}, {-4, 102}}));
}

TEST_F(ReconcilerTest, receiptsStoredAndOldUnknownRowsRejected)
{
    stage(QStringLiteral("uuid-stored"));
    storeOnPlatform(QStringLiteral("uuid-stored"));
    stage(QStringLiteral("uuid-unknown"));
    stage(QStringLiteral("uuid-open"));
    stage(QStringLiteral("uuid-bad"), "not json");
    OnlineChecklists::opened(QStringLiteral("uuid-open"));
    const QDateTime created = m_queue->submissionFor(QStringLiteral("uuid-unknown"))->createdAt;

    // One second short of the 600 at which an unknown row is given up, so the stored row is
    // settled while the unknown one keeps waiting.
    runAt(created.addSecs(599));
    const QueuedSubmission stored = *m_queue->submissionFor(QStringLiteral("uuid-stored"));
    EXPECT_EQ(stored.state, QueueState::uploaded);
    EXPECT_TRUE(stored.serverId.has_value());
    EXPECT_EQ(QJsonDocument::fromJson(stored.payloadJson.toUtf8()).object().value("server_outcome"),
              QJsonValue("success"));
    EXPECT_EQ(stateOf(QStringLiteral("uuid-unknown")), QueueState::awaitingOnlineConfirmation);

    runAt(created.addSecs(600));
    const QueuedSubmission rejected = *m_queue->submissionFor(QStringLiteral("uuid-unknown"));
    EXPECT_EQ(rejected.state, QueueState::deadLettered);
    EXPECT_EQ(rejected.lastError, OnlineReceiptReconciler::kNeverArrived);
    // Neither the open checklist's row nor the unreadable one moved, and the
    // open one was never looked up.
    EXPECT_EQ(stateOf(QStringLiteral("uuid-open")), QueueState::awaitingOnlineConfirmation);
    EXPECT_EQ(stateOf(QStringLiteral("uuid-bad")), QueueState::awaitingOnlineConfirmation);
    // Two lookups in the first pass, for the stored and the unknown row, and one in the second,
    // for the unknown row alone. The unreadable row adds none.
    EXPECT_EQ(online().requests.value(QStringLiteral("lookup")), 3);
    // Undoes the static opened() call above, which isn't tied to this fixture.
    OnlineChecklists::closed(QStringLiteral("uuid-open"));
}

TEST_F(ReconcilerTest, aPassTakesTwentyRowsAndAnyFailureButNotFoundEndsIt)
{
    for (int i = 0; i < 25; ++i)
        stage(QStringLiteral("uuid-%1").arg(i, 2, 10, QLatin1Char('0')));
    runAt(QDateTime::currentDateTimeUtc());
    // The rows are new, so "not found" neither rejects them nor ends the pass; the limit stops it
    // with 5 of the 25 left.
    EXPECT_EQ(online().requests.value(QStringLiteral("lookup")), 20);

    // The platform down, or refusing this device: the rows wait together.
    for (const int status : {503, 400, 403}) {
        online().requests.clear();
        online().failNext[QStringLiteral("lookup")] = {status};
        // An hour on, the rows are well past the 600 seconds, so it is the failure and not their
        // age that keeps them waiting.
        runAt(QDateTime::currentDateTimeUtc().addSecs(3600));
        EXPECT_EQ(online().requests.value(QStringLiteral("lookup")), 1) << status;
        EXPECT_EQ(m_queue->unconfirmedOnlineSubmissions().size(), 25) << status;
    }

    // Not known, and old: each row is given up and the pass goes on.
    online().requests.clear();
    // The same hour as above but with no forced failure, so the platform answers that it doesn't
    // know the rows.
    runAt(QDateTime::currentDateTimeUtc().addSecs(3600));
    EXPECT_EQ(online().requests.value(QStringLiteral("lookup")), 20);
    EXPECT_EQ(stateOf(QStringLiteral("uuid-00")), QueueState::deadLettered);
    // The last of the twenty rows, numbered 00 to 19, which shows that a pass takes them in the
    // order they were staged.
    EXPECT_EQ(stateOf(QStringLiteral("uuid-19")), QueueState::deadLettered);
}
