#pragma once

#include <QtGlobal>

// Where the demo fleet puts its assets.
enum class DemoFleetSpread {
    // Each client's assets on a hundred points around its depot city: what
    // the tests' fixtures expect.
    Depots,
    // Every asset at its own place, as a real fleet spreads out: 60% in five
    // city clusters (Gaussian, sigma 20 km), 40% evenly over a 2,000 by
    // 2,000 km box over the same cities. Fleet benchmarks take this one, so
    // that culling and clustering have real work.
    Realistic,
};

struct DemoFleetPosition
{
    double latitude = 0;
    double longitude = 0;
};

// The realistic spread's place of the asset at `index`: it depends on the
// index and the seed only, so a fleet of any size holds the same assets at
// the same places on every run.
DemoFleetPosition benchmarkFleetPosition(int index, quint64 seed = 20260501);
