#pragma once

#include "app/asset_inspector/insights/native_asset_insights.h"
#include "app/platform_data/live_map_asset.h"

#include <QDate>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LiveMapApi;

// Reads one asset's insights for a range of calendar days, for the account
// the caller expects. The session is read before the request and checked
// again around it, and the caller's `isActive` after every wait, so a reply
// for another account, asset or range, or one the caller no longer wants,
// is never returned. One instance serves one fetch.
//
// fetch() fails with LiveMapException (no HTTP status of its own):
// - "Choose a date range of up to 92 calendar days." before anything is sent;
// - "This asset could not be verified." for an asset id that is not decimal;
// - "Sign in again to view asset analysis." (session expired) without a session;
// - "Asset analysis is no longer active." once `isActive` answers false;
// - "Your account changed. Reopen asset analysis." when the session changed;
// - "Your account or asset changed. Reopen asset analysis." when the reply
//   names another account, asset, client or range;
// with the reply's format error, or with the platform client's own failures.
class NativeAssetInsightsApi
{
public:
    NativeAssetInsightsApi(LiveMapApi &api, std::optional<QString> websiteUserId,
                           std::function<bool()> isActive);

    QCoro::Task<NativeAssetInsights> fetch(LiveMapAsset asset, QDate from, QDate to);

private:
    void _checkActive() const;
    QCoro::Task<QString> _readSession();
    QCoro::Task<void> _verifySession(QString session);

    QPointer<LiveMapApi> m_api;
    std::optional<QString> m_websiteUserId;
    std::function<bool()> m_isActive;
};
