#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Where a gauge reading comes from.
enum class GaugeSource { can, meter, telematics, counter };

// One live reading of an asset: an engine (CAN) value, an hour or distance
// meter, or a value of the tracker itself.
struct GaugeValue
{
    QString key;
    QString label;
    // May be empty.
    QString unit;
    GaugeSource source = GaugeSource::can;
    // Any JSON value; undefined when the asset gave none.
    QJsonValue value;
    // Why there is no reading, when the platform says so.
    std::optional<QString> noDataReason;

    // The value as a finite number (a number, or text that reads as one).
    std::optional<double> number() const;
};

// The one name of a gauge key: CAN fields known under several names map to
// one of them ("Engine Speed" is "Engine RPM"); any other key stays as it is.
QString canonicalGaugeKey(const QString &key);

// "No reading" without a value or with a no-data reason; text as it is; a
// number without decimals for "rpm" or from 1000 up, else with up to two.
QString gaugeDisplayValue(const GaugeValue &gauge);

// The readings an asset's JSON carries, merged into one state.
class LiveGaugeState
{
public:
    // Tracker readings are keyed "__telematics__" followed by the location
    // field; CAN counters under their canonical names; hour meters and
    // odometers "__meter_hours__" or "__meter_odo__" and the meter's number;
    // sensor 1 "__sensor1__temp" and "__sensor1__humidity"; the other
    // analogue inputs "__analogue_raw__" and the input's number.
    void mergeAsset(const QJsonObject &json);
    const QList<GaugeValue> &available() const { return m_available; }

private:
    void put(GaugeValue value);
    // Only meters that read above 0.
    void mergeMeters(const QJsonObject &json);
    // The inputs that sensor 1 takes are not shown again as raw inputs.
    void mergeAnalogueInputs(const QJsonObject &json, const QJsonObject &location);

    QList<GaugeValue> m_available;
};
