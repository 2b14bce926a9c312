/*
 * Runs the camera requests of one review for one fixed session and website user, checking around
 * its network waits that the review is still shown and the session unchanged. A library fetch pins
 * the asset, stores the page it read and, where the capabilities allow it, opens preview for that
 * asset. Capture requests and downloads rest on this stored state, so they fail until a fetch has
 * succeeded. A failed fetch closes preview again, and a changed camera assignment also drops the
 * stored library, which forces a new fetch.
 */
#include "app/asset_inspector/cameras/native_dashcam_api.h"

#include "app/history/records/gauge_time.h"
#include "app/platform_data/live_map_history_endpoints.h"

#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kLibrary = u"/map-view/native-dashcam/"_s;
const QString kAccountOrAssetChanged = u"Your account or asset changed. Reopen Cameras."_s;
const QString kRefreshBeforeCapture = u"Refresh Cameras before requesting a capture."_s;
const QString kRefreshBeforeOpening = u"Refresh Cameras before opening this file."_s;
const QString kRequestChanged
    = u"The camera assignment or request changed. Refresh Cameras before trying again."_s;

[[noreturn]] void invalidCaptureReply()
{
    throw LiveMapFormatException(u"Invalid camera request response."_s);
}

// The type is checked first, so the text "1" fails while the numbers 1 and 1.0 both pass.
bool isVersionOne(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == 1.0;
}

// A missing key reads as an undefined value and fails the string test. Without that test,
// toString() would turn a number or null into an empty string.
bool echoes(const QJsonObject &reply, QLatin1StringView key, const QString &expected)
{
    const QJsonValue value = reply.value(key);
    return value.isString() && value.toString() == expected;
}

// An unset filter matches everything. With source set to front and mediaType unset, a front photo
// and a front clip pass and a rear photo fails.
bool matchesFilters(const DashcamMedia &media, const DashcamFilters &filters)
{
    return (!filters.mediaType || *filters.mediaType == media.mediaType)
        && (!filters.source || *filters.source == media.source);
}

// Turns the parser's own format error into the message shared by all unreadable capture replies;
// other exceptions pass through.
DashcamCaptureRequest readCaptureRequest(const QJsonValue &value)
{
    try {
        return DashcamCaptureRequest::fromJson(value);
    } catch (const LiveMapFormatException &) {
        invalidCaptureReply();
    }
}

QJsonObject captureBody(const NativeDashcamApi::AssetPair &pair, const QString &revision,
                        const DashcamCaptureDraft &draft)
{
    QJsonObject body {{u"asset_id"_s, pair.first},
                      {u"client_id"_s, pair.second},
                      {u"assignment_revision"_s, revision},
                      {u"request_token"_s, draft.requestToken},
                      {u"type"_s, dashcamMediaTypeName(draft.mediaType)},
                      {u"source"_s, dashcamSourceCode(draft.source)}};
    // Both clip fields are left out of the body when unset. For a draft that passed validate(),
    // that means a snapshot sends neither and a clip sends both.
    if (draft.startAt)
        body.insert(u"start_at"_s, historyInstantText(*draft.startAt));
    if (draft.durationSeconds)
        body.insert(u"duration_s"_s, *draft.durationSeconds);
    return body;
}

HistoryInstant utcNow()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

} // namespace

LiveMapQuery DashcamFilters::queryParameters() const
{
    // A filter on both cameras is expressed by leaving source unset, so the explicit value is
    // refused rather than sent.
    if (source == DashcamSource::both)
        throw LiveMapArgumentException(u"Choose Front or Rear when filtering camera media."_s);
    LiveMapQuery query;
    if (mediaType)
        query.append({u"type"_s, dashcamMediaTypeName(*mediaType)});
    if (source)
        query.append({u"source"_s, dashcamSourceCode(*source)});
    return query;
}

// Unset hashes as -1. Should that ever coincide with a set value, the two filters merely collide,
// since operator== still tells them apart.
size_t qHash(const DashcamFilters &filters, size_t seed)
{
    const int type = filters.mediaType ? int(*filters.mediaType) : -1;
    const int source = filters.source ? int(*filters.source) : -1;
    return qHashMulti(seed, type, source);
}

void DashcamCaptureDraft::validate() const
{
    // Called only for its exception; the returned value is not needed.
    dashcamRequestToken(requestToken);
    const bool video = mediaType == DashcamMediaType::video;
    // These are the fixed outer limits: 1 and 30 pass, 0 and 31 throw. requestCapture narrows them
    // later to what the fetched library offers, and relies on this check when it dereferences
    // startAt and durationSeconds.
    if (video && (!startAt || !durationSeconds || *durationSeconds < 1 || *durationSeconds > 30))
        throw LiveMapArgumentException(
            u"Choose a UTC start time and a duration from 1 to 30 seconds."_s);
    if (!video && (startAt || durationSeconds))
        throw LiveMapArgumentException(u"Snapshots are captured when the camera responds."_s);
}

NativeDashcamApi::AssetPair dashcamAssetIds(const LiveMapAsset &asset)
{
    const QString assetId = dashcamIdentifier(asset.id());
    const std::optional<QString> clientId = asset.clientId();
    if (!clientId)
        throw LiveMapException(u"This asset has no verified owning client. Reopen Cameras."_s);
    return {assetId, dashcamIdentifier(*clientId)};
}

NativeDashcamApi::NativeDashcamApi(LiveMapApi &api, QString session, QString websiteUserId,
                                   std::function<bool()> isActive)
    : m_api(&api)
    , m_session(std::move(session))
    , m_websiteUserId(dashcamIdentifier(websiteUserId))
    , m_isActive(std::move(isActive))
{
    // Tests the member because the parameter has already been moved from. A bad website user id
    // has thrown earlier, in the initialiser list.
    if (m_session.isEmpty() || m_session.contains(u';') || m_session.contains(u'\r')
        || m_session.contains(u'\n'))
        throw LiveMapArgumentException(u"Invalid camera preview session."_s);
}

void NativeDashcamApi::_verifyActive() const
{
    if (!m_api || (m_isActive && !m_isActive()))
        throw LiveMapException(u"This camera preview is no longer visible."_s);
}

// Closes preview but keeps the stored library. That is enough to block captures and downloads, as
// both compare the preview pair first.
void NativeDashcamApi::_closePreview()
{
    m_verifiedPreview.reset();
}

QCoro::Task<void> NativeDashcamApi::verifyContext()
{
    _verifyActive();
    QString session;
    try {
        session = co_await m_api->readSession();
    } catch (const LiveMapException &error) {
        // A missing session is told in this tab's words; every other failure
        // of the reader is its own.
        if (!error.sessionExpired() || error.statusCode())
            throw;
    }
    // The review may have been hidden while the session was being read, so this is asked again,
    // and ahead of the session checks so that a hidden review reports itself as such.
    _verifyActive();
    // Also reached from the handler above, which leaves session empty when it swallows an expired
    // session without a status code. It must precede the comparison below, which would call an
    // empty session a changed account.
    if (session.isEmpty())
        throw LiveMapException(u"Sign in again to view Cameras."_s, {.sessionExpired = true});
    if (session != m_session)
        throw LiveMapException(u"Your account changed. Reopen Cameras."_s);
}

QCoro::Task<QJsonObject> NativeDashcamApi::_get(LiveMapAsset asset, LiveMapQuery extra)
{
    const AssetPair pair = dashcamAssetIds(asset);
    LiveMapQuery query {{u"asset_id"_s, pair.first}, {u"client_id"_s, pair.second}};
    query.append(extra);
    co_await verifyContext();
    const LiveMapContext context = m_api->mapClientContext(pair.second);
    const QJsonObject reply
        = co_await m_api->getJsonWithSession(kLibrary, m_session, query, context);
    // The session or the visible review can change while the request is under way; the reply is
    // then discarded by this call's exception.
    co_await verifyContext();
    co_return reply;
}

bool NativeDashcamApi::_echoes(const QJsonObject &reply, const AssetPair &pair) const
{
    return isVersionOne(reply.value(u"version"))
        && echoes(reply, "website_user_id"_L1, m_websiteUserId)
        && echoes(reply, "asset_id"_L1, pair.first) && echoes(reply, "client_id"_L1, pair.second);
}

QCoro::Task<DashcamCapabilities> NativeDashcamApi::fetchCapabilities(LiveMapAsset asset)
{
    const AssetPair pair = dashcamAssetIds(asset);
    std::optional<QJsonObject> reply;
    // A handler cannot co_await, so it only records the refusal and the second request is made
    // after it. Failures other than 400 go straight to the caller.
    bool refused = false;
    try {
        const LiveMapQuery mode {{u"mode"_s, u"capabilities"_s}};
        reply = co_await _get(asset, mode);
    } catch (const LiveMapException &error) {
        if (error.statusCode() != 400)
            throw;
        refused = true;
    }
    if (refused) {
        co_await verifyContext();
        const LiveMapQuery none;
        reply = co_await _get(asset, none);
    }
    co_return detail::readDashcamCapabilities(*reply, m_websiteUserId, pair.first, pair.second);
}

QCoro::Task<DashcamLibrary>
NativeDashcamApi::fetch(LiveMapAsset asset, std::optional<QString> cursor, DashcamFilters filters)
{
    const AssetPair pair = dashcamAssetIds(asset);
    if (m_pinnedAsset && *m_pinnedAsset != pair)
        throw LiveMapException(u"Your asset changed. Reopen Cameras."_s);
    // Pinned before the request is sent, so the asset stays fixed even when this first fetch
    // fails.
    m_pinnedAsset = pair;
    LiveMapQuery extra = filters.queryParameters();
    if (cursor)
        extra.append({u"cursor"_s, dashcamRevision(*cursor)});
    std::optional<QJsonObject> reply;
    try {
        reply = co_await _get(asset, extra);
    } catch (...) {
        _closePreview();
        throw;
    }
    std::optional<DashcamLibrary> library;
    // One handler covers the echo check, the parsing and the filter check, so a page that fails
    // any of them closes preview and never replaces the stored library.
    try {
        if (!_echoes(*reply, pair))
            throw LiveMapException(kAccountOrAssetChanged);
        library = DashcamLibrary::fromJson(*reply);
        for (const DashcamMedia &media : library->media) {
            if (!matchesFilters(media, filters))
                throw LiveMapFormatException(u"Camera filters did not match."_s);
        }
    } catch (...) {
        _closePreview();
        throw;
    }
    // Pages under different assignments must not be mixed. If the stored page has revision A and
    // this one B, both are dropped and the call fails; the next fetch has nothing to compare with
    // and accepts B.
    if (m_library && m_library->assignmentRevision
        && library->assignmentRevision != m_library->assignmentRevision) {
        m_library.reset();
        _closePreview();
        throw LiveMapException(u"The camera assignment changed. Reopen Cameras."_s);
    }
    m_library = library;
    if (library->capabilities.supported && library->capabilities.previewAllowed)
        m_verifiedPreview = pair;
    else
        _closePreview();
    co_return *library;
}

QCoro::Task<DashcamCaptureResult> NativeDashcamApi::requestCapture(LiveMapAsset asset,
                                                                   DashcamCaptureDraft draft)
{
    // Checked before any waiting, so an unusable draft fails without a request.
    draft.validate();
    co_await verifyContext();
    const AssetPair pair = dashcamAssetIds(asset);
    // An empty optional never equals a pair, so this also refuses when no preview is open. The
    // tests on m_library and its optionals must come before the lines below that dereference them.
    if (m_verifiedPreview != pair || !m_library || !m_library->capabilities.canRequest
        || !m_library->csrfToken || !m_library->assignmentRevision
        || !m_library->sources.contains(draft.source))
        throw LiveMapException(kRefreshBeforeCapture);
    // Copied because another fetch may replace or reset m_library during the wait for the reply,
    // while the token and revision sent must come from one page.
    const DashcamLibrary library = *m_library;
    // With a library range of 5 to 20 seconds, a clip of 25 passes validate() but fails here. The
    // start must lie between the earliest offered time and now, both included.
    if (draft.mediaType == DashcamMediaType::video
        && (!library.earliestRequestAt || *draft.startAt < *library.earliestRequestAt
            || *draft.startAt > utcNow() || *draft.durationSeconds < library.durationMinSeconds
            || *draft.durationSeconds > library.durationMaxSeconds))
        throw LiveMapException(u"Choose an available UTC start time and duration."_s);

    const QString revision = *library.assignmentRevision;
    const QJsonObject body = captureBody(pair, revision, draft);
    const LiveMapContext context = m_api->mapClientContext(pair.second);
    const QJsonObject reply
        = co_await postDashcamRequest(*m_api, body, *library.csrfToken, m_session, context);
    co_await verifyContext();

    const QJsonValue statusValue = reply.value(u"_status_code");
    // A reply without the field counts as 202.
    const int status = statusValue.isUndefined() ? 202 : statusValue.toInt();
    // Forgets library and preview, so further captures fail until a fetch succeeds. It always
    // throws, and the checks after each call depend on that.
    const auto withdraw = [this](const QString &message, LiveMapException::Details details) {
        m_library.reset();
        _closePreview();
        throw LiveMapException(message, details);
    };
    // Compares with the revision that was sent. A fetch that met a new assignment during the wait
    // has reset m_library, which makes this false.
    const bool stillHeld = m_library && m_library->assignmentRevision == revision;
    if (!_echoes(reply, pair) || !stillHeld)
        withdraw(u"Your account or camera assignment changed. Reopen Cameras."_s, {});
    const QJsonValue echoedRevision = reply.value(u"assignment_revision");
    if (status == 409 || !echoedRevision.isString() || echoedRevision.toString() != revision)
        withdraw(kRequestChanged, {.statusCode = 409});
    const QJsonValue requestValue = reply.value(u"request");
    // With 429 and no request there is nothing to return, but the stored library stays usable for
    // another try. A 429 that carries a request continues below and is returned as existing.
    if (status == 429 && (requestValue.isUndefined() || requestValue.isNull()))
        throw LiveMapException(u"A camera request is already waiting. Please try again shortly."_s,
                               {.statusCode = 429});
    const QJsonValue duplicate = reply.value(u"duplicate");
    const QJsonValue retryAfter = reply.value(u"retry_after_seconds");
    // A missing or non-numeric value becomes -1. Whole numbers from 0 to 3600 pass; 12.5 fails
    // because its floor is 12.
    const double wait = retryAfter.toDouble(-1);
    if (!requestValue.isObject() || !duplicate.isBool() || !retryAfter.isDouble()
        || wait != std::floor(wait) || wait < 0 || wait > 3600)
        invalidCaptureReply();
    DashcamCaptureResult result;
    result.request = readCaptureRequest(requestValue);
    const DashcamCaptureRequest &held = result.request;
    // An answer other than 429 must repeat the draft exactly, including unset times for a
    // snapshot. A 429 may name a waiting request with another token, camera or time, so only its
    // media type is compared.
    if (status != 429
        && (held.requestToken != draft.requestToken || held.mediaType != draft.mediaType
            || held.source != draft.source || held.requestedStartAt != draft.startAt
            || held.requestedDurationSeconds != draft.durationSeconds))
        throw LiveMapFormatException(u"The camera request response did not match."_s);
    if (status == 429 && held.mediaType != draft.mediaType)
        throw LiveMapFormatException(u"The existing camera request did not match."_s);
    result.existing = duplicate.toBool() || status == 429;
    co_return result;
}

QCoro::Task<DashcamMediaFile> NativeDashcamApi::downloadMedia(LiveMapAsset asset,
                                                              DashcamMedia media)
{
    co_await verifyContext();
    const AssetPair pair = dashcamAssetIds(asset);
    const QString mediaId = dashcamIdentifier(media.id, true);
    if (m_verifiedPreview != pair || media.status != DashcamStatus::received || !media.mediaPath
        || !dashcamMediaPathAllowed(*media.mediaPath, pair.first, pair.second, mediaId))
        throw LiveMapException(kRefreshBeforeOpening);
    // Lets the download ask, without reading the session, whether the review is still shown and
    // preview still open for this pair.
    const auto stillShown
        = [this, pair] { return (!m_isActive || m_isActive()) && m_verifiedPreview == pair; };
    const DashcamMediaFile file = co_await downloadDashcamMedia(
        *m_api, pair.first, pair.second, m_session, m_websiteUserId, stillShown, mediaId);
    // From here the downloaded folder exists and the caller does not own it yet, so a failure is
    // held until the folder is removed and then rethrown unchanged.
    std::exception_ptr failure;
    try {
        co_await verifyContext();
        if (m_verifiedPreview != pair)
            throw LiveMapException(u"This camera preview changed. Reopen it."_s);
        // The media type was known before the download; a clip whose file ends in .jpg means the
        // item no longer matches what was listed.
        const QString suffix = media.mediaType == DashcamMediaType::video ? u".mp4"_s : u".jpg"_s;
        if (!file.path.endsWith(suffix))
            throw LiveMapException(
                u"This camera file changed. Refresh Cameras before opening it."_s);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        QDir(file.directory).removeRecursively();
        std::rethrow_exception(failure);
    }
    co_return file;
}
