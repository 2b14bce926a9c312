#pragma once

#include "app/live_map/canvas/map_basemap_picker.h"
#include "app/map_engines/apple_map_layer.h"

#include <QString>

// Which engine draws the live map's basemap, and what it is told.
enum class LiveMapBasemapEngine { mapbox, apple, google };

// What the basemap depends on: the user's choice, the theme, the platform's
// Google key and the room the screen's panels take from the map.
struct LiveMapBasemapInputs
{
    MapBasemapChoice choice;
    bool darkMap = false;
    // Empty when the platform offers no Google Maps key.
    QString googleKey;
    // Height of the narrow layout's details sheet over the map; 0 without it.
    double sheetHeight = 0;
    // The map controls sit at the left edge (narrow layout, compact toolbar).
    bool controlsOnLeft = false;
    // What the fleet sidebar takes from the map's left edge.
    double sidebarInset = 0;
};

// The basemap to draw. Only the engine's own part is meaningful.
struct LiveMapBasemapPlan
{
    LiveMapBasemapEngine engine = LiveMapBasemapEngine::mapbox;
    // Mapbox: the style of its raster tiles ("streets-v12", ...).
    QString mapboxStyle;
    // Apple: the host's display map, its style and where its legal text goes.
    AppleMapLayer::Options apple;
    // Google: the page's key, style and the room kept free at its bottom.
    QString googleKey;
    bool satellite = false;
    bool darkMap = false;
    double bottomInset = 0;

    friend bool operator==(const LiveMapBasemapPlan &, const LiveMapBasemapPlan &) = default;
};

LiveMapBasemapPlan liveMapBasemapPlan(const LiveMapBasemapInputs &inputs);
