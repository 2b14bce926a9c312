/*
 * Checks the way from recorded values to a drawn chart: building series from tracker and CAN
 * records, reducing their points to the columns of a drawing, finding the sample at a cursor and
 * painting the line. A point without a value is a gap, and the tests follow gaps through each step
 * up to the cursor reading. Times are microsecond offsets from one start, made with at(), so
 * points, windows and cursors can be compared as small numbers.
 */
#include "app/history/graph/history_chart_painter.h"
#include "app/history/graph/history_chart_series.h"
#include "tests/app/history/history_fixtures.h"

#include <QImage>
#include <QJsonArray>
#include <QPainter>

#include <gtest/gtest.h>

using namespace historyfixture;
using namespace Qt::StringLiterals;
using std::chrono::microseconds;

namespace {

const HistoryInstant kStart = localTime(8, 0);

HistoryInstant at(qint64 us)
{
    return kStart + microseconds(us);
}

// Takes a plain function pointer, so a lambda passed here must not capture anything.
HistoryChartSeries::Points valued(int count, qint64 step, double (*value)(int))
{
    HistoryChartSeries::Points points;
    for (int i = 0; i < count; ++i)
        points.push_back({at(i * step), value(i)});
    return points;
}

// Returns null when no series has the label, which the tests also use to show that a series is
// absent. The list keeps ownership.
const HistoryChartSeries *find(const HistoryChartSeriesList &list, const QString &label)
{
    for (const auto &series : list) {
        if (series->label() == label)
            return series.get();
    }
    return nullptr;
}

std::vector<std::optional<double>> values(const HistoryChartSeries &series)
{
    std::vector<std::optional<double>> out;
    for (const HistoryChartPoint &point : series.points())
        out.push_back(point.value);
    return out;
}

// Builds a history with CAN records only. Record i is stamped i seconds after midnight UTC, so the
// list must stay below 60 entries, and each entry must parse because the result is dereferenced
// unchecked.
AssetHistory withCan(const std::vector<QJsonObject> &fieldsPerRecord)
{
    std::vector<AssetHistoryCanRecord> can;
    for (std::size_t i = 0; i < fieldsPerRecord.size(); ++i) {
        const QJsonObject json {
            {u"record_time"_s, u"2024-05-03T00:00:%1Z"_s.arg(i, 2, 10, QChar(u'0'))},
            {u"can_data_decoded"_s, QJsonObject {{u"fields"_s, fieldsPerRecord[i]}}}};
        can.push_back(*AssetHistoryCanRecord::fromJson(json, QString::number(i)));
    }
    return AssetHistory({}, std::move(can));
}

// Without a measure the reading has an empty unit.
QJsonObject field(const QJsonValue &value, const QString &measure = {})
{
    return {{u"value"_s, value}, {u"measure"_s, measure}};
}

} // namespace

TEST(HistoryChartBuckets, ReduceEachColumnToItsFirstLowestHighestAndLast)
{
    const auto up = [](int i) { return double(i); };
    // 400 points on 100 columns stay; one more and they are reduced.
    EXPECT_EQ(historyChartBuckets(valued(400, 10, up), 100, kStart, 4000).size(), 400u);
    const auto reduced = historyChartBuckets(valued(401, 10, up), 100, kStart, 4010);
    // At most four points per column can stay, so 100 columns hold no more than 400 of the 401.
    EXPECT_LT(reduced.size(), 401u);
    EXPECT_EQ(reduced.front(), (HistoryChartPoint {at(0), 0.0}));
    EXPECT_EQ(reduced.back(), (HistoryChartPoint {at(4000), 400.0}));

    // One column, values 5 9 1 9 1 3: first, the later lowest and highest,
    // last.
    const double wave[] = {5, 9, 1, 9, 1, 3};
    HistoryChartSeries::Points column;
    for (int i = 0; i < 6; ++i)
        column.push_back({at(i), wave[i]});
    const auto kept = historyChartBuckets(column, 1, kStart, 1000);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0].time, at(0));
    EXPECT_EQ(kept[1].time, at(3));
    EXPECT_EQ(kept[2].time, at(4));
    EXPECT_EQ(kept[3].time, at(5));

    // Equal values: the first and the last survive.
    const auto flat = historyChartBuckets(valued(9, 1, [](int) { return 7.0; }), 2, kStart, 1000);
    EXPECT_EQ(flat.size(), 2u);
}

TEST(HistoryChartBuckets, AGapSplitsAColumnAndStays)
{
    HistoryChartSeries::Points points;
    for (int i = 0; i < 5; ++i)
        points.push_back({at(i), double(i)});
    points.push_back({at(5), std::nullopt});
    for (int i = 6; i < 10; ++i)
        points.push_back({at(i), double(i)});
    // Ten points on one column have to be reduced. Without the split the gap could vanish and the
    // runs on either side would look connected.
    const auto kept = historyChartBuckets(points, 1, kStart, 1000);
    // 0..4 and 6..9 finish on their own: first and last (they are also the
    // lowest and the highest), the gap between them.
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_EQ(kept[1].time, at(4));
    EXPECT_FALSE(kept[2].value);
    EXPECT_EQ(kept[3].time, at(6));
}

TEST(HistoryChartBuckets, APointAtTheWindowEndGetsAColumnOfItsOwn)
{
    // Ten points in column 0, one at the end (column index 1 of 1).
    HistoryChartSeries::Points points = valued(10, 1, [](int) { return 1.0; });
    points.push_back({at(1000), 2.0});
    const auto kept = historyChartBuckets(points, 1, kStart, 1000);
    // The ten equal points shrink to their first and last, and the point at the end adds the
    // third.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.back(), (HistoryChartPoint {at(1000), 2.0}));
}

TEST(HistoryChartSeries, DrawingPointsTakeTheWindowAndAreCachedPerRequest)
{
    const HistoryChartSeries series(u"s"_s, {}, valued(100, 10, [](int i) { return double(i); }));
    const auto window = series.drawingPoints(100, at(100), 200);
    // Both ends of the window belong to it: 100, 110 and so on to 300 make 21 points, few enough
    // to stay unreduced.
    ASSERT_EQ(window->size(), 21u);
    EXPECT_EQ(window->front().time, at(100));
    EXPECT_EQ(window->back().time, at(300));
    // Compares identity, not contents: the same request returns the very same points object while
    // it is cached.
    EXPECT_EQ(series.drawingPoints(100, at(100), 200), window);
    for (int columns = 1; columns <= 5; ++columns)
        series.drawingPoints(columns, at(100), 200);
    // The sixth distinct request emptied the cache.
    EXPECT_NE(series.drawingPoints(100, at(100), 200), window);
}

TEST(HistoryChartSeries, StatisticsAndNearestSample)
{
    HistoryChartSeries::Points points {{at(0), 4.0}, {at(10), std::nullopt}, {at(20), 8.0}};
    const HistoryChartSeries series(u"s"_s, u"V"_s, points);
    // The gap is not counted, so the average is (4 + 8) / 2.
    EXPECT_EQ(series.count(), 2);
    EXPECT_EQ(series.average(), 6.0);
    const HistoryChartStatistics all = series.statistics(at(0), at(20));
    EXPECT_EQ(all.minimum, 4.0);
    EXPECT_EQ(all.maximum, 8.0);
    EXPECT_EQ(all.count, 2);
    // The only point between 5 and 15 is the gap. The statistics then have no values at all, not
    // zeros.
    const HistoryChartStatistics gapOnly = series.statistics(at(5), at(15));
    EXPECT_EQ(gapOnly.count, 0);
    EXPECT_FALSE(gapOnly.minimum || gapOnly.maximum || gapOnly.average);

    struct Case
    {
        qint64 time, start, end;
        std::optional<qint64> answer;
    };
    // The search is limited to points inside the interval, even when the time itself lies outside.
    // Time 6 is 6 away from the point at 0 but 4 from the gap at 10, so the gap is the answer.
    const Case cases[] = {
        {5, 0, 20, 0}, // exactly between: the earlier
        {6, 0, 20, 10}, // nearer the gap point, which counts
        {-50, 0, 20, 0}, // before the interval: its first point
        {100, 0, 15, 10}, // after: its last
        {5, 1, 9, std::nullopt}, // no point inside
        {20, 20, 20, 20}, // a one-instant interval
    };
    for (const Case &c : cases) {
        const auto sample = series.nearestSample(at(c.time), at(c.start), at(c.end));
        // Stops the test on a mismatch, so the optional answer is not read when it is empty.
        ASSERT_EQ(sample.has_value(), c.answer.has_value()) << c.time;
        if (sample) {
            EXPECT_EQ(sample->time, at(*c.answer)) << c.time;
        }
    }
}

TEST(HistoryChartSeries, TrackerReadingsNumbersVoltagesAndGaps)
{
    const AssetHistory loaded = history({
        {localTime(9, 0),
         1,
         1,
         {{u"speed"_s, 50}, {u"external_voltage"_s, 12600}, {u"temperature"_s, u" 13.8 "_s}}},
        {localTime(9, 1), 1, 1, {{u"external_voltage"_s, 100}, {u"temperature"_s, u"hot"_s}}},
        {localTime(9, 2), 1, 1, {{u"external_voltage"_s, 100.5}, {u"battery_voltage"_s, 4100}}},
    });
    const HistoryChartSeriesList list = historyChartSeries(loaded);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->label(), u"GPS speed"_s);
    EXPECT_EQ(list[0]->unit(), u"km/h"_s);
    // Every series has one point per record, with a gap where the record has no such reading.
    EXPECT_EQ(values(*list[0]), (std::vector<std::optional<double>> {50, {}, {}}));
    // Voltages above 100 are taken as millivolts: 12600 becomes 12.6 and 100.5 becomes 0.1005,
    // while exactly 100 stays as it is.
    EXPECT_EQ(values(*find(list, u"External voltage"_s)),
              (std::vector<std::optional<double>> {12.6, 100, 0.1005}));
    EXPECT_EQ(values(*find(list, u"Internal battery"_s)),
              (std::vector<std::optional<double>> {{}, {}, 4.1}));
    // Numbers in text form are accepted with spaces around them; other text becomes a gap.
    EXPECT_EQ(values(*find(list, u"Device temperature"_s)),
              (std::vector<std::optional<double>> {13.8, {}, {}}));
    EXPECT_TRUE(historyChartSeries(history({{localTime(9, 0), 1, 1, {}}})).empty());
}

TEST(HistoryChartSeries, CanFieldsKeepGapsUnitsAndTheZeroRule)
{
    // The order of the records matters here: whether a zero counts depends on what earlier records
    // showed.
    const AssetHistory loaded = withCan({
        {{u"Engine Speed"_s, field(0, u"rpm"_s)}, {u"Vehicle Mileage"_s, field(0)}},
        {{u"Engine RPM"_s, field(900, u"rpm"_s)}, {u"Vehicle Mileage (OEM)"_s, field(5)}},
        {{u"Engine Speed"_s, field(0, u"rpm"_s)},
         {u"Vehicle Mileage"_s, field(0)},
         {u"Fuel Level"_s, field(u"n/a"_s)}},
        {{u"Engine Speed"_s, field(u" 850 "_s, u" r/min "_s)}},
    });
    const HistoryChartSeriesList list = historyChartSeries(loaded);
    // "Fuel Level" never had a usable reading, and the odometer ignores
    // zeros: neither has a series.
    ASSERT_EQ(list.size(), 3u);
    const HistoryChartSeries *engine = find(list, u"CAN · Engine Speed"_s);
    ASSERT_TRUE(engine);
    // Both names are one gauge: a zero is suspect until either showed a
    // non-zero reading, and a zero never marks the gauge as seen.
    EXPECT_EQ(values(*engine), (std::vector<std::optional<double>> {{}, {}, 0, 850}));
    // The unit is trimmed, and the last one given wins over the earlier "rpm".
    EXPECT_EQ(engine->unit(), u"r/min"_s);
    // Sharing the zero rule does not merge the names: each keeps its own series, with gaps where
    // only the other was read.
    EXPECT_EQ(values(*find(list, u"CAN · Engine RPM"_s)),
              (std::vector<std::optional<double>> {{}, 900, {}, {}}));
    EXPECT_TRUE(find(list, u"CAN · Vehicle Mileage (OEM)"_s));
    // The zero in the third record stays out although the OEM reading of 5 came before it, so this
    // rule is stricter than the one for the engine.
    EXPECT_FALSE(find(list, u"CAN · Vehicle Mileage"_s));
}

TEST(HistoryGraphReading, FormatsTheSampleAtTheCursor)
{
    const HistoryChartSeries volts(u"V"_s, u"V"_s, {{at(0), 12.34}, {at(10), std::nullopt}});
    EXPECT_EQ(HistoryGraphReading::at(volts, at(0), at(10), at(1)).formattedValue(), u"12.3 V"_s);
    // Time 9 is nearest to the gap at 10. A sample is selected but has no value, which reads
    // differently from a cursor outside the interval or no cursor.
    EXPECT_EQ(HistoryGraphReading::at(volts, at(0), at(10), at(9)).formattedValue(),
              u"No reading"_s);
    EXPECT_EQ(HistoryGraphReading::at(volts, at(0), at(10), at(11)).formattedValue(),
              u"No sample selected"_s);
    EXPECT_EQ(HistoryGraphReading::at(volts, at(0), at(10), std::nullopt).formattedValue(),
              u"No sample selected"_s);
    const HistoryChartSeries bare(u"n"_s, {}, {{at(0), 3.0}});
    // A whole number loses its decimals, and without a unit nothing follows it.
    EXPECT_EQ(HistoryGraphReading::at(bare, at(0), at(0), at(0)).formattedValue(), u"3"_s);
}

TEST(HistoryChartPainter, ConstantSeriesLieAboveTheBottomAndLoneReadingsShowADot)
{
    const auto paint = [](HistoryChartSeries::Points points, std::optional<HistoryInstant> cursor) {
        QImage image(100, 50, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, and the checks below rely on a white background.
        image.fill(Qt::white);
        QPainter painter(&image);
        paintHistoryChart(painter, image.size(),
                          {std::make_shared<HistoryChartSeries>(u"s"_s, QString(), points), at(0),
                           at(100), cursor, 5, 5, Qt::red, Qt::white});
        return image;
    };
    const QImage flat = paint({{at(0), 5.0}, {at(100), 5.0}}, at(500));
    // Equal values span no range to scale by. The line is still expected at row 42 of 50, near the
    // bottom but not on the edge.
    EXPECT_EQ(flat.pixelColor(50, 42), QColor(Qt::red));
    EXPECT_EQ(flat.pixelColor(50, 20), QColor(Qt::white)); // no cursor outside the window
    const QImage lone = paint({{at(50), 5.0}}, std::nullopt);
    // The reading is in the middle of the window and so at x = 50. Ten pixels further the image is
    // white again, so it is a dot and not a line.
    EXPECT_EQ(lone.pixelColor(50, 42), QColor(Qt::red));
    EXPECT_EQ(lone.pixelColor(60, 42), QColor(Qt::white));
}
