#pragma once

#include "app/asset_control/records/asset_control_hierarchy_counts.h"

#include <qcoro/qcorotask.h>

#include <functional>

class NativeAssetControlApi;

// The per-scope, per-status asset counts of the hierarchy: the bootstrap's
// own when it carries them for the fleet and every scope, else counted
// over the whole fleet, 100 assets a page. Whenever `isCurrent` answers no
// it fails with "The asset hierarchy changed. Refresh to update counts.";
// pages that repeat a cursor or disagree with the counted assets fail with
// AssetControlFormatException.
QCoro::Task<AssetControlHierarchyCounts>
loadAssetControlHierarchyCounts(NativeAssetControlApi &client, AssetControlBootstrap bootstrap,
                                std::function<bool()> isCurrent,
                                AssetControlHierarchyVisibility visibility);
