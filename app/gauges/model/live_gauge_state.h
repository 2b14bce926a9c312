#pragma once

#include "app/gauges/model/gauge_layout.h"
#include "app/gauges/model/gauge_value.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <span>

// The asset's ignition at a moment (none unless observed in the last 10
// minutes) and whether it is parked.
struct GaugeActivity
{
    std::optional<bool> ignition;
    bool parked = false;
};

// When the live record last observed its ignition and movement states, as
// the live asset keeps them; history replays and the fleet table have none.
struct GaugeObservationTimes
{
    std::optional<HistoryInstant> ignition;
    std::optional<HistoryInstant> movement;
};

// The gauge readings of one asset, merged from its live record, the live CAN
// stream and CAN history, and the choice of what to show for a layout. UI
// thread only; a state only grows, or is corrected by later reports.
class LiveGaugeState
{
public:
    // A JSON object shaped like the platform's asset record: "location",
    // "canbus_counters", "hour_meter", "odometer", "analogue_inputs".
    void mergeAsset(const QJsonObject &asset,
                    const std::optional<GaugeObservationTimes> &observationTimes = std::nullopt);
    // Every member of `payload` that is an object is one CAN message; the
    // live stream passes its messages whole, history one record keyed by
    // its id. With `reconcile`, the newest report of each field decides.
    void mergeCanPayload(const QJsonObject &payload, bool reconcile = true);
    // Payloads loaded from history, merged in record-time order; the newest
    // live reports are applied again afterwards, so they win.
    void mergeCanHistory(std::span<const QJsonObject> payloads);

    GaugeActivity activityAt(HistoryInstant at) const;
    // What to show for `layout` at `at`, in display order.
    QList<GaugeValue> visible(const GaugeLayout &layout, HistoryInstant at) const;
    // Every reading, in the order the gauges first arrived.
    const QList<GaugeValue> &available() const { return m_values; }
    const GaugeValue *find(const QString &key) const;

    const std::optional<HistoryInstant> &canReceivedAt() const { return m_canReceivedAt; }
    // The record time of the message received last.
    const std::optional<HistoryInstant> &canRecordedAt() const { return m_canRecordedAt; }
    const std::optional<HistoryInstant> &trackerReceivedAt() const { return m_trackerReceivedAt; }

private:
    struct CanReport
    {
        QString field;
        QString measure;
        QJsonValue value;
        QJsonValue raw;
        std::optional<HistoryInstant> recordTime;
        std::optional<HistoryInstant> receiveTime;
        bool fault = false;
        quint64 serial = 0;
    };
    struct Reading
    {
        QString key;
        GaugeSource source;
        QJsonValue value;
        GaugeDefinitionRef definition;
        bool fault = false;
        QString label;
        QJsonValue raw;
        std::optional<HistoryInstant> receiveTime;
        std::optional<HistoryInstant> recordTime;
        QString unit;
        // The key is canonical already.
        bool canonical = false;
    };

    void merge(Reading reading);
    void remove(const QString &key);
    // `recordTime`: the message's, when the caller has read it.
    void mergeCanMessage(const QJsonObject &message, bool reconcile,
                         std::optional<std::optional<HistoryInstant>> recordTime = std::nullopt);
    void mergeCanReport(CanReport report, bool reconcile);
    void applyReport(const CanReport &report);
    void updateActivity(const QJsonObject &location, std::optional<HistoryInstant> recordTime,
                        std::optional<HistoryInstant> receiveTime,
                        const std::optional<GaugeObservationTimes> &observationTimes);
    void mergeCounters(const QJsonObject &asset);
    void mergeTelematics(const QJsonObject &location, std::optional<HistoryInstant> recordTime,
                         std::optional<HistoryInstant> receiveTime);
    void mergeMeters(const QJsonObject &asset);
    void mergeSensors(const QJsonObject &asset, const QJsonObject &location,
                      std::optional<HistoryInstant> recordTime,
                      std::optional<HistoryInstant> receiveTime);

    QList<GaugeValue> m_values;
    QHash<QString, qsizetype> m_index;
    // The newest report per key, in the order keys were first reported.
    QList<CanReport> m_latest;
    QHash<QString, qsizetype> m_latestIndex;
    quint64 m_serial = 0;

    std::optional<bool> m_ignition;
    std::optional<bool> m_movement;
    std::optional<HistoryInstant> m_ignitionObservedAt;
    std::optional<HistoryInstant> m_movementObservedAt;
    std::optional<HistoryInstant> m_activityRecordTime;
    std::optional<HistoryInstant> m_activityReceiveTime;
    std::optional<HistoryInstant> m_canReceivedAt;
    std::optional<HistoryInstant> m_canRecordedAt;
    std::optional<HistoryInstant> m_trackerReceivedAt;
};

// Gauges that show only when pinned (diagnostic and state fields).
bool isDefaultHiddenGauge(const QString &key);
// The value as an object's members, else none.
QJsonObject gaugeMap(const QJsonValue &value);
