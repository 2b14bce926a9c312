/*
 * Fetches one asset's insights as a coroutine and returns them only if the session and the echoed
 * request still match. Arguments are checked first, then the session is read, the expected account
 * settled, the request sent and the reply parsed. Each wait can let the user sign out, switch
 * account or close the tab, so the activity and session checks are repeated between steps.
 */
#include "app/asset_inspector/insights/native_asset_insights_api.h"

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_fleet_endpoints.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QString kPath = u"/map-view/native-asset-insights/"_s;

bool isIdentifier(const QString &text)
{
    static const QRegularExpression pattern(u"^[1-9][0-9]{0,9}$"_s);
    return pattern.match(text).hasMatch();
}

} // namespace

// The API object is not owned; an empty isActive means the caller sets no condition of its own.
NativeAssetInsightsApi::NativeAssetInsightsApi(LiveMapApi &api,
                                               std::optional<QString> websiteUserId,
                                               std::function<bool()> isActive)
    : m_api(&api)
    , m_websiteUserId(std::move(websiteUserId))
    , m_isActive(std::move(isActive))
{ }

void NativeAssetInsightsApi::_checkActive() const
{
    // The QPointer turns null when the API object is destroyed during a wait, so this check has to
    // come before m_api is used again.
    if (!m_api || (m_isActive && !m_isActive()))
        throw LiveMapException(u"Asset analysis is no longer active."_s);
}

QCoro::Task<QString> NativeAssetInsightsApi::_readSession()
{
    _checkActive();
    std::optional<QString> session;
    try {
        session = co_await m_api->readSession();
    } catch (const LiveMapException &error) {
        // A missing session is told in this tab's words; every other failure
        // of the reader is its own.
        if (!error.sessionExpired() || error.statusCode())
            throw;
    }
    // The wait may have outlived the caller's interest, which takes precedence over reporting a
    // missing session.
    _checkActive();
    if (!session || session->isEmpty())
        throw LiveMapException(u"Sign in again to view asset analysis."_s,
                               {.sessionExpired = true});
    QString value = *session;
    co_return value;
}

// The session is taken by value because a coroutine may resume after a caller's reference has
// gone.
QCoro::Task<void> NativeAssetInsightsApi::_verifySession(QString session)
{
    const QString current = co_await _readSession();
    if (current != session)
        throw LiveMapException(u"Your account changed. Reopen asset analysis."_s);
}

// Reads members after its waits, so this object must outlive the returned task.
QCoro::Task<NativeAssetInsights> NativeAssetInsightsApi::fetch(LiveMapAsset asset, QDate from,
                                                               QDate to)
{
    _checkActive();
    if (!from.isValid() || !to.isValid() || to < from || from.daysTo(to) >= 92)
        throw LiveMapException(u"Choose a date range of up to 92 calendar days."_s);
    const QString assetId = asset.id();
    if (!isIdentifier(assetId))
        throw LiveMapException(u"This asset could not be verified."_s);
    const QString session = co_await _readSession();
    QString websiteUserId;
    if (m_websiteUserId) {
        websiteUserId = *m_websiteUserId;
    } else {
        const qint64 own = co_await fetchOwnProfileId(*m_api);
        websiteUserId = QString::number(own);
    }
    _checkActive();
    // The profile id may have been looked up after an account switch; comparing sessions here ties
    // it to the session read at the start.
    co_await _verifySession(session);
    const std::optional<QString> clientId = asset.clientId();
    const LiveMapContext context = m_api->mapClientContext(clientId);
    _checkActive();
    const LiveMapQuery query {{u"asset_id"_s, assetId},
                              {u"from"_s, assetInsightsDayText(from)},
                              {u"to"_s, assetInsightsDayText(to)},
                              {u"sections"_s, u"fuel,utilisation,energy"_s}};
    const QJsonObject reply = co_await m_api->getJson(kPath, query, context);
    // Comes before parsing, so a changed account is reported as such and not as a malformed reply.
    co_await _verifySession(session);
    NativeAssetInsights insights = NativeAssetInsights::fromJson(reply);
    // The client is compared only when the asset has one. Ids can be compared as text because the
    // parser refuses leading zeros.
    const bool echoed = insights.websiteUserId == websiteUserId && insights.assetId == assetId
        && (!clientId || insights.clientId == clientId) && insights.window.from == from
        && insights.window.to == to;
    if (!echoed)
        throw LiveMapException(u"Your account or asset changed. Reopen asset analysis."_s);
    co_return insights;
}
