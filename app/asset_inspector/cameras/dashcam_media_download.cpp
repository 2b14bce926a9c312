/*
 * Fetches one camera photo or clip over HTTPS-style requests to the map service, streams it to a
 * temporary folder and returns its path once headers, length and leading bytes agree. One
 * coroutine drives the whole transfer, and the helpers above it wait on the reply, judge its
 * status and turn failures into messages for the user. The session and the asking screen are
 * checked again before the request, after the head, after each chunk and before the result is
 * handed over. A polling timer and a total time limit share one abort trigger, which ends the
 * network reply. Any exception passes through a single handler that deletes the folder and
 * rethrows.
 */
#include "app/asset_inspector/cameras/dashcam_media_download.h"

#include "app/asset_inspector/cameras/dashcam_library.h"

#include "toolkit/foundation/isolated_request.h"
#include "toolkit/foundation/latch.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

const QString kUnverified = QStringLiteral("This camera file could not be verified.");
const QString kInactive = QStringLiteral("Camera review is no longer active.");
const QString kSessionExpired = QStringLiteral("Your session has expired. Sign in again.");
const QString kNoLongerAvailable
    = QStringLiteral("This camera file is no longer available to your account.");
const QString kCouldNotOpenMedia
    = QStringLiteral("Could not open camera media. Refresh and try again.");
const QString kContextChanged = QStringLiteral("Your account or asset changed. Reopen Cameras.");
const QString kUnreadable = QStringLiteral("The camera file could not be read.");
const QString kTooLarge = QStringLiteral("The camera file is too large to open.");
const QString kIncomplete = QStringLiteral("The camera file is incomplete or unreadable.");
const QString kTimedOut = QStringLiteral("Camera download timed out. Try again.");
const QString kNoConnection = QStringLiteral("No connection. Camera review needs internet.");
const QString kStopped = QStringLiteral("Camera download stopped. Reopen it to retry.");
const QString kNoSpace = QStringLiteral("There is not enough space to open this camera file.");

// 134,217,728 bytes. The limit is applied twice: to the announced length before a folder exists,
// and to the running total while streaming.
constexpr qint64 kMaxFile = 128 * 1024 * 1024;
// Enough for the longer of the two signature tests, which needs 12 bytes.
constexpr qsizetype kSignatureBytes = 12;
constexpr qint64 kReadPiece = 256 * 1024;
// The activity callback is a plain function that sends no signal, so a timer has to ask it again
// and again.
constexpr auto kWatchInterval = 250ms;
constexpr auto kDownloadCap = 180s;

// The order matters: a destroyed api ends the test before isClosed() is called on it.
bool stillWanted(const QPointer<LiveMapApi> &api, const DashcamActivity &activity)
{
    return api && !api->isClosed() && activity();
}

void activeCheck(const QPointer<LiveMapApi> &api, const DashcamActivity &activity)
{
    if (!stillWanted(api, activity))
        throw LiveMapException(kInactive);
}

// Takes its arguments by value, because they must outlive the suspension inside. Activity is
// tested on both sides of the credential check, since the panel can close while that check is
// under way. What verifyCredential throws reaches the caller unchanged.
QCoro::Task<void> contextCheck(QPointer<LiveMapApi> api, DashcamActivity activity, QString session)
{
    activeCheck(api, activity);
    co_await api->verifyCredential(session);
    activeCheck(api, activity);
}

// A finished reply counts as having its head even if it failed without one, so nobody waits for a
// signal that has already passed. The caller then tells the two apart by looking for a status
// code.
bool hasHead(const QNetworkReply &reply)
{
    return reply.isFinished()
        || reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// Waits until the reply has its head (or, for the body, more bytes) or has
// finished; false when `limit` passed first.
QCoro::Task<bool> waitForReply(QPointer<QNetworkReply> reply, bool forHead,
                               std::chrono::milliseconds limit)
{
    const auto woke = Latch<bool>::create();
    // Receiver of all the connections below. It dies with this frame, which disconnects them, so a
    // later signal of the reply no longer reaches these lambdas.
    QObject scope;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &scope, [woke] { woke->complete(false); });
    // Finishing wakes the waiter with true even when the transfer failed: false stands for the
    // time limit alone, and the caller examines the reply's error itself.
    QObject::connect(reply, &QNetworkReply::finished, &scope, [woke] { woke->complete(true); });
    if (forHead)
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &scope,
                         [woke] { woke->complete(true); });
    else
        QObject::connect(reply, &QIODevice::readyRead, &scope, [woke] { woke->complete(true); });
    timer.start(limit);
    const bool ready = co_await Latch<bool>::wait(woke);
    co_return ready;
}

// The failure of a transfer that ended with an error, before or after its
// head.
LiveMapException transferFailure(const QNetworkReply &reply, const LiveMapAbortTrigger &trigger)
{
    // Tested first, because aborting a reply also gives it a network error of its own. The total
    // limit goes through the same trigger, so hitting 180 s gives the "stopped" message, while a
    // wait that runs out in waitForReply gives the "timed out" one.
    if (trigger.isAborted())
        return LiveMapException(kStopped);
    if (reply.error() == QNetworkReply::TimeoutError)
        return LiveMapException(kTimedOut);
    if (detail::isSocketError(reply.error()))
        return LiveMapException(kNoConnection);
    return LiveMapException(kStopped);
}

// Drops parameters and case, so "Image/JPEG; charset=binary" becomes "image/jpeg". A missing
// header gives an empty string, which matches neither accepted type.
QString contentTypeOf(const QNetworkReply &reply)
{
    const QByteArray value = reply.rawHeader("Content-Type");
    const qsizetype end = value.indexOf(';');
    return QString::fromLatin1(end < 0 ? value : value.left(end)).trimmed().toLower();
}

// The announced length, when it is a plain decimal number.
std::optional<qint64> contentLength(const QNetworkReply &reply)
{
    // At most 18 digits, so the largest match, 999,999,999,999,999,999, still fits a qint64 and
    // toLongLong cannot overflow. Signs, such as in "-5" or "+5", do not match.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    const QString text = QString::fromLatin1(reply.rawHeader("Content-Length")).trimmed();
    if (!reply.hasRawHeader("Content-Length") || !digits.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

void checkStatus(LiveMapApi &api, const QNetworkReply &reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply.rawHeader("Location");
    const std::optional<QByteArray> redirect
        = reply.hasRawHeader("Location") ? std::optional(location) : std::nullopt;
    // A redirect to the login page means the same as a 401 here. Other redirects fall through to
    // the general message, as does a 206, because 200 is the one status accepted.
    if (status == 401 || (status >= 300 && status <= 399 && api.isLoginRedirect(redirect)))
        throw LiveMapException(kSessionExpired, {.sessionExpired = true});
    if (status == 200)
        return;
    throw LiveMapException(status == 403 ? kNoLongerAvailable : kCouldNotOpenMedia,
                           {.statusCode = status});
}

QNetworkRequest mediaRequest(const LiveMapApi &api, const QUrl &url, const QString &session,
                             const QString &clientId)
{
    QNetworkRequest request = isolatedNetworkRequest(url);
    request.setRawHeader("Accept", "image/jpeg, video/mp4");
    request.setRawHeader("Cookie", "sessionid=" + session.toUtf8());
    request.setRawHeader("Referer",
                         api.origin().resolved(QUrl(QStringLiteral("/map/"))).toEncoded());
    request.setRawHeader("X-Corvessen-Map-Client", clientId.toUtf8());
    return request;
}

// Outside the coroutine: g++ 12 cannot keep an initializer list in its frame.
void requireIdentifiers(const QString &assetId, const QString &mediaId,
                        const QString &websiteUserId, const QString &clientId)
{
    // The media id is pasted into the URL path and the others go into the query or are compared
    // with reply headers, so each must be a plain identifier before it is used.
    for (const QString *id : {&assetId, &mediaId, &websiteUserId, &clientId}) {
        if (!isDashcamIdentifier(*id, true))
            throw LiveMapException(kUnverified);
    }
}

LiveMapQuery mediaQuery(const QString &assetId, const QString &clientId)
{
    return {{QStringLiteral("asset_id"), assetId}, {QStringLiteral("client_id"), clientId}};
}

} // namespace

namespace detail {

// A type other than JPEG is judged as MP4; the caller has already refused everything but those
// two. In an MP4 the first four bytes hold a box size and the next four must read "ftyp", so 00 00
// 00 18 followed by "ftyp" and four more bytes passes, while an 11-byte head fails.
bool hasDashcamSignature(const QString &mediaType, const QByteArray &head)
{
    if (mediaType == u"image/jpeg")
        return head.size() >= 3 && head.startsWith("\xFF\xD8\xFF");
    return head.size() >= 12 && head.mid(4, 4) == "ftyp";
}

} // namespace detail

QCoro::Task<DashcamMediaFile> downloadDashcamMedia(LiveMapApi &api, QString assetId,
                                                   QString clientId, QString session,
                                                   QString websiteUserId, DashcamActivity isActive,
                                                   QString mediaId)
{
    // Runs before any timer, request or folder exists, so a refused id leaves nothing to undo.
    requireIdentifiers(assetId, mediaId, websiteUserId, clientId);
    // The api can be destroyed while this coroutine is suspended. The guard notices that, and
    // contextCheck tests it before the reference is used again.
    QPointer<LiveMapApi> guard(&api);
    co_await contextCheck(guard, isActive, session);

    // Everything the transfer holds lives in this frame; the failure path
    // below releases it before the error reaches the caller.
    LiveMapAbortTrigger trigger;
    QTimer watcher;
    watcher.setInterval(kWatchInterval);
    QObject::connect(&watcher, &QTimer::timeout, &trigger, [&trigger, &guard, &isActive] {
        if (!stillWanted(guard, isActive))
            trigger.abort();
    });
    QTimer cap;
    cap.setSingleShot(true);
    QObject::connect(&cap, &QTimer::timeout, &trigger, &LiveMapAbortTrigger::abort);
    watcher.start();
    cap.start(kDownloadCap);
    // Declaration order sets the order of destruction, which is the reverse: the file goes before
    // its folder, and the reply before the manager that is its parent. With the last two swapped,
    // the manager would delete a reply that the unique_ptr still owns.
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply;
    std::optional<QTemporaryDir> directory;
    QFile file;

    try {
        const QString path = QStringLiteral("/map-view/native-dashcam/media/") + mediaId + u'/';
        reply.reset(network.get(
            mediaRequest(api, api.url(path, mediaQuery(assetId, clientId)), session, clientId)));
        QPointer<QNetworkReply> transfer(reply.get());
        // Aborting makes the reply emit finished, which also wakes a waitForReply that is pending,
        // so a stop does not have to sit out the head or body limit.
        QObject::connect(&trigger, &LiveMapAbortTrigger::aborted, reply.get(),
                         [transfer] { transfer->abort(); });
        const LiveMapApi::Timeouts timeouts = api.timeouts();

        if (!hasHead(*reply)) {
            const bool ready = co_await waitForReply(transfer, true, timeouts.head);
            if (!ready)
                throw LiveMapException(kTimedOut);
        }
        // No status code means the connection failed before an answer came. checkStatus would read
        // that as status 0 and report a server refusal instead of a lost connection.
        if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            throw transferFailure(*reply, trigger);
        co_await contextCheck(guard, isActive, session);
        checkStatus(*guard, *reply);

        // The reply must echo the user, asset and client it was made for. A header that is absent
        // reads as an empty value, which matches none of the ids, so it is refused too.
        if (reply->rawHeader("x-corvessen-map-website-user") != websiteUserId.toUtf8()
            || reply->rawHeader("x-corvessen-map-asset") != assetId.toUtf8()
            || reply->rawHeader("x-corvessen-map-client") != clientId.toUtf8())
            throw LiveMapException(kContextChanged);
        const QString mediaType = contentTypeOf(*reply);
        const std::optional<qint64> length = contentLength(*reply);
        // The length must be announced, from 1 to 134,217,728 bytes, because the completeness test
        // at the end compares against it.
        if ((mediaType != u"image/jpeg" && mediaType != u"video/mp4") || !length || *length < 1
            || *length > kMaxFile)
            throw LiveMapException(kUnreadable);

        directory.emplace(QDir::tempPath() + QStringLiteral("/corvessen-camera-XXXXXX"));
        if (!directory->isValid())
            throw LiveMapException(kNoSpace);
        // Only this user may read what the camera saw.
        QFile::setPermissions(directory->path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        file.setFileName(directory->filePath(
            mediaType == u"video/mp4" ? QStringLiteral("media.mp4") : QStringLiteral("media.jpg")));
        // NewOnly makes the open fail if the name already exists, so an existing file is not
        // written over.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw LiveMapException(kNoSpace);

        qint64 total = 0;
        QByteArray head;
        while (true) {
            // Buffered bytes are drained before the end is considered, since a finished reply can
            // still hold unread data. After a wait the loop starts over, because the wake may have
            // meant the end and not more bytes.
            if (reply->bytesAvailable() == 0) {
                if (reply->isFinished())
                    break;
                const bool ready = co_await waitForReply(transfer, false, timeouts.body);
                if (!ready)
                    throw LiveMapException(kTimedOut);
                continue;
            }
            const QByteArray chunk = reply->read(kReadPiece);
            // Comes before the write, so a piece read after the session or panel has gone is not
            // stored.
            co_await contextCheck(guard, isActive, session);
            total += chunk.size();
            // Tested before the write. With 1,000 bytes announced, pieces of 600 and 500 make
            // 1,100 and stop here with only the first 600 written.
            if (total > kMaxFile || total > *length)
                throw LiveMapException(kTooLarge);
            // Collects the first 12 bytes across pieces: if the first piece has 5, the next one
            // gives 7 more.
            if (head.size() < kSignatureBytes)
                head += chunk.left(kSignatureBytes - head.size());
            if (file.write(chunk) != chunk.size())
                throw LiveMapException(kNoSpace);
        }
        // A transfer cut on purpose is a stop, and one the network cut (a
        // reset, or a close before the announced length, which Qt reports
        // alike) is a lost connection, not a bad file; what ended cleanly is
        // judged by its length and signature below.
        if (trigger.isAborted() || reply->error() != QNetworkReply::NoError)
            throw transferFailure(*reply, trigger);
        // Writes are buffered, so a full disk may first show up in the flush or the close. Both
        // are tested before the file counts as written.
        if (!file.flush())
            throw LiveMapException(kNoSpace);
        file.close();
        if (file.error() != QFileDevice::NoError)
            throw LiveMapException(kNoSpace);
        // Too many bytes were caught in the loop, so a mismatch here means too few.
        if (total != *length || !detail::hasDashcamSignature(mediaType, head))
            throw LiveMapException(kIncomplete);
        co_await contextCheck(guard, isActive, session);

        watcher.stop();
        cap.stop();
        // Hands the folder to the caller: without this the destructor would delete it as the frame
        // ends. It follows the last check that can fail, so a refused download still has its
        // folder removed.
        directory->setAutoRemove(false);
        DashcamMediaFile result {directory->path(), file.fileName(), mediaType};
        co_return result;
    } catch (...) {
        // The timers stop first so that neither fires during the teardown. The file is closed
        // before its folder is removed, because some systems refuse to delete an open file.
        watcher.stop();
        cap.stop();
        trigger.abort();
        file.close();
        if (directory)
            directory->remove();
        directory.reset();
        throw;
    }
}
