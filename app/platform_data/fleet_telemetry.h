#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QList>
#include <QString>

#include <limits>
#include <optional>

// One reading of an asset's telemetry summary. Every asset of a listed
// fleet has its readings, and a fleet of 100,000 held a string for each
// reading of each: a reading keeps its numbers alone and writes its texts
// (the short one, its key, unit and sentence) from them when asked.
struct FleetTelemetryReading
{
    enum class Icon : quint8 { fuelPump, powerPlug, battery, signalBars, satellite };

    std::optional<double> value;
    // Of a fuel reading in litres: the percentage beside it, NaN without one.
    double alongside = std::numeric_limits<double>::quiet_NaN();
    Icon icon = Icon::fuelPump;
    // Drawn in the error colour.
    bool warning = false;
    // Of the fuel reading: in litres, else a percentage.
    bool inLitres = false;
    // Of the GPS reading: the fix's code, 0 to 5, or -1 without one.
    qint8 fixCode = -1;

    // Short text for cells and chips.
    QString text() const;
    // "fuel", "voltage", "battery", "signal" or "gps".
    QString key() const;
    // "L" or "%" for fuel, empty for the others.
    QString unit() const;
    // Of the GPS reading, the fix as words ("3D fix"), empty without one.
    QString fix() const;
    // A sentence for tooltips and accessibility.
    QString detail() const;

    // NaN beside NaN counts as equal: neither has a percentage.
    bool operator==(const FleetTelemetryReading &other) const;
};

// At most one reading per key, in the order fuel, voltage, battery, signal,
// GPS; a key without data is absent.
class FleetTelemetrySummary
{
public:
    explicit FleetTelemetrySummary(QList<FleetTelemetryReading> readings = {})
        : m_readings(std::move(readings))
    { }

    const QList<FleetTelemetryReading> &readings() const { return m_readings; }
    const FleetTelemetryReading *reading(QStringView key) const;
    bool isEmpty() const { return m_readings.isEmpty(); }

private:
    QList<FleetTelemetryReading> m_readings;
};

// The summary of fuel, external supply, backup battery, cellular signal and
// GPS; made once per asset record.
const FleetTelemetrySummary &mapFleetAssetTelemetry(const LiveMapAsset &asset);
// The same summary made afresh and held nowhere: lists size every row by
// its readings, and holding them for the rows that never show kept some
// 200 bytes per asset.
FleetTelemetrySummary readMapFleetAssetTelemetry(const LiveMapAsset &asset);
// Whether that summary has readings, found without writing them: lists ask
// it of every asset the stream changes.
bool mapFleetAssetHasTelemetry(const LiveMapAsset &asset);
// Whether two records give the same summary, found from the members it
// reads without writing it: most of the stream's reports leave them as
// they were, and a list keeps the rows of those records as they are.
bool mapFleetAssetSameTelemetry(const LiveMapAsset &a, const LiveMapAsset &b);

// The short number format: `decimals` decimals, then trailing zeros and a
// trailing point removed (12.50 reads 12.5, 12.0 reads 12).
QString fleetShortNumber(double value, int decimals = 1);
