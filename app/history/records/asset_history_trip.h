#pragma once

#include "app/history/records/asset_history_record.h"
#include "app/history/records/asset_history_window.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <vector>

enum class AssetHistoryTripType { ignition, movement, combined };

// A trip's distance and duration, as the panels and bands take them: for an
// ignition trip the odometer and run-hour counters may replace the GPS
// figures.
struct AssetHistoryTripMetrics
{
    double distanceKm = 0;
    std::chrono::microseconds duration {0};
};

// A journey of a history: a run of records, shared, never copied. Its records
// belong to the history it was taken from.
class AssetHistoryTrip
{
public:
    using Records = std::span<const AssetHistoryRecord *const>;

    // `records` must not be empty. `keepAlive` holds what the records live in
    // when the trip may outlive the history's own lists.
    AssetHistoryTrip(std::vector<const AssetHistoryRecord *> records, AssetHistoryTripType type,
                     const AssetHistoryRecord *closingRecord = nullptr,
                     std::optional<AssetHistoryWindow> window = std::nullopt,
                     std::shared_ptr<const void> keepAlive = nullptr);
    // A trip over records that some other list already holds (the history's
    // positioned records).
    AssetHistoryTrip(Records records, AssetHistoryTripType type);

    // In history order, never empty.
    Records records() const;
    AssetHistoryTripType type() const;
    // The first record after the run that ended it.
    const AssetHistoryRecord *closingRecord() const;
    // Set when the trip was cut from the history by an interval.
    const std::optional<AssetHistoryWindow> &window() const;

    HistoryInstant startTime() const;
    HistoryInstant endTime() const;
    std::chrono::microseconds wallDuration() const { return endTime() - startTime(); }
    // The greatest speed among the records and the closing record.
    std::optional<double> maxSpeed() const;
    // Computed on first use, then kept for the life of the trip.
    const AssetHistoryTripMetrics &metrics() const;

    // The same trip (copies share one).
    bool sameAs(const AssetHistoryTrip &other) const { return m_data == other.m_data; }

private:
    struct Data;
    std::shared_ptr<const Data> m_data;
};

// A halt of a history: at least two positioned records, consecutive among
// the history's positioned records, within the stop rule's radius of the
// first for at least its least duration.
class AssetHistoryStop
{
public:
    explicit AssetHistoryStop(AssetHistoryTrip::Records records);

    AssetHistoryTrip::Records records() const { return m_records; }
    // The mean of the records' coordinates.
    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    // The first address among the records.
    std::optional<QString> address() const;

private:
    AssetHistoryTrip::Records m_records;
    double m_latitude = 0;
    double m_longitude = 0;
};

// Great-circle distance in km between two positioned records.
double historyDistanceKm(const AssetHistoryRecord &a, const AssetHistoryRecord &b);

// The figures a trip shows, for a local trip or a server summary. The five
// measures are numbers for a local trip and the server's values as sent
// (number, text or undefined) for a summary; read them with historyNumber().
struct HistoryTripMetrics
{
    QString label;
    QJsonValue distanceKm;
    QJsonValue durationSeconds;
    QJsonValue averageSpeed;
    QJsonValue maxSpeed;
    QJsonValue fuelLitres;
    std::optional<QString> startAddress;
    std::optional<QString> endAddress;

    static HistoryTripMetrics fromCalculated(const AssetHistoryTrip &trip);
    static HistoryTripMetrics fromServer(const QJsonObject &summary);
};
