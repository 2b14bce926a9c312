/*
 * Maps the basemap inputs to a plan without touching any widget or state, so equal inputs give
 * equal plans and callers can compare them. Each provider fills its own fields and leaves the
 * others at their defaults.
 */
#include "app/live_map/basemaps/live_map_basemap_plan.h"

#include <algorithm>

namespace {

// The attribution stays clear of the corner controls: 32 px beside the map's
// edge, or past a left column of controls.
constexpr double kPlanAttributionInset = 32;
constexpr double kLeftControlsInset = 72;
constexpr double kPlanAttributionGap = 8;

double attributionInset(const LiveMapBasemapInputs &inputs)
{
    // An open sheet drops the 32 px margin, but a left column of controls still needs its 72:
    // sheet and controls give 72, a sheet alone 0, neither 32.
    const double base = inputs.sheetHeight > 0 ? 0 : kPlanAttributionInset;
    return std::max(base, inputs.controlsOnLeft ? kLeftControlsInset : 0.0);
}

} // namespace

LiveMapBasemapPlan liveMapBasemapPlan(const LiveMapBasemapInputs &inputs)
{
    LiveMapBasemapPlan plan;
    switch (inputs.choice.provider) {
    case MapProvider::mapbox:
        plan.engine = LiveMapBasemapEngine::mapbox;
        plan.mapboxStyle = mapboxTileStyle(inputs.choice, inputs.darkMap);
        return plan;
    case MapProvider::apple:
        plan.engine = LiveMapBasemapEngine::apple;
        plan.apple.satellite = inputs.choice.satellite;
        plan.apple.darkMap = inputs.darkMap;
        // The text sits 8 px above the sheet: 308 for a sheet of 300, 8 without one.
        plan.apple.attributionBottomInset = inputs.sheetHeight > 0
            ? inputs.sheetHeight + kPlanAttributionGap
            : kPlanAttributionGap;
        plan.apple.attributionHorizontalInset = attributionInset(inputs);
        plan.apple.attributionLeftInset = inputs.sidebarInset;
        return plan;
    case MapProvider::google:
        plan.engine = LiveMapBasemapEngine::google;
        plan.googleKey = inputs.googleKey;
        plan.satellite = inputs.choice.satellite;
        plan.darkMap = inputs.darkMap;
        // The bare sheet height, with no gap added.
        plan.bottomInset = inputs.sheetHeight;
        return plan;
    }
    return plan;
}
