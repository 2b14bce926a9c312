#pragma once

#include "app/history/records/asset_history.h"

#include <QJsonObject>
#include <QTimeZone>

#include <chrono>
#include <optional>
#include <vector>

// Small histories for the map and controls tests: records built one by one,
// times as local clock readings on one day.
namespace historyfixture {

using namespace std::chrono_literals;

inline HistoryInstant localTime(int hours, int minutes, int seconds = 0, int day = 3)
{
    const QDateTime local(QDate(2024, 5, day), QTime(hours, minutes, seconds), Qt::LocalTime);
    return HistoryInstant(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

struct RecordShape
{
    HistoryInstant time;
    std::optional<double> latitude;
    std::optional<double> longitude;
    QJsonObject properties;
};

// A record moving north-east from Brisbane, ignition on.
inline RecordShape driving(HistoryInstant time, double step)
{
    return {time, -27.47 + step * 0.001, 153.02 + step * 0.001,
            QJsonObject {{QStringLiteral("ignition_input_status"), true},
                         {QStringLiteral("movement_trip_status"), true},
                         {QStringLiteral("speed"), 42}}};
}

inline AssetHistory history(const std::vector<RecordShape> &shapes)
{
    std::vector<AssetHistoryRecord> records;
    records.reserve(shapes.size());
    for (const RecordShape &shape : shapes)
        records.emplace_back(shape.time, shape.latitude, shape.longitude, shape.properties);
    return AssetHistory(std::move(records));
}

// One drive of `count` records a minute apart from 10:00, its first record
// reporting "Ignition on".
inline AssetHistory drive(int count)
{
    std::vector<RecordShape> shapes;
    for (int i = 0; i < count; ++i)
        shapes.push_back(driving(localTime(10, 0) + std::chrono::minutes(i), i));
    if (!shapes.empty())
        shapes.front().properties.insert(QStringLiteral("event_reason"), QStringLiteral("1"));
    return history(shapes);
}

} // namespace historyfixture
