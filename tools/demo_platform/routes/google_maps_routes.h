#pragma once

// The stand-in for the Google Maps JavaScript API loader ("/maps/api/js"): a
// small script that implements just what the app's Google map page calls,
// drawing the demo platform's own tiles. The demo build loads it in place of
// Google's. Reached as DemoState::feature<DemoGoogleMaps>().
struct DemoGoogleMaps
{
    // --- Switches for tests ---
    // The loader answers 500.
    bool failLoader = false;
    // Maps never report their tiles loaded.
    bool stallTiles = false;

    // Loader requests answered.
    int loaderRequests = 0;
};
