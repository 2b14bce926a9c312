#pragma once

#include "app/platform_data/map_position.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One numbered pin of a tag's sightings on the live map: a visit, a single
// scan or a receiver that hears the tag now.
struct BeaconMapSighting
{
    // The visit, scan or reader id it was made from; unique in its list.
    QString id;
    // 1 = newest.
    int number = 1;
    QString readerName;
    MapPosition point;
    // The sighting's time, or the newest of a visit's.
    std::optional<QDateTime> time;
    // The oldest of a visit's; none for a single scan.
    std::optional<QDateTime> visitStart;
    // A visit's strongest.
    std::optional<int> rssiDbm;
    int scanCount = 1;

    friend bool operator==(const BeaconMapSighting &, const BeaconMapSighting &) = default;
};
