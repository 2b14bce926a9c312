#include "app/live_map/sidebar/fleet_asset_row.h"

#include "app/live_map/fleet/fleet_telemetry.h"
#include "app/live_map/map_asset_grouping.h"
#include "app/live_map/sidebar/fleet_candidates.h"
#include "app/live_map/sidebar/fleet_freshness.h"

using namespace Qt::StringLiterals;

FleetAssetRowText FleetAssetRowText::of(const LiveMapAsset &asset, const Options &options,
                                        const QDateTime &now)
{
    FleetAssetRowText text;
    const QString reference = asset.reference().trimmed();
    const QString name = asset.name().trimmed();
    text.title = reference.isEmpty() ? name : reference;
    if (!name.isEmpty() && name != text.title)
        text.nameLine = name;
    text.siteLine = FleetCandidates::siteName(asset, options.metadata);
    if (options.showClient)
        text.clientTag = FleetCandidates::clientName(asset, options.metadata);

    if (options.distanceFrom) {
        if (const auto meters = mapAssetDistanceMeters(asset, options.distanceFrom))
            text.metadataLine = formatMapAssetDistance(*meters) + u" away · "_s;
    }
    text.metadataLine += liveMapStatusLabel(asset.effectiveStatus(now)) + u" · "_s
        + FleetFreshness::age(asset.lastUpdated(), now);
    if (!asset.hasMapPosition())
        text.metadataLine += u" · No GPS position"_s;

    QStringList readings;
    for (const FleetTelemetryReading &reading : mapFleetAssetTelemetry(asset).readings())
        readings.append(reading.text);
    text.readingsLine = readings.join(u"  ·  "_s);
    return text;
}

int FleetAssetRowText::lineCount(const LiveMapAsset &asset, const Options &options)
{
    const QString reference = asset.reference().trimmed();
    const QString name = asset.name().trimmed();
    const bool nameLine = !reference.isEmpty() && !name.isEmpty() && name != reference;
    const bool clientTag
        = options.showClient && !FleetCandidates::clientName(asset, options.metadata).isEmpty();
    const bool siteLine = !FleetCandidates::siteName(asset, options.metadata).isEmpty();
    const bool readings = mapFleetAssetHasTelemetry(asset);
    return int(nameLine) + int(clientTag) + int(siteLine) + int(readings) + 1;
}
