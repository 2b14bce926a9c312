/*
 * Fetches the fleet statistics through a LiveMapApi, each fetch being a coroutine that awaits the
 * bootstrap before its own request. The bootstrap supplies the CSRF token for the two tile POSTs,
 * and also the tiles and buckets the map page offers, against which the web calls check their
 * arguments. The native call returns the decoded JSON as it is, while the web call has
 * parseWebMapStatsTile() build the document from an HTML fragment. Arguments other than the api
 * are taken by value, so they stay valid across suspensions.
 */
#include "app/platform_data/map_stats_endpoints.h"

#include "app/platform_data/live_map_endpoints_p.h"

#include "app/platform_data/live_map_bootstrap.h"
#include "app/platform_data/map_stats_tiles.h"

#include <QPointer>

#include <algorithm>

namespace {

const QString kNativeStats = QStringLiteral("/map-view/native-stats/");
const QString kWebTile = QStringLiteral("/map-view/stats/tile/");
const QString kBucketIds = QStringLiteral("/map-view/stats/bucket-ids/");

LiveMapException unavailableTile()
{
    return LiveMapException(QStringLiteral("This fleet statistic is not available."),
                            {.statusCode = 403});
}

// Without a refresh the query stays empty: the parameter is left out rather than sent as "0".
LiveMapQuery refreshQuery(bool refresh)
{
    LiveMapQuery query;
    if (refresh)
        query.emplace_back(QStringLiteral("refresh"), QStringLiteral("1"));
    return query;
}

LiveMapQuery nativeForm(const QString &tile, const QString &ids)
{
    return {{QStringLiteral("tile"), tile}, {QStringLiteral("ids"), ids}};
}

LiveMapQuery webQuery(const QString &tile, bool refresh)
{
    LiveMapQuery query {{QStringLiteral("tile"), tile}};
    query.append(refreshQuery(refresh));
    return query;
}

LiveMapQuery idsForm(const QString &ids)
{
    return {{QStringLiteral("ids"), ids}};
}

LiveMapQuery bucketQuery(const QString &tile, const QString &metric)
{
    return {{QStringLiteral("tile"), tile}, {QStringLiteral("metric"), metric}};
}

} // namespace

QCoro::Task<QJsonObject> fetchNativeMapStatsTile(LiveMapApi &api, QString tile, QSet<QString> ids,
                                                 bool refresh, LiveMapContext context)
{
    if (!knownMapStatsTile(tile))
        throw unavailableTile();
    // Built before the first await, so that an unusable id set throws before any request goes out.
    const QString field = mapAssetIdsField(ids);
    // The api may be destroyed while this coroutine is suspended, so the guard is checked before
    // `api` is used again.
    QPointer<LiveMapApi> guard(&api);
    const LiveMapBootstrap bootstrap = co_await api.bootstrap(false, context);
    requireApi(guard);
    LiveMapRequestOptions options;
    options.csrf = bootstrap.csrfToken;
    options.form = nativeForm(tile, field);
    options.query = refreshQuery(refresh);
    // Moved only at its last use, since the bootstrap call above needed it too.
    options.context = std::move(context);
    const LiveMapResponse response = co_await api.request("POST", kNativeStats, std::move(options));
    co_return LiveMapApi::decodeJson(response);
}

QCoro::Task<QJsonObject> fetchWebMapStatsTile(LiveMapApi &api, QString tile, QSet<QString> ids,
                                              bool refresh, LiveMapContext context)
{
    QPointer<LiveMapApi> guard(&api);
    const LiveMapBootstrap bootstrap = co_await api.bootstrap(false, context);
    requireApi(guard);
    const auto descriptor
        = std::find_if(bootstrap.statsTiles.cbegin(), bootstrap.statsTiles.cend(),
                       [&](const MapStatsTileDescriptor &offered) { return offered.key == tile; });
    // Both tests come before `descriptor` is read: the end iterator must not be dereferenced, and
    // a tile that is offered but not known here has no parser.
    if (!knownMapStatsTile(tile) || descriptor == bootstrap.statsTiles.cend())
        throw unavailableTile();
    const QString title = descriptor->title;
    LiveMapRequestOptions options;
    options.csrf = bootstrap.csrfToken;
    options.form = idsForm(mapAssetIdsField(ids));
    options.html = true;
    options.query = webQuery(tile, refresh);
    options.context = std::move(context);
    const LiveMapResponse response = co_await api.request("POST", kWebTile, std::move(options));
    // Only a fragment that cannot be read is translated here; failures of the request itself arise
    // outside the block and reach the caller unchanged.
    try {
        const QString fragment = detail::decodeByContentType(
            response.body, response.header("content-type").value_or(QByteArray()));
        co_return parseWebMapStatsTile(tile, title, fragment);
    } catch (const LiveMapFormatException &) {
        throw LiveMapException(QStringLiteral("Could not load this fleet statistic."));
    }
}

QCoro::Task<QJsonObject> resolveWebMapStatsBucket(LiveMapApi &api, QString tile, QString metric,
                                                  LiveMapContext context)
{
    QPointer<LiveMapApi> guard(&api);
    const LiveMapBootstrap bootstrap = co_await api.bootstrap(false, context);
    requireApi(guard);
    const bool offered = std::any_of(bootstrap.statsBuckets.cbegin(), bootstrap.statsBuckets.cend(),
                                     [&](const MapStatsBucketDescriptor &bucket) {
                                         return bucket.tile == tile && bucket.metric == metric;
                                     });
    // Tile and metric must match within one descriptor, so an offered tile paired with a metric of
    // another tile is refused before the ids are requested.
    if (!offered)
        throw LiveMapException(QStringLiteral("This fleet filter is not available."),
                               {.statusCode = 403});
    co_return co_await api.getJson(kBucketIds, bucketQuery(tile, metric), std::move(context));
}
