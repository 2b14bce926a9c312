// The live send of an online checklist: its REST calls go to the demo
// platform, the staged row is in a real queue file, the live status is a fake
// socket and the retries run on time by hand.
#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_online_send.h"
#include "app/prestart/online/online_prestart_controller.h"
#include "app/prestart/online/online_receipts.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"
#include "tests/app/prestart_online/fake_live_status.h"
#include "tests/app/prestart_online/online_prestart_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

using namespace online_test;
using namespace std::chrono_literals;

namespace {

// One UUID ties the whole send together: it keys the queue row, the open-checklist mark and the
// platform's look-up, so the tests can follow a single submission through all three.
const QString kUuid = QStringLiteral("6f1c9a52-3b7e-4c1d-9a0e-5d2f8b7c4e10");

// Brings one controller to the point where it may submit, then lets a test start a send with
// send() and drive its retries with runFor(). The REST calls cross a real connection, so they are
// awaited in real time, while back-off and freshness move only when m_clock is advanced.
// Controller and send share that clock, so one advance moves both.
class ChecklistSendTest : public OnlineApiTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the asset list and m_api used below come from it.
        OnlineApiTest::SetUp();
        m_queue = std::make_shared<OutboundQueue>(
            std::make_shared<QueueDatabase>(m_dir.filePath(QStringLiteral("queue.db"))));
        m_assetId = onlineOnlyAssets().value(0);
        OnlinePrestartController::Options options;
        options.clock = m_clock;
        options.random = [] { return 0.5; };
        options.connect = m_sockets.connector();
        m_controller
            = std::make_unique<OnlinePrestartController>(m_api, m_assetId, userIdentity(), options);
        const OnlinePrestartPreparation prepared
            = awaitTask(m_controller->prepare(false, std::nullopt), 10s);
        // The preparation alone does not make the controller live; it needs a state from the
        // socket. This one carries the observation time the controller already holds, so it is not
        // dropped as older than the newest.
        m_sockets.last()->send(stateMessage(m_assetId, *m_controller->state()->observedAt));
        ASSERT_TRUE(m_controller->canSubmit());
        // Kept apart from the controller so that a test can swap in another token before it calls
        // send().
        m_captureToken = prepared.captureToken;
    }

    void TearDown() override
    {
        // The send holds a raw pointer to the controller, so it is destroyed before the controller
        // is disposed.
        m_send.reset();
        m_controller->dispose();
        OnlineApiTest::TearDown();
    }

    // The standard checklist answered Yes twice, sending through the controller.
    PrestartOnlineSend &send(std::optional<GuideBundle> bundle = std::nullopt)
    {
        CachedAsset asset;
        asset.id = m_assetId;
        auto checklist = std::make_shared<PrestartChecklist>(asset, bundle);
        for (int i = 0; i < checklist->questions.size(); ++i)
            checklist->chooseAnswer(i, true);
        PrestartOnlineSendInputs inputs;
        // The pointer is borrowed: the fixture keeps the controller alive for as long as the send
        // exists.
        inputs.controller = m_controller.get();
        inputs.queue = m_queue;
        inputs.checklist = checklist;
        inputs.captureToken = m_captureToken;
        inputs.clock = m_clock;
        // A constant 0.5 takes the randomness out of the back-off, so the tests can expect exact
        // waits such as 2000 ms and 4000 ms.
        inputs.random = [] { return 0.5; };
        // A second call destroys the previous send, so a returned reference lasts only until the
        // next send() or TearDown().
        m_send = std::make_unique<PrestartOnlineSend>(inputs);
        return *m_send;
    }

    // Each retry timer due within `by` fires; the attempt it starts settles.
    void runFor(std::chrono::milliseconds by)
    {
        // Advancing by 0 ms is useful too: it fires a timer that is due at once, as the repeated
        // send uses.
        m_clock->advance(by);
        // A failed ASSERT in a helper leaves only the helper, so the test goes on and its later
        // expectations may fail as well.
        ASSERT_TRUE(awaitCondition([&] { return !m_send->sending(); }, 10s));
    }

    // True once no attempt is in flight, which does not mean the send is over. After a lost reply
    // sending() is false while busy() stays true, because a retry timer is pending.
    bool settled()
    {
        return awaitCondition([&] { return !m_send->sending(); }, 10s);
    }

    // Reads the row without checking that there is one, so a test that may run ahead of the
    // staging asks containsSubmission() first.
    QueueState stateOf(const QString &uuid) const { return m_queue->submissionFor(uuid)->state; }

    // Declared before the queue and so destroyed after it: the directory must outlive the database
    // file opened inside it.
    QTemporaryDir m_dir;
    std::shared_ptr<OutboundQueue> m_queue;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    FakeConnector m_sockets;
    qint64 m_assetId = 0;
    std::unique_ptr<OnlinePrestartController> m_controller;
    std::optional<QString> m_captureToken;
    std::unique_ptr<PrestartOnlineSend> m_send;
};

} // namespace

// Follows the plain case from end to end and compares the three copies of the submission: the
// parsed body, the exact text the platform received and the row left in the queue.
TEST_F(ChecklistSendTest, sentOnceStagedFirstThenUploadedWithTheReceipt)
{
    PrestartOnlineSend &sending = send();
    int done = 0;
    QObject::connect(&sending, &PrestartOnlineSend::done, [&] { ++done; });
    sending.submit(kUuid);
    // Waits for the done signal rather than for settled(), since a send that is merely waiting to
    // retry would also count as settled.
    ASSERT_TRUE(awaitCondition([&] { return done == 1; }, 10s))
        << sending.message().value_or(QString()).toStdString();

    // Staged as the online body, then settled by the receipt.
    const QueuedSubmission row = *m_queue->submissionFor(kUuid);
    EXPECT_EQ(row.state, QueueState::uploaded);
    EXPECT_TRUE(row.serverId.has_value());
    const QJsonObject payload = QJsonDocument::fromJson(row.payloadJson.toUtf8()).object();
    // The default of true makes a missing member fail too: the body has to say false outright.
    EXPECT_FALSE(payload.value(QStringLiteral("submitted_offline")).toBool(true));
    EXPECT_EQ(payload.value(QStringLiteral("capture_token")).toString(), *m_captureToken);
    EXPECT_FALSE(OnlineChecklists::isOpen(kUuid));
    EXPECT_EQ(online().requests.value(QStringLiteral("submit")), 1);
    const QJsonObject sent = online().submittedBodies.value(0);
    EXPECT_EQ(sent.value(QStringLiteral("client_uuid")).toString(), kUuid);
    EXPECT_EQ(sent.value(QStringLiteral("identity")).toObject(), userIdentity());
    // As the checklist wrote it: the stored row is the sent text with the
    // receipt's outcome after its members.
    const QByteArray text = online().submittedTexts.value(0);
    // The raw text is compared because a QJsonObject sorts its members by key, so a parsed body
    // could not show that client_uuid was written ahead of asset_id.
    EXPECT_TRUE(text.startsWith("{\"client_uuid\":\"" + kUuid.toUtf8() + "\",\"asset_id\":"))
        << text.constData();
    // chopped(1) drops the closing brace so that the outcome can follow as one more member. A sent
    // {"a":1} would be stored as {"a":1,"server_outcome":… and so on.
    EXPECT_TRUE(row.payloadJson.toUtf8().startsWith(text.chopped(1) + ",\"server_outcome\":"))
        << row.payloadJson.toStdString();
    // A finished send stays busy, unlike a refused one, which goes back to not busy.
    EXPECT_TRUE(sending.busy());
}

// Once a reply is lost the platform may or may not hold the checklist, so the send asks for it by
// UUID instead of posting it a second time.
TEST_F(ChecklistSendTest, aDroppedReplyIsCheckedByItsUuidNeverSentAgain)
{
    online().dropReply.insert(QStringLiteral("submit"));
    PrestartOnlineSend &sending = send();
    sending.submit(kUuid);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sending.message(), u"The answer didn't come back. Checking with Corvessen…");
    EXPECT_TRUE(sending.busy());
    EXPECT_TRUE(sending.checksSubmission());
    // Staged, and kept from the reconciliation while the screen settles it.
    EXPECT_EQ(stateOf(kUuid), QueueState::awaitingOnlineConfirmation);
    EXPECT_TRUE(OnlineChecklists::isOpen(kUuid));
    ASSERT_FALSE(m_clock->started().isEmpty());
    // The first check waits the base delay of 2 s; later waits in a row double from there.
    EXPECT_EQ(m_clock->started().last(), 2000ms);

    online().dropReply.clear();
    runFor(2000ms);
    EXPECT_EQ(stateOf(kUuid), QueueState::uploaded);
    // One submit and one look-up together show that the row became uploaded through the check and
    // not through a second post.
    EXPECT_EQ(online().requests.value(QStringLiteral("submit")), 1);
    EXPECT_EQ(online().requests.value(QStringLiteral("lookup")), 1);
    EXPECT_FALSE(OnlineChecklists::isOpen(kUuid));
}

TEST_F(ChecklistSendTest, aRepeatThePlatformAlreadyHasIsCheckedAgain)
{
    // The reply is lost, the first check misses, the send again finds the
    // platform holding it ("already_received"): checked again, not refused.
    online().dropReply.insert(QStringLiteral("submit"));
    // The platform does hold the submission; this single 404 makes the first check say otherwise,
    // which is what triggers the repeat.
    online().failNext[QStringLiteral("lookup")] = {404};
    PrestartOnlineSend &sending = send();
    sending.submit(kUuid);
    ASSERT_TRUE(settled());
    online().dropReply.clear();
    runFor(2000ms);
    EXPECT_EQ(sending.message(), u"Sending your pre-start again…");
    // The repeat sits on a timer of no length, so advancing by nothing is enough to fire it.
    runFor(0ms);
    EXPECT_EQ(online().requests.value(QStringLiteral("submit")), 2);
    EXPECT_EQ(sending.message(), u"The answer didn't come back. Checking with Corvessen…");
    // The platform's "already received" answer counts as uncertain, not as a refusal. A 422 to the
    // same request would block the send.
    EXPECT_FALSE(sending.blocked());
    // The third retry in a row waits its back-off: 2 s × 2².
    EXPECT_EQ(m_clock->started().last(), 8000ms);
    runFor(8000ms);
    EXPECT_EQ(stateOf(kUuid), QueueState::uploaded);
    // Two posts reached the platform, yet it stores one submission, because both carried the same
    // UUID.
    EXPECT_EQ(online().submissions.size(), 1);
}

TEST_F(ChecklistSendTest, unreachableOrBusyPlatformsAreRetriedWithBackOff)
{
    // A 503 to the send may have acted: checked, and the checks meet a busy
    // platform three times before it answers that it never had it.
    online().failNext[QStringLiteral("submit")] = {503};
    // The list is used up one status per request: the first three look-ups get 503, 503 and 429,
    // and the fourth gets the platform's real answer.
    online().failNext[QStringLiteral("lookup")] = {503, 503, 429};
    PrestartOnlineSend &sending = send();
    sending.submit(kUuid);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sending.message(), u"The answer didn't come back. Checking with Corvessen…");
    runFor(2000ms);
    // Each failed check doubles the next wait. The check at 2 s fails and starts 4 s, the next
    // starts 8 s, and the one answered with 429 starts 16 s, after which the fourth check goes
    // through.
    for (const std::chrono::milliseconds wait : {4000ms, 8000ms, 16000ms}) {
        EXPECT_EQ(sending.message(), u"Couldn't reach Corvessen. Trying again shortly…");
        EXPECT_EQ(m_clock->started().last(), wait);
        EXPECT_FALSE(sending.messageIsError());
        EXPECT_TRUE(sending.busy());
        runFor(wait);
    }
    // The platform never had it: the same payload goes again at once.
    EXPECT_EQ(sending.message(), u"Sending your pre-start again…");
    EXPECT_EQ(m_clock->started().last(), 0ms);
    runFor(0ms);
    EXPECT_EQ(stateOf(kUuid), QueueState::uploaded);
    // Three failed checks and the one that was answered.
    EXPECT_EQ(online().requests.value(QStringLiteral("lookup")), 4);
    // The request that met the 503 left no body behind, so the single recorded body is the
    // repeat's, and it carries the original UUID.
    ASSERT_EQ(online().submittedBodies.size(), 1);
    EXPECT_EQ(online().submittedBodies[0].value(QStringLiteral("client_uuid")).toString(), kUuid);
}

TEST_F(ChecklistSendTest, aCheckThePlatformRefusesIsTriedAgainByHand)
{
    online().dropReply.insert(QStringLiteral("submit"));
    // A 403 is neither "not found" nor "busy": it does not say whether the checklist arrived, and
    // waiting would not help, so the automatic retries stop.
    online().failNext[QStringLiteral("lookup")] = {403};
    PrestartOnlineSend &sending = send();
    sending.submit(kUuid);
    ASSERT_TRUE(settled());
    online().dropReply.clear();
    runFor(2000ms);
    // The platform's own words come first and the advice is added after them, so the user sees
    // both the reason and what to do.
    EXPECT_EQ(sending.message(),
              u"Demo failure 403 Your answers are saved. Try again to check "
              u"whether it was received.");
    EXPECT_TRUE(sending.messageIsError());
    EXPECT_FALSE(sending.busy());
    EXPECT_FALSE(sending.blocked());
    // Still unconfirmed: the next press checks again, it does not send.
    EXPECT_TRUE(sending.allowsSubmit());
    EXPECT_TRUE(sending.checksSubmission());
    EXPECT_EQ(stateOf(kUuid), QueueState::awaitingOnlineConfirmation);
    sending.submit(kUuid);
    ASSERT_TRUE(awaitCondition([&] { return stateOf(kUuid) == QueueState::uploaded; }, 10s));
    EXPECT_EQ(online().requests.value(QStringLiteral("submit")), 1);
    // The refused check and the one started by hand; the second press added no submit.
    EXPECT_EQ(online().requests.value(QStringLiteral("lookup")), 2);
}

// A 422 is final, in contrast to a 503 or a lost reply: there is no look-up and no retry, and
// pressing again is not allowed.
TEST_F(ChecklistSendTest, aRefusalForGoodBlocksAndRejectsTheStagedRow)
{
    online().failNext[QStringLiteral("submit")] = {422};
    PrestartOnlineSend &sending = send();
    sending.submit(kUuid);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(sending.blocked());
    EXPECT_FALSE(sending.busy());
    EXPECT_FALSE(sending.allowsSubmit());
    EXPECT_EQ(sending.message(),
              u"Demo failure 422 Close this checklist and reopen the asset to load its current "
              u"pre-start.");
    // The row is not deleted. It stays in the queue as a dead letter, while the open mark on its
    // UUID is taken off.
    EXPECT_EQ(stateOf(kUuid), QueueState::deadLettered);
    EXPECT_FALSE(OnlineChecklists::isOpen(kUuid));
}

TEST_F(ChecklistSendTest, aChangedGuideBlocksBeforeAnythingIsSent)
{
    // Opened on a guide the preparation no longer offers, under an older token.
    GuideBundle guide;
    guide.guide.id = 9901;
    CachedQuestion question;
    question.id = 1;
    question.title = QStringLiteral("Tyres inflated?");
    guide.questions = {question};
    // Has to be set before send(), which copies the token into the inputs.
    m_captureToken = QStringLiteral("an-older-capture");
    PrestartOnlineSend &sending = send(guide);
    sending.submit(kUuid);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(sending.blocked());
    EXPECT_EQ(sending.message(), PrestartOnlineSend::kGuideChanged);
    // No request and no row either: the guide is compared before the checklist is staged, so a
    // blocked send leaves nothing to reconcile.
    EXPECT_EQ(online().requests.value(QStringLiteral("submit")), 0);
    EXPECT_FALSE(m_queue->containsSubmission(kUuid));
}

TEST_F(ChecklistSendTest, withoutLiveStatusTheSendWaitsThenGoesByItself)
{
    // 46 s without a state: no longer fresh.
    m_clock->advance(46s);
    ASSERT_FALSE(m_controller->canSubmit());
    PrestartOnlineSend &sending = send();
    sending.submit(kUuid);
    ASSERT_TRUE(settled());
    // Waiting for live status counts as settled but still busy: no attempt runs, and the press is
    // remembered.
    EXPECT_TRUE(sending.waitingForConnection());
    EXPECT_TRUE(sending.busy());
    EXPECT_EQ(sending.message(), PrestartOnlineSend::kWaiting);

    m_sockets.last()->send(stateMessage(m_assetId, m_clock->now()));
    // The test passes the controller's change on by hand. No second submit() follows, so the
    // upload below comes from the first press.
    sending.controllerChanged();
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The row may not exist during the first polls, and stateOf() would read a missing
            // one, so the order of the two conditions matters.
            return m_queue->containsSubmission(kUuid) && stateOf(kUuid) == QueueState::uploaded;
        },
        10s))
        << sending.message().value_or(QString()).toStdString();
}

// Starts from a pair that matches and then changes one thing at a time, so each false result has a
// single cause.
TEST(OnlinePreparationTest, asksTheSameChecklist)
{
    GuideBundle guide;
    guide.guide.id = 7;
    CachedQuestion question;
    question.id = 70;
    question.title = QStringLiteral("Brakes?");
    guide.questions = {question};
    OnlinePrestartPreparation preparation;
    preparation.captureToken = QStringLiteral("capture");
    preparation.selectedTemplateId = 7;
    preparation.guides = {guide};
    EXPECT_TRUE(onlinePreparationAsksTheSame(preparation, guide));

    GuideBundle retitled = guide;
    retitled.questions[0].title = QStringLiteral("Brakes work?");
    // Listed twice, the last one counts.
    preparation.guides = {guide, retitled};
    EXPECT_FALSE(onlinePreparationAsksTheSame(preparation, guide));
    // Back to the matching list, so that only the signature requirement differs in the next check.
    preparation.guides = {guide};
    GuideBundle signing = guide;
    signing.guide.signatureRequired = true;
    EXPECT_FALSE(onlinePreparationAsksTheSame(preparation, signing));

    // The standard questions: no template, and no full pre-start due.
    preparation.selectedTemplateId.reset();
    // False because a new preparation requires the full questions until told otherwise; clearing
    // that flag is all it takes to turn the answer to true.
    EXPECT_FALSE(onlinePreparationAsksTheSame(preparation, std::nullopt));
    preparation.requiresFullQuestions = false;
    EXPECT_TRUE(onlinePreparationAsksTheSame(preparation, std::nullopt));
    // Without a capture token the answer is false even when the questions agree.
    preparation.captureToken.reset();
    EXPECT_FALSE(onlinePreparationAsksTheSame(preparation, std::nullopt));
}
