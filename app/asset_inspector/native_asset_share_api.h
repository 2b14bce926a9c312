#pragma once

#include "app/asset_inspector/asset_share_link.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_asset.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

// Lists, creates and revokes the public share links of one asset's history
// for one platform account, while its screen still shows them. Every
// operation proves the account again from the profile page, pins the
// session at the first read and re-reads it after every wait, and refuses
// to run once `isCurrent` answers false. Failures are LiveMapExceptions
// whose message the share sheet shows as it stands.
class NativeAssetShareApi
{
public:
    // Throws LiveMapArgumentException "The share account or asset could not
    // be verified." for an asset id that is not a positive 32-bit decimal id
    // or an account id that is not decimal.
    NativeAssetShareApi(LiveMapApi &api, LiveMapAsset asset, std::optional<QString> websiteUserId,
                        std::function<bool()> isCurrent);

    const QString &assetId() const { return m_assetId; }
    const std::optional<QString> &websiteUserId() const { return m_websiteUserId; }

    QCoro::Task<QList<AssetShareLink>> list();
    // The draft is checked before anything is sent (its argument errors
    // reach the caller unchanged).
    QCoro::Task<AssetShareCreated> create(AssetShareDraft draft);
    // Only a link the platform still lists for the asset is revoked.
    QCoro::Task<void> revoke(AssetShareLink link);

private:
    void _verifyActive() const;
    QCoro::Task<void> _verifySession();
    QCoro::Task<void> _verifyIdentity();
    QCoro::Task<QList<AssetShareLink>> _readLinks();
    QCoro::Task<QJsonObject> _post(QString path, QJsonObject body);
    QCoro::Task<AssetShareCreated> createBody(AssetShareDraft draft);
    QCoro::Task<void> revokeBody(AssetShareLink link);
    // Rethrows `failure` as the guarded operation reports it.
    QCoro::Task<void> _failed(std::exception_ptr failure, bool mutation);

    QPointer<LiveMapApi> m_api;
    QString m_assetId;
    std::optional<QString> m_websiteUserId;
    std::function<bool()> m_isCurrent;
    std::optional<QString> m_pinnedSession;
};
