/*
 * Turns a loaded history into chart series and answers what a chart asks of one series.
 * historyChartSeries() builds the tracker series first and then the CAN series, each a
 * time-ordered list of points in which a point without a value marks a gap. For a window, a series
 * hands out down-sampled points for drawing and figures for its statistics, keeping both in small
 * caches. The cursor reading goes to the full points through nearestSample(), so it doesn't depend
 * on what the down-sampling kept. The window lookups are binary searches and rely on the points
 * being sorted by time.
 */
#include "app/history/graph/history_chart_series.h"

#include "app/gauges/model/gauge_value.h"
#include "app/history/panels/history_panel_formats.h"

#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

qint64 microsecondsOf(HistoryInstant instant)
{
    return instant.time_since_epoch().count();
}

// Both caches are emptied rather than evicted once they hold five entries.
template<typename Cache> void trim(Cache &cache)
{
    // Callers trim before they look up, so the call after a fifth entry was stored recomputes even
    // a window that was cached.
    if (cache.size() > 4)
        cache.clear();
}

struct TrackerSeries
{
    const char16_t *key;
    const char16_t *label;
    const char16_t *unit;
};

// The order here is the order of the series in the list. The unit is only a label: apart from the
// millivolt step in trackerValue(), values are taken as they come.
constexpr TrackerSeries kTrackerSeries[] = {
    {u"speed", u"GPS speed", u"km/h"},
    {u"external_voltage", u"External voltage", u"V"},
    {u"battery_voltage", u"Internal battery", u"V"},
    {u"temperature", u"Device temperature", u"°C"},
    {u"altitude", u"Altitude", u"m"},
    {u"cellular_quality", u"Cellular signal", u"%"},
    {u"analogue_input_1", u"Analogue input 1", u""},
    {u"analogue_input_2", u"Analogue input 2", u""},
    {u"analogue_input_3", u"Analogue input 3", u""},
    {u"analogue_input_4", u"Analogue input 4", u""},
};

bool anyValue(const HistoryChartSeries::Points &points)
{
    return std::any_of(points.begin(), points.end(),
                       [](const HistoryChartPoint &point) { return point.value.has_value(); });
}

// Speed comes from the record's own accessor, the other keys from its properties. An empty result
// becomes a gap in the line.
std::optional<double> trackerValue(const AssetHistoryRecord &record, QStringView key)
{
    if (key == u"speed")
        return record.speed();
    // With the voltage rule below, 12600 becomes 12.6, while 100 or less is taken as volts
    // already. Only keys ending in "voltage" are scaled, so an altitude of 1200 stays as it is.
    std::optional<double> value = gaugeNumber(record.property(key));
    // Trackers send some voltages in millivolts.
    if (value && key.endsWith(u"voltage") && *value > 100)
        *value /= 1000;
    return value;
}

void addTrackerSeries(const AssetHistory &history, HistoryChartSeriesList &series)
{
    for (const TrackerSeries &row : kTrackerSeries) {
        const QStringView key(row.key);
        HistoryChartSeries::Points points;
        points.reserve(history.records().size());
        // A record without this reading still adds a point, so the line breaks there instead of
        // bridging the hole.
        for (const AssetHistoryRecord &record : history.records())
            points.push_back({record.time(), trackerValue(record, key)});
        if (anyValue(points))
            series.push_back(std::make_shared<HistoryChartSeries>(
                QString::fromUtf16(row.label), QString::fromUtf16(row.unit), std::move(points)));
    }
}

struct CanField
{
    QString name;
    QString unit;
    HistoryChartSeries::Points points;
};

// Works in two passes: the first collects the field names in order of first appearance, the second
// adds one point per record to every field. A field that first turns up late therefore has gaps
// for the earlier records.
void addCanSeries(const AssetHistory &history, HistoryChartSeriesList &series)
{
    std::vector<CanField> fields;
    QHash<QString, std::size_t> positions;
    for (const AssetHistoryCanRecord &record : history.canRecords()) {
        for (auto it = record.fields().begin(); it != record.fields().end(); ++it) {
            if (positions.contains(it.key()))
                continue;
            positions.insert(it.key(), fields.size());
            fields.push_back({it.key(), {}, {}});
        }
    }
    // Gauges that have had a reading other than zero so far, filled in record order. The verdict
    // on a reading thus depends on the records before it, and the loop must run in that order.
    // Fields sharing a canonical key share the entry.
    QSet<QString> seenNonZero;
    for (const AssetHistoryCanRecord &record : history.canRecords()) {
        for (CanField &field : fields) {
            const auto found = record.fields().constFind(field.name);
            if (found == record.fields().constEnd()) {
                field.points.push_back({record.time(), std::nullopt});
                continue;
            }
            const QJsonObject reading = found->toObject();
            const QString gauge = canonicalGaugeKey(field.name);
            const QString measure = historyPanelText(reading.value("measure"_L1));
            const QJsonValue received = reading.value("value"_L1);
            std::optional<double> value = gaugeNumber(received);
            const GaugeDefinitionRef &definition = gaugeDefinitions().find(gauge);
            // Any reason returned here turns the reading into a gap. This comes before the
            // non-zero check below, so a rejected reading doesn't count as seen.
            if (gaugeReadingReason(received, definition.get(), seenNonZero.contains(gauge),
                                   reading.value("raw"_L1), measure))
                value.reset();
            if (value && *value != 0)
                seenNonZero.insert(gauge);
            field.points.push_back({record.time(), value});
            // The last record that holds the field decides the unit of the whole series.
            field.unit = measure;
        }
    }
    for (CanField &field : fields) {
        if (anyValue(field.points))
            series.push_back(std::make_shared<HistoryChartSeries>(
                u"CAN · "_s + field.name, field.unit, std::move(field.points)));
    }
}

// The open column of the down-sampling: indices of its first, lowest,
// highest and last point.
struct Bucket
{
    std::size_t first = 0;
    std::size_t lowest = 0;
    std::size_t highest = 0;
    std::size_t last = 0;
    bool open = false;
};

// Writes out the open column as one to four points and closes it; without an open column it does
// nothing. Indices 10, 12, 10 and 15 for first, lowest, highest and last give points 10, 12 and
// 15.
void finish(Bucket &bucket, std::span<const HistoryChartPoint> points,
            HistoryChartSeries::Points &out)
{
    if (!bucket.open)
        return;
    bucket.open = false;
    std::size_t chosen[] = {bucket.first, bucket.lowest, bucket.highest, bucket.last};
    // Indices follow time order, so sorting them sorts by time.
    std::sort(std::begin(chosen), std::end(chosen));
    const auto end = std::unique(std::begin(chosen), std::end(chosen));
    for (auto it = std::begin(chosen); it != end; ++it)
        out.push_back(points[*it]);
}

} // namespace

HistoryChartSeries::HistoryChartSeries(QString label, QString unit, Points points)
    : m_label(std::move(label))
    , m_unit(std::move(unit))
    , m_points(std::move(points))
{
    double sum = 0;
    for (const HistoryChartPoint &point : m_points) {
        if (!point.value)
            continue;
        const double value = *point.value;
        // The first reading replaces the starting value, so a series that is entirely below zero
        // doesn't report 0 as its maximum.
        m_minimum = m_count == 0 ? value : std::min(m_minimum, value);
        m_maximum = m_count == 0 ? value : std::max(m_maximum, value);
        sum += value;
        ++m_count;
    }
    // The mean is per reading, not weighted by the time between readings; gaps don't count.
    if (m_count > 0)
        m_average = sum / m_count;
}

// Though const, this writes to the cache without a lock, so calls on one series must not overlap
// between threads. The result is shared, so a caller's points outlive the emptying of the cache.
std::shared_ptr<const HistoryChartSeries::Points>
HistoryChartSeries::drawingPoints(int columns, HistoryInstant start, qint64 span) const
{
    trim(m_drawing);
    const auto key = std::make_tuple(span, microsecondsOf(start), columns);
    if (const auto cached = m_drawing.find(key); cached != m_drawing.end())
        return cached->second;
    const std::size_t low = bound(start);
    // The upper bound is taken after equal times, so a point exactly at the end of the window is
    // included.
    const std::size_t high = bound(start + std::chrono::microseconds(span), true);
    const std::span<const HistoryChartPoint> window(m_points.data() + low, high - low);
    auto points = std::make_shared<const Points>(historyChartBuckets(window, columns, start, span));
    m_drawing.emplace(key, points);
    return points;
}

// Covers both ends of the window. Without a reading in it the count is 0 and minimum, maximum and
// average keep their defaults; that result is cached too.
HistoryChartStatistics HistoryChartSeries::statistics(HistoryInstant start,
                                                      HistoryInstant end) const
{
    trim(m_statistics);
    const auto key = std::make_pair(microsecondsOf(start), microsecondsOf(end));
    if (const auto cached = m_statistics.find(key); cached != m_statistics.end())
        return cached->second;
    HistoryChartStatistics result;
    double sum = 0;
    for (std::size_t i = bound(start); i < m_points.size() && m_points[i].time <= end; ++i) {
        if (!m_points[i].value)
            continue;
        const double value = *m_points[i].value;
        result.minimum = result.minimum ? std::min(*result.minimum, value) : value;
        result.maximum = result.maximum ? std::max(*result.maximum, value) : value;
        sum += value;
        ++result.count;
    }
    if (result.count > 0)
        result.average = sum / result.count;
    m_statistics.emplace(key, result);
    return result;
}

// Index of the first point at or after the time, or with `after` the first one strictly later.
// Gives the number of points when there is none.
std::size_t HistoryChartSeries::bound(HistoryInstant time, bool after) const
{
    const auto byTime
        = [](const HistoryChartPoint &point, HistoryInstant at) { return point.time < at; };
    if (!after)
        return std::size_t(std::lower_bound(m_points.begin(), m_points.end(), time, byTime)
                           - m_points.begin());
    return std::size_t(std::upper_bound(m_points.begin(), m_points.end(), time,
                                        [](HistoryInstant at, const HistoryChartPoint &point) {
                                            return at < point.time;
                                        })
                       - m_points.begin());
}

// The sample may be a gap, which is returned without a value. Nothing is returned only when the
// window holds no points.
std::optional<HistoryChartPoint> HistoryChartSeries::nearestSample(HistoryInstant time,
                                                                   HistoryInstant start,
                                                                   HistoryInstant end) const
{
    const std::size_t low = bound(start);
    const std::size_t high = bound(end, true);
    if (low >= high)
        return std::nullopt;
    // From here the index is the first sample at or after the time, held inside the window so that
    // samples beyond its edges can't be picked.
    const std::size_t index = std::clamp(bound(time), low, high);
    if (index == low)
        return m_points[low];
    if (index == high)
        return m_points[high - 1];
    const HistoryChartPoint &earlier = m_points[index - 1];
    const HistoryChartPoint &later = m_points[index];
    // A tie goes to the earlier sample: between samples at 10 s and 20 s, 15 s picks the first and
    // 16 s the second.
    return later.time - time < time - earlier.time ? later : earlier;
}

// Keeps the first, lowest, highest and last reading of each pixel column, so short spikes survive.
// Every gap is kept as well, which means the result can exceed four points per column.
HistoryChartSeries::Points historyChartBuckets(std::span<const HistoryChartPoint> points,
                                               int columns, HistoryInstant start, qint64 span)
{
    if (points.size() <= std::size_t(4) * std::size_t(std::max(columns, 0)))
        return {points.begin(), points.end()};
    HistoryChartSeries::Points out;
    out.reserve(std::size_t(columns) * 4 + 16);
    Bucket bucket;
    // The column of the open bucket; none after a gap.
    qint64 previous = 0;
    bool hasPrevious = false;
    // Columns per microsecond. With 100 columns over 1000 µs, a point 255 µs after the start falls
    // into column 25, and one exactly at the end into column 100, a bucket of its own.
    const double scale = double(columns) / double(std::max<qint64>(span, 1));
    const qint64 origin = microsecondsOf(start);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const HistoryChartPoint &point = points[i];
        if (!point.value) {
            // Closing the column first keeps the gap between the readings around it; readings in
            // the same column after the gap open a new bucket.
            finish(bucket, points, out);
            out.push_back(point);
            hasPrevious = false;
            continue;
        }
        const auto index = qint64(std::floor(double(microsecondsOf(point.time) - origin) * scale));
        if (hasPrevious && previous != index)
            finish(bucket, points, out);
        previous = index;
        hasPrevious = true;
        if (!bucket.open) {
            bucket = {i, i, i, i, true};
            continue;
        }
        bucket.last = i;
        // Ties move to the latest point, so a flat column of three equal readings has lowest,
        // highest and last on the same index and shrinks to two points.
        if (*point.value <= *points[bucket.lowest].value)
            bucket.lowest = i;
        if (*point.value >= *points[bucket.highest].value)
            bucket.highest = i;
    }
    // The last column has no successor to close it.
    finish(bucket, points, out);
    return out;
}

HistoryChartSeriesList historyChartSeries(const AssetHistory &history)
{
    HistoryChartSeriesList series;
    addTrackerSeries(history, series);
    addCanSeries(history, series);
    return series;
}

HistoryGraphReading HistoryGraphReading::at(const HistoryChartSeries &series, HistoryInstant start,
                                            HistoryInstant end,
                                            std::optional<HistoryInstant> cursor)
{
    HistoryGraphReading reading {series.label(), series.unit(), std::nullopt, cursor, std::nullopt};
    // A cursor outside the window leaves the sample unset, which formattedValue() tells apart from
    // a sample that is a gap.
    if (!cursor || *cursor < start || *cursor > end)
        return reading;
    if (const std::optional<HistoryChartPoint> sample = series.nearestSample(*cursor, start, end)) {
        reading.sampleTime = sample->time;
        reading.value = sample->value;
    }
    return reading;
}

QString HistoryGraphReading::formattedValue() const
{
    if (!sampleTime)
        return u"No sample selected"_s;
    if (!value)
        return u"No reading"_s;
    // Trimming drops the space left behind when the unit is empty, as for the analogue inputs.
    return (historyPanelNumber(QJsonValue(*value)) + u' ' + unit).trimmed();
}
