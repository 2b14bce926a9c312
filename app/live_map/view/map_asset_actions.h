#pragma once

#include "app/live_map/history_tab.h"
#include "app/platform_data/live_map_asset.h"

#include <QDateTime>
#include <QUrl>

#include <optional>

// Where the asset details' actions lead: the history of an asset and the
// directions to a point.
class MapAssetActions
{
public:
    MapAssetActions() = delete;

    // The secure address of directions to the point on the maps web host
    // `host`: "/maps/dir/" with "api" 1 and the destination as latitude,
    // longitude, each in its shortest decimal form.
    static QUrl directionsUrl(const QString &host, double latitude, double longitude);

    // The day a history opens on: that of `time` when given, else that of
    // the asset's last record, else today; a day after today becomes today.
    static QDate historyDay(const LiveMapAsset &asset, const std::optional<QDateTime> &time,
                            const QDateTime &now);
    // The history of `asset` in `clientId` (the client it shows in now),
    // labelled with its reference or else its name; a Bluetooth-only asset
    // always opens its Bluetooth location history.
    static NativeHistoryTabRequest historyRequest(const LiveMapAsset &asset,
                                                  std::optional<QString> clientId,
                                                  NativeHistoryTabOptions options,
                                                  const std::optional<QDateTime> &time,
                                                  const QDateTime &now);
};
