// The history analysis views' hot paths: a million readings with gaps
// reduced to 1,600 pixel columns, beside a bare loop that takes each
// column's first, lowest, highest and last reading; a repaint that only
// moves the cursor (the reduction comes from the cache), beside a plain
// QPainter stroking the same reduced points; a data list keystroke over
// 200,000 records, beside a bare substring loop; and the gauges following
// a replay over 50,000 CAN records, a tick and a whole replay of one and
// of two such histories.
#include "app/history/data_list/history_data_list_model.h"
#include "app/history/graph/history_chart_painter.h"
#include "app/history/graph/history_chart_series.h"
#include "app/history/panels/history_gauge_timeline.h"
#include "bench_ratios.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace {

using namespace std::chrono;

// At these sizes a pixel column takes in about 625 readings.
constexpr int kPoints = 1'000'000;
constexpr int kColumns = 1600;
const HistoryInstant kStart = HistoryInstant(seconds(1'700'000'000));
// A reading every 600 ms over about a week of engine time.
constexpr qint64 kStep = 600'000;
// A million readings have 999,999 steps between them, so the last reading lies exactly at kStart +
// kSpan: 599,999.4 s, a little under seven days.
constexpr qint64 kSpan = qint64(kPoints - 1) * kStep;

const HistoryChartSeries::Points &points()
{
    // The benchmark library may call a benchmark function several times while it settles on an
    // iteration count; the static keeps the million readings from being made again each time.
    static const HistoryChartSeries::Points made = [] {
        HistoryChartSeries::Points out;
        out.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            // The values stay between 20 and 112. The sine is the slow trend, and the i % 13
            // sawtooth makes neighbours differ, so a column's first, lowest, highest and last
            // readings are mostly different points.
            std::optional<double> value = 60 + 40 * std::sin(i / 977.0) + (i % 13);
            // A gap every 5,000 readings: the tracker lost power.
            if (i % 5000 == 4999)
                value.reset();
            // kStep is 64-bit, which makes the product 64-bit too; in a 32-bit int it would
            // overflow from i = 3,580.
            out.push_back({kStart + microseconds(i * kStep), value});
        }
        return out;
    }();
    return made;
}

void BM_DrawingPointsOfAMillionReadings(benchmark::State &state)
{
    const HistoryChartSeries series(QStringLiteral("GPS speed"), QStringLiteral("km/h"), points());
    // Gives widths 1600 to 1607 and then 1600 again, so seven other widths are asked for before
    // one returns.
    int round = 0;
    for (auto _ : state) {
        // Eight widths in turn outgrow the five cached requests: every
        // round reduces.
        auto reduced = series.drawingPoints(kColumns + round++ % 8, kStart, kSpan);
        benchmark::DoNotOptimize(reduced->data());
    }
}
BENCHMARK(BM_DrawingPointsOfAMillionReadings)->Unit(benchmark::kMillisecond);

// One pass over the readings with the storage made beforehand. Gaps are skipped without being
// recorded, so this is less than a chart needs and serves as the floor for the reduction.
void BM_BareFirstLowestHighestLastLoop(benchmark::State &state)
{
    const HistoryChartSeries::Points &all = points();
    // The four values mean nothing until open is set by the first reading that falls in the
    // column.
    struct Column
    {
        double first, lowest, highest, last;
        bool open;
    };
    // A value at exactly kSpan would get index 1600, hence the extra column. With points() the
    // last reading, i = 999,999, happens to be a gap, but a change to the gap pattern would need
    // the room.
    std::vector<Column> columns(kColumns + 1);
    for (auto _ : state) {
        std::fill(columns.begin(), columns.end(), Column {});
        for (const HistoryChartPoint &point : all) {
            if (!point.value)
                continue;
            // count() has to be in microseconds, the unit of kSpan, for the quotient to run from 0
            // to 1. Reading 500,000 gives 500,000 / 999,999 * 1600 = 800.0008, so column 800.
            const auto index
                = std::size_t(double((point.time - kStart).count()) / kSpan * kColumns);
            Column &column = columns[index];
            const double value = *point.value;
            if (!column.open) {
                column = {value, value, value, value, true};
                continue;
            }
            column.lowest = std::min(column.lowest, value);
            column.highest = std::max(column.highest, value);
            // Correct as the last reading because points() is in ascending time order.
            column.last = value;
        }
        benchmark::DoNotOptimize(columns.data());
    }
}
BENCHMARK(BM_BareFirstLowestHighestLastLoop)->Unit(benchmark::kMillisecond);

void BM_CursorOnlyRepaint(benchmark::State &state)
{
    const auto series = std::make_shared<HistoryChartSeries>(QStringLiteral("GPS speed"),
                                                             QStringLiteral("km/h"), points());
    QImage frame(kColumns, 240, QImage::Format_ARGB32_Premultiplied);
    const HistoryInstant end = kStart + microseconds(kSpan);
    // Range, width and series stay the same for all rounds and only the cursor changes, so each
    // repaint asks for the same reduction.
    HistoryChartPaint chart {series,   kStart,  end, kStart, series->minimum(), series->maximum(),
                             Qt::blue, Qt::gray};
    qint64 step = 0;
    for (auto _ : state) {
        // Moves the cursor 7,919 readings a round, about 12.7 columns, and wraps at the end: round
        // 127 would be reading 1,005,713 and lands on 5,714. The remainder keeps it at or after
        // kStart and before end.
        chart.cursor = kStart + microseconds((step++ * 7919 * kStep) % kSpan);
        // Clears the previous round's cursor. The plain painter's loop fills its frame too, so
        // both timings include that cost.
        frame.fill(Qt::white);
        QPainter painter(&frame);
        paintHistoryChart(painter, frame.size(), chart);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_CursorOnlyRepaint)->Unit(benchmark::kMillisecond);

void BM_PlainPainterStrokesTheReducedPoints(benchmark::State &state)
{
    const HistoryChartSeries series(QStringLiteral("GPS speed"), QStringLiteral("km/h"), points());
    // Reduced before the loop, at the same width and range as the cursor benchmark, so that
    // stroking is timed and reducing is not.
    const auto reduced = series.drawingPoints(kColumns, kStart, kSpan);
    QImage frame(kColumns, 240, QImage::Format_ARGB32_Premultiplied);
    // One polyline per run between gaps, as a chart would draw them.
    std::vector<QPolygonF> runs(1);
    for (const HistoryChartPoint &point : *reduced) {
        // A gap closes the current run by opening an empty one. Adjacent gaps or a gap at the end
        // leave an empty polygon, for which drawPolyline draws nothing.
        if (!point.value) {
            runs.emplace_back();
            continue;
        }
        // Maps time to 0..1600 across and value to 232..8 down, leaving 8 pixels above and below
        // in the 240-pixel frame: the minimum lands at 232, the maximum at 8. The division needs
        // the two to differ, as they do in points().
        runs.back() << QPointF(
            double((point.time - kStart).count()) / kSpan * kColumns,
            232 - (*point.value - series.minimum()) / (series.maximum() - series.minimum()) * 224);
    }
    for (auto _ : state) {
        frame.fill(Qt::white);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::blue, 2));
        for (const QPolygonF &run : runs)
            painter.drawPolyline(run);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PlainPainterStrokesTheReducedPoints)->Unit(benchmark::kMillisecond);

AssetHistory dataListHistory(int count)
{
    std::vector<AssetHistoryRecord> records;
    records.reserve(std::size_t(count));
    // Chosen by i % 4, so one record in four has the street that the "queen" queries look for.
    const QString streets[] = {QStringLiteral("Queen Street"), QStringLiteral("Ann Street"),
                               QStringLiteral("Adelaide Street"), QStringLiteral("Wharf Street")};
    for (int i = 0; i < count; ++i) {
        records.emplace_back(kStart + seconds(i * 30), -27.47 + i * 1e-6, 153.02,
                             QJsonObject {{QStringLiteral("id"), 100000 + i},
                                          {QStringLiteral("speed"), (i * 37) % 90},
                                          {QStringLiteral("address"), streets[i % 4]},
                                          {QStringLiteral("event_reason"), QString::number(i % 40)},
                                          {QStringLiteral("external_voltage"), 13800 - i % 500},
                                          {QStringLiteral("ignition_input_status"), i % 3 != 0}});
    }
    return AssetHistory(std::move(records));
}

const AssetHistory &twoHundredThousand()
{
    static const AssetHistory history = dataListHistory(200'000);
    return history;
}

// The rows' work of a keystroke, as the list runs it off the UI thread once
// the search texts are made.
void BM_DataListKeystroke(benchmark::State &state)
{
    HistoryDataListModel model;
    model.setHistory(twoHundredThousand());
    model.setQuery(QStringLiteral("queen"));
    // The first run also makes the search texts. Handing them back with setRows, under the key of
    // the work they came from, keeps that cost out of the timed rounds.
    HistoryDataListModel::RowsWork first = model.rowsWork();
    auto [rows, texts] = first.run();
    model.setRows(first.key, std::move(rows), std::move(texts));
    // Each keystroke narrows or widens the query, so every round filters.
    const QString queries[] = {QStringLiteral("queen st"), QStringLiteral("queen s")};
    int round = 0;
    for (auto _ : state) {
        model.setQuery(queries[round++ % 2]);
        // The result is not handed back with setRows, so each round starts from the rows set
        // before the loop.
        HistoryDataListModel::RowsWork work = model.rowsWork();
        benchmark::DoNotOptimize(work.run().first.data());
    }
}
BENCHMARK(BM_DataListKeystroke)->Unit(benchmark::kMillisecond);

void BM_BareSubstringLoop(benchmark::State &state)
{
    // The same number of texts of the same length as the list searches.
    std::vector<QString> texts;
    // contains() is case-sensitive by default, so the texts are lowered here, before timing, to
    // match the lower-case needle.
    for (const AssetHistoryRecord &record : twoHundredThousand().records())
        texts.push_back(HistoryDataListModel::recordJson(record).toLower());
    const QString needle = QStringLiteral("queen st");
    for (auto _ : state) {
        std::size_t found = 0;
        for (const QString &text : texts)
            found += text.contains(needle);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_BareSubstringLoop)->Unit(benchmark::kMillisecond);

// `days` days of a record every 30 s and 50,000 CAN records a day.
AssetHistory gaugeHistory(int days)
{
    std::vector<AssetHistoryRecord> records;
    std::vector<AssetHistoryCanRecord> can;
    constexpr int kCanPerDay = 50'000;
    // Divides evenly into 1,728,000 microseconds, so 50,000 records fill exactly 24 hours. It is
    // also a whole 1,728 ms, so the millisecond timestamps written below lose nothing; another
    // daily count could break either.
    const qint64 canStep = 86'400'000'000LL / kCanPerDay;
    for (int i = 0; i < days * 2880; ++i)
        records.emplace_back(kStart + seconds(i * 30), -27.47, 153.02,
                             QJsonObject {{QStringLiteral("speed"), (i * 7) % 90},
                                          {QStringLiteral("external_voltage"), 13800 - i % 300},
                                          {QStringLiteral("ignition_input_status"), true}});
    for (int i = 0; i < days * kCanPerDay; ++i) {
        const HistoryInstant at = kStart + microseconds(i * canStep);
        const QJsonObject fields {
            {QStringLiteral("Engine Speed"),
             QJsonObject {{QStringLiteral("value"), 900 + i % 900}}},
            {QStringLiteral("Fuel Level"), QJsonObject {{QStringLiteral("value"), 80 - i % 60}}},
            {QStringLiteral("Coolant Temperature"), QJsonObject {{QStringLiteral("value"), 88}}}};
        can.push_back(*AssetHistoryCanRecord::fromJson(
            QJsonObject {{QStringLiteral("id"), i},
                         {QStringLiteral("record_time"),
                          QDateTime::fromMSecsSinceEpoch(
                              duration_cast<milliseconds>(at.time_since_epoch()).count(), Qt::UTC)
                              .toString(Qt::ISODateWithMs)},
                         {QStringLiteral("can_data_decoded"),
                          QJsonObject {{QStringLiteral("fields"), fields}}}},
            QString::number(i)));
    }
    return AssetHistory(std::move(records), std::move(can));
}

// One replay tick: the moment moves 20 s (a 16x replay at 60 frames) and
// the shown gauges are chosen.
void BM_GaugesReplayTick(benchmark::State &state)
{
    static const AssetHistory history = gaugeHistory(1);
    HistoryGaugeTimeline timeline(history, {});
    HistoryInstant moment = kStart;
    for (auto _ : state) {
        moment += seconds(20);
        // A lap is 4,320 ticks. The moment exactly 24 hours in is still shown, and the next tick
        // jumps back to the start, so a backward jump is part of the timing.
        if (moment > kStart + hours(24))
            moment = kStart;
        const auto shown = timeline.stateAt(moment).visible(GaugeLayout(), moment);
        benchmark::DoNotOptimize(shown.size());
    }
}
BENCHMARK(BM_GaugesReplayTick)->Unit(benchmark::kMillisecond);

void BM_GaugesWholeReplay(benchmark::State &state)
{
    const auto days = int(state.range(0));
    const AssetHistory history = gaugeHistory(days);
    for (auto _ : state) {
        // Made inside the loop, so building the timeline counts towards the replay; the history is
        // made outside and does not. The loop below takes 1,441 ticks for one day and 2,881 for
        // two, so work linear in the history gives a ratio near 2.
        HistoryGaugeTimeline timeline(history, {});
        for (HistoryInstant moment = kStart; moment <= kStart + hours(24 * days);
             moment += seconds(60)) {
            const auto shown = timeline.stateAt(moment).visible(GaugeLayout(), moment);
            benchmark::DoNotOptimize(shown.size());
        }
    }
}
// The argument and Iterations(1) become part of the registered names, such as
// BM_GaugesWholeReplay/2/iterations:1. The ratios in main() look for those names and must change
// with them.
BENCHMARK(BM_GaugesWholeReplay)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // A ratio's second entry is either another benchmark's name or a fixed time in milliseconds:
    // against 50.0, a 25 ms keystroke comes out as 0.5.
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_DrawingPointsOfAMillionReadings", std::string("BM_BareFirstLowestHighestLastLoop"),
          "goal: under 2x the bare loop"},
         {"BM_CursorOnlyRepaint", std::string("BM_PlainPainterStrokesTheReducedPoints"),
          "a cursor-only repaint reduces nothing; goal: near 1x"},
         {"BM_DataListKeystroke", std::string("BM_BareSubstringLoop"),
          "a bare substring loop over as many texts, for scale"},
         {"BM_DataListKeystroke", 50.0, "200,000 records; goal: under 1x (50 ms)"},
         {"BM_GaugesReplayTick", 2.0, "50,000 CAN records a day; goal: under 1x (2 ms)"},
         {"BM_GaugesWholeReplay/2/iterations:1", std::string("BM_GaugesWholeReplay/1/iterations:1"),
          "twice the history; goal: about 2x"}});
}
