#pragma once

#include "app/history/records/asset_history.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

// One reading of a series; a point without a value is a gap, where the line
// breaks.
struct HistoryChartPoint
{
    HistoryInstant time;
    std::optional<double> value;

    bool operator==(const HistoryChartPoint &) const = default;
};

// The valued readings of one interval; everything but the count is none
// when there are none.
struct HistoryChartStatistics
{
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<double> average;
    int count = 0;
};

// One plottable quantity of a history: its points in time order, one per
// source record, gaps included. Immutable but for two small caches that
// repaints lean on; used on the UI thread only.
class HistoryChartSeries
{
public:
    using Points = std::vector<HistoryChartPoint>;

    HistoryChartSeries(QString label, QString unit, Points points);

    // Unique within one history's list: the series' identity.
    const QString &label() const { return m_label; }
    const QString &unit() const { return m_unit; }
    const Points &points() const { return m_points; }
    // Over the valued points.
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double average() const { return m_average; }
    int count() const { return m_count; }

    // The points to draw `span` microseconds from `start` on `columns` pixel
    // columns: the window's points (both ends included) reduced per column.
    // Cached per request, so a repaint that only moves a cursor reduces
    // nothing.
    std::shared_ptr<const Points> drawingPoints(int columns, HistoryInstant start,
                                                qint64 span) const;
    // Over the closed interval [start, end]; cached per interval.
    HistoryChartStatistics statistics(HistoryInstant start, HistoryInstant end) const;
    // The point nearest to `time` inside [start, end] (ties go to the
    // earlier one; gaps count), or none when the interval holds no point.
    std::optional<HistoryChartPoint> nearestSample(HistoryInstant time, HistoryInstant start,
                                                   HistoryInstant end) const;

private:
    // The first point not before `time`, or with `after` the first after it.
    std::size_t bound(HistoryInstant time, bool after = false) const;

    QString m_label;
    QString m_unit;
    Points m_points;
    double m_minimum = 0;
    double m_maximum = 0;
    double m_average = 0;
    int m_count = 0;
    // Emptied, not evicted, once a sixth distinct request comes.
    mutable std::map<std::tuple<qint64, qint64, int>, std::shared_ptr<const Points>> m_drawing;
    mutable std::map<std::pair<qint64, qint64>, HistoryChartStatistics> m_statistics;
};

using HistoryChartSeriesList = std::vector<std::shared_ptr<const HistoryChartSeries>>;

// Per pixel column at most its first, lowest, highest and last reading
// survive, in time order (a later equal value wins the lowest and the
// highest); gaps stay in place and close the open column. A list of at most
// four points a column comes back as it is.
HistoryChartSeries::Points historyChartBuckets(std::span<const HistoryChartPoint> points,
                                               int columns, HistoryInstant start, qint64 span);

// Every plottable series of a history: the ten tracker readings that have
// a value, in their fixed order, then one per decoded CAN field ("CAN · "
// and its name) that has a usable reading.
HistoryChartSeriesList historyChartSeries(const AssetHistory &history);

// What a graph's header shows for its series at the cursor.
struct HistoryGraphReading
{
    QString label;
    QString unit;
    std::optional<HistoryInstant> sampleTime;
    std::optional<HistoryInstant> cursorTime;
    std::optional<double> value;

    // The sample nearest to the cursor inside [start, end]; no sample for a
    // cursor outside it.
    static HistoryGraphReading at(const HistoryChartSeries &series, HistoryInstant start,
                                  HistoryInstant end, std::optional<HistoryInstant> cursor);

    // "No sample selected", "No reading", else the value and its unit.
    QString formattedValue() const;

    bool operator==(const HistoryGraphReading &) const = default;
};
