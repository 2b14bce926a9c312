/*
 * Builds the registry of the workspace's feature tabs from the few things the caller supplies. The
 * map and history tabs share one context maker, wrapped so that each context also carries the
 * pages a screen can show over itself.
 */
#include "app/native_features.h"

#include "app/asset_control/asset_control_tab.h"
#include "app/history/native_history_workspace.h"
#include "app/live_map/history_tab.h"
#include "app/live_map/map_tab.h"
#include "app/live_map/screen/live_map_tab_builders.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/prestart/home/prestart_tab_builder.h"
#include "app/prestart/prestart_tab.h"
#include "app/saved_tabs/saved_tabs_tab.h"
#include "app/workspace/native_tab_registry.h"

std::shared_ptr<const NativeTabRegistry>
nativeFeatureTabs(std::function<LiveMapTabContext()> mapContext,
                  NativeScreenBuilder<NativeSavedTabsTabRequest> savedTabs,
                  NativeScreenBuilder<NativeMaintenanceTabRequest> maintenance,
                  NativeScreenBuilder<NativeAssetControlTabRequest> assetControl)
{
    auto registry = std::make_shared<NativeTabRegistry>();
    NativeMapTabBuilders map;
    // Where no tab can open, a map shows a history over itself, and a
    // history the answers of a pre-start.
    std::function<LiveMapTabContext()> withPages;
    // Stays empty without a `mapContext`, which leaves the map builders at their defaults and
    // hands the history an empty maker.
    if (mapContext)
        withPages = [mapContext] {
            // The pre-start page is set first, so the context given to historyPageBuilder already
            // has it.
            LiveMapTabContext made = mapContext();
            made.prestartPage = prestartPageBuilder(made);
            made.historyPage = historyPageBuilder(made);
            return made;
        };
    if (withPages)
        map = liveMapTabBuilders(withPages);
    // The order of the workspace header's actions.
    registerMapTabs(*registry, std::move(map));
    registerAssetControlTabs(*registry, std::move(assetControl));
    registerMaintenanceTabs(*registry, std::move(maintenance));
    registerHistoryTabs(*registry, historyTabBuilder(withPages));
    // Takes the plain context without the added pages. `mapContext` can be moved here because the
    // wrapper above holds its own copy.
    registerPrestartTabs(*registry, prestartTabBuilder(std::move(mapContext)));
    registerSavedTabsTabs(*registry, std::move(savedTabs));
    return registry;
}
