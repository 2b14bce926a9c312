#include "app/asset_control/workspace/asset_control_workspace_format.h"

#include "app/platform_data/live_map_asset.h"

#include <QStringList>

QString assetControlAssetTitle(const AssetControlAsset &asset)
{
    if (!asset.reference.isEmpty())
        return asset.reference;
    if (!asset.name.isEmpty())
        return asset.name;
    return QStringLiteral("Asset ") + asset.id;
}

QString assetControlElapsed(const QDateTime &from, const QDateTime &to)
{
    const qint64 minutes = from.msecsTo(to) / 60000;
    if (minutes < 1)
        return QStringLiteral("less than a minute");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min");
    if (minutes < 24 * 60)
        return QString::number(minutes / 60) + QStringLiteral(" h ") + QString::number(minutes % 60)
            + QStringLiteral(" min");
    const qint64 days = minutes / (24 * 60);
    return QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
}

QString assetControlElapsedAgo(const QDateTime &from, const QDateTime &to)
{
    return assetControlElapsed(from, to) + QStringLiteral(" ago");
}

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
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot);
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
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot);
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
