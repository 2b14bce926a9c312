/*
 * Checks the identifier and signature rules for camera files, then downloads photos and clips from
 * a demo platform whose state the tests change directly. The fixture signs in, points TMPDIR at
 * its own directory and holds the activity flag, and its download helper hands these to
 * downloadDashcamMedia. Success is judged by the folder that appears there, failure by the exact
 * message and by no folder remaining. Fault settings last until a test resets them, so the order
 * of resets and downloads matters.
 */
#include "app/asset_inspector/cameras/dashcam_library.h"
#include "app/asset_inspector/cameras/dashcam_media_download.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tools/demo_platform/routes/asset_tracker_routes.h"
#include "tools/demo_platform/routes/dashcam_routes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The route without a media id. Fault settings, request counts and recorded requests are all
// looked up by it, whichever file is asked for.
const QString kMedia = QStringLiteral("/map-view/native-dashcam/media/");

} // namespace

TEST(DashcamIdentifierTest, DecimalIdsUpToTheLargestSigned64BitValue)
{
    // The second argument selects the large limit, 2^63 - 1. 1000000000000000000 has 19 digits, as
    // the limit has, so a count of digits alone cannot decide.
    for (const char *good : {"1", "9223372036854775807", "1000000000000000000"})
        EXPECT_TRUE(isDashcamIdentifier(QString::fromLatin1(good), true)) << good;
    // 9223372036854775808 is one above the limit with the same number of digits, and the 20-digit
    // values would overflow a signed 64-bit integer. A leading zero or trailing space is refused
    // too, so an id has a single spelling.
    for (const char *bad : {"0", "01", "", "-1", "9223372036854775808", "10000000000000000000",
                            "12345678901234567890", "1 "})
        EXPECT_FALSE(isDashcamIdentifier(QString::fromLatin1(bad), true)) << bad;
    // Three bytes are the least that pass as a JPEG; with two the check must say no and not read
    // past the end.
    EXPECT_TRUE(detail::hasDashcamSignature(QStringLiteral("image/jpeg"), "\xFF\xD8\xFF"));
    EXPECT_FALSE(detail::hasDashcamSignature(QStringLiteral("image/jpeg"), "\xFF\xD8"));
    // The array literal keeps the three leading NULs, at which a plain C string would end. Four
    // size bytes and "ftypisom" make 12 bytes; left(11) loses the last letter and the signature no
    // longer matches.
    const QByteArray clip(QByteArrayLiteral("\0\0\0\x18") + "ftypisom");
    EXPECT_TRUE(detail::hasDashcamSignature(QStringLiteral("video/mp4"), clip));
    EXPECT_FALSE(detail::hasDashcamSignature(QStringLiteral("video/mp4"), clip.left(11)));
}

// Every download here writes below a temporary directory of the test's own,
// so that what a failure leaves behind can be seen.
class DashcamDownloadTest : public EndpointsPlatformTest
{
protected:
    void SetUp() override
    {
        EndpointsPlatformTest::SetUp();
        ASSERT_TRUE(m_temp.isValid());
        // Kept for TearDown, because the variable belongs to the whole process and would otherwise
        // reach later tests. m_temp was created with the fixture, before this change, so its own
        // place does not depend on it.
        m_previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
        m_api = signedInApi();
        m_active = std::make_shared<bool>(true);
        const QString assetId = assetOf(DemoFleet::kManagerClientId);
        // Replaces the whole set, so this asset alone has a camera. Its stored files 1 and 2 are
        // the photo and the clip used below.
        demo().state().feature<DemoAssetTracker>().cameraAssets = QSet<QString> {assetId};
        m_photo = demoDashcamStoredMediaId(assetId, 1);
        m_clip = demoDashcamStoredMediaId(assetId, 2);
    }

    // The api goes first, while TMPDIR still names the test's directory. An empty saved value
    // stands for a variable that was not set, so it is unset again.
    void TearDown() override
    {
        m_api.reset();
        if (m_previousTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_previousTemp);
    }

    QCoro::Task<DashcamMediaFile> download(const QString &mediaId,
                                           const QString &client = DemoFleet::kManagerClientId)
    {
        // The callback holds its own share of the flag and not `this`, so it stays valid for as
        // long as the task keeps it. Writing to *m_active changes what a running download sees.
        std::shared_ptr<bool> active = m_active;
        return downloadDashcamMedia(
            *m_api, assetOf(client), client, **session(),
            QString::number(DemoPlatformFixture::kDemoManagerId), [active] { return *active; },
            mediaId);
    }

    // Matches files as well as directories by the prefix of the download folders. Tests also poll
    // it to learn that a download has got as far as creating its folder.
    QStringList leftovers() const
    {
        return QDir(m_temp.path())
            .entryList({QStringLiteral("corvessen-camera-*")},
                       QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // Gives a reference into the demo state, so assigning to it changes how the platform answers
    // from then on.
    static DemoDashcam &dashcam() { return demo().state().feature<DemoDashcam>(); }

    QTemporaryDir m_temp;
    QByteArray m_previousTemp;
    std::unique_ptr<LiveMapApi> m_api;
    std::shared_ptr<bool> m_active;
    // Received files of the asset downloaded from.
    QString m_photo;
    QString m_clip;
};

TEST_F(DashcamDownloadTest, PhotosAndClipsLandInAPrivateFolder)
{
    for (const QString &mediaId : {m_photo, m_clip}) {
        const DashcamMediaFile file = awaitTask(download(mediaId), 20s);
        QFile media(file.path);
        ASSERT_TRUE(media.open(QIODevice::ReadOnly)) << mediaId.toStdString();
        EXPECT_EQ(media.readAll(), demoDashcamMedia(mediaId.toLongLong()));
        EXPECT_EQ(QFileInfo(file.path).dir().path(), file.directory);
        EXPECT_TRUE(
            QFileInfo(file.directory).fileName().startsWith(QStringLiteral("corvessen-camera-")));
        // Every group and other permission bit. The folder must have none of them, which leaves
        // the media to its owner alone.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther;
        EXPECT_FALSE(QFileInfo(file.directory).permissions() & others);
        const bool photo = mediaId == m_photo;
        EXPECT_EQ(file.mediaType,
                  photo ? QStringLiteral("image/jpeg") : QStringLiteral("video/mp4"));
        EXPECT_TRUE(file.path.endsWith(photo ? QStringLiteral("/media.jpg")
                                             : QStringLiteral("/media.mp4")));
    }
    // The loop ends with the clip, so this is the clip's request. The accept header names both
    // types even though one file is wanted, and no csrftoken cookie goes with a plain read.
    const DemoRequest request = knobs().lastRequests.value(kMedia);
    EXPECT_EQ(request.header("accept"), QByteArray("image/jpeg, video/mp4"));
    EXPECT_EQ(request.header("x-corvessen-map-client"), DemoFleet::kManagerClientId.toLatin1());
    EXPECT_FALSE(request.cookie("csrftoken"));
    // Each download makes a folder of its own and leaves it in place on success; removing it is up
    // to the caller.
    EXPECT_EQ(leftovers().size(), 2);
}

TEST_F(DashcamDownloadTest, EveryFailureLeavesNothingBehind)
{
    // arrange sets the fault just before the download, and message is the exact text the user
    // would see.
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString mediaId;
        const char *message;
    };
    // Type, length and size faults give "could not be read", while a body with the wrong first
    // bytes gives "incomplete or unreadable". cutTo = 2 leaves a photo one byte short of its
    // three-byte signature, and 11 leaves a clip one short of its twelve.
    const std::vector<Case> cases = {
        {"forbidden", [] { knobs().failures.insert(kMedia, 403); }, m_clip,
         "This camera file is no longer available to your account."},
        {"server error", [] { knobs().failures.insert(kMedia, 500); }, m_clip,
         "Could not open camera media. Refresh and try again."},
        {"foreign context", [] { dashcam().foreignContext = true; }, m_clip,
         "Your account or asset changed. Reopen Cameras."},
        {"quicktime", [] { dashcam().contentType = "video/quicktime"; }, m_clip,
         "The camera file could not be read."},
        {"no length", [] { dashcam().omitLength = true; }, m_clip,
         "The camera file could not be read."},
        {"empty", [] { dashcam().cutTo = 0; }, m_photo, "The camera file could not be read."},
        {"oversize", [] { knobs().oversize.insert(kMedia); }, m_clip,
         "The camera file could not be read."},
        {"two-byte photo", [] { dashcam().cutTo = 2; }, m_photo,
         "The camera file is incomplete or unreadable."},
        {"eleven-byte clip", [] { dashcam().cutTo = 11; }, m_clip,
         "The camera file is incomplete or unreadable."},
        // The network ends the body early: by a reset, or by a close
        // before the announced length, which looks the same from here.
        {"connection drops", [] { dashcam().dropped = true; }, m_clip,
         "No connection. Camera review needs internet."},
        {"ends short", [] { dashcam().truncated = true; }, m_clip,
         "No connection. Camera review needs internet."},
        {"not a photo", [] { dashcam().contentType = "image/jpeg"; }, m_clip,
         "The camera file is incomplete or unreadable."},
        {"identifier", [] {}, QStringLiteral("9223372036854775808"),
         "This camera file could not be verified."},
        // The platform finds no such file for this asset.
        {"another asset's file", [] {},
         demoDashcamStoredMediaId(fleet().assetsOf({DemoFleet::kManagerClientId}).at(1), 2),
         "Could not open camera media. Refresh and try again."},
    };
    // Both settings are reset before each case, or the fault of one case would still act in the
    // next.
    for (const Case &c : cases) {
        knobs() = {};
        dashcam() = {};
        c.arrange();
        EXPECT_EQ(failureOf(download(c.mediaId)), QString::fromLatin1(c.message)) << c.name;
        EXPECT_TRUE(leftovers().isEmpty()) << c.name;
    }
    // Clears what the last case may have set, so the refusal below cannot come from a knob.
    knobs() = {};
    dashcam() = {};
    // Another client's asset is refused by the platform itself.
    EXPECT_EQ(failureOf(download(m_clip, QStringLiteral("13"))),
              QStringLiteral("This camera file is no longer available to your account."));
    knobs().failures.insert(kMedia, 401);
    // A 401 is recognised by sessionExpired() and not by a camera message, so the caller can tell
    // a lost sign-in from a lost file.
    EXPECT_TRUE(liveMapFailureOf(download(m_clip)).sessionExpired());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(DashcamDownloadTest, AHiddenPanelOrAStalledPlatformStopsTheDownload)
{
    *m_active = false;
    EXPECT_EQ(failureOf(download(m_clip)), QStringLiteral("Camera review is no longer active."));
    // The flag is read before anything is sent, so a hidden panel costs no request.
    EXPECT_EQ(knobs().requestCounts.value(kMedia), 0);

    *m_active = true;
    knobs().slowBodies.insert(kMedia, 500ms);
    QCoro::Task<DashcamMediaFile> running = download(m_clip);
    // The folder shows that the download is under way. Clearing the flag earlier would only repeat
    // the check above.
    ASSERT_TRUE(awaitCondition([this] { return !leftovers().isEmpty(); }));
    *m_active = false;
    const auto hidden = std::chrono::steady_clock::now();
    const QString message = failureOf(std::move(running));
    EXPECT_LT(std::chrono::steady_clock::now() - hidden, 1500ms);
    // The message depends on the point at which the download notices the change, so either one is
    // accepted.
    EXPECT_TRUE(message == QStringLiteral("Camera download stopped. Reopen it to retry.")
                || message == QStringLiteral("Camera review is no longer active."))
        << message.toStdString();
    EXPECT_TRUE(leftovers().isEmpty());

    *m_active = true;
    // The 500 ms slow body from above is still set and exceeds the 200 ms body limit. Afterwards a
    // 600 ms delay takes its place, and the message is the same.
    m_api->setTimeouts({.head = 200ms, .body = 200ms});
    EXPECT_EQ(failureOf(download(m_clip)), QStringLiteral("Camera download timed out. Try again."));
    EXPECT_TRUE(leftovers().isEmpty());
    knobs().slowBodies.clear();
    knobs().delays.insert(kMedia, 600ms);
    EXPECT_EQ(failureOf(download(m_clip)), QStringLiteral("Camera download timed out. Try again."));

    // Closing the api ends a download the same way.
    knobs().delays.clear();
    knobs().slowBodies.insert(kMedia, 300ms);
    // Default limits again; with 200 ms the 300 ms body could time out before close() is called.
    m_api->setTimeouts({});
    QCoro::Task<DashcamMediaFile> closing = download(m_clip);
    ASSERT_TRUE(awaitCondition([this] { return !leftovers().isEmpty(); }));
    m_api->close();
    const QString closed = failureOf(std::move(closing));
    EXPECT_TRUE(closed == QStringLiteral("Camera download stopped. Reopen it to retry.")
                || closed == QStringLiteral("Camera review is no longer active."))
        << closed.toStdString();
    EXPECT_TRUE(leftovers().isEmpty());
}
