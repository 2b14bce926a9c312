/*
 * Fetches a tag's sighting history over coroutines and, when none of its readings has a place,
 * asks a second endpoint for receiver fixes to fill in. The first request lets its failures reach
 * the caller; the second swallows its own, so a history already read is never lost to it. The API
 * object is held through a QPointer and checked at each use, because it may be destroyed while a
 * request is awaited.
 */
#include "app/bluetooth_tags/beacon_requests.h"

#include "app/platform_data/live_map_api.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kBeacons = u"/map-view/beacons/"_s;
const QString kBeaconHistory = u"/map-view/beacon-history/"_s;
constexpr qint64 kFixMarginSeconds = 300;

// Turns a QPointer that has gone null into an exception, which a coroutine can meet when it
// resumes after the API object is gone.
LiveMapApi &requireOpenApi(const QPointer<LiveMapApi> &api)
{
    if (!api)
        throw LiveMapStateException(u"Live map API is closed."_s);
    return *api;
}

} // namespace

QCoro::Task<BeaconHistoryLoad> fetchBeaconHistory(QPointer<LiveMapApi> api,
                                                  std::optional<QString> clientId, QString toolId,
                                                  QString assetId)
{
    const LiveMapContext context = requireOpenApi(api).mapClientContext(clientId);
    const LiveMapQuery query {{u"tool_id"_s, toolId}};
    const QJsonObject reply = co_await requireOpenApi(api).getJson(kBeacons, query, context);
    BeaconHistoryLoad load = readBeaconToolHistory(reply);
    // One placed reading is enough to skip the second request; the other readings then stay
    // without a place.
    const bool placed = std::any_of(load.history.begin(), load.history.end(),
                                    [](const ToolReader &reading) { return reading.position(); });
    if (!load.history.isEmpty() && !placed)
        load.history = co_await hydrateMissingFixes(api, clientId, assetId, load.history);
    co_return load;
}

QCoro::Task<QList<ToolReader>> hydrateMissingFixes(QPointer<LiveMapApi> api,
                                                   std::optional<QString> clientId, QString assetId,
                                                   QList<ToolReader> readings)
{
    std::optional<QDateTime> earliest;
    std::optional<QDateTime> latest;
    for (const ToolReader &reading : readings) {
        if (!reading.observedAt())
            continue;
        if (!earliest || *reading.observedAt() < *earliest)
            earliest = reading.observedAt();
        if (!latest || *reading.observedAt() > *latest)
            latest = reading.observedAt();
    }
    // Fixes are matched by minute, so readings without a single time leave nothing to ask for.
    if (!earliest)
        co_return readings;
    QList<ToolReader> result = readings;
    try {
        const LiveMapContext context = requireOpenApi(api).mapClientContext(clientId);
        // The window runs from five minutes before the earliest reading to five after the latest:
        // readings from 14:00 to 14:20 ask for 13:55 to 14:25. That leaves room for the match in a
        // neighbouring minute.
        const LiveMapQuery query {
            {u"asset_id"_s, assetId},
            {u"start"_s, beaconUtcText(earliest->addSecs(-kFixMarginSeconds))},
            {u"end"_s, beaconUtcText(latest->addSecs(kFixMarginSeconds))},
        };
        const QJsonObject reply
            = co_await requireOpenApi(api).getJson(kBeaconHistory, query, context);
        result = fillBeaconFixes(readings, readBeaconFixIndex(reply));
    } catch (...) {
        // Without the fixes the readings are listed without pins.
    }
    co_return result;
}
