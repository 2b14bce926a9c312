/*
 * Looks up addresses and fuel stations for the places of one activity item. resolve() starts
 * resolvePlace() for each place; that goes through cached() to a lookup, and the lookup through
 * get(), which queues the request and sends it. The coroutines share one State by shared_ptr, so
 * they can outlive the repository. Shared results sit in latches, which let several callers wait
 * for one piece of work. The session is checked again after waits, so hiding the view or calling
 * dispose() ends a lookup at its next check.
 */
#include "app/asset_inspector/activity/native_asset_activity_location_repository.h"

#include "app/asset_inspector/activity/native_asset_activity_session.h"
#include "app/asset_inspector/asset_address_reply.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "toolkit/foundation/latch.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

const QString kLookupUnavailable = u"Address lookup is unavailable."_s;
const QString kAddressPath = u"/search/geocode/v6/reverse"_s;
const QString kStationPath = u"/search/searchbox/v1/category/gas_station"_s;

constexpr milliseconds kRequestSpacing(125);
constexpr qint64 kMaxReplyBytes = 1024 * 1024;
// 150 m at 110,574 m a degree of latitude.
constexpr double kLatitudeSpan = 0.001356557599435672;
// Holds at the equator; lookUpStation() scales it by the cosine of the latitude.
constexpr double kMetresPerLongitudeDegree = 111'320;

// The fewest digits that read back as the same double, without an exponent, so 0.00001 is not sent
// as 1e-05.
QString shortest(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// Rounds to about a metre of latitude: 51.123456, -0.1 becomes "51.12346,-0.10000". Positions that
// share a key share the answer found for the exact coordinates of the first one.
QString positionKey(double latitude, double longitude)
{
    return QString::number(latitude, 'f', 5) + u',' + QString::number(longitude, 'f', 5);
}

double toRadians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

// Releases the next request of the chain however this one ends.
struct ChainRelease
{
    std::shared_ptr<Latch<>> latch;
    ~ChainRelease() { latch->complete(); }
};

} // namespace

// Held by every coroutine that works for the repository. A step that wakes after dispose()
// therefore still finds valid data, with `disposed` set.
struct NativeAssetActivityLocationRepository::State
{
    QPointer<LiveMapApi> api;
    std::function<bool()> isActive;
    std::optional<QString> expectedWebsiteUserId;
    Options options;
    std::shared_ptr<QNetworkAccessManager> network;
    // Keyed by positionKey(). An entry may still be pending, in which case later callers join the
    // lookup already running.
    QHash<QString, std::shared_ptr<Latch<std::optional<QString>>>> addresses;
    QHash<QString, std::shared_ptr<Latch<std::optional<AssetActivityStation>>>> stations;
    QList<QPointer<QNetworkReply>> inFlight;
    std::shared_ptr<Latch<QString>> pinnedSession;
    std::shared_ptr<Latch<QString>> token;
    // Stands for the end of the last queued request; it starts out released, so the first request
    // has nothing to wait for.
    std::shared_ptr<Latch<>> chainTail = Latch<>::released();
    std::optional<steady_clock::time_point> lastStart;
    bool disposed = false;

    // An empty isActive counts as not wanted.
    bool wanted() const { return !disposed && isActive && isActive(); }

    // The guard's callback holds a bare `this`, so a guard must stay within a coroutine that holds
    // the shared state.
    AssetActivitySessionGuard guard()
    {
        return AssetActivitySessionGuard(api, [this] { return wanted(); });
    }

    // A step cut short while the view was hidden is taken again once it is
    // shown, rather than answering with that failure for good.
    template<typename T>
    void forgetIfHidden(std::shared_ptr<Latch<T>> &slot, const std::shared_ptr<Latch<T>> &latch)
    {
        // A slot that already holds a newer latch is left alone.
        if (slot == latch && !wanted())
            slot.reset();
    }
};

namespace {

using RepositoryState = NativeAssetActivityLocationRepository::State;

// Started without being awaited: a QCoro task runs at once and goes on after its Task object is
// dropped. Its result and its exceptions reach others only through the latch.
QCoro::Task<void> pinSession(std::shared_ptr<RepositoryState> state,
                             std::shared_ptr<Latch<QString>> latch)
{
    try {
        const AssetActivitySessionGuard guard = state->guard();
        const QString session = co_await guard.readSession();
        latch->complete(session);
    } catch (...) {
        // Cleared before the latch fails, so that a waiter who asks again on that failure starts
        // afresh.
        state->forgetIfHidden(state->pinnedSession, latch);
        latch->fail(std::current_exception());
    }
}

// Active, the session pinned at the first check unchanged, still active.
QCoro::Task<void> verifySession(std::shared_ptr<RepositoryState> state)
{
    const AssetActivitySessionGuard guard = state->guard();
    guard.verifyActive();
    // The first check starts the reading and later ones wait on the same latch, so all of them
    // compare with one session.
    if (!state->pinnedSession) {
        state->pinnedSession = Latch<QString>::create();
        pinSession(state, state->pinnedSession);
    }
    const QString pinned = co_await Latch<QString>::wait(state->pinnedSession);
    co_await guard.verifySession(pinned);
}

// Fills the token latch, checking the session after each wait so that a token fetched across a
// change of account is never handed out. A failure while the view is shown stays in the slot, and
// later lookups get it without a new attempt.
QCoro::Task<void> prepareToken(std::shared_ptr<RepositoryState> state,
                               std::shared_ptr<Latch<QString>> latch)
{
    try {
        co_await verifySession(state);
        // The account's own id is compared as decimal text before the bootstrap is asked for the
        // token. Without an expected id this step is skipped.
        if (state->expectedWebsiteUserId) {
            const AssetActivitySessionGuard guard = state->guard();
            const qint64 own = co_await fetchOwnProfileId(guard.api());
            co_await verifySession(state);
            if (QString::number(own) != *state->expectedWebsiteUserId)
                throw LiveMapException(kActivityAccountChanged);
        }
        const AssetActivitySessionGuard guard = state->guard();
        const LiveMapBootstrap bootstrap = co_await guard.api().bootstrap();
        co_await verifySession(state);
        // The token goes into request URLs, so anything but the public form stops here, before
        // get() can use it.
        if (!detail::isMapboxPublicToken(bootstrap.mapboxToken))
            throw LiveMapFormatException(kLookupUnavailable);
        latch->complete(bootstrap.mapboxToken);
    } catch (...) {
        state->forgetIfHidden(state->token, latch);
        latch->fail(std::current_exception());
    }
}

// The token, or none when it cannot be had for reasons other than the
// session.
QCoro::Task<std::optional<QString>> tokenOf(std::shared_ptr<RepositoryState> state)
{
    if (!state->token) {
        state->token = Latch<QString>::create();
        prepareToken(state, state->token);
    }
    std::optional<QString> token;
    try {
        token = co_await Latch<QString>::wait(state->token);
    } catch (const LiveMapException &error) {
        // Another account's answer must fail the lookup, as an expired
        // session does; anything else only leaves the place unnamed.
        if (isAssetActivitySessionFailure(error) || error.message() == kActivityAccountChanged)
            throw;
    } catch (...) { }
    // The swallowed failure may have come from a hidden view or a changed session. This check
    // turns those into an error, so that only other causes leave the place unnamed.
    if (!token)
        co_await verifySession(state);
    co_return token;
}

// Measures from the start of the last request, not its end: 40 ms after it the wait is 85 ms, and
// from 125 ms on there is none.
QCoro::Task<void> spaceRequests(std::shared_ptr<RepositoryState> state)
{
    if (!state->lastStart)
        co_return;
    const auto since = duration_cast<milliseconds>(state->options.now() - *state->lastStart);
    if (since < kRequestSpacing)
        co_await state->options.sleep(kRequestSpacing - since);
}

// One GET of the map service: the reply object, or none for anything the
// service did wrong. Requests run one at a time in call order.
QCoro::Task<std::optional<QJsonObject>> get(std::shared_ptr<RepositoryState> state, QString path,
                                            QUrlQuery query)
{
    const std::optional<QString> token = co_await tokenOf(state);
    if (!token)
        co_return std::nullopt;
    // Nothing is awaited between reading the tail and replacing it, so two callers cannot queue
    // behind the same request. `release` lives until this coroutine ends, by return or exception,
    // so the next request starts only after that.
    const std::shared_ptr<Latch<>> previous = state->chainTail;
    const ChainRelease release {Latch<>::create()};
    state->chainTail = release.latch;
    co_await Latch<>::wait(previous);

    co_await verifySession(state);
    co_await spaceRequests(state);
    // The pause is a wait too, so the session is checked once more right before sending. lastStart
    // is set after it, so a request stopped by a check does not count as a start.
    co_await verifySession(state);
    state->lastStart = state->options.now();

    QUrl url = state->options.mapServiceOrigin;
    url.setPath(path);
    query.addQueryItem(u"access_token"_s, *token);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    // A redirect is not followed; its 3xx status then fails the test for 200 below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // dispose() drops the state's share of the manager. This one keeps the manager, and with it
    // the reply it owns, alive until the coroutine ends.
    const std::shared_ptr<QNetworkAccessManager> network = state->network;
    QNetworkReply *reply = network->get(request);
    state->inFlight.append(reply);
    bool oversize = false;
    // `oversize` lives in this coroutine's frame, which is suspended on the reply while progress
    // arrives. disconnect() below cuts the handler off before the frame goes.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, &oversize](qint64 received, qint64) {
                         if (received > kMaxReplyBytes) {
                             oversize = true;
                             reply->abort();
                         }
                     });
    // With the reply as its context, the timer is dropped when the reply is deleted.
    QTimer::singleShot(state->options.requestTimeout, reply, [reply] { reply->abort(); });
    // The timeout, the size limit and dispose() all act through abort(), which finishes the reply
    // with an error and so ends this wait.
    co_await reply;
    state->inFlight.removeAll(reply);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool received = reply->error() == QNetworkReply::NoError && status == 200 && !oversize;
    // Asks for one byte more than allowed to tell a full body from one that is too long: 1,048,576
    // bytes pass, 1,048,577 do not.
    const QByteArray body = received ? reply->read(kMaxReplyBytes + 1) : QByteArray();
    reply->disconnect();
    reply->deleteLater();

    // Comes before the empty answer below, so that a request aborted by dispose() fails instead of
    // passing for a place without an address.
    co_await verifySession(state);
    if (!received || body.size() > kMaxReplyBytes)
        co_return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        co_return std::nullopt;
    co_return document.object();
}

QCoro::Task<std::optional<QString>> lookUpAddress(std::shared_ptr<RepositoryState> state,
                                                  double latitude, double longitude)
{
    QUrlQuery query;
    query.addQueryItem(u"longitude"_s, shortest(longitude));
    query.addQueryItem(u"latitude"_s, shortest(latitude));
    query.addQueryItem(u"language"_s, u"en"_s);
    query.addQueryItem(u"limit"_s, u"1"_s);
    query.addQueryItem(u"types"_s, u"address"_s);
    const std::optional<QJsonObject> reply = co_await get(state, kAddressPath, query);
    co_return reply ? detail::readActivityAddressReply(*reply) : std::nullopt;
}

// Searches a box around the position. A degree of longitude shrinks towards the poles: at 60° the
// cosine is 0.5, a degree is 55,660 m, and the box needs twice the degrees it takes at the
// equator. Where the division would run towards zero, or the box would cross a pole or the 180°
// meridian, the answer is none and nothing is requested.
QCoro::Task<std::optional<AssetActivityStation>>
lookUpStation(std::shared_ptr<RepositoryState> state, double latitude, double longitude)
{
    const double c = std::abs(std::cos(toRadians(latitude)));
    if (c < 0.001)
        co_return std::nullopt;
    if (latitude - kLatitudeSpan < -90 || latitude + kLatitudeSpan > 90)
        co_return std::nullopt;
    const double span = detail::kActivityStationReachMetres / (c * kMetresPerLongitudeDegree);
    if (longitude - span < -180 || longitude + span > 180)
        co_return std::nullopt;
    QUrlQuery query;
    query.addQueryItem(u"proximity"_s, shortest(longitude) + u',' + shortest(latitude));
    // West, south, east, north.
    query.addQueryItem(u"bbox"_s,
                       QStringList {shortest(longitude - span), shortest(latitude - kLatitudeSpan),
                                    shortest(longitude + span), shortest(latitude + kLatitudeSpan)}
                           .join(u','));
    query.addQueryItem(u"limit"_s, u"25"_s);
    query.addQueryItem(u"language"_s, u"en"_s);
    const std::optional<QJsonObject> reply = co_await get(state, kStationPath, query);
    co_return reply ? detail::readActivityStationReply(*reply, latitude, longitude) : std::nullopt;
}

// Carries a lookup's outcome into its latch. An empty answer, which is also what a service failure
// gives, completes the latch and stays cached; only an exception forgets the entry.
template<typename T, typename Lookup, typename Forget>
QCoro::Task<void> settle(std::shared_ptr<Latch<T>> latch, Lookup lookup, Forget forget)
{
    try {
        T value = co_await lookup;
        latch->complete(std::move(value));
    } catch (...) {
        forget();
        latch->fail(std::current_exception());
    }
}

// The lookup of `key` in `cache`, started by `start` on first need. Only
// answers are kept: a lookup that failed (the view hidden, the session gone)
// is asked again by the next caller.
template<typename T, typename Start>
std::shared_ptr<Latch<T>> cached(QHash<QString, std::shared_ptr<Latch<T>>> &cache,
                                 const QString &key, Start start)
{
    if (const auto known = cache.constFind(key); known != cache.cend())
        return *known;
    auto latch = Latch<T>::create();
    // Inserted before settle() runs, so that a lookup failing at once finds its entry to remove.
    cache.insert(key, latch);
    const std::weak_ptr<Latch<T>> mine = latch;
    settle(latch, start(), [&cache, key, mine] {
        // dispose() may have emptied the cache meanwhile, or another lookup may hold the key; only
        // this lookup's own entry is removed.
        if (cache.value(key) == mine.lock())
            cache.remove(key);
    });
    return latch;
}

// A usable address that came with the row is kept and saves the request. Both lookups are started
// before either is awaited, and a place without a position gets no more than its given address.
QCoro::Task<ResolvedAssetActivityLocation> resolvePlace(std::shared_ptr<RepositoryState> state,
                                                        AssetActivityLocation location, bool refuel)
{
    ResolvedAssetActivityLocation resolved;
    resolved.address
        = location.address ? detail::usableActivityText(*location.address) : std::nullopt;
    if (!location.hasPosition())
        co_return resolved;
    const double latitude = *location.latitude;
    const double longitude = *location.longitude;
    const QString key = positionKey(latitude, longitude);
    std::shared_ptr<Latch<std::optional<QString>>> address;
    if (!resolved.address)
        address = cached(state->addresses, key,
                         [&] { return lookUpAddress(state, latitude, longitude); });
    std::shared_ptr<Latch<std::optional<AssetActivityStation>>> station;
    if (refuel && location.stationLookup)
        station = cached(state->stations, key,
                         [&] { return lookUpStation(state, latitude, longitude); });
    if (address)
        resolved.address = co_await Latch<std::optional<QString>>::wait(address);
    if (station)
        resolved.station = co_await Latch<std::optional<AssetActivityStation>>::wait(station);
    co_return resolved;
}

// Starts all places first and then collects them in order, so entry i answers location i. A
// failure is held back until every place has finished; the first one is then rethrown and the
// other answers are dropped.
QCoro::Task<QList<ResolvedAssetActivityLocation>>
resolveItem(std::shared_ptr<RepositoryState> state, AssetActivityItem item)
{
    co_await verifySession(state);
    const bool refuel = item.kind == AssetActivityKind::refuel;
    std::vector<QCoro::Task<ResolvedAssetActivityLocation>> places;
    for (const AssetActivityLocation &location : item.locations())
        places.push_back(resolvePlace(state, location, refuel));
    QList<ResolvedAssetActivityLocation> resolved;
    std::exception_ptr failure;
    for (QCoro::Task<ResolvedAssetActivityLocation> &place : places) {
        try {
            resolved.append(co_await std::move(place));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_await verifySession(state);
    co_return resolved;
}

} // namespace

NativeAssetActivityLocationRepository::NativeAssetActivityLocationRepository(
    LiveMapApi &api, std::function<bool()> isActive, std::optional<QString> expectedWebsiteUserId,
    Options options)
    : m_state(std::make_shared<RepositoryState>())
{
    if (!options.now)
        options.now = [] { return steady_clock::now(); };
    if (!options.sleep)
        options.sleep = [](milliseconds wait) { return QCoro::sleepFor(wait); };
    m_state->api = &api;
    m_state->isActive = std::move(isActive);
    m_state->expectedWebsiteUserId = std::move(expectedWebsiteUserId);
    m_state->options = std::move(options);
    // Deleted through the event loop, because the last share may be released by a coroutine that
    // was resumed from one of the manager's own replies.
    m_state->network = std::shared_ptr<QNetworkAccessManager>(
        new QNetworkAccessManager(),
        [](QNetworkAccessManager *network) { network->deleteLater(); });
}

NativeAssetActivityLocationRepository::~NativeAssetActivityLocationRepository()
{
    dispose();
}

QCoro::Task<QList<ResolvedAssetActivityLocation>>
NativeAssetActivityLocationRepository::resolve(AssetActivityItem item)
{
    return resolveItem(m_state, std::move(item));
}

void NativeAssetActivityLocationRepository::dispose()
{
    if (m_state->disposed)
        return;
    // Set before the aborts: abort() may resume a waiting get() on the spot, and its next check
    // must already see this.
    m_state->disposed = true;
    // A copy, since a resumed get() removes its reply from the state's list during the loop.
    const QList<QPointer<QNetworkReply>> inFlight = m_state->inFlight;
    for (const QPointer<QNetworkReply> &reply : inFlight) {
        if (reply)
            reply->abort();
    }
    m_state->addresses.clear();
    m_state->stations.clear();
    m_state->network.reset();
}
