#pragma once

#include "app/live_map/screen/live_map_screen.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/map_keep_awake.h"

#include <QString>

// A live map screen of the bench account at 1600 x 1000, on the demo
// platform's tiles, with its own client and keep-awake claims; not shown yet.
struct BenchMapScreen
{
    explicit BenchMapScreen(const QString &tileCacheParent);

    LiveMapApi api;
    MapKeepAwake keepAwake;
    LiveMapScreen screen;
};
