#pragma once

#include "app/asset_control/records/asset_control_records.h"
#include "app/platform_data/live_map_status.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the workspace's cards and headers write and colour, without widgets.

// The status colour roles of the asset-control views.
enum class AssetControlTone {
    good,
    warning,
    alarm,
    neutral,
};

AssetControlTone assetControlLiveTone(std::optional<LiveMapStatus> status);
AssetControlTone assetControlSubscriptionTone(AssetControlStatus status);

// An asset's operating state as a card shows it: its text and tone.
struct AssetControlOperation
{
    QString text;
    AssetControlTone tone = AssetControlTone::neutral;
    // The tracker's last report, when there is one.
    std::optional<QDateTime> lastReport;
};
AssetControlOperation assetControlOperation(const AssetControlAsset &asset, const QDateTime &now);
// The ring around the photo: a tone only for an active asset that has
// reported and whose live state means something.
std::optional<AssetControlTone> assetControlRingTone(const AssetControlAsset &asset,
                                                     const QDateTime &now);
// The card's place line: customer and site joined by " · ", else "No site
// allocated".
QString assetControlPlaceLine(const AssetControlAsset &asset);
