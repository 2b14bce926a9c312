#include "app/native_features.h"

#include "app/asset_control/asset_control_tab.h"
#include "app/live_map/history_tab.h"
#include "app/live_map/map_tab.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/prestart/prestart_tab.h"
#include "app/saved_tabs/saved_tabs_tab.h"
#include "app/workspace/native_tab_registry.h"

std::shared_ptr<const NativeTabRegistry>
nativeFeatureTabs(NativeMapTabBuilders map,
                  NativeScreenBuilder<NativeSavedTabsTabRequest> savedTabs)
{
    auto registry = std::make_shared<NativeTabRegistry>();
    // The order of the workspace header's actions.
    registerMapTabs(*registry, std::move(map));
    registerAssetControlTabs(*registry);
    registerMaintenanceTabs(*registry);
    registerHistoryTabs(*registry);
    registerPrestartTabs(*registry);
    registerSavedTabsTabs(*registry, std::move(savedTabs));
    return registry;
}
