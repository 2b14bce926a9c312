#pragma once

#include "app/fleet_panel/map_category_assignment.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Whether asset control offers an asset's settings page, asked afresh each
// time the map wants to offer or open it.
class MapAssetSettings
{
public:
    // The asset's "settings" action, or none when its detail offers none.
    // The client made by `assetControl` is closed however this ends. Throws
    // AssetControlException: "Choose a valid asset to open its settings.",
    // "The fleet view changed. Open asset settings again." once `isCurrent`
    // fails after a wait, "The asset identity changed. Reload the fleet.",
    // "Could not verify this asset’s settings action." for an ambiguous
    // action or one that names another asset, and the client's failures.
    static QCoro::Task<std::optional<AssetControlAction>>
    loadAction(QString assetId, MapCategoryRepositoryFactory assetControl,
               std::function<bool()> isCurrent);

private:
    static QCoro::Task<std::optional<AssetControlAction>>
    loadWith(MapCategoryEditingRepository &client, QString assetId,
             std::function<bool()> isCurrent);
    static void _checkCurrent(const std::function<bool()> &isCurrent);
};
