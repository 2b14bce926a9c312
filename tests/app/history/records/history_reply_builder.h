/*
 * Turns short descriptions of reports into the JSON bytes of a trips reply and parses them with
 * AssetHistory::fromJson, so tests go through the real parser rather than building records by
 * hand. Each Report becomes a GeoJSON feature, the features become a collection under "data", and
 * historyOf() runs the whole chain.
 */
#pragma once

#include "app/history/records/asset_history.h"
#include "app/history/records/gauge_time.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

// Replies of "/map-view/trips/" built from a few reports, for tests.
namespace historytest {

using namespace std::chrono_literals;

// 2024-05-01T10:00:00Z.
inline const HistoryInstant kTen
    = std::chrono::sys_days {std::chrono::year_month_day {std::chrono::year(2024), std::chrono::May,
                                                          std::chrono::day(1)}}
    + 10h;

inline QString utc(HistoryInstant instant)
{
    return historyInstantText(instant);
}

struct Report
{
    // Offset from kTen, not an absolute time.
    std::chrono::microseconds after {};
    // Latitude and longitude must both be set, or the feature is written without a geometry.
    std::optional<double> latitude;
    std::optional<double> longitude;
    QJsonObject properties;
};

// A report at kTen + `after` at a position `metresNorth` metres north of
// -27.47, 153.02.
inline Report at(std::chrono::microseconds after, double metresNorth = 0,
                 QJsonObject properties = {})
{
    // 111,194.93 metres make one degree of latitude, so 1000 metres north adds about 0.00899
    // degrees; the longitude stays put.
    return {after, -27.47 + metresNorth / 111'194.93, 153.02, std::move(properties)};
}

inline QJsonObject feature(const Report &report)
{
    QJsonObject properties = report.properties;
    // A "record_time" already in the properties wins over `after`, so a test can send a time in
    // its own wording.
    if (!properties.contains(QStringLiteral("record_time")))
        properties.insert(QStringLiteral("record_time"), utc(kTen + report.after));
    QJsonObject feature {{"type", "Feature"}, {"properties", properties}};
    // GeoJSON puts longitude before latitude, the reverse of the order in Report.
    if (report.latitude && report.longitude)
        feature.insert(
            QStringLiteral("geometry"),
            QJsonObject {{"type", "Point"},
                         {"coordinates", QJsonArray {*report.longitude, *report.latitude}}});
    return feature;
}

inline QByteArray replyOf(const QJsonArray &features, QJsonObject data = {})
{
    // This replaces an entry of the same name in `data`; its other entries are sent along.
    data.insert(QStringLiteral("device_records_geojson"),
                QJsonObject {{"type", "FeatureCollection"}, {"features", features}});
    return QJsonDocument(QJsonObject {{"data", data}}).toJson(QJsonDocument::Compact);
}

inline AssetHistory historyOf(const QList<Report> &reports, QJsonObject data = {})
{
    QJsonArray features;
    for (const Report &report : reports)
        features.append(feature(report));
    return AssetHistory::fromJson(replyOf(features, std::move(data)));
}

} // namespace historytest
