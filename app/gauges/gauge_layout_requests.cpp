/*
 * Coroutines that read, write and clear an asset's gauge layout on the platform. The api is held
 * by reference across each wait, so it must outlive the task.
 */
#include "app/gauges/gauge_layout_requests.h"

using namespace Qt::StringLiterals;

QCoro::Task<GaugeLayoutDocument> fetchGaugeLayout(LiveMapApi &api, QString assetId)
{
    const LiveMapQuery query {{u"asset_id"_s, assetId}};
    const QJsonObject reply = co_await api.getJson(u"/gauges/layout/"_s, query);
    co_return GaugeLayoutDocument::fromJson(reply);
}

QCoro::Task<void> saveGaugeLayout(LiveMapApi &api, QJsonObject body)
{
    const QJsonObject reply = co_await api.postJson(u"/gauges/layout/save/"_s, body);
    // Only a JSON true passes; a missing key, 1 or "true" throws.
    if (reply.value(u"ok") != QJsonValue(true))
        throw LiveMapException(u"Could not save gauge settings."_s);
}

QCoro::Task<void> resetGaugeLayout(LiveMapApi &api, QJsonObject body)
{
    const QJsonObject reply = co_await api.postJson(u"/gauges/layout/reset/"_s, body);
    if (reply.value(u"ok") != QJsonValue(true))
        throw LiveMapException(u"Could not reset gauge settings."_s);
}
