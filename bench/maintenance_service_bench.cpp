// The service notifications table at 1600 x 1000 over 5,000 notifications
// and 200 coming-up rows: a scroll frame and a resize relayout, against a
// plain QPainter of the same visible texts.
#include "app/maintenance/service/maintenance_service_table.h"
#include "bench_ratios.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

namespace {

// Turns a braced list of key and value pairs into a map value, so that the rows below can be
// written without naming the map type each time.
MaintenanceValue data(std::initializer_list<MaintenanceValue::Member> members)
{
    return MaintenanceValue::map(MaintenanceValue::Map(members));
}

MaintenanceServiceTable::Content content()
{
    // Built on the first call and shared from then on, so both table benchmarks and the plain
    // reference start from the same rows.
    static const MaintenanceServiceTable::Content made = [] {
        MaintenanceServiceTable::Content shown;
        for (int i = 0; i < 5000; ++i) {
            MaintenanceRecord record;
            record.id = QString::number(3000 + i);
            record.section = MaintenanceSection::service;
            record.title = QStringLiteral("250 h service");
            record.subtitle = QStringLiteral("TRK-%1").arg(i);
            record.canEdit = true;
            // Rule ids cycle through 40 values, which gives 125 notifications to each rule. Only
            // odd rows have a work order: row 1 gets order 1, while row 0 gets an empty value.
            // Both arms of that choice are written as MaintenanceValue so that they have one type.
            // The due value is 10 above the reading throughout.
            record.data = data(
                {{QStringLiteral("rule_id"), QString::number(i % 40)},
                 {QStringLiteral("rule_name"), QStringLiteral("250 h engine service")},
                 {QStringLiteral("type_label"), QStringLiteral("Engine")},
                 {QStringLiteral("kind"), QStringLiteral("hours")},
                 {QStringLiteral("due"), 1000 + i},
                 {QStringLiteral("current_reading"), 990 + i},
                 {QStringLiteral("created_at"), QStringLiteral("2026-01-05T09:30:00Z")},
                 {QStringLiteral("work_order_id"),
                  i % 2 ? MaintenanceValue(i) : MaintenanceValue()},
                 {QStringLiteral("notes"), QStringLiteral("Check the hoses and the belt tension.")},
                 {QStringLiteral("sent"), true}});
            shown.notifications.append(record);
        }
        // Coming-up rows are bare map values and not records. They are due by date, so they carry
        // a next due date and 30 remaining, in line with "In 30 days", where the notifications
        // carry readings.
        for (int i = 0; i < 200; ++i)
            shown.upcoming.append(
                data({{QStringLiteral("rule_id"), QString::number(i)},
                      {QStringLiteral("interval_id"), QStringLiteral("a")},
                      {QStringLiteral("rule_name"), QStringLiteral("Annual inspection")},
                      {QStringLiteral("asset_reference"), QStringLiteral("TRK-%1").arg(i)},
                      {QStringLiteral("kind"), QStringLiteral("time")},
                      {QStringLiteral("next_due_date"), QStringLiteral("2026-09-01")},
                      {QStringLiteral("text"), QStringLiteral("In 30 days")},
                      {QStringLiteral("remaining"), 30}}));
        shown.sortable = true;
        shown.dueSortable = true;
        // The footer is fixed text and not counted from the lists, so it has to be edited together
        // with the two loop limits above.
        shown.footer.loaded = QStringLiteral("5000 records loaded · 200 coming up");
        return shown;
    }();
    return made;
}

void BM_ServiceTableScrollFrame(benchmark::State &state)
{
    MaintenanceServiceTable table;
    table.resize(1600, 1000);
    table.setContent(content(), QStringLiteral("bench"));
    table.show();
    QImage frame(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int offset = 0;
    for (auto _ : state) {
        // The maximum is read again in each iteration, so the wrap follows the table's current
        // content height. It must be above zero for the modulo.
        offset = (offset + 97) % table.verticalScrollBar()->maximum();
        table.verticalScrollBar()->setValue(offset);
        table.viewport()->render(&frame);
    }
}
BENCHMARK(BM_ServiceTableScrollFrame)->Unit(benchmark::kMillisecond);

void BM_ServiceTableResize(benchmark::State &state)
{
    MaintenanceServiceTable table;
    table.resize(1600, 1000);
    table.setContent(content(), QStringLiteral("bench"));
    table.show();
    // Sized for the wider of the two layouts, so one image serves both and no allocation is timed.
    QImage frame(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    bool narrow = false;
    for (auto _ : state) {
        // The table starts at 1600, so flipping the flag first makes iteration one shrink it to
        // 1100. Each later iteration changes the width too; resizing to the present size would
        // send no resize event and measure only the painting.
        narrow = !narrow;
        // A visible widget receives its resize event within this call, so the work done in
        // response falls inside the timed iteration before the frame is rendered.
        table.resize(narrow ? 1100 : 1600, 1000);
        table.viewport()->render(&frame);
    }
}
BENCHMARK(BM_ServiceTableResize)->Unit(benchmark::kMillisecond);

// The reference: the visible cells' main texts as plain lines.
void BM_PlainServiceTextsFrame(benchmark::State &state)
{
    const MaintenanceServiceTable::Content shown = content();
    QImage frame(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    int offset = 0;
    const int rows = int(shown.notifications.size());
    for (auto _ : state) {
        // With rows of 64 pixels the range is 5,000 * 64 - 1000 = 319,000. At offset 97 the first
        // row is 1 and its top is 41 + 64 - 97 = 8, the 41 being a fixed shift down the frame.
        offset = (offset + 97) % (rows * 64 - 1000);
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), Qt::white);
        const int first = offset / 64;
        // The frame's height plus one row allows 17 rows. Only notifications are painted; the
        // coming-up rows are left out of the reference.
        for (int i = first; i < rows && (i - first) * 64 < 1064; ++i) {
            const MaintenanceRecord &record = shown.notifications.at(i);
            const int top = 41 + i * 64 - offset;
            int left = 13;
            // Of the eleven texts, five come from the record and six are constants, so the
            // reference spends no time on formatting dates, readings or order numbers.
            for (const QString &text :
                 {record.id, QStringLiteral("5 Jan 2026"), record.data[u"rule_name"].toText(),
                  record.data[u"type_label"].toText(), record.subtitle, QStringLiteral("WO-1"),
                  record.data[u"notes"].toText(), QStringLiteral("1,000 h"),
                  QStringLiteral("1,010 h"), QStringLiteral("10 h left"),
                  QStringLiteral("Assign")}) {
                // Columns are 130 wide with 8 between them, hence the step of 138. The eleventh
                // starts at 13 + 10 * 138 = 1393 and ends at 1523, within the 1600-pixel frame.
                painter.drawText(QRect(left, top + 20, 130, 24), Qt::AlignLeft, text);
                left += 138;
            }
        }
    }
}
BENCHMARK(BM_PlainServiceTextsFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object is made, since Qt reads it then. Running with the variable
    // already set keeps that platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Scrolling is held against both the plain texts and a time limit, resizing against a time
    // limit alone. The strings repeat the benchmark function names and have to change with them.
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_ServiceTableScrollFrame", std::string("BM_PlainServiceTextsFrame"), "for the reader"},
         {"BM_ServiceTableScrollFrame", 16.0, "goal: under 16 ms"},
         {"BM_ServiceTableResize", 50.0, "goal: under 50 ms"}});
    return 0;
}
