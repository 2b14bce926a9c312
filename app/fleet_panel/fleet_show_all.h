#pragma once

// What the controller and the screen hold when "All assets" is chosen or
// asked about.
struct FleetShowAllContext
{
    bool active = true;
    bool clientChanging = false;
    // All-clients favourites are offered to this account.
    bool accountFavouritesOffered = false;
    bool favouritesOnly = false;
    // The controller is in a loaded, error-free all-clients mode.
    bool allClientsReady = false;
    bool showsSearchClient = false;
    // The controller shows a focused asset or an asset set.
    bool showsFocusedAssetOrSet = false;
    // A fleet search filter is shown.
    bool searchFilterShown = false;
    bool needsClientSelection = false;
    // Any fleet filter (status, category, tree node, watchlist, ...) is on.
    bool fleetFiltersActive = false;
};

// What "show all assets" does to the controller and the screen.
struct FleetShowAllPlan
{
    // Nothing happens (inactive, or a client change is in progress).
    bool ignored = false;
    // Leave the focused asset or asset set.
    bool leaving = false;
    bool toAllClients = false;
    bool leaveSearchClient = false;
    // Clear the followed and selected asset, the trail and the details.
    bool resetDetails = false;
    // Reset the overlay layers' scope without keeping their visibility.
    bool resetLayerScope = false;

    bool operator==(const FleetShowAllPlan &) const = default;
};

// The decisions of "All assets": whether it is the current scope, and what
// choosing it changes.
class FleetShowAll
{
public:
    FleetShowAll() = delete;

    static bool allAssetsSelected(const FleetShowAllContext &context);
    static FleetShowAllPlan plan(const FleetShowAllContext &context);
};
