#pragma once

#include "app/gauges/model/gauge_definition.h"
#include "app/history/records/asset_history_window.h"

#include <QJsonValue>
#include <QString>

#include <optional>

// Where a reading came from, in this order of standing.
enum class GaugeSource { can, counter, telematics, meter };

// One reading of one gauge of one asset.
struct GaugeValue
{
    // Canonical (canonicalGaugeKey).
    QString key;
    // The key when no label was given.
    QString label;
    // May be empty.
    QString unit;
    // Set by the gauge state; rules() stands in while it is null.
    GaugeDefinitionRef definition;
    GaugeSource source = GaugeSource::can;
    // The reading as received; undefined exactly when `reason` is set.
    QJsonValue value;
    std::optional<HistoryInstant> recordTime;
    std::optional<HistoryInstant> receiveTime;
    // Why the reading shows no value (gaugeReadingReason).
    std::optional<QString> reason;
    // A non-zero number was seen for this gauge before or now.
    bool seenNonZero = false;
    // The last good reading, kept because the latest report had none.
    bool held = false;
    // The device flagged the field as faulty.
    bool fault = false;

    const GaugeDefinition &rules() const;
    // A value and no reason.
    bool hasReading() const;
    // gaugeNumber(value).
    std::optional<double> number() const;
    // Faulty, or at or beyond a warning level.
    bool warning() const;
    // Recorded 60 s or more before `now`; never without a record time.
    bool isStale(HistoryInstant now) const;
};

// The one rule for a number in platform data: a JSON number, or a text that
// reads as a finite decimal number (white space around it allowed); NaN,
// infinities and every other value give none.
std::optional<double> gaugeNumber(const QJsonValue &value);

// Why a reading shows no value, or none (a usable reading, or a text status
// of a gauge the table does not know). `raw` is the device's raw value.
std::optional<QString> gaugeReadingReason(const QJsonValue &value,
                                          const GaugeDefinition *definition, bool seenNonZero,
                                          const QJsonValue &raw, const QString &unit);

// "No reading" without one; a text as it is; a number without decimals for
// "rpm" and from 1000 up, else with up to two (trailing zeros dropped).
QString gaugeDisplayValue(const GaugeValue &reading);

// "just now", "12s ago", "5m ago", "3h ago", "2d ago"; a time after `now`
// reads as just now.
QString gaugeAge(HistoryInstant time, HistoryInstant now);
