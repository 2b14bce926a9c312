/*
 * Builds fleet records, category metadata and scope inputs straight from a local DemoFleet, so a
 * test needs no running platform. The three helpers chain: demoAssets feeds demoMetadata, and
 * fleetInputs combines both.
 */
#pragma once

#include "app/fleet_panel/map_fleet_scope.h"
#include "app/platform_data/live_map_asset.h"
#include "tests/app/fleet_panel/fleet_panel_test_support.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The demo platform's fleet as records, without a platform.
inline QList<LiveMapAsset> demoAssets(int count = DemoFleet::kAssetCount)
{
    DemoFleet fleet;
    fleet.setPushInterval(std::chrono::milliseconds(0));
    fleet.regenerate(count);
    QList<LiveMapAsset> assets;
    for (const QString &id : fleet.assetIds())
        assets.append(LiveMapAsset::fromJson(id, fleet.asset(id)));
    return assets;
}

// The fleet metadata the screen assembles, from the assets' own categories.
inline QJsonObject demoMetadata(const QList<LiveMapAsset> &assets)
{
    QJsonObject categories;
    for (const LiveMapAsset &asset : assets) {
        // A category shared by several assets is inserted again under the same id, so the result
        // has one entry per id, such as "7" with its name. Assets without categories add nothing.
        for (const QJsonValue &category :
             asset.json().value(QLatin1String("categories")).toArray()) {
            const QJsonObject entry = category.toObject();
            categories.insert(
                QString::number(entry.value(QLatin1String("id")).toInt()),
                QJsonObject {{QStringLiteral("name"), entry.value(QLatin1String("name"))}});
        }
    }
    return QJsonObject {{QStringLiteral("categories"), categories}};
}

// A fleet scope over `fleet` with the demo's category names.
inline MapFleetScopeInputs fleetInputs(QList<LiveMapAsset> fleet)
{
    MapFleetScopeInputs inputs;
    // The metadata has to be derived before the next line moves the fleet away.
    inputs.toolsMetadata = demoMetadata(fleet);
    inputs.fleet = std::move(fleet);
    inputs.bootstrap.emplace();
    return inputs;
}
