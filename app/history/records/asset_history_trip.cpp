/*
 * Works out what a trip shows: its times, greatest speed, distance and duration, and also the
 * centre of a stop. A trip is a handle on shared data, so its copies see the same records and the
 * same cached metrics. metrics() first sums the distances between positioned records, then for an
 * ignition trip weighs the odometer and run-hour counters against that sum and the top speed.
 * fromCalculated() and fromServer() bring local and server figures into one shape.
 */
#include "app/history/records/asset_history_trip.h"

#include "app/history/records/gauge_time.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using namespace std::chrono;

constexpr double kEarthDiameterKm = 12'742;

// A counter time: only a text with a zone ("Z" or a numeric offset) counts.
std::optional<HistoryInstant> counterTime(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype length = text.size();
    const auto digit = [&](qsizetype from) { return text.at(length + from).isDigit(); };
    const auto sign = [&](qsizetype from) {
        return text.at(length + from) == u'+' || text.at(length + from) == u'-';
    };
    // Each length test guards the at() calls after it, which count back from the end. A text
    // ending in "+0530" matches the second form and "+05:30" the third.
    const bool zoned = text.endsWith(u'Z')
        || (length >= 5 && sign(-5) && digit(-4) && digit(-3) && digit(-2) && digit(-1))
        || (length >= 6 && sign(-6) && digit(-5) && digit(-4) && text.at(length - 3) == u':'
            && digit(-2) && digit(-1));
    return zoned ? gaugeTime(value) : std::nullopt;
}

// How far a counter ("device_odo", "device_rh") moved from the first record
// to the end record; nothing when it went back, started below zero or is
// missing.
std::optional<double> counterDifference(const AssetHistoryRecord &first,
                                        const AssetHistoryRecord &last, QStringView key)
{
    const std::optional<double> from = historyNumber(first.property(key));
    const std::optional<double> to = historyNumber(last.property(key));
    if (!from || !to || *from < 0 || *from > *to)
        return std::nullopt;
    const double difference = *to - *from;
    // A NaN passes the comparisons above, and an infinite end value can too, so both are dropped
    // here.
    return std::isfinite(difference) ? std::optional(difference) : std::nullopt;
}

QJsonValue optionalNumber(std::optional<double> value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Undefined);
}

} // namespace

struct AssetHistoryTrip::Data
{
    // Backs the span in records when the trip has its own list, so it must not change once that
    // span is made. It stays empty for a trip over another list.
    std::vector<const AssetHistoryRecord *> owned;
    Records records;
    AssetHistoryTripType type = AssetHistoryTripType::combined;
    const AssetHistoryRecord *closingRecord = nullptr;
    std::optional<AssetHistoryWindow> window;
    std::shared_ptr<const void> keepAlive;
    mutable std::optional<AssetHistoryTripMetrics> metrics;
};

AssetHistoryTrip::AssetHistoryTrip(std::vector<const AssetHistoryRecord *> records,
                                   AssetHistoryTripType type,
                                   const AssetHistoryRecord *closingRecord,
                                   std::optional<AssetHistoryWindow> window,
                                   std::shared_ptr<const void> keepAlive)
{
    auto data = std::make_shared<Data>();
    data->owned = std::move(records);
    data->records = Records(data->owned);
    data->type = type;
    data->closingRecord = closingRecord;
    data->window = window;
    data->keepAlive = std::move(keepAlive);
    m_data = std::move(data);
}

AssetHistoryTrip::AssetHistoryTrip(Records records, AssetHistoryTripType type)
{
    auto data = std::make_shared<Data>();
    // Only the span is kept, so the list behind it must outlive the trip and its copies.
    data->records = records;
    data->type = type;
    m_data = std::move(data);
}

AssetHistoryTrip::Records AssetHistoryTrip::records() const
{
    return m_data->records;
}

AssetHistoryTripType AssetHistoryTrip::type() const
{
    return m_data->type;
}

const AssetHistoryRecord *AssetHistoryTrip::closingRecord() const
{
    return m_data->closingRecord;
}

const std::optional<AssetHistoryWindow> &AssetHistoryTrip::window() const
{
    return m_data->window;
}

HistoryInstant AssetHistoryTrip::startTime() const
{
    // A window decides both ends, so wallDuration() is then the interval's length even if the
    // records cover less of it.
    if (m_data->window)
        return m_data->window->start();
    return m_data->records.front()->time();
}

HistoryInstant AssetHistoryTrip::endTime() const
{
    if (m_data->window)
        return m_data->window->end();
    if (m_data->closingRecord)
        return m_data->closingRecord->time();
    return m_data->records.back()->time();
}

std::optional<double> AssetHistoryTrip::maxSpeed() const
{
    // Unlike vmax in metrics(), this counts records without a position too, and gives nothing
    // instead of 0 when no speed is known.
    std::optional<double> greatest;
    const auto consider = [&greatest](const AssetHistoryRecord &record) {
        if (const std::optional<double> speed = record.speed();
            speed && (!greatest || *speed > *greatest))
            greatest = speed;
    };
    for (const AssetHistoryRecord *record : m_data->records)
        consider(*record);
    if (m_data->closingRecord)
        consider(*m_data->closingRecord);
    return greatest;
}

const AssetHistoryTripMetrics &AssetHistoryTrip::metrics() const
{
    if (m_data->metrics)
        return *m_data->metrics;
    const Records records = m_data->records;
    const AssetHistoryRecord *closing = m_data->closingRecord;
    double distance = 0;
    double vmax = 0;
    const AssetHistoryRecord *previous = nullptr;
    // A record without a position is skipped whole, speed included, and the next positioned one is
    // measured from the last positioned one.
    const auto walk = [&](const AssetHistoryRecord &record) {
        if (!record.hasPosition())
            return;
        if (previous)
            distance += historyDistanceKm(*previous, record);
        previous = &record;
        vmax = std::max(vmax, record.speed().value_or(0));
    };
    for (const AssetHistoryRecord *record : records)
        walk(*record);
    if (closing)
        walk(*closing);
    microseconds duration = wallDuration();
    if (m_data->type != AssetHistoryTripType::ignition) {
        m_data->metrics = AssetHistoryTripMetrics {distance, duration};
        return *m_data->metrics;
    }

    // The counters are read from the trip's outer records, whether or not these have a position.
    const AssetHistoryRecord &first = *records.front();
    const AssetHistoryRecord &last = closing ? *closing : *records.back();
    const std::optional<HistoryInstant> deviceStart
        = counterTime(first.property(u"record_time_device"));
    const std::optional<HistoryInstant> deviceEnd
        = counterTime(last.property(u"record_time_device"));
    if (deviceStart && deviceEnd && *deviceEnd > *deviceStart)
        duration = *deviceEnd - *deviceStart;
    const double c = double(duration.count()) / 1'000'000;
    const bool plausible = vmax > 0 && c > 0;
    // The farthest believable distance in km: twice the top speed for c seconds, plus 0.02. With
    // vmax 60 and c 1800 it is 60.02.
    const double e = vmax * 2 * c / 3600 + 0.02;

    std::optional<double> odometer = counterDifference(first, last, u"device_odo");
    // The counter's difference is divided by 100 to stand beside distance in km: 1234 gives 12.34.
    if (odometer)
        *odometer /= 100;
    if (odometer && *odometer == 0 && distance > 0 && vmax > 0)
        odometer.reset();
    // With e at 60.02 the hard limit is 61 km. An odometer of 60.5 is dropped too if the GPS
    // distance is above zero and within e, but stays if that distance is 0. Without a top speed or
    // a duration neither limit is applied.
    if (odometer && plausible
        && (*odometer > vmax * 2 * c / 3600 + 1
            || (*odometer > e && distance > 0 && distance <= e)))
        odometer.reset();
    if (odometer)
        distance = *odometer;

    // Counted in seconds, like c. The run-hour difference may pass c by at most one second: for c
    // of 1800, 1801 is taken and 1802 is not.
    double hours = c;
    if (const std::optional<double> runHours = counterDifference(first, last, u"device_rh");
        runHours && *runHours > 0 && *runHours <= c + 1)
        hours = *runHours;
    // Goes back to c when the distance fits the whole duration but not the run time. With vmax 60
    // and 600 seconds run the limit is 20.02 km, so a distance of 30 restores a c of 1800.
    if (plausible && distance > vmax * 2 * hours / 3600 + 0.02 && e >= distance)
        hours = c;
    m_data->metrics
        = AssetHistoryTripMetrics {distance, microseconds(std::llround(hours * 1'000'000))};
    return *m_data->metrics;
}

AssetHistoryStop::AssetHistoryStop(AssetHistoryTrip::Records records)
    : m_records(records)
{
    double latitude = 0;
    double longitude = 0;
    for (const AssetHistoryRecord *record : records) {
        // A missing coordinate would add 0 yet still count in the divisor, so the records need
        // positions for a true mean.
        latitude += record->latitude().value_or(0);
        longitude += record->longitude().value_or(0);
    }
    if (!records.empty()) {
        m_latitude = latitude / double(records.size());
        m_longitude = longitude / double(records.size());
    }
}

std::optional<QString> AssetHistoryStop::address() const
{
    for (const AssetHistoryRecord *record : m_records) {
        if (record->address())
            return record->address();
    }
    return std::nullopt;
}

double historyDistanceKm(const AssetHistoryRecord &a, const AssetHistoryRecord &b)
{
    constexpr double kRadians = std::numbers::pi / 180;
    // Both records must have coordinates, as these are read without a check; metrics() tests
    // hasPosition() first.
    const double latA = *a.latitude() * kRadians;
    const double latB = *b.latitude() * kRadians;
    const double sinLat = std::sin((latB - latA) / 2);
    const double sinLon = std::sin((*b.longitude() - *a.longitude()) * kRadians / 2);
    // The haversine formula. Rounding can push the sum just over 1, where asin() gives NaN, hence
    // the clamp. One degree of longitude on the equator comes to about 111.2 km.
    const double h
        = std::clamp(sinLat * sinLat + std::cos(latA) * std::cos(latB) * sinLon * sinLon, 0.0, 1.0);
    return kEarthDiameterKm * std::asin(std::sqrt(h));
}

HistoryTripMetrics HistoryTripMetrics::fromCalculated(const AssetHistoryTrip &trip)
{
    const AssetHistoryTripMetrics &metrics = trip.metrics();
    HistoryTripMetrics shown;
    shown.label = trip.type() == AssetHistoryTripType::movement ? QStringLiteral("Movement trip")
                                                                : QStringLiteral("Ignition trip");
    shown.distanceKm = metrics.distanceKm;
    shown.durationSeconds = double(metrics.duration.count()) / 1'000'000;
    shown.maxSpeed = optionalNumber(trip.maxSpeed());
    shown.averageSpeed = QJsonValue(QJsonValue::Undefined);
    shown.fuelLitres = QJsonValue(QJsonValue::Undefined);
    shown.startAddress = trip.records().front()->address();
    const AssetHistoryRecord *end
        = trip.closingRecord() ? trip.closingRecord() : trip.records().back();
    shown.endAddress = end->address();
    return shown;
}

HistoryTripMetrics HistoryTripMetrics::fromServer(const QJsonObject &summary)
{
    HistoryTripMetrics shown;
    const QJsonValue label = summary.value(u"label");
    // A blank label counts as none, and the type then picks the name, with ignition for a missing
    // or unknown one.
    if (label.isString() && !label.toString().trimmed().isEmpty())
        shown.label = label.toString().trimmed();
    else if (summary.value(u"type") == QJsonValue(QStringLiteral("movement")))
        shown.label = QStringLiteral("Movement trip");
    else
        shown.label = QStringLiteral("Ignition trip");
    // Copied without conversion; a key the summary lacks gives undefined.
    shown.distanceKm = summary.value(u"distance_km");
    shown.durationSeconds = summary.value(u"duration_seconds");
    shown.averageSpeed = summary.value(u"avg_speed");
    shown.maxSpeed = summary.value(u"max_speed");
    shown.fuelLitres = summary.value(u"fuel_litres");
    const auto trimmed = [](const QJsonValue &value) -> std::optional<QString> {
        const std::optional<QString> text = historyText(value);
        return text ? std::optional(text->trimmed()) : std::nullopt;
    };
    shown.startAddress = trimmed(summary.value(u"start_address"));
    shown.endAddress = trimmed(summary.value(u"end_address"));
    return shown;
}
