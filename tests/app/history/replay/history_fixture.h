/*
 * Gives the replay tests short ways to write instants, places and records, and builds an
 * AssetHistory from them directly, without any JSON reply in between. The property helpers take an
 * object and return it with one more entry, so they nest, as in ignitionOn(reason("55")).
 */
#pragma once

#include "app/history/records/asset_history.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

// Histories made from records written as the platform would send them, on
// 1 May 2024 (UTC).

inline HistoryInstant at(int hours, int minutes = 0, int seconds = 0, qint64 micros = 0)
{
    using namespace std::chrono;
    // The parts are simply added up, so they may run over: at(24) is midnight of 2 May.
    return HistoryInstant(sys_days(year(2024) / May / 1)) + hours * 1h + minutes * 1min
        + seconds * 1s + microseconds(micros);
}

// A point north of a base position, `metres` away.
struct Place
{
    double latitude = -27.47;
    double longitude = 153.02;

    // Moves along the meridian alone, so places made from one base differ by exactly the
    // difference of their metres: north(1000) and north(3000) are 2 km apart.
    Place north(double metres) const { return {latitude + metres / 111'195.0, longitude}; }
};

struct RecordInput
{
    HistoryInstant time;
    // Leaving the place out gives a positioned record at the default place; a record without a
    // position needs std::nullopt.
    std::optional<Place> place = Place {};
    QJsonObject properties = {};
};

inline AssetHistoryRecord makeRecord(const RecordInput &input)
{
    // Both coordinates come from the one optional place, so a record has both or neither.
    return AssetHistoryRecord(
        input.time, input.place ? std::optional(input.place->latitude) : std::nullopt,
        input.place ? std::optional(input.place->longitude) : std::nullopt, input.properties);
}

inline AssetHistory makeHistory(const std::vector<RecordInput> &inputs)
{
    std::vector<AssetHistoryRecord> records;
    records.reserve(inputs.size());
    for (const RecordInput &input : inputs)
        records.push_back(makeRecord(input));
    return AssetHistory(std::move(records));
}

inline QJsonObject ignitionOn(QJsonObject properties = {})
{
    properties.insert(QStringLiteral("ignition_input_status"), true);
    return properties;
}

inline QJsonObject reason(const char *code, QJsonObject properties = {})
{
    // The code is sent as text, even where it is a number.
    properties.insert(QStringLiteral("event_reason"), QString::fromLatin1(code));
    return properties;
}
