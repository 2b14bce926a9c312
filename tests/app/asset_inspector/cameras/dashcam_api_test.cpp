/*
 * Runs NativeDashcamApi against the demo platform and checks what a call returns, the message a
 * refused call fails with and the state left behind. The tests change one thing between two calls,
 * such as the revision, the session, the visibility flag or a canned reply, and then look at
 * whether the preview and library are still held. Downloads follow a fetch, because they depend on
 * the preview that the fetch verified. The small coroutines wrap single operations so that
 * changeAtEveryRead can replay them with the session switched one read later in each run.
 */
#include "tests/app/asset_inspector/cameras/dashcam_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>

#include <functional>

namespace {

using namespace std::chrono_literals;

const QString kAccountChanged = QStringLiteral("Your account changed. Reopen Cameras.");
// What the platform client itself says when the session changed around
// one of its own requests.
const QString kClientAccountChanged
    = QStringLiteral("Your account changed. Reopen this history tab.");

// A session reader that answers with the signed-in session until it has
// been read `switchAt` times, and with another account's after that.
struct SwitchingSession
{
    QString original;
    int reads = 0;
    // Empty means the session never changes. With 3, the first three reads give the original
    // session and the fourth gives the other one.
    std::optional<int> switchAt;
};

// The state is taken by value, so the coroutine keeps it alive while the test goes on counting the
// same reads through its own pointer.
QCoro::Task<std::optional<QString>> readSwitching(std::shared_ptr<SwitchingSession> state)
{
    // Counting comes before the comparison, so a switchAt equal to the present count leaves no
    // further read with the original session.
    ++state->reads;
    const bool switched = state->switchAt && state->reads > *state->switchAt;
    std::optional<QString> value = switched ? QString(32, u'z') : state->original;
    co_return value;
}

// The preparation for a step that needs none. It is still a coroutine so that it fits Step.
QCoro::Task<void> nothing(NativeDashcamApi &)
{
    co_return;
}

// The asset is passed by value because the coroutine may outlive the caller's argument while it
// waits. The review is only referenced and has to outlive the task.
QCoro::Task<void> fetchFirstPage(NativeDashcamApi &review, LiveMapAsset asset)
{
    co_await review.fetch(asset, std::nullopt);
}

QCoro::Task<void> requestSnapshot(NativeDashcamApi &review, LiveMapAsset asset)
{
    DashcamCaptureDraft draft;
    // A fresh token for every run, since a repeated token would be answered with the request that
    // an earlier run made.
    draft.requestToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
    co_await review.requestCapture(asset, draft);
}

QCoro::Task<void> downloadAndDiscard(NativeDashcamApi &review, LiveMapAsset asset,
                                     DashcamMedia media)
{
    // A finished download leaves its folder to the caller, so it is removed here.
    const DashcamMediaFile file = co_await review.downloadMedia(asset, media);
    QDir(file.directory).removeRecursively();
}

// A library reply of the demo manager whose one item is a pending front clip.
QByteArray libraryWithOneClip(const QString &assetId, const QString &revision)
{
    // Ids and the source travel as text, and source 1 is the front camera. The clip is a video,
    // which is what makes it clash with a photo filter.
    const QJsonObject clip {{"id", "8"},
                            {"media_type", "video"},
                            {"source", "1"},
                            {"status", "pending"},
                            {"requested_at", "2026-01-01T00:00:00Z"}};
    const QJsonObject reply {
        {"version", 1},
        {"website_user_id", QString::number(DemoPlatformFixture::kDemoManagerId)},
        {"asset_id", assetId},
        {"client_id", DemoFleet::kManagerClientId},
        {"capabilities",
         QJsonObject {{"supported", true},
                      {"preview_allowed", true},
                      {"can_request", false},
                      {"reason", ""},
                      {"account_timezone", "UTC"}}},
        {"assignment_revision", revision},
        {"library", QJsonObject {{"items", QJsonArray {clip}}}},
        {"poll_after_seconds", 20}};
    // The compact form puts no space after a colon. The test that swaps the client id by replacing
    // bytes relies on that.
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

} // namespace

class DashcamApiTest : public DashcamPlatformTest
{
protected:
    using Step = std::function<QCoro::Task<void>(NativeDashcamApi &)>;

    // Runs `step` once for every read of the session it makes, the session
    // changing right after that read; `prepare` runs first on an unchanged
    // session. Every run must fail as an account change and leave no camera
    // folder behind; returns how many reads a run without a change makes.
    int changeAtEveryRead(const Step &prepare, const Step &step)
    {
        // The limit only ends the loop for a step that fails however late the session changes.
        for (int changeAfter = 0; changeAfter < 200; ++changeAfter) {
            // State, client and review are new in every run, because a failed run may have
            // withdrawn what its review held.
            auto state = std::make_shared<SwitchingSession>();
            state->original = **session();
            LiveMapApi api(demo().origin(), [state] { return readSwitching(state); });
            NativeDashcamApi review(api, state->original,
                                    QString::number(DemoPlatformFixture::kDemoManagerId), {});
            awaitTask(prepare(review), 20s);
            // Set after the preparation, so only the reads of the step count. If preparing took 4
            // reads and changeAfter is 2, reads 5 and 6 still get the original session and read 7
            // gets the other.
            state->switchAt = state->reads + changeAfter;
            const QString failure = failureOf(step(review));
            // The step finished before the switch could touch it. A step with 3 reads fails with
            // changeAfter 0, 1 and 2, completes with 3, and 3 is returned.
            if (failure == u"(no failure)")
                return changeAfter;
            // EXPECT is needed here, as the ASSERT macros return without a value and cannot be
            // used in a function that returns int.
            EXPECT_TRUE(failure == kAccountChanged || failure == kClientAccountChanged)
                << "change after read " << changeAfter << ": " << failure.toStdString();
            EXPECT_TRUE(leftovers().isEmpty()) << changeAfter;
        }
        ADD_FAILURE() << "the step never completed";
        // Zero also fails the callers, which expect at least three reads.
        return 0;
    }
};

TEST_F(DashcamApiTest, FiltersAndCursorPagesListTheAssetsMedia)
{
    const std::unique_ptr<NativeDashcamApi> cameras = review();
    const DashcamLibrary first = awaitTask(cameras->fetch(asset(), std::nullopt), 20s);
    EXPECT_EQ(first.media.size(), dashcam().pageSize);
    ASSERT_TRUE(first.nextCursor);
    EXPECT_TRUE(first.capabilities.canRequest);
    EXPECT_EQ(cameras->verifiedPreview(), std::make_pair(m_assetId, DemoFleet::kManagerClientId));
    const DashcamLibrary second = awaitTask(cameras->fetch(asset(), first.nextCursor), 20s);
    // The asset has six media in all, so a page size of 4 would give pages of 4 and 2. The missing
    // cursor below marks the second page as the last.
    EXPECT_EQ(second.media.size(), 6 - dashcam().pageSize);
    EXPECT_FALSE(second.nextCursor);
    EXPECT_NE(first.media.first().id, second.media.first().id);

    DashcamFilters photos;
    photos.mediaType = DashcamMediaType::photo;
    photos.source = DashcamSource::front;
    const DashcamLibrary filtered = awaitTask(cameras->fetch(asset(), std::nullopt, photos), 20s);
    // An empty result would pass the loop below without checking anything.
    ASSERT_FALSE(filtered.media.isEmpty());
    for (const DashcamMedia &media : filtered.media) {
        EXPECT_EQ(media.mediaType, DashcamMediaType::photo);
        EXPECT_EQ(media.source, DashcamSource::front);
    }
    // The filter is checked on the sending side as well: the platform has to receive it as query
    // values, not just have its reply sorted out afterwards.
    const DemoRequest sent
        = knobs().lastRequests.value(QStringLiteral("/map-view/native-dashcam/"));
    EXPECT_EQ(sent.queryValue(QStringLiteral("type")), QStringLiteral("photo"));
    EXPECT_EQ(sent.queryValue(QStringLiteral("source")), QStringLiteral("1"));
    EXPECT_EQ(sent.header("x-corvessen-map-client"), DemoFleet::kManagerClientId.toLatin1());

    // Both is a valid source for a capture but not for a filter, so this fetch is refused.
    DashcamFilters both;
    both.source = DashcamSource::both;
    EXPECT_EQ(failureOf(cameras->fetch(asset(), std::nullopt, both)),
              QStringLiteral("Choose Front or Rear when filtering camera media."));
}

TEST_F(DashcamApiTest, TheFirstAssetIsPinnedAndAStaleCursorOrRevisionWithdrawsThePreview)
{
    const std::unique_ptr<NativeDashcamApi> cameras = review();
    const DashcamLibrary first = awaitTask(cameras->fetch(asset(), std::nullopt), 20s);
    // Another asset of the same client, so the refusal comes from the pinned asset and not from
    // the client.
    const QString other = fleet().assetsOf({DemoFleet::kManagerClientId}).at(1);
    EXPECT_EQ(failureOf(cameras->fetch(asset(other), std::nullopt)),
              QStringLiteral("Your asset changed. Reopen Cameras."));
    // The refused fetch must not move the pin to the other asset.
    EXPECT_EQ(cameras->pinnedAsset()->first, m_assetId);

    // From here the cursor and the revision held by the review are both out of date. The cursor is
    // tried first and gets a 400, then a plain fetch meets the new revision.
    ++dashcam().revision;
    const LiveMapException stale = liveMapFailureOf(cameras->fetch(asset(), first.nextCursor));
    EXPECT_EQ(stale.statusCode(), 400);
    EXPECT_FALSE(cameras->verifiedPreview());
    EXPECT_EQ(failureOf(cameras->fetch(asset(), std::nullopt)),
              QStringLiteral("The camera assignment changed. Reopen Cameras."));
    EXPECT_FALSE(cameras->library());
    // A new review starts from the new revision.
    EXPECT_TRUE(awaitTask(review()->fetch(asset(), std::nullopt), 20s).assignmentRevision);
}

TEST_F(DashcamApiTest, RepliesThatDoNotFitTheReviewCloseThePreview)
{
    const QString library = QStringLiteral("/map-view/native-dashcam/");
    const std::unique_ptr<NativeDashcamApi> cameras = review();
    // Its revision goes into the canned replies, so they agree with the review on that and differ
    // only in what is being tested.
    const DashcamLibrary held = awaitTask(cameras->fetch(asset(), std::nullopt), 20s);
    DashcamFilters photos;
    photos.mediaType = DashcamMediaType::photo;
    // The platform ignores the filter: its clips come back too.
    knobs().cannedReplies.insert(
        library, {"application/json", libraryWithOneClip(m_assetId, *held.assignmentRevision)});
    EXPECT_EQ(failureOf(cameras->fetch(asset(), std::nullopt, photos)),
              QStringLiteral("Camera filters did not match."));
    EXPECT_FALSE(cameras->verifiedPreview());
    // The media object is still the one from the good fetch. It is refused because the preview it
    // came with has been withdrawn.
    EXPECT_EQ(failureOf(cameras->downloadMedia(asset(), held.media.first())),
              QStringLiteral("Refresh Cameras before opening this file."));

    QByteArray foreign = knobs().cannedReplies.value(library).body;
    // The same client id as a number instead of text has to count as a mismatch. The replacement
    // finds its bytes only while kManagerClientId is 11.
    foreign.replace(QByteArray("\"client_id\":\"11\""), QByteArray("\"client_id\":11"));
    knobs().cannedReplies.insert(library, {"application/json", foreign});
    EXPECT_EQ(failureOf(cameras->fetch(asset(), std::nullopt)),
              QStringLiteral("Your account or asset changed. Reopen Cameras."));
}

TEST_F(DashcamApiTest, AReviewThatIsNoLongerShownOrSignedInStops)
{
    *m_active = false;
    EXPECT_EQ(failureOf(review()->verifyContext()),
              QStringLiteral("This camera preview is no longer visible."));
    *m_active = true;
    // Created before the session changes, so the review holds the old session and must notice the
    // difference.
    const std::unique_ptr<NativeDashcamApi> cameras = review();
    *session() = QString(32, u'y');
    EXPECT_EQ(failureOf(cameras->verifyContext()), kAccountChanged);
    // The session key is checked in the constructor, so no review comes into being with this one.
    EXPECT_THROW(NativeDashcamApi(*m_api, QStringLiteral("a;b"), QStringLiteral("101"), {}),
                 LiveMapArgumentException);
    // An asset read from an empty object names no client. The session is still the changed one
    // here, so the message also shows that the client is checked first.
    const LiveMapAsset orphan = LiveMapAsset::fromJson(m_assetId, {});
    EXPECT_EQ(failureOf(cameras->fetch(orphan, std::nullopt)),
              QStringLiteral("This asset has no verified owning client. Reopen Cameras."));
}

TEST_F(DashcamApiTest, ReceivedClipsDownloadOnlyWhileTheirPreviewHolds)
{
    const std::unique_ptr<NativeDashcamApi> cameras = review();
    const DashcamLibrary library = awaitTask(cameras->fetch(asset(), std::nullopt), 20s);
    // A media path marks a clip whose file can be downloaded, so pending ones are passed over.
    const auto clip = std::find_if(library.media.cbegin(), library.media.cend(), [](const auto &m) {
        return m.mediaType == DashcamMediaType::video && m.mediaPath;
    });
    ASSERT_NE(clip, library.media.cend());
    const DashcamMediaFile file = awaitTask(cameras->downloadMedia(asset(), *clip), 20s);
    QFile media(file.path);
    ASSERT_TRUE(media.open(QIODevice::ReadOnly));
    EXPECT_EQ(media.readAll(), demoDashcamMedia(clip->id.toLongLong()));
    EXPECT_TRUE(file.path.endsWith(QStringLiteral(".mp4")));
    QDir(file.directory).removeRecursively();

    // Only the status differs from the clip that was just downloaded, and the path is still there,
    // so the status alone must block it.
    DashcamMedia unfinished = *clip;
    unfinished.status = DashcamStatus::pending;
    EXPECT_EQ(failureOf(cameras->downloadMedia(asset(), unfinished)),
              QStringLiteral("Refresh Cameras before opening this file."));

    // Hidden halfway: the transfer stops and takes its folder with it.
    knobs().slowBodies.insert(QStringLiteral("/map-view/native-dashcam/media/"), 200ms);
    // The timer shares the flag instead of capturing the fixture, so the flag exists whenever the
    // timer fires.
    std::shared_ptr<bool> active = m_active;
    QTimer::singleShot(500ms, [active] { *active = false; });
    // Whichever check notices first: the timer's abort or a check between
    // chunks.
    const QString stopped = failureOf(cameras->downloadMedia(asset(), *clip));
    EXPECT_TRUE(stopped == u"Camera download stopped. Reopen it to retry."
                || stopped == u"Camera review is no longer active."
                || stopped == u"This camera preview is no longer visible.")
        << stopped.toStdString();
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(DashcamApiTest, AnAccountChangeAtAnyWaitOfAFetchDownloadOrCaptureFailsIt)
{
    const LiveMapAsset camera = asset();
    // The lambda serves twice: as the step under test here, and below as the preparation that
    // gives downloads and captures their verified library.
    const Step fetch
        = [camera](NativeDashcamApi &review) { return fetchFirstPage(review, camera); };
    EXPECT_GE(changeAtEveryRead(&nothing, fetch), 3);

    const DashcamLibrary library = awaitTask(review()->fetch(asset(), std::nullopt), 20s);
    // The predicate asks only for a path, so this may be a clip as well as a photo.
    const DashcamMedia photo = *std::find_if(library.media.cbegin(), library.media.cend(),
                                             [](const auto &m) { return bool(m.mediaPath); });
    const Step download = [camera, photo](NativeDashcamApi &review) {
        return downloadAndDiscard(review, camera, photo);
    };
    // Three is a lower bound and not the exact count. It shows that the session is read again
    // during the step and not just once at its start.
    EXPECT_GE(changeAtEveryRead(fetch, download), 3);

    const Step capture
        = [camera](NativeDashcamApi &review) { return requestSnapshot(review, camera); };
    EXPECT_GE(changeAtEveryRead(fetch, capture), 3);
}
