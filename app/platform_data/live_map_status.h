#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

#include <array>

// The sixteen statuses an asset can show, in the platform's order (the
// order is also the index screens use for legends and filters).
enum class LiveMapStatus {
    normal,
    active,
    transporting,
    immobilised,
    noComms24Hours,
    noComms72Hours,
    preStartedInUse,
    preStartedStd,
    preStartFailed,
    preStartImbActive,
    preStarted,
    preStartBreach,
    serviceDue,
    serviceOverdue,
    serviceNotRequired,
    unknown,
};

inline constexpr int kLiveMapStatusCount = 16;

// Every status in index order.
const std::array<LiveMapStatus, kLiveMapStatusCount> &allLiveMapStatuses();

inline size_t qHash(LiveMapStatus status, size_t seed = 0)
{
    return ::qHash(int(status), seed);
}

// The wire value ("no_comms_24_hours").
const QString &liveMapStatusCode(LiveMapStatus status);
// The text shown to the user ("No comms (>1 day)").
const QString &liveMapStatusLabel(LiveMapStatus status);
// The colour name the map turns into a colour; "_flashing" names blink.
const QString &liveMapStatusColour(LiveMapStatus status);

// The status whose code is exactly `code`; `unknown` for anything else.
LiveMapStatus liveMapStatusFromCode(const QString &code);
LiveMapStatus liveMapStatusFromCode(const QJsonValue &code);
