#include "app/asset_control/workspace/asset_control_workspace_format.h"

#include "app/platform_data/live_map_asset.h"

#include <QStringList>

AssetControlTone assetControlLiveTone(std::optional<LiveMapStatus> status)
{
    if (!status)
        return AssetControlTone::neutral;
    switch (*status) {
    case LiveMapStatus::preStartFailed:
    case LiveMapStatus::preStartBreach:
    case LiveMapStatus::immobilised:
        return AssetControlTone::alarm;
    case LiveMapStatus::noComms24Hours:
    case LiveMapStatus::noComms72Hours:
    case LiveMapStatus::serviceDue:
    case LiveMapStatus::serviceOverdue:
        return AssetControlTone::warning;
    case LiveMapStatus::active:
    case LiveMapStatus::transporting:
    case LiveMapStatus::preStartedInUse:
        return AssetControlTone::good;
    default:
        return AssetControlTone::neutral;
    }
}

AssetControlTone assetControlSubscriptionTone(AssetControlStatus status)
{
    switch (status) {
    case AssetControlStatus::deactivated:
        return AssetControlTone::alarm;
    case AssetControlStatus::activationReady:
        return AssetControlTone::warning;
    case AssetControlStatus::active:
        return AssetControlTone::good;
    case AssetControlStatus::all:
        break;
    }
    return AssetControlTone::neutral;
}

AssetControlOperation assetControlOperation(const AssetControlAsset &asset, const QDateTime &now)
{
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot());
    const LiveMapStatus status = live.effectiveStatus(now);
    AssetControlOperation operation;
    operation.tone = assetControlLiveTone(status);
    operation.lastReport = live.lastUpdated();
    if (asset.status != AssetControlStatus::active)
        operation.text = QStringLiteral("Last known state");
    else if (!operation.lastReport)
        operation.text = QStringLiteral("No tracker report");
    else if (status == LiveMapStatus::unknown)
        operation.text = QStringLiteral("Tracker status unavailable");
    else
        operation.text = liveMapStatusLabel(status);
    return operation;
}

std::optional<AssetControlTone> assetControlRingTone(const AssetControlAsset &asset,
                                                     const QDateTime &now)
{
    if (asset.status != AssetControlStatus::active)
        return std::nullopt;
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot());
    if (!live.lastUpdated())
        return std::nullopt;
    const AssetControlTone tone = assetControlLiveTone(live.effectiveStatus(now));
    if (tone == AssetControlTone::neutral)
        return std::nullopt;
    return tone;
}

QString assetControlPlaceLine(const AssetControlAsset &asset)
{
    QStringList parts;
    for (const QString &part : {asset.customerName, asset.siteName})
        if (!part.isEmpty())
            parts.append(part);
    if (parts.isEmpty())
        return QStringLiteral("No site allocated");
    return parts.join(QStringLiteral(" · "));
}
