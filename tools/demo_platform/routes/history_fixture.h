#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QtGlobal>

// The demo platform's location history of one asset: the same days for
// every asset, placed around its home, computed from the time alone so that
// every window of a day sees the same reports. A day (UTC):
//   00:00-07:00 parked at home; 06:58 a pre-start sign-in ("Jo &amp; Sam");
//   07:00 ignition on (a "2" at 06:59:59 and a "1" at 07:00:02, one
//     cluster), 07:01 motion start ("16", then "17" 4 s later);
//   07:30-07:33 speeding (reason "51", 115 km/h);
//   08:00-08:06 stopped with the ignition on, within a few metres;
//   09:00 motion stop and ignition off; parked at the depot until 12:00,
//     refuelled at 09:10-09:14 (CAN fuel 40 L to 110 L of a 150 L tank);
//   11:58 a driver-id sign-in; 12:00-13:00 back home, with reports without
//     a position (12:20-12:22), at [0, 0] (12:30) and without a fix
//     (12:40-12:41); then parked at home.
// A logbook (enrolled) holds the two trips of each day.
namespace demohistory {

struct Place
{
    double latitude = 0;
    double longitude = 0;
};

// Where the asset is at `ms` on a day whose home is `home`.
Place placeAt(Place home, qint64 ms);

// The reply of "/map-view/trips/" from `startMs` to `endMs` (epoch
// milliseconds, both included), with `recordsPerDay` regular reports a day
// besides the day's events; its CAN records name `assetId` when given. With
// `parkedHeartbeatSeconds`, the regular reports while the asset is parked
// with its engine off come only on the heartbeat, as a parked tracker sends
// them; without, as often as while it drives.
QByteArray tripsReply(Place home, qint64 startMs, qint64 endMs, int recordsPerDay,
                      const QString &assetId = {}, int parkedHeartbeatSeconds = 0);

// The analysis "trips" items of the window: the ignition and movement trips
// of each day that lie inside it, with times that carry a zone.
QJsonArray tripSummaries(Place home, qint64 startMs, qint64 endMs);

// The "speeding" section's trips over `limitKmh`: one stretch a day naming
// its records, and one given by coordinates alone.
QJsonArray speedingTrips(Place home, qint64 startMs, qint64 endMs, int limitKmh);

// The "driver_behaviour" section: a score, two drivers, the event codes and
// four events a day, three naming the day's reason reports and one a record
// the reply does not hold.
QJsonObject driverBehaviour(qint64 startMs, qint64 endMs);

} // namespace demohistory
