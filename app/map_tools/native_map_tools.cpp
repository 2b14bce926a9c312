/*
 * Loads and holds the data of one map scope through coroutines that can be overtaken while they
 * wait. A load notes a generation number before it waits and applies its result only if the object
 * still exists and the number is unchanged; resetScope(), loadStats() and resolveBucket() raise
 * these numbers. setScope() comes first, since the capabilities and tile descriptors the other
 * loads need come from its context. Site and delivery loads share one busy flag through beginRun()
 * and endRun(), while statistics tiles and bucket openings run beside them.
 */
#include "app/map_tools/native_map_tools.h"

#include "app/storage/ordered_json.h"

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_bootstrap.h"
#include "app/platform_data/map_stats_endpoints.h"

#include <QJsonArray>

#include <algorithm>
#include <chrono>

namespace {

const QString kContextPath = QStringLiteral("/map-view/native-context/");
const QString kOtherDataPath = QStringLiteral("/map-view/all-other-data/");
const QString kSitesPath = QStringLiteral("/scheduling/deliveries/sites-data/");
const QString kDeliveriesPath = QStringLiteral("/scheduling/deliveries/map-data/");
constexpr auto kStatsFreshFor = std::chrono::seconds(120);

// The QPointer turns null when the API object is destroyed, which can happen during any await, so
// this is checked again before the API is used after one.
void requireApi(const QPointer<LiveMapApi> &api)
{
    if (!api)
        throw LiveMapStateException(QStringLiteral("Live map API is closed."));
}

void requireCapability(bool capable, const QString &message)
{
    if (!capable)
        throw LiveMapException(message);
}

// A change the platform did not confirm is a failure with its message.
void requireConfirmed(const QJsonObject &reply)
{
    // Only a JSON true confirms: a missing "ok", 1 or "true" all count as refused. A reply of
    // {"ok": false, "error": "Name taken"} throws "Name taken".
    if (reply.value(u"ok") == QJsonValue(true))
        return;
    const QJsonValue message = reply.value(u"error");
    throw LiveMapException(message.isUndefined() || message.isNull()
                               ? QStringLiteral("The change was not confirmed.")
                               : mapText(message));
}

// A QSet has no fixed order, so the ids are sorted to give equal sets equal keys: {b, a} and {a,
// b} both become "a,b".
QString statsKeyOf(const QSet<QString> &ids)
{
    QStringList sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(u',');
}

} // namespace

const QString NativeMapTools::kLoadFailed = QStringLiteral("Map tools could not load. Try again.");

MapFleetTile MapFleetTile::fromJson(const QJsonObject &reply, const QSet<QString> &ids)
{
    MapFleetTile tile;
    tile.title = mapText(reply.value(u"title"));
    const QJsonValue tileKey = reply.value(u"tile");
    // Taken by value because the reply's "tile" is written into each bucket, replacing one the
    // bucket may already carry.
    for (QJsonObject bucket : mapObjects(reply.value(u"buckets"))) {
        bucket.insert(QStringLiteral("tile"), tileKey);
        tile.buckets.append(MapFleetBucket::fromJson(bucket, ids));
    }
    tile.context = reply.value(u"context").toObject();
    return tile;
}

NativeMapTools::NativeMapTools(LiveMapApi *api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{ }

NativeMapTools::~NativeMapTools()
{
    dispose();
}

// Raising all three generations makes every waiting load stale, so none writes its result after
// this. No changed() follows, as _notify() is silent once disposed. A second call does nothing,
// which lets the destructor call it again.
void NativeMapTools::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_scopeGeneration;
    ++m_statsGeneration;
    ++m_bucketGeneration;
}

void NativeMapTools::_notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

// Puts everything back to the state of a fresh scope before the single changed(), so listeners
// never see the new scope with old data. The generations go up here, which drops the loads still
// waiting for the previous scope.
void NativeMapTools::resetScope(std::optional<QString> scope, bool loading)
{
    m_scope = std::move(scope);
    ++m_scopeGeneration;
    ++m_statsGeneration;
    ++m_bucketGeneration;
    m_statsKey.clear();
    m_statsLoadedAt.reset();
    m_webStats = false;
    m_otherData.reset();
    m_otherDataText.clear();
    m_context.reset();
    m_geofences.clear();
    m_sites.clear();
    m_notifications.clear();
    m_recipients.clear();
    m_deliveries.clear();
    m_statsTiles.clear();
    m_statsErrors.clear();
    m_error.reset();
    m_bucketError.reset();
    m_resolvingBucket.reset();
    m_sessionExpired = false;
    showSites = false;
    showDeliveries = false;
    showGeofences = false;
    m_loadingStats = false;
    // Frees the runner for the new scope at once. The old run cannot disturb it later, because
    // runSucceeded() returns for a stale generation without touching the flag.
    m_busy = false;
    m_deliveryDate = QDate::currentDate();
    m_loadingContext = loading;
    _notify();
}

void NativeMapTools::clearScope()
{
    if (!m_disposed)
        resetScope(std::nullopt, false);
}

// Must be called with a real exception. An ended session is recorded even when `showMessage` is
// false; tiles and buckets use that, since they keep their own notes and must not overwrite
// error().
void NativeMapTools::failure(const std::exception_ptr &error, bool showMessage)
{
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException &exception) {
        if (exception.sessionExpired())
            m_sessionExpired = true;
        if (showMessage)
            m_error = exception.message();
    } catch (...) {
        if (showMessage)
            m_error = kLoadFailed;
    }
}

namespace {

// The document only names things: without it the tools still work, unless
// the session ended.
QCoro::Task<LiveMapResponse> loadOtherData(QPointer<LiveMapApi> api)
{
    requireApi(api);
    try {
        LiveMapResponse reply = co_await api->request("GET", kOtherDataPath);
        // The decoded value is dropped: this only tests the body here, so that a LiveMapException
        // from decoding leads to the empty document below and setScope() receives a body that has
        // already been decoded once.
        LiveMapApi::decodeJson(reply);
        co_return reply;
    } catch (const LiveMapException &exception) {
        if (exception.sessionExpired())
            throw;
    }
    LiveMapResponse none;
    none.body = "{}";
    co_return none;
}

} // namespace

QCoro::Task<> NativeMapTools::setScope(QString scope)
{
    // A failed load leaves neither a context nor the loading flag, so asking for the same scope
    // again gets past this check and retries.
    if (m_disposed || (m_scope == scope && (m_context || m_loadingContext)))
        co_return;
    resetScope(scope, true);
    const quint64 generation = m_scopeGeneration;
    QPointer<NativeMapTools> self(this);
    std::exception_ptr error;
    QJsonObject context;
    LiveMapResponse otherData;
    // Both start now; each is awaited, so neither outlives the scope's turn.
    QCoro::Task<QJsonObject> loading = loadContext(generation);
    QCoro::Task<LiveMapResponse> naming = loadOtherData(m_api);
    try {
        context = co_await loading;
    } catch (...) {
        // Kept rather than handled, so that the second task is still awaited. When both fail, the
        // context's error is the one reported.
        error = std::current_exception();
    }
    try {
        otherData = co_await naming;
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    // `self` is tested first: once the object is gone, even reading m_disposed would be invalid.
    if (!self || m_disposed || generation != m_scopeGeneration)
        co_return;
    if (error) {
        failure(error);
    } else {
        // Set only when both loads succeeded. A session that ended while loading the document
        // therefore leaves no context, and the scope counts as not loaded.
        m_context = context;
        setOtherData({LiveMapApi::decodeJson(otherData), otherData.body});
    }
    m_loadingContext = false;
    _notify();
}

QCoro::Task<QJsonObject> NativeMapTools::loadContext(quint64 generation)
{
    QPointer<NativeMapTools> self(this);
    requireApi(m_api);
    std::optional<QJsonObject> context;
    try {
        QJsonObject reply = co_await m_api->getJson(kContextPath);
        context = reply;
    } catch (const LiveMapException &exception) {
        // A stale load ends with an empty object, which setScope() discards by the same generation
        // test. The success path needs no such check, as it reads no member after the await.
        if (!self || m_disposed || generation != m_scopeGeneration)
            co_return QJsonObject();
        // Only a 404 means that the platform lacks this path; other failures go on to setScope().
        // The fallback stands after the handler because co_await is not allowed inside a catch
        // block.
        if (exception.sessionExpired() || exception.statusCode() != 404)
            throw;
    }
    if (context)
        co_return *context;
    // A platform without the native context: its map page's tiles.
    requireApi(m_api);
    const LiveMapBootstrap bootstrap = co_await m_api->bootstrap();
    QJsonArray tiles;
    for (const MapStatsTileDescriptor &tile : bootstrap.statsTiles)
        tiles.append(
            QJsonObject {{QStringLiteral("key"), tile.key}, {QStringLiteral("title"), tile.title}});
    QJsonArray buckets;
    for (const MapStatsBucketDescriptor &bucket : bootstrap.statsBuckets)
        buckets.append(QJsonObject {{QStringLiteral("tile"), bucket.tile},
                                    {QStringLiteral("metric"), bucket.metric},
                                    {QStringLiteral("label"), bucket.label}});
    // This context has no "capabilities", so capable() is false for every name and the site and
    // delivery loads are refused. "web_stats" makes loadStats() skip the native statistics.
    QJsonObject fallback {{QStringLiteral("web_stats"), true},
                          {QStringLiteral("fleet_tiles"), tiles},
                          {QStringLiteral("fleet_buckets"), buckets}};
    co_return fallback;
}

bool NativeMapTools::capable(const QString &name) const
{
    if (!m_context)
        return false;
    const QJsonValue value = m_context->value(u"capabilities").toObject().value(name);
    // Only a JSON true grants the right; "true", 1 or a missing entry do not.
    return value.isBool() && value.toBool();
}

QList<QJsonObject> NativeMapTools::tileDescriptors() const
{
    if (!m_context)
        return {};
    return mapObjects(m_context->value(u"fleet_tiles"));
}

bool NativeMapTools::statsCurrent(quint64 scopeGeneration, quint64 statsGeneration) const
{
    return !m_disposed && scopeGeneration == m_scopeGeneration
        && statsGeneration == m_statsGeneration;
}

QCoro::Task<> NativeMapTools::loadStats(QList<LiveMapAsset> assets, bool force)
{
    if (m_disposed || !m_context)
        co_return;
    QSet<QString> ids;
    for (const LiveMapAsset &asset : assets)
        ids.insert(asset.id());
    const QString key = statsKeyOf(ids);
    const bool fresh
        = m_statsLoadedAt && std::chrono::milliseconds(m_statsLoadedAt->elapsed()) < kStatsFreshFor;
    // With the same ids, a call 119 s after the last load is skipped and one at 120 s loads again.
    // Other ids always load, even while a load is running.
    if (!force && key == m_statsKey && (m_loadingStats || fresh))
        co_return;
    m_statsKey = key;
    // Makes the tiles of an earlier load stale, so that they cannot mix with the ones requested
    // now.
    const quint64 statsGeneration = ++m_statsGeneration;
    const quint64 scopeGeneration = m_scopeGeneration;
    // A bucket opening of the previous tiles no longer applies.
    ++m_bucketGeneration;
    m_bucketError.reset();
    m_resolvingBucket.reset();
    // Only ever switched on here. A flag that loadTile() set after a 404 also stays until
    // resetScope() clears it.
    if (m_context->value(u"web_stats").toBool(false))
        m_webStats = true;
    m_statsTiles.clear();
    m_statsErrors.clear();
    m_loadingStats = true;
    _notify();
    QPointer<NativeMapTools> self(this);
    // No assets means no requests: the load then ends at once with no tiles and still counts as
    // fresh. Otherwise the tasks all start in the first loop and the second only waits for them,
    // using nothing but locals in case the object is destroyed meanwhile.
    if (!ids.isEmpty()) {
        // Every tile at once; each settles its own failure.
        std::vector<QCoro::Task<>> tiles;
        for (const QJsonObject &descriptor : tileDescriptors())
            tiles.push_back(loadTile(descriptor, ids, force, scopeGeneration, statsGeneration));
        for (QCoro::Task<> &tile : tiles)
            co_await tile;
    }
    // A newer load owns the loading flag by now, so a stale one leaves without clearing it.
    if (!self || !statsCurrent(scopeGeneration, statsGeneration))
        co_return;
    m_loadingStats = false;
    // The 120 s run from the end of the load, and failed tiles count too: without `force` they are
    // not asked for again earlier for the same ids.
    m_statsLoadedAt.emplace();
    m_statsLoadedAt->start();
    _notify();
}

// The arguments are taken by value so that they live in the coroutine while it waits. Each tile
// emits its own changed(), so tiles show up as they arrive.
QCoro::Task<> NativeMapTools::loadTile(QJsonObject descriptor, QSet<QString> ids, bool force,
                                       quint64 scopeGeneration, quint64 statsGeneration)
{
    QPointer<NativeMapTools> self(this);
    const QString key = mapText(descriptor.value(u"key"));
    const QString title = mapText(descriptor.value(u"title"));
    std::exception_ptr error;
    std::optional<QJsonObject> reply;
    try {
        requireApi(m_api);
        // Tiles started together may each meet the 404 and fall back by themselves; a later load
        // goes straight to the web statistics.
        if (!m_webStats) {
            try {
                QJsonObject native = co_await fetchNativeMapStatsTile(*m_api, key, ids, force);
                reply = native;
            } catch (const LiveMapException &exception) {
                if (exception.sessionExpired() || exception.statusCode() != 404)
                    throw;
            }
            if (!self || !statsCurrent(scopeGeneration, statsGeneration))
                co_return;
            // The platform has no native statistics: the map page's, from now on.
            if (!reply)
                m_webStats = true;
        }
        if (!reply) {
            requireApi(m_api);
            QJsonObject web = co_await fetchWebMapStatsTile(*m_api, key, ids, force);
            reply = web;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !statsCurrent(scopeGeneration, statsGeneration))
        co_return;
    // A reply that arrived can still be unusable: it must be "ready" and name the tile that was
    // asked for. Anything else leaves a note such as "Could not load Fuel.", with the key in place
    // of an empty title.
    if (!error && reply && reply->value(u"state").toString() == u"ready"
        && reply->value(u"tile").toString() == key) {
        m_statsTiles.insert(key, MapFleetTile::fromJson(*reply, ids));
        _notify();
        co_return;
    }
    m_statsErrors.insert(key,
                         QStringLiteral("Could not load %1.").arg(title.isEmpty() ? key : title));
    if (error)
        failure(error, false);
    _notify();
}

bool NativeMapTools::bucketCurrent(quint64 scopeGeneration, quint64 bucketGeneration) const
{
    return !m_disposed && scopeGeneration == m_scopeGeneration
        && bucketGeneration == m_bucketGeneration;
}

QCoro::Task<std::optional<MapFleetBucket>> NativeMapTools::resolveBucket(MapFleetBucket bucket,
                                                                         QList<LiveMapAsset> assets)
{
    QSet<QString> ids;
    for (const LiveMapAsset &asset : assets)
        ids.insert(asset.id());
    // One opening at a time: while m_resolvingBucket is set, even a bucket that needs no request
    // is turned away.
    if (m_disposed || m_resolvingBucket || ids.isEmpty())
        co_return std::nullopt;
    if (bucket.resolved())
        co_return bucket.intersect(ids);
    const quint64 scopeGeneration = m_scopeGeneration;
    const quint64 statsGeneration = m_statsGeneration;
    const quint64 bucketGeneration = ++m_bucketGeneration;
    m_resolvingBucket = bucket.tile() + u':' + bucket.metric();
    m_bucketError.reset();
    _notify();
    QPointer<NativeMapTools> self(this);
    std::exception_ptr error;
    std::optional<QJsonObject> reply;
    try {
        requireApi(m_api);
        QJsonObject answer
            = co_await resolveWebMapStatsBucket(*m_api, bucket.tile(), bucket.metric());
        reply = answer;
    } catch (...) {
        error = std::current_exception();
    }
    // A stale opening must not clear m_resolvingBucket, which a newer opening may have set since.
    if (!self || !bucketCurrent(scopeGeneration, bucketGeneration))
        co_return std::nullopt;
    std::optional<MapFleetBucket> result;
    // The answer must repeat the tile and metric asked for and hold a list of ids; otherwise it
    // counts as a failure, even without an exception.
    if (!error && statsGeneration == m_statsGeneration && reply
        && reply->value(u"tile").toString() == bucket.tile()
        && reply->value(u"metric").toString() == bucket.metric()
        && reply->value(u"ids").isArray()) {
        // The label comes from the bucket that was clicked, replacing one in the answer, so the
        // opened bucket keeps its name.
        QJsonObject named = *reply;
        named.insert(QStringLiteral("label"), bucket.label());
        result = MapFleetBucket::fromJson(named, ids);
    } else {
        m_bucketError = QStringLiteral("Could not open %1. Try again.").arg(bucket.label());
        if (error)
            failure(error, false);
    }
    m_resolvingBucket.reset();
    _notify();
    co_return result;
}

// The returned generation belongs to the scope at the start of the run and must be handed to
// runSucceeded(). Each run that gets one holds the busy flag until endRun() or a change of scope.
std::optional<quint64> NativeMapTools::beginRun()
{
    if (m_disposed || m_busy)
        return std::nullopt;
    m_busy = true;
    m_error.reset();
    _notify();
    return m_scopeGeneration;
}

// On failure it stores the message and ends the run itself. On success the flag stays set, so the
// caller can store its data before endRun().
bool NativeMapTools::runSucceeded(quint64 generation, const std::exception_ptr &error)
{
    if (m_disposed || generation != m_scopeGeneration)
        return false;
    if (!error)
        return true;
    failure(error);
    endRun();
    return false;
}

void NativeMapTools::endRun()
{
    m_busy = false;
    _notify();
}

QCoro::Task<std::optional<QList<NativeMapTools::Reply>>>
NativeMapTools::runRequests(QList<Request> requests)
{
    const std::optional<quint64> run = beginRun();
    if (!run)
        co_return std::nullopt;
    QPointer<NativeMapTools> self(this);
    std::exception_ptr error;
    std::vector<QCoro::Task<Reply>> sending;
    // send() starts at once and its exceptions surface only at the await below, so a refused
    // request does not stop the others from being sent.
    for (const Request &request : requests)
        sending.push_back(send(request));
    QList<Reply> replies;
    for (QCoro::Task<Reply> &each : sending) {
        try {
            replies.append(co_await each);
        } catch (...) {
            // The loop goes on after a failure so that every request has finished before the run
            // ends; the first error in request order is kept.
            if (!error)
                error = std::current_exception();
        }
    }
    if (!self || !runSucceeded(*run, error))
        co_return std::nullopt;
    co_return replies;
}

QCoro::Task<NativeMapTools::Reply> NativeMapTools::send(Request request)
{
    // Checked before anything is sent. An empty capability means the request needs no right.
    if (!request.capability.isEmpty())
        requireCapability(capable(request.capability), request.denied);
    requireApi(m_api);
    if (!request.body) {
        LiveMapRequestOptions options {.query = request.query};
        const LiveMapResponse response = co_await m_api->request("GET", request.path, options);
        co_return Reply {LiveMapApi::decodeJson(response), response.body};
    }
    QJsonObject reply = co_await m_api->postJson(request.path, *request.body);
    requireConfirmed(reply);
    // The text stays empty for a POST; only a GET keeps the body as written.
    co_return Reply {reply, {}};
}

void NativeMapTools::setOtherData(const Reply &reply)
{
    m_otherData = reply.json;
    m_otherDataText = reply.text;
}

MapChoices NativeMapTools::otherDataChoices(const QString &kind) const
{
    if (!m_otherData)
        return {};
    // Read from the text because QJsonObject sorts its keys: sites written as "9", "10" would come
    // back as "10", "9". The text is parsed again on each call.
    const std::optional<OrderedJsonMembers> members = orderedJsonMembers(m_otherDataText);
    if (!members)
        return {};
    for (const auto &[key, text] : *members) {
        if (key == kind)
            return mapChoices(text);
    }
    return {};
}

QCoro::Task<bool> NativeMapTools::loadSites(bool reveal)
{
    QList<Request> requests {
        {kSitesPath, std::nullopt, std::nullopt, QStringLiteral("customer_sites"),
         QStringLiteral("Customer sites are not available for this account.")}};
    const std::optional<QList<Reply>> replies = co_await runRequests(requests);
    // No replies also covers a destroyed object, so no member is touched in that case. After a
    // failure within the same scope the earlier sites stay as they were.
    if (!replies)
        co_return false;
    m_sites = mapLocatedSites(replies->first().json);
    // False leaves the layer as it is; it does not hide it.
    if (reveal)
        showSites = true;
    endRun();
    co_return true;
}

QCoro::Task<bool> NativeMapTools::loadDeliveries(QDate day, bool reveal)
{
    const LiveMapQuery query {{QStringLiteral("date"), day.toString(Qt::ISODate)}};
    QList<Request> requests {
        {kDeliveriesPath, query, std::nullopt, QStringLiteral("deliveries"),
         QStringLiteral("Delivery routes are not available for this account.")}};
    const std::optional<QList<Reply>> replies = co_await runRequests(requests);
    if (!replies)
        co_return false;
    m_deliveries = mapDeliveryGroups(replies->first().json);
    // Changed together with the routes and only on success, so the date always names the day of
    // the routes held. Both are stored before endRun(), whose changed() announces them.
    m_deliveryDate = day;
    if (reveal)
        showDeliveries = true;
    endRun();
    co_return true;
}
