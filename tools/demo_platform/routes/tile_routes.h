#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>

// The tile routes' switches and what they saw, as
// DemoState::feature<DemoTileKnobs>(); a reset restores the defaults.
struct DemoTileKnobs
{
    // Every tile is answered with this status (and a short text body) when
    // it is not 0.
    int failStatus = 0;
    // When set, every tile is answered 200 with this body (empty, or not an
    // image) in place of its picture.
    std::optional<QByteArray> body;
    // Every tile answer waits this long first.
    std::chrono::milliseconds stall {0};
    // Tile requests seen, answered or not.
    int requests = 0;
    // The "Referer" header of the latest tile request.
    QByteArray lastReferer;
};
