#pragma once

#include "app/asset_control/asset_control_tab.h"
#include "app/asset_control/workspace/asset_control_workspace.h"

#include <functional>

// The screen of an asset-control tab for `request`: the host's inputs,
// taken afresh for every tab, with the tab's scope and asset, its back
// action and a destination that replaces the tab's request, so that a
// restart reopens the tab where it was.
NativeScreenBuilder<NativeAssetControlTabRequest>
assetControlTabBuilder(std::function<AssetControlWorkspaceInputs()> inputs,
                       AssetControlWorkspaceSlots panels = {});
