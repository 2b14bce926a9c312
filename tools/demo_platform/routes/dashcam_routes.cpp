// An asset's camera library with its filters, pages and capture requests,
// the capture requests themselves, and the camera files.
#include "tools/demo_platform/routes/dashcam_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/asset_tracker_routes.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QRegularExpression>
#include <QtEndian>

namespace {

using namespace std::chrono_literals;

// These three paths are also the keys that admitMapEndpoint and addMapEndpoint take, so a changed
// path changes the endpoint's key with it. kMedia is besides the key under which media() looks up
// slow and oversize bodies.
const QString kLibrary = QStringLiteral("/map-view/native-dashcam/");
const QString kRequest = QStringLiteral("/map-view/native-dashcam/request/");
const QString kMedia = QStringLiteral("/map-view/native-dashcam/media/");
constexpr qint64 kOversizeMedia = 200LL * 1024 * 1024;
// A divisor, not an exact count: the division in media() rounds down, so a remainder adds one more
// piece.
constexpr int kClipPieces = 8;
// The stored media of every camera asset: numbers 1 to 6.
constexpr int kStoredMedia = 6;
// Ids of the media that requests produce: large, as the platform's are.
constexpr qint64 kRequestMediaBase = 9000000000000000000LL;

DemoResponse refused(const QString &message, int status)
{
    return DemoResponse::json(QJsonObject {{"error", message}}, status);
}

// A positive argument goes back in time: 3600 gives the instant one hour ago. The text is UTC with
// milliseconds and ends in "Z".
QString isoNow(qint64 secondsAgo = 0)
{
    return QDateTime::currentDateTimeUtc().addSecs(-secondsAgo).toString(Qt::ISODateWithMs);
}

// A set given by a test replaces the rule entirely. Without one, ids divisible by 4 have a camera:
// 8 does, 10 does not. Text that is no number parses as 0 and passes, so callers establish first
// that the asset exists and is visible.
bool hasCamera(const DemoAssetTracker &tracker, const QString &assetId)
{
    if (tracker.cameraAssets)
        return tracker.cameraAssets->contains(assetId);
    return assetId.toLongLong() % 4 == 0;
}

// An absent value becomes JSON null, not an empty string, so the key stays in the reply.
QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

// The two query values are the ones media() reads back and checks, so the link works only for the
// asset and client it was made for.
QString mediaPath(const QString &mediaId, const QString &assetId, const QString &clientId)
{
    return QStringLiteral("%1%2/?asset_id=%3&client_id=%4").arg(kMedia, mediaId, assetId, clientId);
}

// Odd numbers are photos and even ones clips. The id keeps that parity because asset id times 100
// is even, so demoDashcamMedia() picks the same type from the id alone: asset 8, number 3 gives
// 803, a photo.
QJsonObject storedMedia(const QString &assetId, const QString &clientId, const QJsonObject &asset,
                        int number)
{
    const QString id = demoDashcamStoredMediaId(assetId, number);
    // The last number stays pending, with null for its capture time, size and path; ownsMedia()
    // leaves the same number out.
    const bool received = number < kStoredMedia;
    // Numbers 1, 2 and 5 get source "1", the rest "2". Each source thus has photos and clips, and
    // no pair of type and source filters comes back empty.
    const bool front = number == 1 || number == 2 || number == 5;
    // Number n was requested n hours ago and captured 40 seconds after that; the trigger of number
    // 1 lies 5 seconds before its request. The size is measured by producing the file, so a
    // listing draws every received photo and reads every received clip.
    QJsonObject media {
        {"id", id},
        {"media_type", number % 2 ? "photo" : "video"},
        {"source", front ? "1" : "2"},
        {"status", received ? "received" : "pending"},
        {"trigger", number == 1 ? QJsonValue("3") : QJsonValue()},
        {"trigger_label", number == 1 ? QJsonValue("Harsh braking") : QJsonValue()},
        {"requested_at", isoNow(3600 * number)},
        {"captured_at", received ? QJsonValue(isoNow(3600 * number - 40)) : QJsonValue()},
        {"trigger_at", number == 1 ? QJsonValue(isoNow(3600 * number + 5)) : QJsonValue()},
        {"duration_s", number % 2 ? QJsonValue() : QJsonValue(2)},
        {"file_size",
         received ? QJsonValue(demoDashcamMedia(id.toLongLong()).size()) : QJsonValue()},
        {"media_path", received ? QJsonValue(mediaPath(id, assetId, clientId)) : QJsonValue()},
    };
    // Only a received file of an asset with a known position gets coordinates. Each number is
    // shifted by 0.001 degrees, so number 3 lies 0.003 north and 0.003 west of the asset and the
    // points do not overlap.
    const QJsonObject location = asset.value("location").toObject();
    if (received && location.contains("latitude")) {
        media.insert("latitude", location.value("latitude").toDouble() + 0.001 * number);
        media.insert("longitude", location.value("longitude").toDouble() - 0.001 * number);
    }
    return media;
}

// Photos show null for the start and the duration. The media ids stay an empty array until
// progressRequests() marks the request received.
QJsonObject requestJson(const DemoDashcamRequest &request)
{
    return {{"id", request.id},
            {"request_token", request.token},
            {"media_type", request.mediaType},
            {"source", request.source},
            {"status", request.status},
            {"requested_start_at", textOrNull(request.startAt)},
            {"requested_duration_s",
             request.durationSeconds ? QJsonValue(*request.durationSeconds) : QJsonValue()},
            {"media_ids", QJsonArray::fromStringList(request.mediaIds)},
            {"failure_code", QJsonValue()},
            {"requested_at", request.requestedAt}};
}

// The media a received request produced, newest request first.
QList<QJsonObject> producedMedia(const DemoDashcam &dashcam, const QString &assetId,
                                 const QString &clientId)
{
    QList<QJsonObject> media;
    // Requests are appended as they are taken, so walking backwards puts the newest first.
    for (auto request = dashcam.requests.crbegin(); request != dashcam.requests.crend();
         ++request) {
        if (request->assetId != assetId || request->status != u"received")
            continue;
        for (qsizetype index = 0; index < request->mediaIds.size(); ++index) {
            const QString &id = request->mediaIds.at(index);
            // Source "3" yields two files, the first listed as "1" and the second as "2". The
            // library's source filter knows only those two codes, so a file listed as "3" could
            // not be filtered for.
            const bool both = request->source == u"3";
            media.append(QJsonObject {
                {"id", id},
                {"media_type", request->mediaType},
                {"source", both ? (index == 0 ? "1" : "2") : request->source},
                {"status", "received"},
                {"requested_at", request->requestedAt},
                {"captured_at", isoNow()},
                {"duration_s",
                 request->durationSeconds ? QJsonValue(*request->durationSeconds) : QJsonValue()},
                {"file_size", demoDashcamMedia(id.toLongLong()).size()},
                {"media_path", mediaPath(id, assetId, clientId)},
            });
        }
    }
    return media;
}

// Every read of the library moves the asset's open requests on: receiving
// at once, received (with their files) after `readsToReceive` reads.
void progressRequests(DemoDashcam &dashcam, const QString &assetId)
{
    // Received requests are skipped, so their media ids are set once and stay the same on later
    // reads.
    for (DemoDashcamRequest &request : dashcam.requests) {
        if (request.assetId != assetId || request.status == u"received")
            continue;
        ++request.reads;
        // With the default of 2, the first read leaves the request receiving and the second makes
        // it received. With 1 or less, the first read already delivers it.
        if (request.reads < dashcam.readsToReceive) {
            request.status = QStringLiteral("receiving");
            continue;
        }
        request.status = QStringLiteral("received");
        // Ten ids are set aside for each request, and the even base leaves the parity to the
        // offset: 1 for a photo, 2 for a clip. A photo of request 3 gets 9000000000000000031.
        const qint64 base = kRequestMediaBase + request.id.toLongLong() * 10;
        const qint64 first = base + (request.mediaType == u"photo" ? 1 : 2);
        request.mediaIds = {QString::number(first)};
        // The second file lies two further on, not one, to keep the parity and with it the type:
        // 31 and 33 for photos, 32 and 34 for clips.
        if (request.source == u"3")
            request.mediaIds.append(QString::number(first + 2));
    }
}

// Whether `mediaId` names a received file of `assetId`: one of its stored
// media, or a file one of its requests produced.
bool ownsMedia(DemoState &state, const QString &assetId, qint64 mediaId)
{
    // An asset without a camera has no stored media, even where the number would fit its id. The
    // loop ends before the last number, which is never received.
    if (hasCamera(state.feature<DemoAssetTracker>(), assetId)) {
        for (int number = 1; number < kStoredMedia; ++number) {
            if (demoDashcamStoredMediaId(assetId, number) == QString::number(mediaId))
                return true;
        }
    }
    const QString id = QString::number(mediaId);
    // A request turns received only through reads of the library, so its file cannot be fetched
    // before the library has listed it.
    for (const DemoDashcamRequest &request : state.feature<DemoDashcam>().requests) {
        if (request.assetId == assetId && request.status == u"received"
            && request.mediaIds.contains(id))
            return true;
    }
    return false;
}

// An absent filter lets everything through; two given filters must both match.
bool matchesFilters(const QJsonObject &media, const std::optional<QString> &type,
                    const std::optional<QString> &source)
{
    return (!type || media.value("media_type").toString() == *type)
        && (!source || media.value("source").toString() == *source);
}

// "page:<revision>:<offset>"; none for a cursor of another revision or
// beyond the list.
std::optional<qsizetype> cursorOffset(const DemoDashcam &dashcam, const QString &cursor,
                                      qsizetype count)
{
    static const QRegularExpression pattern(QStringLiteral("^page:(\\d+):(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(cursor);
    // The revision in the cursor must be the current one, so raising it ends paging through lists
    // handed out before.
    if (!match.hasMatch() || match.captured(1).toInt() != dashcam.revision)
        return std::nullopt;
    // A number too large to parse reads as 0, which the range check below refuses.
    const qsizetype offset = match.captured(2).toLongLong();
    // The first page is asked for without a cursor and the last one hands none out, so neither end
    // is a valid offset. With 6 media, 1 to 5 pass, while 0 and 6 do not.
    if (offset < 1 || offset >= count)
        return std::nullopt;
    return offset;
}

// Checks the query, then the asset, and answers with the capabilities even when the camera may not
// be reviewed. Only a full read of a reviewable camera fills the media and requests, and only such
// a read moves open requests on.
DemoResponse library(DemoState &state, const DemoRequest &request)
{
    const DemoAdmission admitted = admitMapEndpoint(state, request, kLibrary);
    if (const auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller &caller = std::get<DemoCaller>(admitted);
    const DemoAssetTracker &tracker = state.feature<DemoAssetTracker>();
    DemoDashcam &dashcam = state.feature<DemoDashcam>();
    const QString assetId = request.queryValue(QStringLiteral("asset_id")).value_or(QString());
    const QString clientId = request.queryValue(QStringLiteral("client_id")).value_or(QString());
    const std::optional<QString> mode = request.queryValue(QStringLiteral("mode"));
    // The only mode is "capabilities", and a test can have that one refused too. Leaving the mode
    // out asks for the full library.
    if (mode && (*mode != u"capabilities" || tracker.refuseCapabilitiesMode))
        return refused(QStringLiteral("Unknown mode."), 400);
    const std::optional<QString> type = request.queryValue(QStringLiteral("type"));
    const std::optional<QString> source = request.queryValue(QStringLiteral("source"));
    // Source "3" is valid for a capture but not as a filter, since listed files carry "1" or "2".
    if ((type && *type != u"photo" && *type != u"video")
        || (source && *source != u"1" && *source != u"2"))
        return refused(QStringLiteral("Unknown filter."), 400);
    const DemoFleet &fleet = state.feature<DemoFleet>();
    // An unknown asset, one the caller may not see and a client that does not match all get the
    // same answer.
    if (!callerSeesAsset(state, caller, assetId) || fleet.clientOf(assetId) != clientId)
        return refused(QStringLiteral("No such asset."), 404);

    // Each of these three flags requires the one before it: no review without a camera, no
    // captures without review.
    const bool supported = hasCamera(tracker, assetId);
    const bool preview = supported && !tracker.restrictedCameras.contains(assetId);
    const bool canRequest = preview && !dashcam.noRequests.contains(assetId);
    // These defaults are what a restricted camera or a capabilities read answers: no items, and
    // null for the cursor and the requests.
    QJsonArray items;
    QJsonValue nextCursor;
    QJsonValue requests;
    if (preview && !mode) {
        // Must come before the media are gathered, so that a request received by this very read
        // shows its files in the same reply.
        progressRequests(dashcam, assetId);
        QList<QJsonObject> all = producedMedia(dashcam, assetId, clientId);
        // Stored media follow the produced ones; a higher number is an hour older, so they run
        // from new to old.
        for (int number = 1; number <= kStoredMedia; ++number)
            all.append(storedMedia(assetId, clientId, fleet.asset(assetId), number));
        // Filtering comes before paging, so offsets count filtered entries. The cursor does not
        // carry the filters: a client must send the same type and source again with it.
        QList<QJsonObject> listed;
        for (const QJsonObject &media : all) {
            if (matchesFilters(media, type, source))
                listed.append(media);
        }
        qsizetype offset = 0;
        if (const std::optional<QString> cursor = request.queryValue(QStringLiteral("cursor"))) {
            const std::optional<qsizetype> at = cursorOffset(dashcam, *cursor, listed.size());
            if (!at)
                return refused(QStringLiteral("This page is no longer available."), 400);
            offset = *at;
        }
        // With 6 media and 3 a page, the first read ends at 3 and hands out "page:1:3"; the second
        // ends at 6 and leaves the cursor null.
        const qsizetype end = std::min<qsizetype>(listed.size(), offset + dashcam.pageSize);
        for (qsizetype index = offset; index < end; ++index)
            items.append(listed.at(index));
        if (end < listed.size())
            nextCursor = QStringLiteral("page:%1:%2").arg(dashcam.revision).arg(end);
        QJsonArray held;
        // Lists the asset's requests in every state, oldest first, whatever the page or the
        // filters.
        for (const DemoDashcamRequest &taken : dashcam.requests) {
            if (taken.assetId == assetId)
                held.append(requestJson(taken));
        }
        requests = QJsonObject {{"items", held}};
    }
    // The duration limits of 1 and 30 seconds are repeated in readClip(), which enforces them;
    // change both together. The reason is empty when the camera may be reviewed.
    const QJsonObject capabilities {
        {"supported", supported},
        {"preview_allowed", preview},
        {"can_request", canRequest},
        {"reason", supported ? (preview ? "" : "restricted") : "no_supported_camera"},
        {"account_timezone", "Australia/Brisbane"},
        {"sources", QJsonArray {"1", "2", "3"}},
        {"duration_min_s", 1},
        {"duration_max_s", 30},
        {"duration_default_s", 5},
    };
    // The CSRF token goes out only when captures are allowed and the session still exists.
    // captureRequest() compares its header with this same token.
    const std::optional<DemoState::Session> session = state.session(caller.sessionKey);
    return withClientScope(
        DemoResponse::json(QJsonObject {
            {"version", 1},
            {"website_user_id", QString::number(caller.account->websiteUserId)},
            {"asset_id", assetId},
            {"client_id", clientId},
            {"capabilities", capabilities},
            {"assignment_revision", demoDashcamRevision(dashcam)},
            {"csrf_token", canRequest && session ? QJsonValue(session->csrfToken) : QJsonValue()},
            {"earliest_request_at", canRequest ? QJsonValue(isoNow(7 * 24 * 3600)) : QJsonValue()},
            {"legacy_media", dashcam.legacyMedia},
            {"requests", requests},
            {"library", QJsonObject {{"items", items}, {"next_cursor", nextCursor}}},
            {"poll_after_seconds", 20},
        }),
        caller);
}

// One shape for every outcome of a valid request: 202 taken, 200 duplicate, 409 stale revision,
// 429 busy. It names the current revision, so a client refused with 409 learns which one to use.
QJsonObject captureReply(const DemoCaller &caller, const QString &assetId, const QString &clientId,
                         const DemoDashcam &dashcam, const QJsonValue &request, bool duplicate,
                         int retryAfter = 0)
{
    return {{"version", 1},
            {"website_user_id", QString::number(caller.account->websiteUserId)},
            {"asset_id", assetId},
            {"client_id", clientId},
            {"assignment_revision", demoDashcamRevision(dashcam)},
            {"request", request},
            {"duplicate", duplicate},
            {"retry_after_seconds", retryAfter}};
}

// The body's clip fields, or none when they do not fit its type.
bool readClip(const QJsonObject &body, DemoDashcamRequest &request)
{
    // The start must be given in UTC: a time with an offset such as "+10:00" does not match. Up to
    // six decimals of a second are allowed.
    static const QRegularExpression instant(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(?:\\.\\d{1,6})?Z$"));
    const QJsonValue start = body.value("start_at");
    const QJsonValue duration = body.value("duration_s");
    // A photo must leave both fields out. An explicit null is refused as well, since only a
    // missing key is undefined.
    if (request.mediaType == u"photo")
        return start.isUndefined() && duration.isUndefined();
    // Text and fractions read as 0 here, so the lower bound refuses "5" and 5.5 along with real
    // zeros.
    const int seconds = duration.toInt();
    if (!instant.match(start.toString()).hasMatch() || seconds < 1 || seconds > 30)
        return false;
    request.startAt = start.toString();
    request.durationSeconds = seconds;
    return true;
}

DemoResponse captureRequest(DemoState &state, const DemoRequest &request)
{
    const DemoAdmission admitted = admitMapEndpoint(state, request, kRequest);
    if (const auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller &caller = std::get<DemoCaller>(admitted);
    const std::optional<DemoState::Session> session = state.session(caller.sessionKey);
    // Checked before the body is read, so a request without a valid token changes nothing and is
    // not recorded. A session that has ended gets the same 403.
    if (!session || QString::fromLatin1(request.header("x-csrftoken")) != session->csrfToken)
        return refused(QStringLiteral("CSRF verification failed."), 403);
    DemoDashcam &dashcam = state.feature<DemoDashcam>();
    const auto json = request.json();
    // A body that does not parse or is no object becomes an empty one and then fails the token
    // pattern, giving a 400.
    const QJsonObject body = json && json->isObject() ? json->object() : QJsonObject();
    const QString assetId = body.value("asset_id").toString();
    const QString clientId = body.value("client_id").toString();
    // A random (version 4) UUID in lower case; capitals are refused.
    static const QRegularExpression token(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    DemoDashcamRequest taken;
    taken.token = body.value("request_token").toString();
    taken.assetId = assetId;
    taken.mediaType = body.value("type").toString();
    taken.source = body.value("source").toString();
    // readClip() stands last because it relies on a media type already checked and writes the clip
    // fields into the request.
    if (!token.match(taken.token).hasMatch()
        || (taken.mediaType != u"photo" && taken.mediaType != u"video")
        || (taken.source != u"1" && taken.source != u"2" && taken.source != u"3")
        || !readClip(body, taken))
        return refused(QStringLiteral("Invalid camera request."), 400);
    // The client is named in the header and the body, and both must match the asset's own client.
    if (QString::fromLatin1(request.header("x-corvessen-map-client")) != clientId
        || state.feature<DemoFleet>().clientOf(assetId) != clientId
        || !callerSeesAsset(state, caller, assetId)
        || !hasCamera(state.feature<DemoAssetTracker>(), assetId)
        || dashcam.noRequests.contains(assetId))
        return refused(QStringLiteral("This camera is not available."), 403);
    // Records each body that passed the checks above, including those answered below as duplicate,
    // stale or busy.
    dashcam.requestBodies.append(body);
    // Comes before the revision and busy checks, so a client that repeats a request after losing
    // the reply gets the one already taken, even if the revision has since been raised. The same
    // token on another asset is a new request.
    for (const DemoDashcamRequest &held : dashcam.requests) {
        if (held.assetId == assetId && held.token == taken.token)
            return DemoResponse::json(
                captureReply(caller, assetId, clientId, dashcam, requestJson(held), true), 200);
    }
    if (body.value("assignment_revision").toString() != demoDashcamRevision(dashcam))
        return DemoResponse::json(
            captureReply(caller, assetId, clientId, dashcam, QJsonValue(), false), 409);
    // The loop runs to the end, so the newest open request of the asset is named, or null when
    // there is none. Nothing is stored; the client is told to wait 30 seconds.
    if (dashcam.busy) {
        QJsonValue waiting;
        for (const DemoDashcamRequest &held : dashcam.requests) {
            if (held.assetId == assetId && held.status != u"received")
                waiting = requestJson(held);
        }
        return DemoResponse::json(
            captureReply(caller, assetId, clientId, dashcam, waiting, false, 30), 429);
    }
    // Ids count from 1 and stay unique as long as nothing is removed from the list. They must be
    // numbers, because progressRequests() computes the media ids from them.
    taken.id = QString::number(dashcam.requests.size() + 1);
    taken.requestedAt = isoNow();
    dashcam.requests.append(taken);
    return DemoResponse::json(
        captureReply(caller, assetId, clientId, dashcam, requestJson(taken), false), 202);
}

// An MP4 box is a 4-byte big-endian size, a 4-byte type and the payload. The size includes those 8
// header bytes, so an empty "free" box says 8.
QByteArray box(const QByteArray &type, const QByteArray &payload)
{
    QByteArray size(4, '\0');
    qToBigEndian<quint32>(quint32(8 + payload.size()), size.data());
    return size + type + payload;
}

// The id is drawn into the picture, so photos can be told apart. The library measures one
// rendering and media() sends another, so the same id must keep giving the same bytes.
QByteArray photo(qint64 mediaId)
{
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor(40, 60, 80));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter,
                     QStringLiteral("Dashcam photo %1").arg(mediaId));
    // Painting has to be finished before the image is encoded.
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return jpeg;
}

// Clip ids are even, so halving them first makes the two recordings alternate: 802 gives 401 and
// clip b, 804 gives 402 and clip a. A resource that cannot be opened yields an empty array.
QByteArray recordedClip(qint64 mediaId)
{
    const QString name = (mediaId / 2) % 2 ? QStringLiteral(":/demo_platform/dashcam_clip_b.mp4")
                                           : QStringLiteral(":/demo_platform/dashcam_clip_a.mp4");
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

DemoResponse media(DemoState &state, const DemoRequest &request)
{
    const DemoAdmission admitted = admitMapEndpoint(state, request, kMedia);
    if (const auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    const DemoFleet &fleet = state.feature<DemoFleet>();
    const DemoDashcam &dashcam = state.feature<DemoDashcam>();
    const QString assetId = request.queryValue(QStringLiteral("asset_id")).value_or(QString());
    const QString clientId = request.queryValue(QStringLiteral("client_id")).value_or(QString());
    bool ok = false;
    const qint64 mediaId = request.pathParameter(QStringLiteral("media")).toLongLong(&ok);
    // An id that is no number, is too large or lies below 1 ends here, before the asset is looked
    // at.
    if (!ok || mediaId < 1)
        return DemoResponse::error(404);
    if (QString::fromLatin1(request.header("x-corvessen-map-client")) != clientId
        || fleet.clientOf(assetId) != clientId || !callerSeesAsset(state, caller, assetId))
        return refused(QStringLiteral("This camera file is not available."), 403);
    // The asset is already known to be the caller's, so a file of another asset is simply not
    // found.
    if (!ownsMedia(state, assetId, mediaId))
        return refused(QStringLiteral("No such camera file."), 404);

    const bool clip = mediaId % 2 == 0;
    // The switch replaces clips only; photos keep their usual content.
    const QByteArray file = clip && dashcam.undecodableClips ? demoUndecodableClip(mediaId)
                                                             : demoDashcamMedia(mediaId);
    DemoResponse response;
    response.setHeader("Content-Type",
                       dashcam.contentType.value_or(clip ? QByteArray("video/mp4; codecs=avc1")
                                                         : QByteArray("image/jpeg")));
    // These headers repeat user, asset and client, so the receiver can tell whose file it got.
    // With foreignContext the asset header says "1" instead of the asset asked for.
    response.setHeader("x-corvessen-map-website-user",
                       QByteArray::number(caller.account->websiteUserId));
    response.setHeader("x-corvessen-map-asset",
                       dashcam.foreignContext ? QByteArray("1") : assetId.toLatin1());
    response.setHeader("x-corvessen-map-client", clientId.toLatin1());

    const DemoMapEndpoints &knobs = state.feature<DemoMapEndpoints>();
    DemoBodyStream stream;
    stream.pause = knobs.slowBodies.value(kMedia, 30ms);
    // Cutting comes before the length is taken, so a cut file is announced at its cut size. A
    // limit beyond the file's end leaves it whole.
    const QByteArray sent = dashcam.cutTo ? file.left(*dashcam.cutTo) : file;
    // For 100 bytes a piece is 12, giving eight full pieces and one of 4. The minimum of 1 keeps
    // the loop moving when the body is shorter than 8 bytes and the division gives 0.
    const qsizetype piece = std::max<qsizetype>(1, sent.size() / kClipPieces);
    for (qsizetype at = 0; at < sent.size(); at += piece)
        stream.pieces.append(sent.mid(at, piece));
    stream.declaredLength = sent.size();
    // Only one of these failures applies, in this order. In the example of 100 bytes, truncated
    // still announces 100 but sends 96, while dropped sends four pieces, 48 bytes, and then resets
    // the connection.
    if (dashcam.truncated) {
        stream.pieces.removeLast();
    } else if (dashcam.dropped) {
        stream.pieces.resize(stream.pieces.size() / 2);
        stream.reset = true;
    } else if (knobs.oversize.contains(kMedia)) {
        // Only the announced length is huge; a single piece is sent, so a client can be tested on
        // the announcement alone.
        stream.declaredLength = kOversizeMedia;
        stream.pieces = {sent.left(piece)};
    }
    // Stands last so that it removes the length whichever branch above has set it.
    if (dashcam.omitLength)
        stream.declaredLength.reset();
    response.stream = std::move(stream);
    return response;
}

} // namespace

// The library hands this text out and captureRequest() compares it as a whole, so both must take
// it from here. Page cursors carry the bare number instead.
QString demoDashcamRevision(const DemoDashcam &dashcam)
{
    return QStringLiteral("assignment:%1").arg(dashcam.revision);
}

// Asset 8 and number 2 give 802. The factor must stay even, or the id would no longer show by its
// parity whether it is a photo.
QString demoDashcamStoredMediaId(const QString &assetId, int number)
{
    return QString::number(assetId.toLongLong() * 100 + number);
}

// The type comes from the id alone, for stored and requested media alike, so whoever makes ids
// must keep odd for photos and even for clips.
QByteArray demoDashcamMedia(qint64 mediaId)
{
    return mediaId % 2 ? photo(mediaId) : recordedClip(mediaId);
}

QByteArray demoUndecodableClip(qint64 mediaId)
{
    QByteArray filler(96 * 1024, '\0');
    // The id shifts the pattern, so two clips differ while one id repeats its bytes: 802 starts
    // with 34 and 165.
    for (qsizetype i = 0; i < filler.size(); ++i)
        filler[i] = char((i * 131 + mediaId) & 0xff);
    // The literal keeps the zero bytes inside the text, where a conversion from a plain C string
    // would stop at the first. There is no "moov" box, so a player finds no tracks. The whole file
    // has 98352 bytes: 32, 8 and 98312.
    return box("ftyp", QByteArrayLiteral("isom\0\0\x02\0isomiso2avc1mp41"))
        + box("free", QByteArray()) + box("mdat", filler);
}

void registerDashcamRoutes(Router &router, DemoState &state)
{
    addMapEndpoint(router, state, "GET", kLibrary, kLibrary, library);
    addMapEndpoint(router, state, "POST", kRequest, kRequest, captureRequest);
    // The pattern has the id in it but the key does not, so one setting under kMedia covers all
    // files. The name "media" is the one media() reads as its path parameter.
    addMapEndpoint(router, state, "GET", kMedia + QStringLiteral("<media>/"), kMedia, media);
}
