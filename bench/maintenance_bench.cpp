// The maintenance workspace's hot paths: reading a large client's bootstrap
// and a page of deep records, against simdjson walking the same bytes; and
// a scroll frame of 5,000 notifications in the record list, against plain
// text rows painted with QPainter.
#include "app/maintenance/data/maintenance_readers.h"
#include "app/maintenance/maintenance_record_list.h"
#include "bench_ratios.h"
#include "simdjson_walk.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <optional>

namespace {

namespace od = simdjson::ondemand;

// Ids run from base to base + count - 1, so choiceList(20000, 100000) gives 100000 to 119999. The
// bases that bootstrapReply() passes lie far enough apart that no id turns up in two of its lists.
// A count of 0 gives an empty array.
QByteArray choiceList(int count, int base)
{
    QByteArray list = "[";
    for (int i = 0; i < count; ++i) {
        // The comma goes before each entry but the first, since JSON allows none after the last.
        if (i)
            list += ',';
        list += "{\"id\":\"" + QByteArray::number(base + i) + "\",\"label\":\"Choice number "
            + QByteArray::number(base + i) + " at the north depot\"}";
    }
    return list + "]";
}

// Four lists of 20,000 choices.
const QByteArray &bootstrapReply()
{
    // A local static is built on the first call only. Later calls hand out a reference to the same
    // bytes, so both benchmarks here read identical input.
    static const QByteArray body = [] {
        return "{\"version\":1,\"website_user_id\":\"101\",\"selected_client_id\":\"1\","
               "\"csrf_token\":\"abcdefghijklmnopqrstuvwxyz012345\",\"clients\":"
            + choiceList(20000, 1) + ",\"assets\":" + choiceList(20000, 100000)
            + ",\"technicians\":" + choiceList(20000, 200000)
            + ",\"guides\":" + choiceList(20000, 300000)
            + ",\"features\":[\"rule_sort\"],\"can_create\":{\"orders\":true,\"guides\":true,"
              "\"parts\":true,\"service\":true,\"rules\":true}}";
    }();
    return body;
}

// 200 records whose data nests intervals, questions and history.
const QByteArray &pageReply()
{
    static const QByteArray body = [] {
        QByteArray items;
        for (int i = 0; i < 200; ++i) {
            QByteArray data = "{\"kind\":\"hours\",\"due\":1250.5,\"current_reading\":1100,"
                              "\"bases\":[";
            // The QByteArray around the separator is needed: without it the + would be applied to
            // two char pointers, which does not compile.
            for (int b = 0; b < 3; ++b)
                data += QByteArray(b ? "," : "")
                    + "{\"kind\":\"hours\",\"intervals\":[{\"every\":250,"
                      "\"guide_ids\":[\"1\",\"2\"]},{\"after\":1000}],\"tolerance\":10.0}";
            data += "],\"questions\":[";
            // With 20 questions in each of 200 records, the page carries 4,000 question objects,
            // which makes them the bulk of its bytes.
            for (int q = 0; q < 20; ++q)
                data += QByteArray(q ? "," : "") + "{\"text\":\"Check the hydraulic line "
                    + QByteArray::number(q) + "\",\"answer\":true,\"photo_required_on_yes\":false}";
            // Of the five closing braces, four end c, b, a and history, and the last ends data
            // itself. A change in the nesting has to change their number too.
            data += "],\"history\":{\"a\":{\"b\":{\"c\":{\"d\":[1,2,3,\"four\"]}}}}}";
            items += QByteArray(i ? "," : "") + "{\"id\":\"" + QByteArray::number(1000 + i)
                + "\",\"section\":\"service\",\"title\":\"Service " + QByteArray::number(i)
                + "\",\"subtitle\":\"TRK-001\",\"status\":\"open\",\"priority\":\"High\","
                  "\"asset_id\":\"301\",\"revision\":\"r1\",\"can_edit\":true,"
                  "\"actions\":[\"save\",\"record_service\"],\"data\":"
                + data + "}";
        }
        // The counts are fixed text and do not follow the loop: they speak of 5,000 records while
        // the page holds 200.
        return "{\"version\":1,\"website_user_id\":\"101\",\"client_id\":\"1\",\"items\":[" + items
            + "],\"next_cursor\":\"o200\",\"counts\":{\"all\":5000,\"incomplete\":4000}}";
    }();
    return body;
}

// The body must have at least SIMDJSON_PADDING bytes of capacity beyond its size, because simdjson
// may read past the end; the caller reserves them. Each step yields an error code that is zero on
// success, so the || chain stops at the first failure. The on-demand values point into the
// document, the parser and the body, and all three outlive the walk.
void walk(benchmark::State &state, od::parser &parser, const QByteArray &body)
{
    od::document document;
    od::value top;
    if (parser.iterate(body.constData(), std::size_t(body.size()), std::size_t(body.capacity()))
            .get(document)
        || document.get_value().get(top) || simdjsonWalk(top))
        state.SkipWithError("simdjson refused the reply");
}

void BM_SimdjsonWalkMaintenance(benchmark::State &state)
{
    // One parser serves all iterations, so its buffers are allocated early on and then reused. It
    // can back only one document at a time, which holds because walk() drops its document before
    // returning.
    od::parser parser;
    QByteArray bootstrap = bootstrapReply();
    QByteArray page = pageReply();
    // The copy shares its bytes with the static until reserve() detaches it, so the static keeps
    // its own size and capacity. Doing this before the loop keeps the copying out of the measured
    // time.
    bootstrap.reserve(bootstrap.size() + simdjson::SIMDJSON_PADDING);
    page.reserve(page.size() + simdjson::SIMDJSON_PADDING);
    for (auto _ : state) {
        walk(state, parser, bootstrap);
        walk(state, parser, page);
    }
    // One iteration covers both replies, hence the sum. The reading benchmark counts the same
    // bytes, which makes the two throughputs comparable.
    state.SetBytesProcessed(state.iterations() * (bootstrap.size() + page.size()));
}
BENCHMARK(BM_SimdjsonWalkMaintenance)->Unit(benchmark::kMillisecond);

void BM_ReadMaintenanceBootstrapAndPage(benchmark::State &state)
{
    std::size_t read = 0;
    for (auto _ : state) {
        // The results are declared outside the inner block so that they outlive the replies. The
        // replies are made and destroyed inside it, with the timer running, so both count as
        // reading.
        std::optional<MaintenanceBootstrap> choices;
        std::optional<MaintenancePage> records;
        {
            const MaintenanceReply bootstrap(bootstrapReply());
            choices = readMaintenanceBootstrap(bootstrap);
            const MaintenanceReply page(pageReply());
            records = readMaintenancePage(page);
        }
        // When all entries are read, this is 20,000 assets + 200 records = 20,200. A different
        // "records" counter in the output means that the input or the readers have changed.
        read = std::size_t(choices->assets.size() + records->items.size());
        benchmark::DoNotOptimize(read);
        // Freeing the records is not part of reading them.
        state.PauseTiming();
        // Left to the end of the iteration, the optionals would be destroyed after ResumeTiming()
        // and their cost would be counted.
        choices.reset();
        records.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = double(read);
    state.SetBytesProcessed(state.iterations() * (bootstrapReply().size() + pageReply().size()));
}
BENCHMARK(BM_ReadMaintenanceBootstrapAndPage)->Unit(benchmark::kMillisecond);

// Both the record list and the plain reference paint these records, so a change here moves both
// sides of the ratio. The due value stays 10 above the current reading, as in 1000 and 990 for the
// first record.
QList<MaintenanceRecord> notifications()
{
    QList<MaintenanceRecord> records;
    for (int i = 0; i < 5000; ++i) {
        MaintenanceRecord record;
        record.id = QString::number(3000 + i);
        record.section = MaintenanceSection::service;
        record.title = QStringLiteral("250 h service – TRK-%1").arg(i);
        record.subtitle = QStringLiteral("TRK-%1").arg(i);
        record.status = QStringLiteral("open");
        record.revision = QStringLiteral("r1");
        record.data = MaintenanceValue::map(
            {{QStringLiteral("kind"), QStringLiteral("hours")},
             {QStringLiteral("due"), 1000 + i},
             {QStringLiteral("current_reading"), 990 + i},
             {QStringLiteral("assigned_to_name"), QStringLiteral("Sam Ortega")}});
        records.append(record);
    }
    return records;
}

void BM_RecordListScrollFrame(benchmark::State &state)
{
    MaintenanceRecordList list;
    list.resize(1400, 900);
    MaintenanceRecordList::Content content;
    content.section = MaintenanceSection::service;
    content.records = notifications();
    list.setContent(content, QStringLiteral("bench"));
    list.show();
    // Qt may hold back a hidden widget's resize event until it is shown, so the viewport's size is
    // read after show().
    QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int offset = 0;
    for (auto _ : state) {
        // The modulo wraps the scroll back towards the top. It needs a maximum above zero, so the
        // content must be taller than the viewport.
        offset = (offset + 97) % list.verticalScrollBar()->maximum();
        list.verticalScrollBar()->setValue(offset);
        // render() paints into the image at once, without waiting for the event loop to handle the
        // update that the scroll asked for.
        list.viewport()->render(&frame);
    }
}
BENCHMARK(BM_RecordListScrollFrame)->Unit(benchmark::kMillisecond);

// The reference: the same rows' texts painted as plain lines.
void BM_PlainTextRowsFrame(benchmark::State &state)
{
    const QList<MaintenanceRecord> records = notifications();
    QImage frame(1400, 900, QImage::Format_ARGB32_Premultiplied);
    int offset = 0;
    for (auto _ : state) {
        // Rows are 90 pixels high, so the range is 5,000 * 90 - 900 = 449,100. A step of 97 moves
        // on by one row and 7 pixels: at offset 97 the first row is 1 and its top is 90 - 97 = -7.
        offset = (offset + 97) % (records.size() * 90 - 900);
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), Qt::white);
        const int first = offset / 90;
        // The limit is the frame's height plus one row, which gives 11 rows: ten fill 900 pixels,
        // and one more covers the gap when the first is partly scrolled out.
        for (int i = first; i < records.size() && (i - first) * 90 < 990; ++i) {
            const int top = i * 90 - offset;
            // The four lines stack without gaps: 12 + 17 = 29, 29 + 20 = 49, 49 + 17 = 66. The
            // last ends at 83, inside the 90-pixel row.
            painter.drawText(QRect(16, top + 12, 1300, 17), Qt::AlignLeft, records.at(i).id);
            painter.drawText(QRect(16, top + 29, 1300, 20), Qt::AlignLeft, records.at(i).title);
            painter.drawText(QRect(16, top + 49, 1300, 17), Qt::AlignLeft, records.at(i).subtitle);
            painter.drawText(QRect(16, top + 66, 1300, 17), Qt::AlignLeft, records.at(i).status);
        }
    }
}
BENCHMARK(BM_PlainTextRowsFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is constructed, so the variable has
    // to be set before that. A value already in the environment is kept, which lets the benchmark
    // run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Entries refer to benchmarks by their function names as text, so renaming a function means
    // changing its string here as well. The application object must already exist, because the
    // benchmarks create widgets.
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_ReadMaintenanceBootstrapAndPage", std::string("BM_SimdjsonWalkMaintenance"),
          "goal: at most 5x"},
         {"BM_ReadMaintenanceBootstrapAndPage", 50.0, "goal: under 50 ms"},
         {"BM_RecordListScrollFrame", std::string("BM_PlainTextRowsFrame"), "for the reader"},
         {"BM_RecordListScrollFrame", 8.0, "goal: under 8 ms"}});
    return 0;
}
