/*
 * Decides from a passed-in snapshot whether the whole fleet is the current scope and what choosing
 * it changes, without keeping state or touching the controller.
 */
#include "app/fleet_panel/fleet_show_all.h"

bool FleetShowAll::allAssetsSelected(const FleetShowAllContext &context)
{
    if (context.favouritesOnly || context.showsFocusedAssetOrSet || context.searchFilterShown
        || context.needsClientSelection)
        return false;
    return !context.fleetFiltersActive;
}

FleetShowAllPlan FleetShowAll::plan(const FleetShowAllContext &context)
{
    FleetShowAllPlan plan;
    if (!context.active || context.clientChanging) {
        plan.ignored = true;
        return plan;
    }
    const bool offered = context.accountFavouritesOffered;
    plan.leaving = context.showsFocusedAssetOrSet;
    plan.toAllClients = offered && !context.allClientsReady;
    plan.leaveSearchClient = !offered && context.showsSearchClient;
    // Going from favourites to all assets with all clients ready sets this flag alone: the details
    // go, the layers' scope stays.
    plan.resetDetails = plan.leaving || plan.toAllClients || plan.leaveSearchClient
        || (offered && context.favouritesOnly);
    plan.resetLayerScope = plan.leaving || plan.toAllClients || plan.leaveSearchClient;
    return plan;
}
