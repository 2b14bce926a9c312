// The sync, the drain and the coordinator against the demo platform, over a
// real queue and cache in a temporary folder.
#include "app/kiosk/pin/online_operator_store.h"
#include "app/kiosk/pin/pin_vault.h"
#include "app/prestart_data/api/server_capabilities.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/cache_database.h"
#include "app/prestart_data/sync/offline_coordinator.h"
#include "app/prestart_data/sync/queue_drain.h"
#include "tests/app/prestart_data/prestart_data_support.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>

#include <SQLiteCpp/Database.h>

using namespace prestart_test;
using namespace std::chrono_literals;

namespace {

// The fixture joins the real queue, cache and drain to the demo platform's handset side. Tests set
// switches on handsetApi() before a pass and read its counters and stored items after it. The
// helpers below build a new service per call, so whatever must carry over between calls has to
// live in the queue, the cache or the platform.
class DrainTest : public HandsetTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the enrolment and the folder of the cache file
        // build on it. The handset must be enrolled before a test drains or syncs, as both talk to
        // the platform with its token.
        HandsetTest::SetUp();
        enrolDirectly();
        cache = std::make_shared<AssetCache>(
            std::make_shared<CacheDatabase>(folder() + QStringLiteral("/cache.db")));
    }

    std::shared_ptr<QueueDrain> drain()
    {
        return std::make_shared<QueueDrain>(api(), queue(), photosFolder());
    }

    // `current` tells the sync whether its result may still be stored. The default says yes; a
    // test passes a function returning false to play an account that changed while the request was
    // under way.
    std::shared_ptr<SyncService> syncService(std::function<bool()> current = [] { return true; })
    {
        return std::make_shared<SyncService>(capabilities, api(), cache, queue(),
                                             std::move(current));
    }

    std::shared_ptr<OfflineCoordinator> coordinator()
    {
        return std::make_shared<OfflineCoordinator>(
            std::make_shared<Reachability>(demo().origin().toString()), syncService(), drain());
    }

    // Runs one pass on a new drain at the real current time, so an item still backing off from an
    // earlier failure is not due. Tests that need such an item call run() themselves with a later
    // time. The temporary drain lives until awaitTask returns, so the coroutine never outlives its
    // object.
    DrainReport pass() { return awaitTask(drain()->run(QDateTime::currentDateTime()), 60s); }

    // Every stored photo sits on the answer of its own question.
    void expectPhotosOnTheirAnswers()
    {
        // A photo passes when its answer id is among the answers of the submission it was sent
        // for. If that submission is not stored, value() gives an empty one, no answer matches and
        // the check fails with the photo's key.
        for (auto photo = handsetApi().photos.begin(); photo != handsetApi().photos.end();
             ++photo) {
            const DemoHandsetSubmission stored = handsetApi().submissions.value(photo->clientUuid);
            bool found = false;
            for (const QJsonValue &answer : stored.answers)
                found = found
                    || answer.toObject().value(QStringLiteral("answer_id")).toInteger()
                        == photo->answerId;
            EXPECT_TRUE(found) << photo.key().toStdString();
        }
    }

    // Declared before `capabilities`, which takes its raw pointer: members are built in this order
    // and destroyed in reverse, so the keychain is there for as long as the capabilities are.
    std::unique_ptr<KeychainSecureStorage> capabilityKeychain = privateKeychain();
    ServerCapabilities capabilities {capabilityKeychain.get()};
    std::shared_ptr<AssetCache> cache;
};

} // namespace

TEST_F(DrainTest, passesOfFortyItemsThenToExhaustion)
{
    for (int i = 0; i < 100; ++i)
        enqueueWithPhotos(i);
    // A pass spends 40 items, submissions before photos. With 100 submissions of two photos,
    // passes one and two send 40 submissions apiece, and the third sends the last 20 plus 20
    // photos. `pending` counts submissions, not photos: it is 0 after the third pass although 180
    // photos still wait.
    const DrainReport first = pass();
    EXPECT_EQ(first.submissionsUploaded, 40);
    EXPECT_EQ(first.photosUploaded, 0);
    EXPECT_EQ(first.pending, 60);
    EXPECT_EQ(pass().submissionsUploaded, 40);
    const DrainReport third = pass();
    EXPECT_EQ(third.submissionsUploaded, 20);
    EXPECT_EQ(third.photosUploaded, 20) << "photos of accepted submissions go in the same pass";
    EXPECT_EQ(third.pending, 0);

    // Draining alone to exhaustion, run after run, never syncs.
    int photos = third.photosUploaded;
    // The limit of ten runs turns a drain that stops making progress into a failed count instead
    // of an endless loop. The photos of the third pass are already in the sum, so the loop has to
    // add the other 180.
    for (int run = 0; run < 10 && queue()->hasUnsentWork(); ++run) {
        const OfflineReport rest = awaitTask(coordinator()->run(false, true), 120s);
        ASSERT_TRUE(rest.drain);
        EXPECT_FALSE(rest.sync);
        photos += rest.drain->photosUploaded;
    }
    EXPECT_EQ(photos, 200);
    EXPECT_FALSE(queue()->hasUnsentWork());
    EXPECT_EQ(handsetApi().submissions.size(), 100);
    EXPECT_EQ(handsetApi().photos.size(), 200);
    // One post per submission shows that later passes, which went on for the photos, did not send
    // accepted submissions again.
    for (const int posts : handsetApi().submissionPosts)
        EXPECT_EQ(posts, 1);
    expectPhotosOnTheirAnswers();
    EXPECT_TRUE(QDir(photosFolder()).entryList(QDir::Files).isEmpty()) << "sent photos are deleted";
}

TEST_F(DrainTest, aRefusedTokenEndsThePassAtOnce)
{
    for (int i = 0; i < 3; ++i)
        enqueueWithPhotos(i);
    // The list is used up one code per request, so the first submission is refused and a second
    // request would have succeeded. Zero uploads therefore prove that the pass stopped, not that
    // the platform kept refusing.
    handsetApi().failNext[QStringLiteral("submit")] = {401};
    const DrainReport report = pass();
    EXPECT_EQ(report, (DrainReport {0, 0, 0, 0, true, 3}));
    QList<qint64> attempts;
    // Asking for what is due a day ahead brings back the refused item too, whatever back-off it
    // was given. The counts are sorted because the test does not fix which of the three went
    // first.
    for (const QueuedSubmission &row :
         queue()->dueSubmissions(QDateTime::currentDateTime().addDays(1)))
        attempts.append(row.attempts);
    std::sort(attempts.begin(), attempts.end());
    EXPECT_EQ(attempts, (QList<qint64> {0, 0, 1})) << "only the refused item spent an attempt";
}

// The same at a photo or a sign-out: what went before is counted, nothing
// after it is sent, and the refused item waits for the next pass.
TEST_F(DrainTest, aRefusedTokenEndsThePassAtAPhotoOrASignOutToo)
{
    const QDateTime later = QDateTime::currentDateTime().addDays(1);
    // Moves the clock a whole day further for each step, so that no back-off left by the refusal
    // before it can hide an item from the next pass.
    const auto passAt = [&](int days) { return awaitTask(drain()->run(later.addDays(days)), 60s); };
    const QString first = enqueueWithPhotos(0);
    enqueueWithPhotos(1);
    handsetApi().failNext[QStringLiteral("photo")] = {401};
    // Both submissions went before the first photo was refused, so the report keeps the 2 beside
    // the refusal flag.
    EXPECT_EQ(pass(), (DrainReport {2, 0, 0, 0, true, 0}));
    EXPECT_TRUE(handsetApi().photos.isEmpty()) << "no photo after the refused one";

    EXPECT_EQ(passAt(0).photosUploaded, 4);
    {
        // Sign-outs are made due by writing the rows directly, for both submissions. State 0 is
        // unsent. The block closes this connection before the next pass.
        SQLite::Database db(queueDatabase()->path().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE queued_submissions SET sign_out_state = 0, "
                "sign_out_at = '2026-01-01T00:00:00.000Z'");
    }
    handsetApi().failNext[QStringLiteral("signout")] = {401};
    // With submissions and photos already sent, the pass has nothing but sign-outs left, and the
    // first of the two is refused. The report is zero apart from the flag, and neither sign-out
    // may be marked as sent.
    EXPECT_EQ(passAt(1), (DrainReport {0, 0, 0, 0, true, 0}));
    EXPECT_EQ(queue()->dueSignOuts().size(), 2) << "both sign-outs wait";
    EXPECT_EQ(passAt(2).signOutsUploaded, 2);
    EXPECT_EQ(queue()->submissionFor(first)->signOutState, QueueState::uploaded);
}

TEST_F(DrainTest, unreadableAndUnusableItemsNeverHoldTheQueueUp)
{
    const QString broken = enqueueWithPhotos(0);
    const QString unknown = enqueueWithPhotos(1);
    const QString good = enqueueWithPhotos(2);
    {
        // The two kinds of damage are a payload that is not JSON and a state number the queue does
        // not know. Both rows must end with the unreadable error while the good one still goes.
        SQLite::Database db(queueDatabase()->path().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE queued_submissions SET payload_json = 'nope' WHERE client_uuid = '"
                + broken.toStdString() + "'");
        db.exec("UPDATE queued_submissions SET state = 9 WHERE client_uuid = '"
                + unknown.toStdString() + "'");
    }
    // A path outside the photos folder is neither sent nor deleted.
    const QString outside = photoFile(folder(), QStringLiteral("outside.jpg"));
    // Enqueued under the uuid of the good submission, so the photo joins the two it already has.
    // That is why the later pass uploads two photos and gives up one.
    queue()->enqueueSubmission(1001, good, QDateTime::currentDateTime(), std::nullopt, std::nullopt,
                               std::nullopt, QJsonObject(),
                               {{QStringLiteral("p-outside"), outside, 12}});
    // A reply whose id is not an integer cannot be recorded: sent again.
    handsetApi().textIds = true;
    EXPECT_EQ(pass().submissionsUploaded, 0);
    handsetApi().textIds = false;
    // Twenty seconds ahead, the failed attempt's back-off is over. The platform had stored the
    // submission at the first post although its reply was useless, so the second post is
    // recognised by its client uuid: two posts, one stored submission.
    const DrainReport later
        = awaitTask(drain()->run(QDateTime::currentDateTime().addSecs(20)), 60s);
    EXPECT_EQ(later.submissionsUploaded, 1);
    EXPECT_EQ(later.photosUploaded, 2);
    EXPECT_EQ(later.deadLettered, 1) << "the outside photo";
    EXPECT_EQ(queue()->submissionFor(broken)->lastError, OutboundQueue::kUnreadable);
    EXPECT_EQ(queue()->submissionFor(unknown)->lastError, OutboundQueue::kUnreadable);
    EXPECT_EQ(queue()->uiSummary(), (QueueUiSummary {0, 0, 2}));
    EXPECT_EQ(handsetApi().submissionPosts.value(good), 2);
    EXPECT_EQ(handsetApi().submissions.size(), 1) << "the repeat was answered, not stored again";
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(handsetApi().photos.contains(QStringLiteral("p-outside")));
}

TEST_F(DrainTest, aReplyIdBeyond64BitsIsNoIdAndTheItemIsSentAgain)
{
    // A signed 64-bit integer ends near 9.2e18, so 1e30 cannot be held. It must leave the server
    // id empty rather than become a cut-off number that looks real. Undefined then gives the
    // platform back its normal replies.
    const QString item = enqueueWithPhotos(0);
    handsetApi().replyId = 1e30;
    EXPECT_EQ(pass().submissionsUploaded, 0);
    EXPECT_FALSE(queue()->submissionFor(item)->serverId);
    handsetApi().replyId = QJsonValue(QJsonValue::Undefined);
    const DrainReport later
        = awaitTask(drain()->run(QDateTime::currentDateTime().addSecs(20)), 60s);
    EXPECT_EQ(later.submissionsUploaded, 1);
    EXPECT_TRUE(queue()->submissionFor(item)->serverId);
}

TEST_F(DrainTest, twoDrainsAtOnceSendEachItemOnce)
{
    for (int i = 0; i < 10; ++i)
        enqueueWithPhotos(i);
    // The delays keep the first drain waiting for replies while the second starts, so the two
    // really overlap.
    handsetApi().randomDelayUpTo = 30ms;
    // Two drains of the same queue, as two callers would make them.
    auto first = drain();
    auto second = drain();
    const QDateTime now = QDateTime::currentDateTime();
    // A QCoro task starts running when it is called, not when it is awaited, so both drains are
    // under way before the first awaitTask. `first` and `second` keep the objects alive until
    // their tasks end. Ten submissions and twenty photos make 30 items, which fit in one pass of
    // 40, so a single report covers them.
    auto a = first->run(now);
    auto b = second->run(now);
    const DrainReport one = awaitTask(std::move(a), 60s);
    const DrainReport two = awaitTask(std::move(b), 60s);
    EXPECT_EQ(one, two) << "the second caller gets the running drain's report";
    EXPECT_EQ(one.submissionsUploaded, 10);
    EXPECT_EQ(one.photosUploaded, 20);
    for (const int posts : handsetApi().submissionPosts)
        EXPECT_EQ(posts, 1);
    for (const int posts : handsetApi().photoPosts)
        EXPECT_EQ(posts, 1);
}

TEST_F(DrainTest, answerIdsByIndexByRepairAndConflicts)
{
    handsetApi().answerStyle = DemoHandsetApi::AnswerStyle::withIndex;
    enqueueWithPhotos(0);
    DrainReport report = pass();
    EXPECT_EQ(report.photosUploaded, 2);

    // Conflicting answers for question 11: its photo is given up; the
    // id-less one still goes.
    handsetApi().answerStyle = DemoHandsetApi::AnswerStyle::conflicting;
    // The style changes between passes, which affects the new submission alone: the earlier one is
    // uploaded with its photos and is not posted again.
    enqueueWithPhotos(1);
    report = pass();
    EXPECT_EQ(report.photosUploaded, 1);
    EXPECT_EQ(report.deadLettered, 1);

    // An uploaded submission whose map lost the id-less answer is sent once
    // more to learn it.
    handsetApi().answerStyle = DemoHandsetApi::AnswerStyle::byQuestion;
    const QString repaired = enqueueWithPhotos(2);
    // Two failures, one for each photo, leave the submission uploaded with its answer map recorded
    // and both photos still waiting. That is the state the repair needs to start from.
    handsetApi().failNext[QStringLiteral("photo")] = {500, 500};
    pass();
    const QueuedSubmission uploaded = *queue()->submissionFor(repaired);
    // Key -3 stands for the answer without a question, the third in the list, which has no
    // question id to be filed under. The shortened map is written back with the same server id, so
    // the row still counts as uploaded.
    QMap<qint64, qint64> withoutIdless = readAnswerIdMap(*uploaded.answerIdMapJson);
    withoutIdless.remove(-3);
    queue()->markSubmissionUploaded(repaired, withoutIdless, uploaded.serverId);
    // A minute ahead, both photos are due again. The second post relearns the missing id. At least
    // one photo is asked for because the test does not fix whether the id-less photo follows in
    // this same pass.
    report = awaitTask(drain()->run(QDateTime::currentDateTime().addSecs(60)), 60s);
    EXPECT_EQ(handsetApi().submissionPosts.value(repaired), 2);
    EXPECT_GE(report.photosUploaded, 1);
    expectPhotosOnTheirAnswers();
}

TEST_F(DrainTest, syncThrottleEntityTagAndFailures)
{
    const QDateTime now = QDateTime::currentDateTime();
    SyncResult result = awaitTask(syncService()->run(false, now), 40s);
    ASSERT_EQ(result.status, SyncStatus::updated)
        << result.message.value_or(QString()).toStdString();
    EXPECT_EQ(result.assetCount, cache->searchAssets(QString()).size());
    EXPECT_EQ(handsetApi().syncEntityTags.last(), QByteArray())
        << "a first sync asks for everything";
    // Unforced at 119 seconds, the sync ends without a request, which the unchanged number of
    // recorded entity tags shows. Forced at the same moment it does ask, and even a 304 moves the
    // last sync time forward, kept in UTC.
    result = awaitTask(syncService()->run(false, now.addSecs(119)), 40s);
    EXPECT_EQ(result.message, QStringLiteral("throttled"));
    EXPECT_EQ(handsetApi().syncEntityTags.size(), 1);
    result = awaitTask(syncService()->run(true, now.addSecs(119)), 40s);
    EXPECT_EQ(result.status, SyncStatus::unchanged) << "a forced sync gets its 304";
    EXPECT_FALSE(result.message);
    EXPECT_FALSE(handsetApi().syncEntityTags.last().isEmpty());
    EXPECT_EQ(cache->meta()->lastSyncAt, now.addSecs(119).toUTC());

    // A new revision makes the platform send a full snapshot instead of a 304, so there is
    // something to store. As the account is no longer current, the cache must keep the server time
    // of the first snapshot.
    handsetApi().snapshotRevision = 2;
    result = awaitTask(syncService([] { return false; })->run(true, now), 40s);
    EXPECT_EQ(result.status, SyncStatus::superseded);
    EXPECT_EQ(cache->meta()->serverTime, QStringLiteral("2026-12-01T00:01:00.000Z"));

    // One code per sync: a 500 counts as being offline, while a 404 is a failure that carries the
    // platform's own message.
    handsetApi().failNext[QStringLiteral("sync")] = {500, 404};
    EXPECT_EQ(awaitTask(syncService()->run(true, now), 40s).status, SyncStatus::offline);
    result = awaitTask(syncService()->run(true, now), 40s);
    EXPECT_EQ(result.status, SyncStatus::failed);
    EXPECT_EQ(result.message, QStringLiteral("Demo failure 404"));
    handsetApi().revokedTokens.insert(*awaitTask(identity.token(), 20s));
    // A detail of blanks counts as no detail, so the built-in text is shown instead of an empty
    // message.
    handsetApi().revokedDetail = QStringLiteral("  ");
    result = awaitTask(syncService()->run(true, now), 40s);
    EXPECT_EQ(result.status, SyncStatus::deviceRevoked);
    EXPECT_EQ(result.message, QStringLiteral("This device has been retired."));
}

TEST_F(DrainTest, withAPinVaultTheSyncRefillsItAndReportsTheWrongPins)
{
    const std::unique_ptr<KeychainSecureStorage> kioskKeychain = privateKeychain();
    const auto vault = std::make_shared<PinVault>(kioskKeychain.get());
    const auto onlineOperators = std::make_shared<OnlineOperatorStore>(kioskKeychain.get());
    // Like syncService(), but with the vault and the operator store passed along. Both hold a raw
    // pointer to kioskKeychain, which is declared before them and so destroyed after them.
    const auto kioskSync = [&](std::function<bool()> current = [] { return true; }) {
        return std::make_shared<SyncService>(capabilities, api(), cache, queue(),
                                             std::move(current),
                                             SyncKioskStores {vault, onlineOperators});
    };
    const QDateTime now = QDateTime::currentDateTime();
    awaitTask(vault->recordFailure(now, {}), 20s);
    awaitTask(vault->recordFailure(now, {}), 20s);
    handsetApi().namesKioskAsset = true;

    // A screen that cannot check its PINs yet gets the whole snapshot.
    awaitTask(syncService()->run(true, now), 40s);
    SyncResult result = awaitTask(kioskSync()->run(true, now), 40s);
    ASSERT_EQ(result.status, SyncStatus::updated)
        << result.message.value_or(QString()).toStdString();
    EXPECT_EQ(handsetApi().syncEntityTags.last(), QByteArray());
    const PinVaultContents contents = awaitTask(vault->read(), 20s);
    // The vault records which snapshot it was filled from. Matching it with the cached server time
    // is what later allows a sync to send its tag and accept a 304.
    EXPECT_EQ(contents.snapshot, cache->meta()->serverTime);
    EXPECT_FALSE(contents.entries.isEmpty());
    for (const PinEntry &entry : contents.entries)
        EXPECT_FALSE(entry.pinHash.isEmpty());
    // The two failures recorded above go out as a single report of 2, and the unreported count
    // then returns to zero, so the next sync has none to send.
    EXPECT_EQ(handsetApi().pinFailureReports, QList<int> {2});
    EXPECT_EQ(contents.attempts.unreported, 0);
    int onlineListed = 0;
    const DemoAccount *manager = demo().state().account(DemoPlatformFixture::kDemoManagerId);
    // The store is read by asset id, so the test adds up the operators over the assets this
    // manager sees; it is enough that some asset has one.
    for (const QJsonValue &asset : demoHandsetAssets(demo().state(), *manager)) {
        const qint64 id = asset.toObject().value(u"id").toInteger();
        onlineListed += int(awaitTask(onlineOperators->forAsset(id), 20s).size());
    }
    EXPECT_GT(onlineListed, 0) << "the online operators are kept too";

    // Holding the cached snapshot, it may hear that nothing changed.
    result = awaitTask(kioskSync()->run(true, now), 40s);
    EXPECT_EQ(result.status, SyncStatus::unchanged);
    EXPECT_FALSE(handsetApi().syncEntityTags.last().isEmpty());
    EXPECT_EQ(handsetApi().pinFailureReports.size(), 1) << "nothing new to report";

    // Emptied, or a screen that names no asset: the whole snapshot again,
    // and not once the account changed meanwhile.
    awaitTask(vault->clear(), 20s);
    result = awaitTask(kioskSync([] { return false; })->run(true, now), 40s);
    EXPECT_EQ(result.status, SyncStatus::superseded);
    EXPECT_EQ(handsetApi().syncEntityTags.last(), QByteArray());
    EXPECT_TRUE(awaitTask(vault->read(), 20s).entries.isEmpty());
    handsetApi().namesKioskAsset = false;
    result = awaitTask(kioskSync()->run(true, now), 40s);
    EXPECT_EQ(result.status, SyncStatus::updated);
    EXPECT_EQ(handsetApi().syncEntityTags.last(), QByteArray());
}

TEST_F(DrainTest, reachabilityTellsAPortalFromThePlatform)
{
    // A captive portal answers requests with its own page and status 200, so a 200 from the probe
    // means that something other than the platform replied.
    handsetApi().probeAnswers200 = true;
    const OfflineReport portal = awaitTask(coordinator()->run(true), 40s);
    EXPECT_EQ(portal.reachable, Reachable::captivePortal);
    EXPECT_FALSE(portal.sync);
    EXPECT_TRUE(handsetApi().syncEntityTags.isEmpty()) << "no sync behind a portal";
    Reachability reachability(demo().origin().toString());
    EXPECT_EQ(awaitTask(reachability.check(true), 10s).message,
              QStringLiteral("Unexpected 200 from the probe endpoint."));

    handsetApi().probeAnswers200 = false;
    const int probes = handsetApi().probes;
    // The platform answers properly again, yet the verdict from the forced check stands and the
    // probe count does not move. After invalidate() the same time, ten seconds on, gives yes, so
    // it was the call and not the age of the verdict that brought a new probe.
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(awaitTask(reachability.check(false, now), 10s).reachable, Reachable::captivePortal)
        << "a verdict is kept for 30 seconds";
    EXPECT_EQ(awaitTask(reachability.check(false, now.addSecs(10)), 10s).reachable,
              Reachable::captivePortal);
    EXPECT_EQ(handsetApi().probes, probes);
    reachability.invalidate();
    EXPECT_EQ(awaitTask(reachability.check(false, now.addSecs(10)), 10s).reachable, Reachable::yes);

    // Nothing is expected to listen on this loopback port, so the connection fails without leaving
    // the machine. That must read as unreachable, with a message, and not as a portal.
    Reachability nowhere(QStringLiteral("https://127.0.0.1:1"));
    const ReachabilityResult none = awaitTask(nowhere.check(true), 10s);
    EXPECT_EQ(none.reachable, Reachable::no);
    EXPECT_TRUE(none.message);

    enqueueWithPhotos(0);
    // Once the platform is reachable, one full run does both halves: the sync fills the cache and
    // the drain sends the waiting submission.
    const OfflineReport full = awaitTask(coordinator()->run(true), 40s);
    EXPECT_EQ(full.reachable, Reachable::yes);
    EXPECT_EQ(full.sync->status, SyncStatus::updated);
    EXPECT_EQ(full.drain->submissionsUploaded, 1);
}
