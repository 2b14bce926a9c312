#pragma once

#include <chrono>
#include <optional>

class DemoState;

// What the demo platform's command line turns on for asset control, so that
// a person can watch the app meet each case; all off by default.
struct DemoAssetControlKnobs
{
    // Another user renames an asset this often, and the change socket says
    // so.
    std::optional<std::chrono::seconds> changeEvery;
    // The bootstrap answers this late.
    std::optional<std::chrono::milliseconds> bootstrapStall;
    // From its second request on, the asset list answers this status: 404
    // for a scope that went away, 403 for one no longer allowed.
    std::optional<int> scopeGone;
    // The device log answers 403.
    bool deviceLogForbidden = false;
    // Customers and sites added under the demo manager's client, this many
    // scopes in all, beside a grown fleet.
    int extraScopes = 0;
};

// The knobs the routes read as they answer. Reached as
// DemoState::feature<DemoAssetControlKnobState>().
struct DemoAssetControlKnobState
{
    std::optional<int> scopeGone;
    int extraScopes = 0;
};

void applyDemoAssetControlKnobs(DemoState &state, const DemoAssetControlKnobs &knobs);
