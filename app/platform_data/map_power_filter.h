#pragma once

#include "app/platform_data/live_map_asset.h"

// The fleet filter on supply and battery voltages.
enum class MapPowerFilter { all, disconnected, externalLow, internalLow };

// `all` passes every asset. The supply filters leave out assets on mobility
// "3", whose supply is not a vehicle's: `disconnected` wants a supply of 0 V,
// `externalLow` one under 12 V (0 V included); `internalLow` wants a battery
// under 3.7 V. An asset without the reading passes no filter but `all`.
bool mapPowerFilterMatches(MapPowerFilter filter, const LiveMapAsset &asset);
