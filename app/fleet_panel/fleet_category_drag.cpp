/*
 * Carries a dragged asset's identity and lets a category header check it against its own screen,
 * scope and held assets.
 */
#include "app/fleet_panel/fleet_category_drag.h"

#include "app/platform_data/map_fleet_asset_facts.h"

FleetCategoryDrag::FleetCategoryDrag(QString assetId, QString title, QString scopeKey,
                                     const void *owner)
    : m_assetId(std::move(assetId))
    , m_title(std::move(title))
    , m_scopeKey(std::move(scopeKey))
    , m_owner(owner)
{ }

bool FleetCategoryDropContext::accepts(const FleetCategoryDrag &drag,
                                       const QString &categoryId) const
{
    if (!actionsAvailable || writeInProgress || !owner || drag.owner() != owner
        || drag.scopeKey() != scopeKey || !findAsset)
        return false;
    // Looked up on each call, so an asset the screen no longer holds is refused.
    const std::optional<LiveMapAsset> asset = findAsset(drag.assetId());
    return asset && !mapFleetAssetFacts(*asset).categoryIds.contains(categoryId);
}
