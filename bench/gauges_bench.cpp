// The live gauges' hot paths: a stream message merged into an asset's 300
// readings and the shown list chosen with 80 pins (every accepted message and
// every rebuild does both), beside Qt's JSON parser reading that message; a
// week and a day of CAN history, a message a minute, merged at once; and 80
// dial tiles painted, beside plain QPainter shapes of the same count.
#include "app/gauges/equal_gauge_tiles.h"
#include "app/gauges/model/live_gauge_state.h"
#include "bench_ratios.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>

#include <vector>

namespace {

using namespace std::chrono;

// A stream message here carries 50 fields, so six of them make the 300 readings. Pins are taken
// three places apart, the last at place 79 * 3 = 237, so raising kPins or lowering kReadings must
// keep that place within the available readings.
constexpr int kFields = 50;
constexpr int kReadings = 300;
constexpr int kPins = 80;
// Read once at startup, so the records' ages relative to the time passed to visible() and the
// painter stay the same however long the benchmarks run.
const HistoryInstant kNow = time_point_cast<microseconds>(system_clock::now());

QString isoAt(HistoryInstant time)
{
    // The cast drops what is below a millisecond, which the text format could not hold anyway.
    return QDateTime::fromMSecsSinceEpoch(
               duration_cast<milliseconds>(time.time_since_epoch()).count(), Qt::UTC)
        .toString(Qt::ISODateWithMs);
}

// A message of `fields` decoded fields named from `first` on; some known
// to the definition table, the rest not.
QJsonObject message(int first, int fields, HistoryInstant at, int sequence)
{
    const QStringList known = gaugeDefinitions().keys();
    QJsonObject decoded;
    for (int field = first; field < first + fields; ++field) {
        const QString name = field < known.size() ? known.at(field) : u"Field %1"_qs.arg(field);
        // Values stay within 10 to 99 and shift with the sequence: field 100 in message 7 gives 10
        // + 707 % 90 = 87, in "%" because 100 is not a multiple of 3.
        decoded.insert(name,
                       QJsonObject {{"value", 10 + (field * 7 + sequence) % 90},
                                    {"measure", field % 3 ? "%" : "kPa"}});
    }
    return {{"asset_id", "1001"},
            {"message",
             QJsonObject {{"id", sequence},
                          {"record_time", isoAt(at)},
                          {"receive_time", isoAt(at + seconds(2))},
                          {"can_data_decoded", QJsonObject {{"fields", decoded}}}}}};
}

struct Asset
{
    LiveGaugeState state;
    GaugeLayout layout;
    QByteArray text;
};

const Asset &asset()
{
    // Built on the first call and shared by the benchmarks from then on, so one that merges more
    // must work on a copy of the state.
    static const Asset made = [] {
        Asset asset;
        asset.state.mergeAsset(QJsonObject {{"location",
                                             QJsonObject {{"record_time", isoAt(kNow)},
                                                          {"ignition_input_status", true},
                                                          {"movement_trip_status", true},
                                                          {"speed", 50},
                                                          {"external_voltage", 12400}}}});
        // The start of each batch, 0 to 250, also serves as its sequence number. The batches are
        // 30 seconds old so that the message in `text` is newer than they are.
        for (int first = 0; first < kReadings; first += kFields)
            asset.state.mergeCanPayload(message(first, kFields, kNow - seconds(30), first));
        QList<GaugePin> pins;
        // Needs the merges above, since the pin keys come from the readings they made available.
        for (int pin = 0; pin < kPins; ++pin)
            pins.append({asset.state.available().at(pin * 3).key, GaugeSize::small});
        asset.layout = GaugeLayout(pins, {});
        // Fields 100 to 149 were named in the batches above, so this message brings newer values
        // for known names rather than new ones.
        asset.text = QJsonDocument(message(100, kFields, kNow, 7)).toJson(QJsonDocument::Compact);
        return asset;
    }();
    return made;
}

void BM_CanMessageMergedAndShown(benchmark::State &state)
{
    LiveGaugeState gauges = asset().state;
    // Parsed ahead of the loop, so the time measured is merging and choosing alone; parsing has
    // its own benchmark below.
    const QJsonObject payload = QJsonDocument::fromJson(asset().text).object();
    qsizetype shown = 0;
    for (auto _ : state) {
        // The same payload goes in on every pass, so from the second pass on the state has already
        // taken this record time.
        gauges.mergeCanPayload(payload);
        shown = gauges.visible(asset().layout, kNow).size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["readings"] = double(gauges.available().size());
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_CanMessageMergedAndShown)->Unit(benchmark::kMillisecond);

void BM_QJsonDocumentParsesTheMessage(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(asset().text).object().size());
}
BENCHMARK(BM_QJsonDocumentParsesTheMessage)->Unit(benchmark::kMillisecond);

void BM_EightDaysOfCanHistory(benchmark::State &state)
{
    // Kept static because the library may call this function several times while it settles on an
    // iteration count, and 11520 messages are slow to make.
    static const std::vector<QJsonObject> history = [] {
        std::vector<QJsonObject> payloads;
        const int minutes = 8 * 24 * 60;
        // Runs from newest to oldest: minute 11520 falls on kNow and minute 1 lies 11519 minutes
        // before it. The first field cycles through 0 to 19, so ten-field messages overlap and
        // touch fields 0 to 28.
        for (int minute = minutes; minute > 0; --minute) {
            const QJsonObject one
                = message(minute % 20, 10, kNow - minutes * 1min + minute * 1min, minute);
            // Only the inner message is kept, under its minute as the key; the asset id is left
            // out.
            payloads.push_back({{QString::number(minute), one.value("message")}});
        }
        return payloads;
    }();
    for (auto _ : state) {
        // A fresh state for each pass, otherwise later passes would merge history that is already
        // there. The live message goes in first, at the same time as the newest history record.
        LiveGaugeState gauges;
        gauges.mergeCanPayload(message(0, 10, kNow, 0));
        gauges.mergeCanHistory(history);
        benchmark::DoNotOptimize(gauges.available().size());
    }
    state.counters["messages"] = double(history.size());
}
BENCHMARK(BM_EightDaysOfCanHistory)->Unit(benchmark::kMillisecond);

constexpr int kTiles = 80;
const QSize kTile(190, 176);

QList<GaugeValue> tileReadings()
{
    QList<GaugeValue> values;
    // An empty layout means no pins here. The list is cut at 80 and may come out shorter, which
    // the "tiles" counter would show.
    for (const GaugeValue &value : asset().state.visible({}, kNow)) {
        if (values.size() < kTiles)
            values.append(value);
    }
    return values;
}

void BM_EightyDialTilesPainted(benchmark::State &state)
{
    const QList<GaugeValue> values = tileReadings();
    QWidget context;
    GaugeTilePalette palette = GaugeTilePalette::of(&context, false, true);
    // Eight columns by ten rows, 1520 by 1760 pixels, exactly enough for 80 tiles.
    QImage frame(QSize(kTile.width() * 8, kTile.height() * 10),
                 QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::white);
        // The painter lives for one pass, so it has ended before the next fill and its setup is
        // part of the measured time.
        QPainter painter(&frame);
        for (int at = 0; at < values.size(); ++at) {
            // The integer division picks the row: tile 10 lands in column 2 of row 1, at (380,
            // 176).
            const QRectF rect(QPointF((at % 8) * kTile.width(), (at / 8) * kTile.height()), kTile);
            paintGaugeTile(painter, rect, values.at(at), kNow, palette, QColor(0xD9, 0x62, 0x2B));
        }
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["tiles"] = double(values.size());
}
BENCHMARK(BM_EightyDialTilesPainted)->Unit(benchmark::kMillisecond);

// The reference: per tile a rounded box, an arc, a line and two texts.
void BM_PlainShapesPerTile(benchmark::State &state)
{
    QImage frame(QSize(kTile.width() * 8, kTile.height() * 10),
                 QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::white);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int at = 0; at < kTiles; ++at) {
            const QRectF rect(QPointF((at % 8) * kTile.width(), (at / 8) * kTile.height()), kTile);
            painter.setPen(QPen(Qt::gray, 1));
            painter.setBrush(QColor(0xf4, 0xf6, 0xf8));
            painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 11, 11);
            painter.setPen(QPen(QColor(0xD9, 0x62, 0x2B), 8, Qt::SolidLine, Qt::RoundCap));
            // QPainter counts angles in sixteenths of a degree: the arc starts at nine o'clock
            // and, being negative, sweeps 120 degrees clockwise. Its pen also draws the line and
            // the texts after it.
            painter.drawArc(rect.adjusted(30, 50, -30, 20), 180 * 16, -120 * 16);
            painter.drawLine(rect.center(), rect.center() + QPointF(-30, -30));
            painter.drawText(rect.adjusted(12, 12, -12, -12), QStringLiteral("Engine RPM"));
            painter.drawText(rect.adjusted(12, 130, -12, -12), QStringLiteral("1,850 rpm"));
        }
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PlainShapesPerTile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // An entry compares a benchmark either with another one, given by name, or with a goal in
    // milliseconds, so the same benchmark can appear twice.
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_CanMessageMergedAndShown", std::string("BM_QJsonDocumentParsesTheMessage"),
          "Qt parsing the same message, for scale"},
         {"BM_CanMessageMergedAndShown", 1.0, "300 readings, 80 pins; goal: under 1x (1 ms)"},
         {"BM_EightDaysOfCanHistory", 300.0, "a message a minute; goal: under 1x (300 ms)"},
         {"BM_EightyDialTilesPainted", std::string("BM_PlainShapesPerTile"),
          "plain QPainter shapes per tile, for scale"},
         {"BM_EightyDialTilesPainted", 8.0, "80 dial tiles; goal: under 1x (8 ms)"}});
}
