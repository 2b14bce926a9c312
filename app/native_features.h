#pragma once

#include "app/live_map/map_tab.h"
#include "app/saved_tabs/saved_tabs_tab.h"

#include <memory>

class NativeTabRegistry;

// Every native feature the workspace can show, each registered by its own
// folder. Features without a screen yet register no builder, so the
// workspace offers them as unavailable.
// `map` builds the map tabs and `savedTabs` the saved-tabs screen (none: the
// feature is unavailable).
std::shared_ptr<const NativeTabRegistry>
nativeFeatureTabs(NativeMapTabBuilders map = {},
                  NativeScreenBuilder<NativeSavedTabsTabRequest> savedTabs = {});
