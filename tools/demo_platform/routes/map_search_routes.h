#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

class Router;
class DemoState;

// The map service's switches. Reached as DemoState::feature<DemoMapSearch>().
struct DemoMapSearch
{
    // Every search answers this status (0: an answer).
    int failure = 0;
    // Every search waits this long before it answers.
    std::chrono::milliseconds stall {0};
    // The paths asked for, in order, and when each arrived.
    QStringList paths;
    QList<std::chrono::steady_clock::time_point> arrivals;
};

// The outside map service's reverse geocoding "/search/geocode/v6/reverse"
// (a made-up street address of the coordinates) and its fuel-station search
// "/search/searchbox/v1/category/gas_station": beside every place it is asked
// about there is an open station about 90 m to the north-east, a closed one
// about 40 m to the west and a café nearer still. Only the platform's public
// token is accepted.
void registerMapSearchRoutes(Router &router, DemoState &state);
