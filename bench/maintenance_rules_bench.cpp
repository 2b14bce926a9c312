// The rules table's hot paths with 5,000 rules at 1400 × 900: a scroll
// frame and a relayout on resize, against plain text rows of the same
// rules painted in the same run.

#include "app/maintenance/rules/maintenance_rules_table.h"
#include "bench/bench_ratios.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

namespace {

// The fields vary in short cycles so that neighbouring rows differ. Urgency repeats every 4 rules,
// the active flag every 5 and the service state every 3, so their combinations repeat every 60.
// Rule 0 is overdue, inactive and outstanding all at once.
QList<MaintenanceRecord> rules()
{
    QList<MaintenanceRecord> made;
    for (int i = 0; i < 5000; ++i) {
        MaintenanceRecord rule;
        rule.id = QString::number(4000 + i);
        rule.section = MaintenanceSection::rules;
        // The 5,000 rules share 300 asset names, 16 or 17 rules to each. The number is padded to
        // three digits, so 7 becomes TRK-007, and the subtitle must use the same expression to
        // name the same asset.
        rule.title = QStringLiteral("250 h service · TRK-%1").arg(i % 300, 3, 10, QLatin1Char('0'));
        rule.subtitle = QStringLiteral("TRK-%1").arg(i % 300, 3, 10, QLatin1Char('0'));
        rule.canEdit = true;
        rule.actions = {QStringLiteral("save"), QStringLiteral("set_active"),
                        QStringLiteral("complete_early")};
        const QString urgency = i % 4 == 0 ? QStringLiteral("overdue") : QStringLiteral("warning");
        // Progress runs from 0 to 129, so some rows lie beyond 100 per cent: rule 15 has 15 * 7 =
        // 105, while rule 19 wraps to 133 - 130 = 3. The due value is 40 above the reading in
        // every rule, which agrees with the fixed text "In 40 h".
        rule.data = MaintenanceValue::map({
            {QStringLiteral("active"), i % 5 != 0},
            {QStringLiteral("type_label"), QStringLiteral("Service")},
            {QStringLiteral("create_work_order"), true},
            {QStringLiteral("bases"),
             MaintenanceValue::list(
                 {MaintenanceValue::map({{QStringLiteral("kind"), QStringLiteral("hours")},
                                         {QStringLiteral("tolerance"), 20},
                                         {QStringLiteral("intervals"),
                                          MaintenanceValue::list({MaintenanceValue::map(
                                              {{QStringLiteral("every"), 250}})})}})})},
            {QStringLiteral("schedule"),
             MaintenanceValue::map(
                 {{QStringLiteral("urgency"), urgency},
                  {QStringLiteral("progress_percent"), (i * 7) % 130},
                  {QStringLiteral("service_state"),
                   i % 3 == 0 ? QStringLiteral("outstanding") : QStringLiteral("clear")},
                  {QStringLiteral("next_due"),
                   MaintenanceValue::map({{QStringLiteral("text"), QStringLiteral("In 40 h")},
                                          {QStringLiteral("next_due_value"), 1250 + i},
                                          {QStringLiteral("current_reading"), 1210 + i},
                                          {QStringLiteral("unit"), QStringLiteral("h")}})}})},
        });
        made.append(rule);
    }
    return made;
}

// Each call builds all the rules again, so the benchmarks call it before their timed loops.
MaintenanceRulesTableContent content()
{
    MaintenanceRulesTableContent made;
    made.rules = rules();
    made.sort = QStringLiteral("due");
    return made;
}

// These callbacks stand in for the application: the menu has a single entry with only its text
// filled in, and the sort callback ignores what it is given.
MaintenanceRulesTableActions actions()
{
    MaintenanceRulesTableActions made;
    made.ruleMenu = [](const MaintenanceRecord &) {
        return QList<MaintenanceMenuItem> {{QStringLiteral("Edit rule"), {}, {}, {}}};
    };
    made.sort = [](std::optional<QString>) {};
    return made;
}

void BM_RulesTableScrollFrame(benchmark::State &state)
{
    MaintenanceRulesTable table(actions());
    table.resize(1400, 900);
    table.setContent(content());
    table.show();
    // The canvas is reached through the table and is what scrolls and paints here. The pointer is
    // used only while the table is in scope.
    MaintenanceRulesCanvas *canvas = table.canvas();
    QImage frame(canvas->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int offset = 0;
    for (auto _ : state) {
        // A step of 97 pixels leaves most of the previous frame's rows in view, so this measures
        // scrolling where little is new. BM_RulesTableJumpFrame takes the opposite case.
        offset = (offset + 97) % canvas->verticalScrollBar()->maximum();
        canvas->verticalScrollBar()->setValue(offset);
        canvas->viewport()->render(&frame);
    }
}
BENCHMARK(BM_RulesTableScrollFrame)->Unit(benchmark::kMillisecond);

// A jump of a page or more, as a drag of the scroll bar makes: no row of
// the frame was drawn before.
void BM_RulesTableJumpFrame(benchmark::State &state)
{
    MaintenanceRulesTable table(actions());
    table.resize(1400, 900);
    table.setContent(content());
    table.show();
    MaintenanceRulesCanvas *canvas = table.canvas();
    QImage frame(canvas->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int offset = 0;
    for (auto _ : state) {
        // Four viewport heights leave no overlap with the frame before: with a viewport 800 pixels
        // high the offset goes from 0 to 3,200, then to 6,400. The height is read from the
        // viewport, so the jump keeps its proportion if the table's size changes.
        offset
            = (offset + 4 * canvas->viewport()->height()) % canvas->verticalScrollBar()->maximum();
        canvas->verticalScrollBar()->setValue(offset);
        canvas->viewport()->render(&frame);
    }
}
BENCHMARK(BM_RulesTableJumpFrame)->Unit(benchmark::kMillisecond);

// A resize between two widths: the columns and the rows laid out again,
// then a frame.
void BM_RulesTableRelayout(benchmark::State &state)
{
    MaintenanceRulesTable table(actions());
    table.resize(1400, 900);
    table.setContent(content());
    table.show();
    MaintenanceRulesCanvas *canvas = table.canvas();
    // The image has room for both widths used below and is allocated once, outside the timing.
    QImage frame(1400, 900, QImage::Format_ARGB32_Premultiplied);
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        // The canvas is resized directly and not through the table, so only its width changes
        // between iterations, from 1400 to 1100 and back. The height of 860 stays the same.
        canvas->resize(wide ? 1400 : 1100, 860);
        // Calling relayout() outright makes sure that a layout is timed in each iteration,
        // whatever the resize itself sets off.
        canvas->relayout();
        canvas->viewport()->render(&frame);
    }
}
BENCHMARK(BM_RulesTableRelayout)->Unit(benchmark::kMillisecond);

// The reference: the same rules' texts painted as plain lines.
void BM_PlainRuleRowsFrame(benchmark::State &state)
{
    const QList<MaintenanceRecord> records = rules();
    QImage frame(1400, 900, QImage::Format_ARGB32_Premultiplied);
    int offset = 0;
    for (auto _ : state) {
        // At 76 pixels a row the range is 5,000 * 76 - 900 = 379,100. The cast keeps the
        // arithmetic in int, as size() returns a wider type.
        offset = (offset + 97) % (int(records.size()) * 76 - 900);
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), Qt::white);
        const int first = offset / 76;
        // 976 is the frame's 900 pixels plus one row, which allows 13 rows. At offset 97 they are
        // rules 1 to 13, with tops from 76 - 97 = -21 to 988 - 97 = 891.
        for (int i = first; i < records.size() && (i - first) * 76 < 976; ++i) {
            const int top = i * 76 - offset;
            painter.drawText(QRect(60, top + 10, 400, 18), Qt::AlignLeft, records.at(i).subtitle);
            painter.drawText(QRect(260, top + 10, 400, 18), Qt::AlignLeft, records.at(i).title);
            // This text and the next are constants because rules() gives every rule the same
            // interval and the same 40 hours left. If those values begin to vary there, the
            // reference no longer shows the same texts.
            painter.drawText(QRect(700, top + 10, 200, 18), Qt::AlignLeft,
                             QStringLiteral("Every 250 h"));
            painter.drawText(QRect(1000, top + 10, 200, 18), Qt::AlignLeft,
                             QStringLiteral("In 40 h"));
        }
    }
}
BENCHMARK(BM_PlainRuleRowsFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // This must come before the QApplication, which loads the platform plugin as it is
    // constructed. Only an unset or empty variable is replaced.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // A string as the second value names the benchmark to compare with, and a number is the limit
    // in the note beside it. The jump frame has a comparison but no limit of its own. Names must
    // match the registered functions exactly.
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_RulesTableScrollFrame", std::string("BM_PlainRuleRowsFrame"), "for the reader"},
         {"BM_RulesTableScrollFrame", 8.0, "goal: under 8 ms"},
         {"BM_RulesTableJumpFrame", std::string("BM_PlainRuleRowsFrame"), "for the reader"},
         {"BM_RulesTableRelayout", 16.0, "goal: under 16 ms"}});
    return 0;
}
