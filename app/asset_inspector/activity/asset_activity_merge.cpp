/*
 * Builds the activity list by turning timeline entries, refuel events and journal items into rows
 * of one shape and sorting them by time. mergeAssetActivity first checks the platform's trip
 * section, then sends each timeline entry to the builder for the summary, trip or stop it holds.
 * Those builders return none for an entry outside the window, while refuels are tested before
 * their row is built. Journal rows are added last and taken as they are, without a window test.
 * Bad platform trip data ends the whole merge with an exception, so no partial list is returned.
 */
#include "app/asset_inspector/activity/asset_activity_merge.h"

#include "app/history/records/gauge_time.h"
#include "app/history/records/history_refuel_index.h"
#include "app/history/records/history_trip_stop_timeline.h"
#include "app/platform_data/live_map_exception.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

// A refuel takes the place of a record at most this far from its end.
constexpr seconds kRefuelRecordReach(300);

[[noreturn]] void invalid()
{
    throw LiveMapFormatException(kAssetActivityInvalid);
}

// A start must lie before the window's end, but a row that ends exactly at the window's start
// still counts. With a window of 10:00 to 12:00, a trip of 09:30 to 10:00 is in and one that
// starts at 12:00 is out.
bool overlaps(HistoryInstant start, HistoryInstant end, const AssetHistoryWindow &window)
{
    return start < window.end() && end >= window.start();
}

// A trip figure: absent or null is none; anything else must be a finite
// number that is not negative.
std::optional<double> figure(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0)
        invalid();
    return value.toDouble();
}

// The label comes first, and an absent figure is left out together with its separator. A trip with
// only a distance of 12.5 reads as its label followed by " · 12.5 km". A bad figure throws from
// here, and through the row builder ends the merge.
QString tripSubtitle(const HistoryTripMetrics &metrics)
{
    QStringList parts {metrics.label};
    if (const auto distance = figure(metrics.distanceKm))
        parts.append(assetActivityNumberText(*distance) + u" km"_s);
    // Seconds may be fractional, so they are scaled before the conversion to a whole number: 90.5
    // becomes 90,500,000 microseconds and is shown as "1m 30s".
    if (const auto duration = figure(metrics.durationSeconds))
        parts.append(assetActivityDuration(microseconds(qint64(std::round(*duration * 1e6)))));
    if (const auto average = figure(metrics.averageSpeed))
        parts.append(u"Average "_s + assetActivityNumberText(*average) + u" km/h"_s);
    if (const auto maximum = figure(metrics.maxSpeed))
        parts.append(u"Maximum "_s + assetActivityNumberText(*maximum) + u" km/h"_s);
    if (const auto fuel = figure(metrics.fuelLitres))
        parts.append(u"Fuel "_s + assetActivityNumberText(*fuel) + u" L"_s);
    return parts.join(u" · "_s);
}

// The address is kept even when the record has no position; the coordinates are copied only as a
// pair.
AssetActivityLocation recordPlace(const QString &label, const AssetHistoryRecord &record)
{
    AssetActivityLocation place;
    place.label = label;
    place.address = record.address();
    if (record.hasPosition()) {
        place.latitude = record.latitude();
        place.longitude = record.longitude();
    }
    return place;
}

AssetActivityLocation summaryPlace(const QString &label, const std::optional<QString> &address,
                                   const QJsonValue &latitude, const QJsonValue &longitude)
{
    AssetActivityLocation place;
    place.label = label;
    place.address = address;
    place.latitude = historyNumber(latitude);
    place.longitude = historyNumber(longitude);
    return place;
}

QString tripTitle(int number)
{
    return u"Trip "_s + QString::number(number);
}

std::optional<AssetActivityItem> summaryRow(const HistoryTripStopEntry &entry,
                                            const AssetHistoryWindow &window)
{
    const QJsonObject &summary = *entry.summary;
    const QJsonValue type = summary.value(u"type");
    // Type and times are checked before the window test, so a malformed summary fails the merge
    // even if it lies outside the window. The figures are read later, and so are checked only for
    // summaries that overlap it.
    if (type != QJsonValue(u"ignition"_s) && type != QJsonValue(u"movement"_s))
        invalid();
    const HistoryInstant start = assetActivityTime(summary.value(u"start"));
    const HistoryInstant end = assetActivityTime(summary.value(u"end"));
    if (end < start)
        invalid();
    if (!overlaps(start, end, window))
        return std::nullopt;
    const HistoryTripMetrics metrics = HistoryTripMetrics::fromServer(summary);
    AssetActivityItem row;
    // The entry's index is part of the id, so summaries with the same type, start and end stay
    // distinct as long as their indexes differ.
    row.id = u"trip:"_s + type.toString() + u':' + assetActivityInstantText(start) + u':'
        + assetActivityInstantText(end) + u':' + QString::number(entry.index);
    row.kind = AssetActivityKind::trip;
    row.title = tripTitle(entry.tripNumber);
    row.subtitle = tripSubtitle(metrics);
    row.occurredAt = start;
    row.endedAt = end;
    row.source = AssetActivitySource::tripSummary;
    row.recordedLocations = {
        summaryPlace(u"Start"_s, metrics.startAddress, summary.value(u"start_lat"),
                     summary.value(u"start_lon")),
        summaryPlace(u"End"_s, metrics.endAddress, summary.value(u"end_lat"),
                     summary.value(u"end_lon")),
    };
    return row;
}

QString tripTypeName(AssetHistoryTripType type)
{
    switch (type) {
    case AssetHistoryTripType::ignition:
        return u"ignition"_s;
    case AssetHistoryTripType::movement:
        return u"movement"_s;
    case AssetHistoryTripType::combined:
        return u"combined"_s;
    }
    return {};
}

std::optional<AssetActivityItem> calculatedRow(const HistoryTripStopEntry &entry,
                                               const AssetHistoryWindow &window)
{
    const AssetHistoryTrip &trip = *entry.trip;
    const HistoryInstant end = trip.endTime();
    // The start is derived from the end and the duration, not read from the first record. The
    // window test, the id and the displayed start all rest on this value.
    const HistoryInstant start = end - trip.metrics().duration;
    if (!overlaps(start, end, window))
        return std::nullopt;
    AssetActivityItem row;
    row.id = u"trip:"_s + tripTypeName(trip.type()) + u':' + assetActivityInstantText(start) + u':'
        + assetActivityInstantText(end);
    row.kind = AssetActivityKind::trip;
    row.title = tripTitle(entry.tripNumber);
    row.subtitle = tripSubtitle(HistoryTripMetrics::fromCalculated(trip));
    row.occurredAt = start;
    row.endedAt = end;
    row.source = AssetActivitySource::calculatedPreview;
    // The end place is the closing record when the trip has one, else its last record. The trip
    // must have at least one record, since front() is dereferenced below in either case.
    const AssetHistoryRecord *finish
        = trip.closingRecord() ? trip.closingRecord() : trip.records().back();
    row.recordedLocations
        = {recordPlace(u"Start"_s, *trip.records().front()), recordPlace(u"End"_s, *finish)};
    return row;
}

// The mean position of the stop's records; longitudes are averaged on the
// circle, so that a stop on the antimeridian stays there.
AssetActivityLocation stopPlace(const AssetHistoryStop &stop)
{
    double latitude = 0;
    double sine = 0;
    double cosine = 0;
    const auto records = stop.records();
    for (const AssetHistoryRecord *record : records) {
        latitude += record->latitude().value_or(0);
        const double radians = record->longitude().value_or(0) * std::numbers::pi / 180;
        sine += std::sin(radians);
        cosine += std::cos(radians);
    }
    AssetActivityLocation place;
    place.label = u"Location"_s;
    place.address = stop.address();
    place.latitude = latitude / double(records.size());
    // Only the direction of the summed vector matters, so no division by the count is needed. For
    // longitudes 179 and -179 the sines cancel and the cosines add up to about -2, which gives 180
    // degrees east or west, where a plain mean would give 0.
    place.longitude = std::atan2(sine, cosine) * 180 / std::numbers::pi;
    return place;
}

std::optional<AssetActivityItem> stopRow(const HistoryTripStopEntry &entry,
                                         const AssetHistoryWindow &window)
{
    const AssetHistoryStop &stop = *entry.stop;
    // The stop must hold at least one record, which stopPlace also needs for its division. A
    // single record makes start and end equal, and the stop has zero length.
    const HistoryInstant start = stop.records().front()->time();
    const HistoryInstant end = stop.records().back()->time();
    if (!overlaps(start, end, window))
        return std::nullopt;
    AssetActivityItem row;
    row.id = u"stop:"_s + assetActivityInstantText(start) + u':' + assetActivityInstantText(end);
    row.kind = AssetActivityKind::stop;
    row.title = u"Stop"_s;
    row.subtitle = assetActivityDuration(end - start);
    row.occurredAt = start;
    row.endedAt = end;
    row.source = AssetActivitySource::gpsStop;
    row.recordedLocations = {stopPlace(stop)};
    return row;
}

qint64 epochMilliseconds(HistoryInstant instant)
{
    // Flooring rounds toward the past on both sides of 1970: -1,500 microseconds gives -2 ms,
    // where a plain cast would give -1.
    return floor<milliseconds>(instant.time_since_epoch()).count();
}

AssetActivityItem refuelRow(const HistoryRefuelEvent &event)
{
    AssetActivityItem row;
    // Reading 7 with a start 1 s and an end 61 s after the epoch gives "refuel:7-1000-61000".
    row.id = u"refuel:%1-%2-%3"_s.arg(event.readingIndex)
                 .arg(epochMilliseconds(event.startTime))
                 .arg(epochMilliseconds(event.endTime));
    row.kind = AssetActivityKind::refuel;
    row.title = u"Refuel"_s;
    row.subtitle = u"+"_s + assetActivityNumberText(event.litresAdded) + u" L added · "_s
        + assetActivityNumberText(event.litresBefore) + u" L → "_s
        + assetActivityNumberText(event.litresAfter) + u" L"_s;
    row.occurredAt = event.endTime;
    row.source = AssetActivitySource::fuelLevel;
    row.metadata = QJsonObject {
        {u"started_at"_s, assetActivityInstantText(event.startTime)},
        {u"fuel_before_litres"_s, event.litresBefore},
        {u"fuel_after_litres"_s, event.litresAfter},
        {u"litres_added"_s, event.litresAdded},
    };
    const AssetHistoryRecord *record = event.nearestRecord;
    // The record may lie before or after the refuel's end, and a gap of exactly 300 seconds is
    // still accepted. With a wider gap its address and position are not used, and the placeholder
    // leaves the station lookup off.
    if (record && abs(record->time() - event.endTime) <= kRefuelRecordReach) {
        AssetActivityLocation place = recordPlace(u"Location"_s, *record);
        place.stationLookup = true;
        row.recordedLocations = {place};
    } else {
        row.recordedLocations = {AssetActivityLocation::placeholder(u"Location"_s)};
    }
    return row;
}

// Used only to break ties between equal times; a lower rank comes first.
int kindRank(AssetActivityKind kind)
{
    switch (kind) {
    case AssetActivityKind::trip:
        return 0;
    case AssetActivityKind::stop:
        return 1;
    default:
        return 2;
    }
}

// An absent section, or one in a state other than "ready", passes unchecked. This runs before the
// timeline is built, so a ready section reaches it only with an array of objects in "items"; an
// empty array is accepted.
void requireReadySection(const std::optional<QJsonObject> &tripsSection)
{
    if (!tripsSection || tripsSection->value(u"state") != QJsonValue(u"ready"_s))
        return;
    const QJsonValue items = tripsSection->value(u"items");
    if (!items.isArray())
        invalid();
    for (const QJsonValue &item : items.toArray()) {
        if (!item.isObject())
            invalid();
    }
}

} // namespace

QList<AssetActivityItem> mergeAssetActivity(const std::optional<AssetHistory> &history,
                                            const QList<AssetActivityItem> &journalItems,
                                            const std::optional<QJsonObject> &tripsSection,
                                            const AssetHistoryWindow &window)
{
    requireReadySection(tripsSection);
    QList<AssetActivityItem> rows;
    const HistoryTripStopTimeline timeline(history, tripsSection);
    for (const HistoryTripStopEntry &entry : timeline.entries()) {
        std::optional<AssetActivityItem> row;
        // A summary takes precedence when an entry also holds a trip or stop. These tests are what
        // make the dereference at the top of each builder valid, and an entry with none of the
        // three adds no row.
        if (entry.summary)
            row = summaryRow(entry, window);
        else if (entry.trip)
            row = calculatedRow(entry, window);
        else if (entry.stop)
            row = stopRow(entry, window);
        if (row)
            rows.append(std::move(*row));
    }
    if (history) {
        const HistoryRefuelIndex refuels(*history);
        for (const HistoryRefuelEvent &event : refuels.events()) {
            // A refuel belongs to the window that holds its end time, so one that starts inside
            // but ends at or after the window's end is left out.
            if (event.endTime < window.end() && event.endTime >= window.start())
                rows.append(refuelRow(event));
        }
    }
    // A later journal row with the same id replaces the earlier one in its
    // place.
    QHash<QString, qsizetype> journalPlaces;
    // The stored places are indexes into rows and stay valid because rows only grows at its end
    // until the sort. With five derived rows, journal ids a, b, a put a at 5 and b at 6, and the
    // third item overwrites 5. Only journal ids are recorded, so a derived row is not replaced by
    // a journal item with the same id.
    for (const AssetActivityItem &item : journalItems) {
        const auto known = journalPlaces.constFind(item.id);
        if (known != journalPlaces.cend()) {
            rows[*known] = item;
        } else {
            journalPlaces.insert(item.id, rows.size());
            rows.append(item);
        }
    }
    // Sorting must follow the replacement step, as it moves rows away from their recorded places.
    // Stability keeps the order of insertion for rows equal in time and rank: a refuel stays ahead
    // of a journal row at the same instant.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const AssetActivityItem &a, const AssetActivityItem &b) {
                         if (a.occurredAt != b.occurredAt)
                             return a.occurredAt < b.occurredAt;
                         return kindRank(a.kind) < kindRank(b.kind);
                     });
    return rows;
}
