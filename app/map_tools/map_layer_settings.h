#pragma once

// The screen's layer choices: asset name labels, heading arrows,
// clustering, the three client overlays and the legend.
struct MapLayerSettings
{
    bool labels = true;
    bool arrows = false;
    bool clustering = true;
    bool geofences = false;
    bool sites = false;
    bool deliveries = false;
    bool legend = false;

    bool operator==(const MapLayerSettings &) const = default;
};
