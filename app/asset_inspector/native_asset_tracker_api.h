#pragma once

#include "app/asset_inspector/asset_tracker_details.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_asset.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Reads the tracker fitted to one asset from the platform's asset-control
// pages: the asset's detail page (HTML) and its IMEI from the copy list
// (JSON). Before the asset is read the signed-in account is proved from the
// profile page when an account is expected. The session is pinned at the
// first read and checked after every wait, and the caller's activity test
// before and after it, so a result for another account or a caller that
// moved on is never returned. One load per object.
class NativeAssetTrackerApi
{
public:
    // Throws LiveMapArgumentException "Invalid tracker account or asset."
    // unless the asset id and a given account id are positive 32-bit ids.
    NativeAssetTrackerApi(LiveMapApi &api, LiveMapAsset asset, std::optional<QString> websiteUserId,
                          std::function<bool()> isActive, bool superuser);

    // LiveMapException on every failure of the load or its checks.
    QCoro::Task<AssetTrackerDetails> fetch();

private:
    QCoro::Task<AssetTrackerDetails> load();
    QCoro::Task<QString> _verifySession();
    QCoro::Task<void> _verifyOwner();
    void _verifyActive() const;

    QPointer<LiveMapApi> m_api;
    QString m_assetId;
    std::optional<QString> m_websiteUserId;
    std::function<bool()> m_isActive;
    bool m_superuser = false;
    std::optional<QString> _session;
};
