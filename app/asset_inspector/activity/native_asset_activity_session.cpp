/*
 * Gates asset activity requests on two conditions: the view still wants the answer from an open
 * client, and the session is the one the caller pinned. A check passes by returning and fails by
 * throwing LiveMapException, so callers have no result to test. Both the session read and the
 * pinned comparison start with the active check.
 */
#include "app/asset_inspector/activity/native_asset_activity_session.h"

#include "app/platform_data/live_map_api.h"

using namespace Qt::StringLiterals;

namespace {

const QString kNotVisible = u"Asset activity is no longer visible."_s;
const QString kSignIn = u"Sign in again to view asset activity."_s;

} // namespace

bool isAssetActivitySessionFailure(const LiveMapException &error)
{
    const std::optional<int> status = error.statusCode();
    // A failure without an HTTP status equals neither code, so only the flag can make it count.
    return error.sessionExpired() || status == 401 || status == 403;
}

AssetActivitySessionGuard::AssetActivitySessionGuard(QPointer<LiveMapApi> api,
                                                     std::function<bool()> active)
    : m_api(std::move(api))
    , m_active(std::move(active))
{ }

void AssetActivitySessionGuard::verifyActive() const
{
    if (!m_api || m_api->isClosed() || !m_active())
        throw LiveMapException(kNotVisible);
}

LiveMapApi &AssetActivitySessionGuard::api() const
{
    verifyActive();
    return *m_api;
}

QCoro::Task<QString> AssetActivitySessionGuard::readSession() const
{
    LiveMapApi &client = api();
    try {
        const QString session = co_await client.readSession();
        co_return session;
    } catch (const LiveMapException &error) {
        // A missing session is told in this tab's words; every other failure
        // of the reader is its own.
        if (error.sessionExpired() && !error.statusCode())
            throw LiveMapException(kSignIn, {.sessionExpired = true});
        throw;
    }
}

QCoro::Task<void> AssetActivitySessionGuard::verifySession(QString pinned) const
{
    verifyActive();
    const QString current = co_await readSession();
    if (current != pinned)
        throw LiveMapException(kActivityAccountChanged);
    // The view can close or the client go away while the session is being read, so the first check
    // no longer holds here.
    verifyActive();
}
