#include "app/native_hub/native_hub_api.h"

#include "app/platform_data/live_map_api.h"

const QString NativeHubApi::kSearchPath = QStringLiteral("/native-hub/search/");

namespace {

const QString kClosed = QStringLiteral("Live map API is closed.");

void requireApi(const QPointer<LiveMapApi> &api)
{
    if (!api)
        throw LiveMapStateException(kClosed);
}

LiveMapQuery searchQuery(const QString &query, bool withTypes)
{
    LiveMapQuery items {{QStringLiteral("q"), query},
                        {QStringLiteral("limit"), QStringLiteral("30")}};
    if (withTypes)
        items.append({QStringLiteral("types"), QStringLiteral("asset,client,customer,site")});
    return items;
}

bool isRefusedTypes(const LiveMapException &error)
{
    return error.statusCode() == 400 && !error.cancelled();
}

} // namespace

NativeHubApi::NativeHubApi(LiveMapApi &api, QString websiteUserId)
    : m_api(&api)
    , m_websiteUserId(std::move(websiteUserId))
{ }

QCoro::Task<NativeSearchPage> NativeHubApi::search(QString query, LiveMapContext context)
{
    requireApi(m_api);
    QPointer<LiveMapApi> api = m_api;
    const QString websiteUserId = m_websiteUserId;
    QJsonObject reply;
    bool retry = false;
    try {
        reply = co_await api->getJson(kSearchPath, searchQuery(query, true), context);
    } catch (const LiveMapException &error) {
        // An older platform knows no type list: it is asked once without.
        if (!isRefusedTypes(error))
            throw;
        retry = true;
    }
    if (retry) {
        requireApi(api);
        reply = co_await api->getJson(kSearchPath, searchQuery(query, false), context);
    }
    requireApi(api);
    co_return readNativeSearchPage(reply, websiteUserId);
}
