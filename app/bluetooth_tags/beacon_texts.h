#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The words and times every tag view shows a sighting with. Fixed English
// texts, never run through locale formatting; `now` is the clock they are
// read against, so that views rebuilt later read them afresh.
namespace beaconTexts {

// "Very close" (-55 dBm or stronger), "Strong" (-70), "Fair" (-82), "Weak".
QString signalQuality(int rssiDbm);
// "Just now", "5m ago", "3h ago", "2d ago"; "Time unavailable" without a time.
QString age(const std::optional<QDateTime> &time, const QDateTime &now);
// A local time on a 12-hour dial: "12:05 AM", "9:07 PM".
QString clock(const QDateTime &localTime);
// "Today, 9:05 AM · 5m ago", or for a visit of some minutes within one day
// "Today, 9:05 AM – 9:40 AM"; "Yesterday" or "3 Mar" for other days.
QString sightingTime(const std::optional<QDateTime> &time, const std::optional<QDateTime> &earliest,
                     const QDateTime &now);
// "2024-05-01 14:03:09" in local time, or "Time unavailable".
QString scanTime(const std::optional<QDateTime> &time);
// The RSSI followed by " dBm", or "—".
QString rssiText(const std::optional<int> &rssiDbm);

} // namespace beaconTexts
