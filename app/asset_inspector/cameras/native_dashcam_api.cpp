#include "app/asset_inspector/cameras/native_dashcam_api.h"

using namespace Qt::StringLiterals;

namespace {

const QString kLibrary = u"/map-view/native-dashcam/"_s;

} // namespace

std::pair<QString, QString> dashcamAssetIds(const LiveMapAsset &asset)
{
    const QString assetId = asset.id();
    const QString clientId = asset.clientId().value_or(QString());
    if (!detail::isDashcamId(assetId) || !detail::isDashcamId(clientId))
        throw LiveMapFormatException(u"Invalid camera media response."_s);
    return {assetId, clientId};
}

NativeDashcamApi::NativeDashcamApi(LiveMapApi &api, QString session, QString websiteUserId,
                                   std::function<bool()> isActive)
    : m_api(&api)
    , m_session(std::move(session))
    , m_websiteUserId(std::move(websiteUserId))
    , m_isActive(std::move(isActive))
{ }

QCoro::Task<void> NativeDashcamApi::verifyContext()
{
    const auto check = [this] {
        if (!m_api || (m_isActive && !m_isActive()))
            throw LiveMapException(u"Camera review is no longer active."_s);
    };
    check();
    co_await m_api->verifyCredential(m_session);
    check();
}

QCoro::Task<QJsonObject> NativeDashcamApi::get(LiveMapAsset asset, LiveMapQuery extra)
{
    const std::pair<QString, QString> ids = dashcamAssetIds(asset);
    const QString clientId = ids.second;
    LiveMapQuery query {{u"asset_id"_s, ids.first}, {u"client_id"_s, clientId}};
    query.append(extra);
    co_await verifyContext();
    const LiveMapContext context = m_api->mapClientContext(clientId);
    const QJsonObject reply
        = co_await m_api->getJsonWithSession(kLibrary, m_session, query, context);
    co_await verifyContext();
    co_return reply;
}

QCoro::Task<DashcamCapabilities> NativeDashcamApi::fetchCapabilities(LiveMapAsset asset)
{
    const std::pair<QString, QString> ids = dashcamAssetIds(asset);
    std::optional<QJsonObject> reply;
    bool refused = false;
    try {
        const LiveMapQuery mode {{u"mode"_s, u"capabilities"_s}};
        reply = co_await get(asset, mode);
    } catch (const LiveMapException &error) {
        if (error.statusCode() != 400)
            throw;
        refused = true;
    }
    if (refused) {
        const LiveMapQuery none;
        reply = co_await get(asset, none);
    }
    co_return detail::readDashcamCapabilities(*reply, m_websiteUserId, ids.first, ids.second);
}

QCoro::Task<DashcamLibrary> NativeDashcamApi::fetch(LiveMapAsset asset,
                                                    std::optional<QString> cursor)
{
    const std::pair<QString, QString> ids = dashcamAssetIds(asset);
    LiveMapQuery extra;
    if (cursor)
        extra.append({u"cursor"_s, *cursor});
    const QJsonObject reply = co_await get(asset, extra);
    co_return DashcamLibrary::fromJson(reply, m_websiteUserId, ids.first, ids.second);
}
