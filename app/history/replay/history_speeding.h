#pragma once

#include "app/history/records/asset_history.h"
#include "toolkit/map/lat_lng.h"

#include <QJsonObject>
#include <QRgb>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// One speeding stretch that the platform reported, placed on the loaded
// history: what the map draws and fits to, and what its card shows.
struct HistorySpeedingStretch
{
    // The trip's and the stretch's places in the reply's lists (skipped
    // entries count) and the stretch's signature, joined by ":": how the
    // screen names the focused stretch.
    QString key;
    // The stretch and its trip as the platform sent them.
    QJsonObject stretch;
    QJsonObject trip;
    std::optional<HistoryInstant> start;
    std::optional<HistoryInstant> end;
    std::optional<LatLng> peak;
    // Polylines of at least two positions each.
    std::vector<std::vector<LatLng>> segments;
    // The stretch's distinct positions and its peak, in first-seen order.
    std::vector<LatLng> points;
    QRgb colour = 0;
    std::optional<QString> band;
    std::optional<QString> driver;
    std::optional<QString> driverSource;
    std::optional<double> peakSpeed;
    std::optional<double> peakOver;

    // Whether `tripMap` (a trip of the reply) names this stretch's trip:
    // same type, start, end and label.
    bool belongsToTrip(const QJsonObject &tripMap) const;

private:
    friend class HistorySpeedingOverlay;
    QString m_signature;
    QString m_tripSignature;
};

// The "speeding" analysis section turned into drawable stretches on one
// history. The platform decides what speeding is; this only places its
// stretches: on the records it names, else on the records of its time,
// else on its own coordinates. Immutable; copies share the stretches.
class HistorySpeedingOverlay
{
public:
    // No stretches.
    HistorySpeedingOverlay();

    // Stretches only from a section whose "state" is "ready" and whose
    // "trips" is a list. Times without a zone are the machine's local time.
    static HistorySpeedingOverlay fromReport(const AssetHistory &history,
                                             const QJsonObject &section);

    // In the order of the trips and, within one, of its stretches.
    const std::vector<HistorySpeedingStretch> &stretches() const { return *m_stretches; }

    // The first stretch that `stretchMap` (a stretch of the reply) denotes:
    // same record ids, times and coordinates, whatever its other keys.
    const HistorySpeedingStretch *stretchFor(const QJsonObject &stretchMap) const;
    // The stretches of `tripMap` (a trip of the reply), in overlay order.
    std::vector<const HistorySpeedingStretch *> forTrip(const QJsonObject &tripMap) const;

private:
    explicit HistorySpeedingOverlay(std::vector<HistorySpeedingStretch> stretches);

    std::shared_ptr<const std::vector<HistorySpeedingStretch>> m_stretches;
};
