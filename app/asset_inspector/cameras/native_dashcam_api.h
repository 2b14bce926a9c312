#pragma once

#include "app/asset_inspector/cameras/dashcam_library.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_asset.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Reads an asset's camera library for one session and platform account:
// every request carries the pinned session as the expected one and the
// asset's client, and the session and the caller's activity are checked
// again after every wait, so a reply for another account, a closed tab or
// another asset is never returned.
class NativeDashcamApi
{
public:
    NativeDashcamApi(LiveMapApi &api, QString session, QString websiteUserId,
                     std::function<bool()> isActive);

    // Fails with "Camera review is no longer active." once the caller moved
    // on, or the session's own message once it changed.
    QCoro::Task<void> verifyContext();
    // The capabilities alone; a platform that refuses that mode (400) is
    // asked for the whole library, which carries them too.
    QCoro::Task<DashcamCapabilities> fetchCapabilities(LiveMapAsset asset);
    // One page of the library (none: the first).
    QCoro::Task<DashcamLibrary> fetch(LiveMapAsset asset, std::optional<QString> cursor);

private:
    QCoro::Task<QJsonObject> get(LiveMapAsset asset, LiveMapQuery extra);

    QPointer<LiveMapApi> m_api;
    QString m_session;
    QString m_websiteUserId;
    std::function<bool()> m_isActive;
};

// The asset's id and client id as camera requests need them; throws
// LiveMapFormatException "Invalid camera media response." without a valid
// pair.
std::pair<QString, QString> dashcamAssetIds(const LiveMapAsset &asset);
