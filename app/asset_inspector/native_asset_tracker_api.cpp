#include "app/asset_inspector/native_asset_tracker_api.h"

#include "toolkit/html/html_document.h"

using namespace Qt::StringLiterals;

namespace {

const QString kAssetChanged = u"This asset changed. Reopen tracker details."_s;
const QString kTrackerAccountChanged = u"Your account changed. Reopen tracker details."_s;
const QString kUnexpectedTrackerReply
    = u"The platform returned unexpected tracker details. Refresh and try again."_s;

HtmlDocument parsePage(const QString &html)
{
    std::optional<HtmlDocument> page = HtmlDocument::parseWithin(html);
    if (!page)
        throw LiveMapException(kUnexpectedTrackerReply);
    return std::move(*page);
}

} // namespace

NativeAssetTrackerApi::NativeAssetTrackerApi(LiveMapApi &api, LiveMapAsset asset,
                                             std::optional<QString> websiteUserId,
                                             std::function<bool()> isActive, bool superuser)
    : m_api(&api)
    , m_assetId(asset.id())
    , m_websiteUserId(std::move(websiteUserId))
    , m_isActive(std::move(isActive))
    , m_superuser(superuser)
{
    if (!detail::isTrackerId(m_assetId)
        || (m_websiteUserId && !detail::isTrackerId(*m_websiteUserId)))
        throw LiveMapArgumentException(u"Invalid tracker account or asset."_s);
}

void NativeAssetTrackerApi::_verifyActive() const
{
    if (!m_api || (m_isActive && !m_isActive()))
        throw LiveMapException(kAssetChanged);
}

QCoro::Task<QString> NativeAssetTrackerApi::_verifySession()
{
    _verifyActive();
    const QString session = co_await m_api->readSession();
    _verifyActive();
    if (session.isEmpty())
        throw LiveMapException(u"Sign in again to view tracker details."_s,
                               {.sessionExpired = true});
    if (_session && *_session != session)
        throw LiveMapException(kTrackerAccountChanged);
    _session = session;
    co_return session;
}

QCoro::Task<void> NativeAssetTrackerApi::_verifyOwner()
{
    const QString session = co_await _verifySession();
    const QString html = co_await m_api->getHtmlWithSession(u"/profile/"_s, session);
    co_await _verifySession();
    const QStringList owners = detail::readTrackerProfileOwners(parsePage(html), m_api->origin());
    if (owners.size() != 1 || owners.first() != m_websiteUserId)
        throw LiveMapException(kTrackerAccountChanged);
}

QCoro::Task<AssetTrackerDetails> NativeAssetTrackerApi::fetch()
{
    co_await _verifySession();
    std::exception_ptr failure;
    std::optional<AssetTrackerDetails> details;
    try {
        details = co_await load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A changed session or a caller that moved on is reported in place
        // of whatever failed first.
        co_await _verifySession();
        std::rethrow_exception(failure);
    }
    co_return *details;
}

QCoro::Task<AssetTrackerDetails> NativeAssetTrackerApi::load()
{
    if (m_websiteUserId)
        co_await _verifyOwner();
    QString session = co_await _verifySession();
    const LiveMapQuery assetQuery {{u"asset_id"_s, m_assetId}};
    const QString html = co_await m_api->getHtmlWithSession(u"/asset-control-2/asset-detail/"_s,
                                                            session, assetQuery);
    session = co_await _verifySession();
    AssetTrackerDetails details
        = detail::readTrackerDetailPage(parsePage(html), m_assetId, m_superuser);
    const LiveMapQuery listQuery {{u"scope"_s, u"asset"_s},
                                  {u"id"_s, m_assetId},
                                  {u"status"_s, u"all"_s},
                                  {u"field"_s, u"imei"_s}};
    const QJsonObject reply
        = co_await m_api->getJsonWithSession(u"/asset-control-2/copy-list/"_s, session, listQuery);
    co_await _verifySession();
    details.imei = detail::readTrackerImei(reply);
    co_return details;
}
