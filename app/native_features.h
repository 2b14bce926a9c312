#pragma once

#include "app/asset_control/asset_control_tab.h"
#include "app/live_map/map_tab.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/saved_tabs/saved_tabs_tab.h"

#include <functional>
#include <memory>

class NativeTabRegistry;
struct LiveMapTabContext;

// Every native feature the workspace can show, each registered by its own
// folder. Features without a screen yet register no builder, so the
// workspace offers them as unavailable.
// `mapContext` is what the map and history tabs are built with, taken afresh
// for each tab (none: both are unavailable); `savedTabs` builds the
// saved-tabs screen (none: the feature is unavailable); `maintenance` the
// maintenance screen (none: unavailable); `assetControl` the asset-control
// screen (none: unavailable).
std::shared_ptr<const NativeTabRegistry>
nativeFeatureTabs(std::function<LiveMapTabContext()> mapContext = {},
                  NativeScreenBuilder<NativeSavedTabsTabRequest> savedTabs = {},
                  NativeScreenBuilder<NativeMaintenanceTabRequest> maintenance = {},
                  NativeScreenBuilder<NativeAssetControlTabRequest> assetControl = {});
