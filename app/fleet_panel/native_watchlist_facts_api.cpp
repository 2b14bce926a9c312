/*
 * Fetches watchlist readings in batches and merges them into one snapshot. fetch() first sorts the
 * assets into client groups, then pins the session and settles which user id the replies are read
 * against, and only then posts batch after batch. Each reply is read together with the ids asked
 * for and those already reported. checkActive() and verifySession() throw, which ends the whole
 * coroutine and drops what was gathered.
 */
#include "app/fleet_panel/native_watchlist_facts_api.h"

#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/platform_data/map_platform_id.h"

#include <QJsonArray>
#include <QSet>

namespace {

const QString kPath = QStringLiteral("/map-view/native-watchlist-facts/");
// The largest number of ids in one request: a client with 1200 assets takes three, of 500, 500 and
// 200.
constexpr qsizetype kBatchSize = 500;

[[noreturn]] void failWatchlistFacts(const QString &message)
{
    throw LiveMapException(message);
}

} // namespace

NativeWatchlistFactsApi::NativeWatchlistFactsApi(LiveMapApi &api,
                                                 std::optional<QString> websiteUserId,
                                                 std::function<bool()> isActive)
    : m_api(&api)
    , m_websiteUserId(std::move(websiteUserId))
    , m_isActive(std::move(isActive))
{ }

void NativeWatchlistFactsApi::checkActive() const
{
    // The QPointer turns null when the API object is destroyed, so this test must come before
    // m_api is used after a wait. An empty m_isActive counts as active.
    if (!m_api || (m_isActive && !m_isActive()))
        failWatchlistFacts(QStringLiteral("The watchlist is no longer active."));
}

// The session is taken by value, since a reference could dangle while the coroutine is suspended.
// Activity is checked again after the wait, before the comparison.
QCoro::Task<void> NativeWatchlistFactsApi::verifySession(QString session)
{
    checkActive();
    const QString current = co_await m_api->readSession();
    checkActive();
    if (current != session)
        failWatchlistFacts(QStringLiteral("Your account changed. Reload the watchlist."));
}

QList<NativeWatchlistFactsApi::Group>
NativeWatchlistFactsApi::groupsOf(const QList<LiveMapAsset> &assets)
{
    QList<Group> groups;
    // Holds positions in the list, not pointers, because appending a group may move the others.
    QHash<QString, qsizetype> groupOfClient;
    QSet<QString> seen;
    for (const LiveMapAsset &asset : assets) {
        const std::optional<QString> clientId = asset.clientId();
        // One malformed or repeated asset id, or a malformed client id, fails the whole list
        // before anything is requested.
        if (!isMapPlatformId(asset.id()) || seen.contains(asset.id())
            || (clientId && !isMapPlatformId(*clientId)))
            failWatchlistFacts(QStringLiteral("The watchlist asset scope could not be verified."));
        seen.insert(asset.id());
        // Assets without a client form one group of their own, keyed "".
        const QString key = clientId.value_or(QString());
        auto found = groupOfClient.constFind(key);
        if (found == groupOfClient.constEnd()) {
            found = groupOfClient.insert(key, groups.size());
            groups.append({clientId, {}});
        }
        groups[*found].ids.append(asset.id());
    }
    return groups;
}

QCoro::Task<NativeWatchlistFactsSnapshot> NativeWatchlistFactsApi::fetch(QList<LiveMapAsset> assets)
{
    checkActive();
    const QList<Group> groups = groupsOf(assets);
    // Nothing to ask for: an empty snapshot with the present time, and no request.
    if (groups.isEmpty())
        co_return NativeWatchlistFactsSnapshot({}, QDateTime::currentDateTimeUtc());

    QString session;
    try {
        session = co_await m_api->readSession();
    } catch (const LiveMapException &error) {
        // Only an expired session gets the new wording; other failures pass through unchanged.
        if (!error.sessionExpired())
            throw;
        throw LiveMapException(QStringLiteral("Sign in again to load watchlist readings."),
                               {.sessionExpired = true});
    }
    checkActive();
    QString websiteUserId;
    if (m_websiteUserId) {
        websiteUserId = *m_websiteUserId;
    } else {
        const qint64 own = co_await fetchOwnProfileId(*m_api);
        websiteUserId = QString::number(own);
    }
    checkActive();
    co_await verifySession(session);
    co_await m_api->bootstrap();
    co_await verifySession(session);

    // These carry over from batch to batch: the freshness of one reply is handed to the reading of
    // the next.
    std::optional<int> freshness;
    std::optional<QDateTime> observedAt;
    QHash<QString, MapWatchlistFacts> facts;
    QSet<QString> reported;
    for (const Group &group : groups) {
        for (qsizetype start = 0; start < group.ids.size(); start += kBatchSize) {
            const QStringList batch = group.ids.mid(start, kBatchSize);
            co_await verifySession(session);
            const LiveMapContext context = m_api->mapClientContext(group.clientId);
            checkActive();
            const QJsonObject body {
                {QStringLiteral("asset_ids"), QJsonArray::fromStringList(batch)}};
            const QJsonObject reply = co_await m_api->postJson(kPath, body, context);
            co_await verifySession(session);
            const MapWatchlistFactsBatch read
                = readMapWatchlistFactsReply(reply, batch, websiteUserId, freshness, reported);
            freshness = read.freshnessMinutes;
            if (!observedAt || read.observedAt > *observedAt)
                observedAt = read.observedAt;
            for (const MapWatchlistFacts &item : read.facts) {
                reported.insert(item.assetId());
                facts.insert(item.assetId(), item);
            }
        }
    }
    // observedAt is set by now: there is at least one group, each group has at least one id, and
    // so at least one reply was read. It is the newest time among the replies.
    co_return NativeWatchlistFactsSnapshot(std::move(facts), *observedAt);
}
