#include "app/asset_inspector/native_asset_share_api.h"

#include "app/platform_data/live_map_fleet_endpoints.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QString kAccountChanged = u"Your account changed. Reopen share links."_s;

bool isShareId(const QString &text)
{
    static const QRegularExpression pattern(u"^[1-9][0-9]{0,9}$"_s);
    return pattern.match(text).hasMatch();
}

QString refusal(std::optional<int> status, bool mutation)
{
    if (status == 403)
        return u"You do not have permission to share this asset."_s;
    if (status == 404 || status == 405 || status == 501)
        return u"Share links are unavailable. Refresh and try again."_s;
    return mutation
        ? u"The share link change could not be confirmed. Refresh existing links before trying again."_s
        : u"Share links could not load. Check your connection and try again."_s;
}

} // namespace

NativeAssetShareApi::NativeAssetShareApi(LiveMapApi &api, LiveMapAsset asset,
                                         std::optional<QString> websiteUserId,
                                         std::function<bool()> isCurrent)
    : m_api(&api)
    , m_assetId(asset.id())
    , m_websiteUserId(std::move(websiteUserId))
    , m_isCurrent(std::move(isCurrent))
{
    const bool assetValid = isShareId(m_assetId) && m_assetId.toLongLong() <= 2147483647LL;
    if (!assetValid || (m_websiteUserId && !isShareId(*m_websiteUserId)))
        throw LiveMapArgumentException(u"The share account or asset could not be verified."_s);
}

void NativeAssetShareApi::_verifyActive() const
{
    if (!m_api || (m_isCurrent && !m_isCurrent()))
        throw LiveMapException(u"Share links are no longer open."_s);
}

QCoro::Task<void> NativeAssetShareApi::_verifySession()
{
    _verifyActive();
    const QString session = co_await m_api->readSession();
    _verifyActive();
    if (session.isEmpty())
        throw LiveMapException(u"Sign in again to manage share links."_s, {.sessionExpired = true});
    if (m_pinnedSession && *m_pinnedSession != session)
        throw LiveMapException(kAccountChanged);
    m_pinnedSession = session;
}

QCoro::Task<void> NativeAssetShareApi::_verifyIdentity()
{
    co_await _verifySession();
    const qint64 own = co_await fetchOwnProfileId(*m_api);
    co_await _verifySession();
    const QString id = QString::number(own);
    if (m_websiteUserId && *m_websiteUserId != id)
        throw LiveMapException(kAccountChanged);
    m_websiteUserId = id;
}

QCoro::Task<void> NativeAssetShareApi::_failed(std::exception_ptr failure, bool mutation)
{
    std::optional<LiveMapException> platform;
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException &error) {
        platform = error;
    } catch (const LiveMapFormatException &) { }
    // Anything of neither kind has left by now. A changed session or a
    // sheet that closed is reported in place of the first failure.
    co_await _verifySession();
    if (!platform)
        throw LiveMapException(
            u"The platform returned invalid share link data. Refresh and try again."_s);
    if (platform->sessionExpired())
        std::rethrow_exception(failure);
    throw LiveMapException(refusal(platform->statusCode(), mutation),
                           {.statusCode = platform->statusCode()});
}

QCoro::Task<QList<AssetShareLink>> NativeAssetShareApi::_readLinks()
{
    const LiveMapQuery query {{u"asset_id"_s, m_assetId}};
    const QJsonObject reply
        = co_await m_api->getJsonWithSession(u"/share-link/list/"_s, *m_pinnedSession, query);
    co_return detail::readShareLinks(reply, m_api->origin());
}

QCoro::Task<QJsonObject> NativeAssetShareApi::_post(QString path, QJsonObject body)
{
    const LiveMapBootstrap bootstrap = co_await m_api->bootstrap();
    co_await _verifySession();
    const QJsonObject reply
        = co_await m_api->postJsonWithCsrf(path, body, bootstrap.csrfToken, m_pinnedSession);
    co_return reply;
}

QCoro::Task<QList<AssetShareLink>> NativeAssetShareApi::list()
{
    co_await _verifyIdentity();
    std::exception_ptr failure;
    QList<AssetShareLink> links;
    try {
        links = co_await _readLinks();
        co_await _verifySession();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await _failed(failure, false);
    co_return links;
}

QCoro::Task<AssetShareCreated> NativeAssetShareApi::createBody(AssetShareDraft draft)
{
    const QJsonObject body = draft.toJson(m_assetId);
    const QJsonObject reply = co_await _post(u"/share-link/create/"_s, body);
    detail::requireShareOk(reply);
    co_return AssetShareCreated::fromJson(reply, m_api->origin());
}

QCoro::Task<AssetShareCreated> NativeAssetShareApi::create(AssetShareDraft draft)
{
    draft.validate();
    co_await _verifyIdentity();
    std::exception_ptr failure;
    std::optional<AssetShareCreated> created;
    try {
        created = co_await createBody(draft);
        co_await _verifySession();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await _failed(failure, true);
    co_return *created;
}

QCoro::Task<void> NativeAssetShareApi::revokeBody(AssetShareLink link)
{
    assetShareToken(link.token);
    assetShareUrl(link.url.toString(), m_api->origin(), link.token);
    const QList<AssetShareLink> fresh = co_await _readLinks();
    co_await _verifySession();
    const bool listed = std::any_of(fresh.cbegin(), fresh.cend(), [&](const AssetShareLink &item) {
        return item.token == link.token;
    });
    if (!listed)
        throw LiveMapException(u"This link is no longer listed."_s, {.statusCode = 404});
    const QJsonObject body {{u"token"_s, link.token}};
    const QJsonObject reply = co_await _post(u"/share-link/revoke/"_s, body);
    detail::requireShareOk(reply);
}

QCoro::Task<void> NativeAssetShareApi::revoke(AssetShareLink link)
{
    co_await _verifyIdentity();
    std::exception_ptr failure;
    try {
        co_await revokeBody(link);
        co_await _verifySession();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await _failed(failure, true);
}
