#include "bench_map_screen.h"

#include "bench_demo_platform.h"

namespace {

LiveMapScreenInputs screenInputs(LiveMapApi *api)
{
    LiveMapScreenInputs inputs;
    inputs.api = api;
    return inputs;
}

LiveMapScreenOptions screenOptions(const QString &tileCacheParent, MapKeepAwake *keepAwake)
{
    LiveMapScreenOptions options;
    options.basemap = &benchDemoBasemap;
    options.tileCacheParent = tileCacheParent;
    options.keepAwake = keepAwake;
    return options;
}

} // namespace

BenchMapScreen::BenchMapScreen(const QString &tileCacheParent)
    : api(benchDemoSession().origin, &readBenchSession)
    , screen(screenInputs(&api), screenOptions(tileCacheParent, &keepAwake))
{
    screen.resize(1600, 1000);
}
