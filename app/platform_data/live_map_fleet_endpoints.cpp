/*
 * Fetches the fleet, single assets, favourites, the category catalogue and the profile id over
 * HTTP through a LiveMapApi, and reads or writes account preferences. The coroutines hold the api
 * by reference and check a QPointer guard after a wait, before they use it again. Operations tied
 * to one login read the session first and verify it again around their requests, so a result is
 * handed out only for that login. Single-asset reads can fall back to the favourites path, while
 * favourites of ordinary users are built from single-asset reads. Validators compare echoed ids
 * with the requested ones before a LiveMapAsset is made. No state is kept between calls.
 */
#include "app/platform_data/live_map_fleet_endpoints.h"

#include "app/platform_data/live_map_endpoints_p.h"

#include "app/platform_data/live_map_reply_json.h"
#include "app/platform_data/map_json.h"
#include "toolkit/html/html_document.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSet>
#include <QUrlQuery>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

const QString kLastLocation = QStringLiteral("/map-view/last-location/");
const QString kNativeAsset = QStringLiteral("/map-view/native-asset/");
const QString kNativeFavourites = QStringLiteral("/map-view/native-favourites/");
const QString kAllOtherData = QStringLiteral("/map-view/all-other-data/");
const QString kProfile = QStringLiteral("/profile/");
const QString kNativePreferences = QStringLiteral("/map-view/native-preferences/");

const QString kInvalidFleet = QStringLiteral("The platform returned invalid fleet data.");
const QString kNoLongerAvailable
    = QStringLiteral("This asset is no longer available to your account.");
const QString kContextChanged = QStringLiteral("The asset context changed. Search for it again.");
const QString kInvalidReference = QStringLiteral("Invalid asset map reference.");
const QString kInvalidAssetDocument
    = QStringLiteral("The platform returned invalid asset map data. Search for it again.");
const QString kNeedsUpdate = QStringLiteral("This asset map needs the latest platform update.");
const QString kFavouritesNeedUpdate = QStringLiteral(
    "All-client favourites need the latest platform update. Your saved favourites are still "
    "available in each client.");
const QString kInvalidFavourites
    = QStringLiteral("The platform returned invalid favourite asset data.");
const QString kInvalidFavouriteReference = QStringLiteral("Invalid favourite asset reference.");
const QString kProfileUnverified
    = QStringLiteral("Could not verify your personal map preferences.");

// The whole fleet in one reply: a hundred thousand of the demo platform's
// assets take some 35 MB.
constexpr qint64 kMaxFleetBytes = 256 * 1024 * 1024;
// Counts distinct references, so repeats in the caller's list do not use it up.
constexpr qsizetype kMaxFavourites = 10000;
constexpr qsizetype kFavouritesBatch = 500;
constexpr qsizetype kGrantedReadsAtOnce = 4;
constexpr qsizetype kMaxCatalogEntries = 10000;
constexpr qsizetype kMaxCategoryName = 200;
// An interval outside 5 to 300 makes the whole favourites reply invalid; it is not clamped. A
// reply with 3 is refused, and one with 5 is accepted.
constexpr int kMinRefreshSeconds = 5;
constexpr int kMaxRefreshSeconds = 300;

// Thrown inside the validators and turned into the operation's message.
struct Violation
{
};

// HTTP answers 404 for an unknown path and 405 for a known path that does not take the method, so
// either can mean that the platform lacks the endpoint. For a single asset a 404 can also mean
// that the asset itself is absent, which is why readGrantedAsset tests for 404 on its own.
bool isMissingEndpoint(const LiveMapException &error)
{
    return error.statusCode() == 404 || error.statusCode() == 405;
}

// Replaces the message but keeps the status code. Callers further up depend on that code:
// fetchLegacyNativeAsset still recognises a missing favourites endpoint after fetchFavourites has
// reworded the error.
LiveMapException withStatus(const QString &message, std::optional<int> statusCode)
{
    return LiveMapException(message, {.statusCode = statusCode});
}

// The asset id "0" asks for the whole fleet, as fetchAssets does; any other id asks for that one
// asset. "load_model" goes out as the string "0", not as a number.
QJsonObject fleetRequestBody(const QString &assetId)
{
    return {
        {QStringLiteral("asset_id"), assetId},
        {QStringLiteral("load_model"), QStringLiteral("0")},
        {QStringLiteral("search_text"), QJsonValue::Null},
        {QStringLiteral("show_active_assets"), true},
    };
}

bool isPresent(const QJsonObject &object, QLatin1String key)
{
    // An absent key gives an undefined value, which isNull() does not report as null, so both
    // tests are needed.
    const QJsonValue value = object.value(key);
    return !value.isUndefined() && !value.isNull();
}

// Whether the member, wherever it is present and not null, has the text
// form `expected` (a string as it is, an integer in decimal digits).
bool echoes(const QJsonObject &object, QLatin1String key, const QString &expected)
{
    // Absence is accepted because the platform need not repeat the id; only a contradiction
    // counts. For `expected` "42", the string "42", the integer 42, null and a missing key pass,
    // while 43 fails.
    return !isPresent(object, key) || detail::jsonIdText(object.value(key)) == expected;
}

// "POST" with the bootstrap's CSRF token, keeping the reply's bytes so that
// its member order survives.
QCoro::Task<LiveMapResponse>
postForResponse(LiveMapApi &api, QString path, QJsonValue body, LiveMapContext context,
                qint64 maxBytes = LiveMapRequestOptions::kDefaultMaxBytes)
{
    // The coroutine may be suspended while the api is destroyed, and the `api` reference would
    // then dangle. The guard becomes null in that case, so requireApi has to run after a wait and
    // before the next use of `api`.
    QPointer<LiveMapApi> guard(&api);
    // The bootstrap has to come first because it supplies the CSRF token for the POST. It gets a
    // copy of the context, since the same context is moved into the request options further down.
    const LiveMapBootstrap bootstrap = co_await api.bootstrap(false, context);
    requireApi(guard);
    LiveMapRequestOptions options;
    options.body = std::move(body);
    options.csrf = bootstrap.csrfToken;
    options.context = std::move(context);
    options.maxBytes = maxBytes;
    co_return co_await api.request("POST", path, std::move(options));
}

// Built outside the coroutines: g++ 12 cannot keep brace-initialised lists
// in a coroutine frame.
QJsonObject legacyDocument(const MapFavouriteAsset &favourite)
{
    return {
        {QStringLiteral("version"), 1},
        {QStringLiteral("asset_id"), favourite.asset.id()},
        {QStringLiteral("client_id"),
         favourite.clientId ? QJsonValue(*favourite.clientId) : QJsonValue()},
        {QStringLiteral("client_name"), favourite.clientName},
        {QStringLiteral("data"), favourite.asset.json()},
    };
}

// A reference without a client id stands for the asset account-wide, whichever client owns it.
QList<MapFavouriteRef> accountReference(const QString &assetId)
{
    return {MapFavouriteRef(assetId)};
}

QJsonObject favouritesRequestBody(const QList<MapFavouriteRef> &batch)
{
    QJsonArray wanted;
    for (const MapFavouriteRef &reference : batch)
        wanted.append(reference.toJson());
    return {{QStringLiteral("assets"), wanted}};
}

QJsonObject preferencesWriteBody(const QString &cursor, const QJsonArray &operations)
{
    return {
        {QStringLiteral("version"), 1},
        {QStringLiteral("cursor"), cursor},
        {QStringLiteral("operations"), operations},
    };
}

LiveMapQuery cursorQuery(const QString &cursor)
{
    return {{QStringLiteral("cursor"), cursor}};
}

QString textOrEmpty(const QJsonValue &value)
{
    return detail::jsonIdText(value).value_or(QString());
}

// --- Native asset reads ---

// A native asset document, or the platform's refusal of it, with the pinned
// session checked again either way so that neither outcome is taken from a
// login that changed meanwhile.
struct NativeRead
{
    QJsonObject document;
    std::optional<LiveMapException> failure;
};

QCoro::Task<NativeRead> readNativeDocument(LiveMapApi &api, QString assetId, QString pinned,
                                           LiveMapContext context)
{
    QPointer<LiveMapApi> guard(&api);
    NativeRead read;
    // The error is stored instead of handled in place because C++ does not allow co_await inside a
    // catch handler, and the session still has to be verified after a failed read.
    try {
        read.document = co_await api.getJsonWithSession(kNativeAsset, pinned, assetQuery(assetId),
                                                        std::move(context));
    } catch (const LiveMapException &error) {
        read.failure = error;
    }
    requireApi(guard);
    co_await api.verifyCredential(pinned);
    co_return read;
}

// Fetches one asset through the favourites endpoint when the single-asset endpoint answered 404 or
// 405. `status` is that answer's code and is passed on if this way is closed too.
QCoro::Task<LiveMapAsset> fetchLegacyNativeAsset(LiveMapApi &api, QString assetId, QString pinned,
                                                 std::optional<int> status, LiveMapContext context)
{
    QPointer<LiveMapApi> guard(&api);
    const LiveMapBootstrap bootstrap = co_await api.bootstrap(true, context);
    requireApi(guard);
    co_await api.verifyCredential(pinned);
    requireApi(guard);
    // For an ordinary user fetchFavourites would read from the single-asset endpoint again, the
    // very one that has just failed, so only superusers go on from here.
    if (!bootstrap.superuser)
        throw withStatus(kNeedsUpdate, status);

    std::optional<MapFavouritesSnapshot> snapshot;
    std::optional<LiveMapException> failure;
    try {
        snapshot = co_await fetchFavourites(api, accountReference(assetId), context);
    } catch (const LiveMapException &error) {
        failure = error;
    }
    requireApi(guard);
    if (failure) {
        // The login is checked before the error is interpreted, so a session that changed during
        // the call is reported as such and not as an outdated platform.
        co_await api.verifyCredential(pinned);
        if (isMissingEndpoint(*failure))
            throw withStatus(kNeedsUpdate, failure->statusCode());
        throw *failure;
    }
    co_await api.verifyCredential(pinned);
    // One reference was asked for, so exactly one asset and nothing unavailable is the only usable
    // answer.
    if (snapshot->assets().size() != 1 || !snapshot->unavailable().isEmpty())
        throw LiveMapException(kNoLongerAvailable);
    co_return detail::nativeAssetSnapshot(legacyDocument(snapshot->assets().first()), assetId);
}

QCoro::Task<LiveMapAsset> fetchNativeAsset(LiveMapApi &api, QString assetId, LiveMapContext context)
{
    // Checked before the first request, so a malformed id or one above 2147483647 costs no network
    // traffic.
    if (!detail::isNativeAssetIdentity(assetId))
        throw LiveMapException(kInvalidReference);
    QPointer<LiveMapApi> guard(&api);
    const QString pinned = co_await api.readSession();
    requireApi(guard);
    const NativeRead read = co_await readNativeDocument(api, assetId, pinned, context);
    if (!read.failure)
        co_return detail::nativeAssetSnapshot(read.document, assetId);
    requireApi(guard);
    // Only 404 and 405 lead to the fallback. Other failures, such as a server error, are passed on
    // unchanged, because a second endpoint would only hide them.
    if (!isMissingEndpoint(*read.failure))
        throw *read.failure;
    co_return co_await fetchLegacyNativeAsset(api, assetId, pinned, read.failure->statusCode(),
                                              context);
}

QCoro::Task<LiveMapAsset> fetchClientAsset(LiveMapApi &api, QString assetId, QString clientId,
                                           LiveMapContext context)
{
    QPointer<LiveMapApi> guard(&api);
    // The client goes into the request context, not the body, so the fleet endpoint answers within
    // that client's scope.
    const LiveMapContext scoped = api.mapClientContext(clientId, std::move(context));
    const LiveMapResponse response
        = co_await postForResponse(api, kLastLocation, fleetRequestBody(assetId), scoped);
    requireApi(guard);
    const QJsonObject reply = LiveMapApi::decodeJson(response);
    const QJsonValue value = reply.value(assetId);
    // The reply is an object keyed by asset id. For asset "42" only {"42": {...}} is accepted; an
    // empty object, a second key or a value that is not an object is reported as an asset the
    // account can no longer see.
    if (reply.size() != 1 || !value.isObject())
        throw LiveMapException(kNoLongerAvailable);
    QJsonObject copy = value.toObject();
    if (!echoes(copy, QLatin1String("id"), assetId)
        || !echoes(copy, QLatin1String("asset_id"), assetId)
        || !echoes(copy, QLatin1String("client_id"), clientId))
        throw LiveMapException(kContextChanged);
    // Reached only when the reply named this client or none at all, so writing the id fills a gap
    // and turns a numeric id into text without overriding a different owner.
    copy.insert(QStringLiteral("client_id"), clientId);
    co_return LiveMapAsset::fromJson(assetId, std::move(copy));
}

// --- Favourites ---

std::optional<QString> optionalPositiveId(const QJsonObject &entry, QLatin1String key)
{
    // A missing key and an explicit null differ here: the platform must state that there is no
    // client by sending null, and leaving the key out breaks the reply format.
    if (!entry.contains(key))
        throw Violation();
    const QJsonValue value = entry.value(key);
    if (value.isNull())
        return std::nullopt;
    if (!value.isString() || !MapFavouriteRef::isValidId(value.toString()))
        throw Violation();
    return value.toString();
}

QString requiredPositiveId(const QJsonObject &entry, QLatin1String key)
{
    const QJsonValue value = entry.value(key);
    if (!value.isString() || !MapFavouriteRef::isValidId(value.toString()))
        throw Violation();
    return value.toString();
}

// What one favourites call has learnt so far, across its batches.
struct FavouritesProgress
{
    QList<MapFavouriteAsset> assets;
    QSet<MapFavouriteRef> unavailable;
    // Kept across batches, because the same asset may be requested account-wide in one batch and
    // for a client in another, and both answers must name the same owner.
    QHash<QString, std::optional<QString>> clientOfAsset;
    std::chrono::seconds interval = MapFavouritesSnapshot::kDefaultRefreshInterval;
};

// Checks one returned favourite completely before it is recorded. `answered` is shared with
// readUnavailable within a batch, so a reference can be answered only once, either as an asset or
// as unavailable.
void readFavouriteAsset(const QJsonValue &value, const QSet<MapFavouriteRef> &batch,
                        QSet<MapFavouriteRef> &answered, FavouritesProgress &progress)
{
    if (!value.isObject())
        throw Violation();
    const QJsonObject entry = value.toObject();
    const QString assetId = requiredPositiveId(entry, QLatin1String("asset_id"));
    const QJsonValue clientName = entry.value(QLatin1String("client_name"));
    const QJsonValue data = entry.value(QLatin1String("data"));
    if (!clientName.isString() || !data.isObject()
        || !entry.contains(QLatin1String("requested_client_id")))
        throw Violation();
    const QJsonValue requested = entry.value(QLatin1String("requested_client_id"));
    if (!requested.isNull() && !requested.isString())
        throw Violation();
    const std::optional<QString> clientId = optionalPositiveId(entry, QLatin1String("client_id"));
    const std::optional<QString> requestedClient
        = requested.isNull() ? std::nullopt : std::optional<QString>(requested.toString());
    // Rebuilt from the echoed request, not from the owner, because the batch set holds references
    // as they were asked for. An account-wide request for asset 7 owned by client 3 echoes null as
    // the requested client and "3" as client_id.
    const MapFavouriteRef reference(assetId, requestedClient);
    if (!batch.contains(reference) || answered.contains(reference))
        throw Violation();
    // A reference to a particular client is only satisfied by an asset that client still owns. An
    // account-wide reference accepts any owner, or none.
    if (requestedClient && requestedClient != clientId)
        throw Violation();
    const auto known = progress.clientOfAsset.constFind(assetId);
    if (known != progress.clientOfAsset.cend() && *known != clientId)
        throw Violation();
    progress.clientOfAsset.insert(assetId, clientId);
    QJsonObject copy = data.toObject();
    if (!echoes(copy, QLatin1String("id"), assetId)
        || !echoes(copy, QLatin1String("asset_id"), assetId))
        throw Violation();
    // If the entry has no owner, the inner data must not name one either; otherwise the two levels
    // must agree.
    if (isPresent(copy, QLatin1String("client_id"))
        && (!clientId || !echoes(copy, QLatin1String("client_id"), *clientId)))
        throw Violation();
    answered.insert(reference);
    // The entry's owner and name replace whatever the inner data held, so the asset agrees with
    // the clientId and client name stored beside it.
    copy.insert(QStringLiteral("client_id"), clientId ? QJsonValue(*clientId) : QJsonValue());
    copy.insert(QStringLiteral("client_name"), clientName);
    progress.assets.append({reference, LiveMapAsset::fromJson(assetId, std::move(copy)), clientId,
                            clientName.toString()});
}

void readUnavailable(const QJsonValue &value, const QSet<MapFavouriteRef> &batch,
                     QSet<MapFavouriteRef> &answered, FavouritesProgress &progress)
{
    if (!value.isObject())
        throw Violation();
    const QJsonObject entry = value.toObject();
    const QString assetId = requiredPositiveId(entry, QLatin1String("asset_id"));
    const MapFavouriteRef reference(assetId, optionalPositiveId(entry, QLatin1String("client_id")));
    if (!batch.contains(reference) || answered.contains(reference))
        throw Violation();
    answered.insert(reference);
    progress.unavailable.insert(reference);
}

void readFavouritesReply(const QJsonObject &reply, const QList<MapFavouriteRef> &batchList,
                         FavouritesProgress &progress)
{
    const QJsonValue version = reply.value(QLatin1String("version"));
    const QJsonValue assets = reply.value(QLatin1String("assets"));
    const QJsonValue unavailable = reply.value(QLatin1String("unavailable"));
    if (!version.isDouble() || version.toDouble() != 1 || !assets.isArray()
        || !unavailable.isArray())
        throw Violation();
    const QSet<MapFavouriteRef> batch(batchList.cbegin(), batchList.cend());
    QSet<MapFavouriteRef> answered;
    for (const QJsonValue &entry : assets.toArray())
        readFavouriteAsset(entry, batch, answered, progress);
    for (const QJsonValue &entry : unavailable.toArray())
        readUnavailable(entry, batch, answered, progress);
    // Every answered reference is in the batch and none is counted twice, so equal sizes prove
    // that the whole batch was answered. With three references, two assets and one unavailable
    // entry pass, while two assets alone fail.
    if (answered.size() != batch.size())
        throw Violation();

    const QJsonValue interval = reply.value(QLatin1String("refresh_interval_seconds"));
    if (interval.isUndefined() || interval.isNull())
        return;
    if (!detail::isJsonInteger(interval) || interval.toInteger() < kMinRefreshSeconds
        || interval.toInteger() > kMaxRefreshSeconds)
        throw Violation();
    // The longest interval wins and the default is the floor, so a batch can slow the refresh down
    // but not speed it up. Replies of 200 and then 250 seconds leave at least 250.
    progress.interval = std::max(progress.interval, std::chrono::seconds(interval.toInteger()));
}

// One asset of the granted path: nullopt when the platform does not have it.
QCoro::Task<std::optional<LiveMapAsset>> readGrantedAsset(LiveMapApi &api, QString assetId,
                                                          QString pinned, LiveMapContext context)
{
    QPointer<LiveMapApi> guard(&api);
    co_await api.verifyCredential(pinned);
    requireApi(guard);
    const NativeRead read = co_await readNativeDocument(api, assetId, pinned, context);
    if (!read.failure)
        co_return detail::nativeAssetSnapshot(read.document, assetId);
    // Only 404 counts as "not there" and lets the other favourites go on. A 405 or any other
    // status fails the whole call, since it says nothing about this asset.
    if (read.failure->statusCode() == 404)
        co_return std::nullopt;
    throw *read.failure;
}

// Serves users who are not superusers. Each asset is read once by id, and the references are
// matched against the results afterwards, so the snapshot follows the order of the references and
// not the order in which replies arrive.
QCoro::Task<MapFavouritesSnapshot> fetchGrantedFavourites(LiveMapApi &api,
                                                          QList<MapFavouriteRef> references,
                                                          QString pinned, LiveMapContext context)
{
    // References to one asset under different clients share a single read: 7 for client 3, 7
    // account-wide and 9 give the ids 7 and 9.
    QStringList assetIds;
    for (const MapFavouriteRef &reference : references) {
        if (!assetIds.contains(reference.assetId()))
            assetIds.append(reference.assetId());
    }
    // All ids are checked before the first read starts, so one bad reference fails the call
    // without any asset requests.
    for (const QString &id : assetIds) {
        if (!detail::isNativeAssetIdentity(id))
            throw LiveMapException(kInvalidFavouriteReference);
    }
    QPointer<LiveMapApi> guard(&api);
    QHash<QString, std::optional<LiveMapAsset>> found;
    for (qsizetype start = 0; start < assetIds.size(); start += kGrantedReadsAtOnce) {
        const QStringList group = assetIds.mid(start, kGrantedReadsAtOnce);
        // Tasks start at once; awaiting them in turn waits for the group.
        std::vector<QCoro::Task<std::optional<LiveMapAsset>>> reads;
        for (const QString &id : group)
            reads.push_back(readGrantedAsset(api, id, pinned, context));
        // A failed read does not end the loop. The remaining tasks of the group are awaited first,
        // so none is still running when the error leaves this function, and then the earliest one
        // in group order is rethrown.
        std::exception_ptr firstError;
        for (qsizetype i = 0; i < group.size(); ++i) {
            try {
                found.insert(group[i], co_await reads[static_cast<std::size_t>(i)]);
            } catch (...) {
                if (!firstError)
                    firstError = std::current_exception();
            }
        }
        if (firstError)
            std::rethrow_exception(firstError);
        requireApi(guard);
    }
    co_await api.verifyCredential(pinned);

    QList<MapFavouriteAsset> assets;
    QSet<MapFavouriteRef> unavailable;
    for (const MapFavouriteRef &reference : references) {
        const std::optional<LiveMapAsset> &asset = found.value(reference.assetId());
        const std::optional<QString> owner = asset
            ? detail::jsonIdText(asset->json().value(QLatin1String("client_id")))
            : std::nullopt;
        // The read by id ignores the client, so ownership is compared here. If asset 7 has moved
        // to client 4, a reference to 7 for client 3 becomes unavailable, while an account-wide
        // reference to 7 still resolves.
        if (!asset || (reference.clientId() && owner != reference.clientId())) {
            unavailable.insert(reference);
            continue;
        }
        assets.append({reference, *asset, owner,
                       textOrEmpty(asset->json().value(QLatin1String("client_name")))});
    }
    co_return MapFavouritesSnapshot(std::move(assets), std::move(unavailable));
}

// --- Catalogue and profile ---

bool isUsableCategoryName(const QString &name)
{
    if (name.isEmpty() || name.size() > kMaxCategoryName)
        return false;
    // Control characters, including tab, line break and DEL, rule a name out. The caller has
    // already trimmed it, so this concerns characters inside the name.
    return std::none_of(name.cbegin(), name.cend(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

MapCategoryCatalog readCatalog(const LiveMapResponse &response)
{
    const QJsonObject reply = LiveMapApi::decodeJson(response);
    MapCategoryCatalog catalog;
    const QJsonValue categories = reply.value(QLatin1String("categories"));
    // A reply without a "categories" object gives an empty catalogue, not an error.
    if (!categories.isObject())
        return catalog;
    const QJsonObject byId = categories.toObject();
    // QJsonObject sorts its keys, so the platform's order has to be recovered from the raw reply
    // text. A key written twice keeps its first place.
    QStringList keys = detail::jsonObjectKeysInOrder(
        detail::jsonObjectMemberText(response.body, QStringLiteral("categories")));
    keys.removeDuplicates();
    // If the keys found in the text do not match the parsed object in number, the parsed object is
    // trusted and its sorted order is used.
    if (keys.size() != byId.size())
        keys = byId.keys();
    // The limit applies to the keys looked at, so entries that are skipped below count towards the
    // 10000 too.
    for (const QString &key : keys.first(std::min(keys.size(), kMaxCatalogEntries))) {
        const std::optional<QString> id = normalizeMapCategoryId(key);
        const QJsonValue value = byId.value(key);
        const QJsonValue name = value.toObject().value(QLatin1String("name"));
        // One unusable entry is skipped and the rest are kept. A value that is not an object ends
        // up here as well, since toObject() makes it an empty object without a name.
        if (!id || !name.isString())
            continue;
        const QString trimmed = name.toString().trimmed();
        if (isUsableCategoryName(trimmed))
            catalog.insert(*id, trimmed);
    }
    return catalog;
}

QString profileHtml(const LiveMapResponse &response)
{
    try {
        return detail::decodeByContentType(response.body,
                                           response.header("content-type").value_or(QByteArray()));
    } catch (const LiveMapFormatException &) {
        throw LiveMapException(kProfileUnverified);
    }
}

// Finds the user id in the query of the history iframes on the profile page. The page must point
// to exactly one id: two frames with 42 give 42, while frames with 42 and 43, or no matching
// frame, fail.
qint64 readOwnProfileId(const LiveMapApi &api, const HtmlDocument &document)
{
    QSet<qint64> userIds;
    for (const HtmlElement &frame : document.querySelectorAll(u"iframe[src]")) {
        const QString source = frame.attribute(u"src").value_or(QString());
        const QUrl reference(source, QUrl::StrictMode);
        if (!reference.isValid())
            throw LiveMapFormatException(QStringLiteral("Invalid profile frame address."));
        // A relative src is completed with the api's origin before the comparison, so both
        // relative and absolute addresses are judged by the host they really lead to.
        const QUrl resolved = api.origin().resolved(reference);
        if (!api.sameOrigin(resolved) || resolved.path() != u"/website-user-history/")
            continue;
        const QUrlQuery query(resolved);
        const QStringList values
            = query.allQueryItemValues(QStringLiteral("website_user_id"), QUrl::FullyDecoded);
        // On a matching frame a missing or repeated parameter is ambiguous and fails the call
        // instead of picking a value.
        if (values.size() != 1)
            throw LiveMapException(kProfileUnverified);
        if (!MapFavouriteRef::isValidId(values.first()))
            continue;
        bool fits = false;
        const qint64 userId = values.first().toLongLong(&fits);
        // toLongLong returns 0 for a number too large for qint64, so `fits` has to be tested
        // before the value is used.
        if (!fits)
            throw LiveMapException(kProfileUnverified);
        userIds.insert(userId);
    }
    if (userIds.size() != 1)
        throw LiveMapException(kProfileUnverified);
    return *userIds.cbegin();
}

} // namespace

void MapCategoryCatalog::insert(const QString &id, const QString &name)
{
    // Must run before the name is stored, because afterwards the id would always be found and
    // would never reach m_ids.
    if (!m_names.contains(id))
        m_ids.append(id);
    m_names.insert(id, name);
}

std::optional<QString> MapCategoryCatalog::name(const QString &id) const
{
    const auto it = m_names.constFind(id);
    if (it == m_names.cend())
        return std::nullopt;
    return *it;
}

QCoro::Task<QList<LiveMapAsset>> fetchAssets(LiveMapApi &api, LiveMapContext context)
{
    QPointer<LiveMapApi> guard(&api);
    const LiveMapResponse response
        = co_await postForResponse(api, kLastLocation, fleetRequestBody(QStringLiteral("0")),
                                   std::move(context), kMaxFleetBytes);
    requireApi(guard);
    co_return detail::decodeFleetReply(response);
}

QCoro::Task<LiveMapAsset> fetchAsset(LiveMapApi &api, MapFavouriteRef reference,
                                     LiveMapContext context)
{
    if (reference.clientId())
        co_return co_await fetchClientAsset(api, reference.assetId(), *reference.clientId(),
                                            std::move(context));
    co_return co_await fetchNativeAsset(api, reference.assetId(), std::move(context));
}

QCoro::Task<MapFavouritesSnapshot>
fetchFavourites(LiveMapApi &api, QList<MapFavouriteRef> references, LiveMapContext context)
{
    QList<MapFavouriteRef> distinct;
    QSet<MapFavouriteRef> seen;
    for (const MapFavouriteRef &reference : references) {
        if (seen.contains(reference))
            continue;
        seen.insert(reference);
        distinct.append(reference);
        // Tested after each append, so the call stops at distinct reference 10001 without going
        // through the rest of the list.
        if (distinct.size() > kMaxFavourites)
            throw LiveMapArgumentException(QStringLiteral("refs"),
                                           QStringLiteral("Too many favourite assets"));
    }
    // No references means no requests at all, not even for the session.
    if (distinct.isEmpty())
        co_return MapFavouritesSnapshot();

    QPointer<LiveMapApi> guard(&api);
    const QString pinned = co_await api.readSession();
    requireApi(guard);
    const LiveMapBootstrap bootstrap = co_await api.bootstrap(false, context);
    requireApi(guard);
    // Confirms that the login is unchanged since the session was read, so the superuser flag that
    // picks the path below belongs to the pinned session.
    co_await api.verifyCredential(pinned);
    requireApi(guard);
    if (!bootstrap.superuser)
        co_return co_await fetchGrantedFavourites(api, std::move(distinct), pinned,
                                                  std::move(context));

    FavouritesProgress progress;
    // 1200 references go out as batches of 500, 500 and 200, one after the other. A failure in any
    // batch fails the whole call, with no partial snapshot.
    for (qsizetype start = 0; start < distinct.size(); start += kFavouritesBatch) {
        const QList<MapFavouriteRef> batch = distinct.mid(start, kFavouritesBatch);
        QJsonObject reply;
        std::optional<LiveMapException> failure;
        try {
            reply = co_await api.postJson(kNativeFavourites, favouritesRequestBody(batch), context);
        } catch (const LiveMapException &error) {
            failure = error;
        }
        requireApi(guard);
        if (failure && isMissingEndpoint(*failure))
            throw withStatus(kFavouritesNeedUpdate, failure->statusCode());
        if (failure)
            throw *failure;
        co_await api.verifyCredential(pinned);
        requireApi(guard);
        try {
            readFavouritesReply(reply, batch, progress);
        } catch (const Violation &) {
            // Both kinds of validation failure become one message, so Violation does not leave
            // this file.
            throw LiveMapException(kInvalidFavourites);
        } catch (const LiveMapFormatException &) {
            throw LiveMapException(kInvalidFavourites);
        }
    }
    co_return MapFavouritesSnapshot(std::move(progress.assets), std::move(progress.unavailable),
                                    progress.interval);
}

QCoro::Task<MapCategoryCatalog> fetchCategoryCatalog(LiveMapApi &api, LiveMapContext context)
{
    QPointer<LiveMapApi> guard(&api);
    const QString pinned = co_await api.readSession();
    requireApi(guard);
    co_await api.verifyCredential(pinned);
    requireApi(guard);
    LiveMapRequestOptions options;
    options.session = pinned;
    // Passing no client lifts any client scope from the caller's context, because the catalogue
    // belongs to the account.
    options.context = api.mapClientContext(std::nullopt, std::move(context));
    LiveMapResponse response;
    // An exception_ptr keeps an error of any type intact until the session has been verified; a
    // changed login is then reported ahead of the request's own failure.
    std::exception_ptr failure;
    try {
        response = co_await api.request("GET", kAllOtherData, std::move(options));
    } catch (...) {
        failure = std::current_exception();
    }
    requireApi(guard);
    co_await api.verifyCredential(pinned);
    if (failure)
        std::rethrow_exception(failure);
    co_return readCatalog(response);
}

QCoro::Task<qint64> fetchOwnProfileId(LiveMapApi &api, LiveMapContext context)
{
    QPointer<LiveMapApi> guard(&api);
    LiveMapRequestOptions options;
    options.html = true;
    options.context = std::move(context);
    const LiveMapResponse response = co_await api.request("GET", kProfile, std::move(options));
    requireApi(guard);
    const QFuture<std::optional<HtmlDocument>> parsing
        = HtmlDocument::parseInBackground(profileHtml(response));
    const std::optional<HtmlDocument> page = co_await parsing;
    // Needed again after the parse, because readOwnProfileId uses the api's origin to resolve the
    // frame addresses.
    requireApi(guard);
    if (!page)
        throw LiveMapException(kProfileUnverified);
    co_return readOwnProfileId(api, *page);
}

QCoro::Task<QJsonObject> nativePreferences(LiveMapApi &api, QString cursor,
                                           std::optional<QJsonArray> operations,
                                           LiveMapContext context)
{
    QPointer<LiveMapApi> guard(&api);
    const QString pinned = co_await api.readSession();
    requireApi(guard);
    std::optional<LiveMapBootstrap> bootstrap;
    // Whether `operations` is set decides between read and write, not whether it holds entries: an
    // empty array is still sent as a POST. Only the write needs the bootstrap, for its CSRF token.
    if (operations) {
        bootstrap = co_await api.bootstrap(false, context);
        requireApi(guard);
    }
    co_await api.verifyCredential(pinned);
    requireApi(guard);
    QJsonObject reply;
    if (!operations) {
        reply = co_await api.getJsonWithSession(kNativePreferences, pinned, cursorQuery(cursor),
                                                std::move(context));
    } else {
        LiveMapRequestOptions options;
        options.body = preferencesWriteBody(cursor, *operations);
        options.csrf = bootstrap->csrfToken;
        options.session = pinned;
        options.context = std::move(context);
        const LiveMapResponse response
            = co_await api.request("POST", kNativePreferences, std::move(options));
        reply = LiveMapApi::decodeJson(response);
    }
    requireApi(guard);
    // The reply is returned only if the session is still the pinned one, so preferences of one
    // account are not applied to another after a login change.
    co_await api.verifyCredential(pinned);
    co_return reply;
}

namespace detail {

QList<LiveMapAsset> decodeFleetReply(const LiveMapResponse &response)
{
    std::optional<QList<LiveMapAsset>> assets = readFleetJson(response.body);
    if (!assets)
        throw LiveMapException(kInvalidFleet);
    return std::move(*assets);
}

bool isNativeAssetIdentity(const QString &text)
{
    // The length test comes first and keeps the number at ten digits or fewer, which always fits a
    // qint64. 2147483647 is accepted and 2147483648 is not.
    return text.size() <= 10 && MapFavouriteRef::isValidId(text)
        && text.toLongLong() <= std::numeric_limits<qint32>::max();
}

LiveMapAsset nativeAssetSnapshot(const QJsonObject &document, const QString &assetId)
{
    const QJsonValue version = document.value(QLatin1String("version"));
    const QJsonValue echoedId = document.value(QLatin1String("asset_id"));
    const QJsonValue clientId = document.value(QLatin1String("client_id"));
    const QJsonValue clientName = document.value(QLatin1String("client_name"));
    const QJsonValue data = document.value(QLatin1String("data"));
    // The owner may be null for an asset without a client, but a client id that is present must
    // obey the same limits as an asset id.
    const bool clientOk
        = clientId.isNull() || (clientId.isString() && isNativeAssetIdentity(clientId.toString()));
    if (!isJsonInteger(version) || version.toInteger() != 1 || !echoedId.isString()
        || echoedId.toString() != assetId || !document.contains(QLatin1String("client_id"))
        || !clientOk || !clientName.isString() || !data.isObject())
        throw LiveMapException(kInvalidAssetDocument);

    QJsonObject copy = data.toObject();
    for (const char *key : {"id", "asset_id"}) {
        // Stricter than echoes(): the test is whether the key exists, so an explicit null is
        // compared as well and not treated as absent.
        if (copy.contains(QLatin1String(key))
            && jsonIdText(copy.value(QLatin1String(key))) != assetId)
            throw LiveMapException(kInvalidAssetDocument);
    }
    if (copy.contains(QLatin1String("client_id"))) {
        const QJsonValue dataClient = copy.value(QLatin1String("client_id"));
        // Ids are compared as text, so 12 inside the data matches "12" outside. Without an owner
        // outside, the inner value must be null too.
        const bool matches = clientId.isNull() ? dataClient.isNull()
                                               : jsonIdText(dataClient) == clientId.toString();
        if (!matches)
            throw LiveMapException(kInvalidAssetDocument);
    }
    copy.insert(QStringLiteral("client_id"), clientId);
    copy.insert(QStringLiteral("client_name"), clientName);
    return LiveMapAsset::fromJson(assetId, std::move(copy));
}

} // namespace detail
