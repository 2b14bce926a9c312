/*
 * Drives the gauge timeline and the two views over a loaded history: the gauges at one moment and
 * the searchable list of CAN records. The helpers build records from JSON, so the tests also pass
 * through the records' own parsing. The timeline is tested alone first, by counting merged
 * readings and by reaching the same moments along different paths. The views finish their content
 * over later turns of the event loop, so the tests wait for preparing() to end or the list to
 * settle before they read what was made.
 */
#include "app/gauges/compact_gauges_panel.h"
#include "app/history/controls/history_lazy_list.h"
#include "app/history/controls/history_look.h"
#include "app/history/panels/history_gauges_view.h"
#include "app/history/panels/history_panel_formats.h"
#include "app/history/records/gauge_time.h"
#include "tests/app/history/history_fixtures.h"
#include "tests/support/async.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace historyfixture;
using namespace Qt::StringLiterals;
using std::chrono::minutes;
using std::chrono::seconds;

namespace {

// Goes through milliseconds since the epoch and writes them in UTC, so the text names the same
// instant whatever zone the tests run in.
QString iso(HistoryInstant at)
{
    return QDateTime::fromMSecsSinceEpoch(
               std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count(),
               Qt::UTC)
        .toString(Qt::ISODateWithMs);
}

// Leaving decoded out wraps fields in the usual object; passing it replaces that whole member, and
// fields is then ignored. This is how a record with malformed decoded text is made. The result of
// fromJson is dereferenced unchecked, which relies on the id and time set here being enough for a
// record.
AssetHistoryCanRecord canRecord(int id, HistoryInstant at, const QJsonObject &fields,
                                const QJsonValue &decoded = QJsonValue::Undefined)
{
    const QJsonObject json {
        {u"id"_s, id},
        {u"record_time"_s, iso(at)},
        {u"can_data_decoded"_s,
         decoded.isUndefined() ? QJsonValue(QJsonObject {{u"fields"_s, fields}}) : decoded}};
    return *AssetHistoryCanRecord::fromJson(json, QString::number(id));
}

QJsonObject reading(double value, const QString &measure)
{
    return {{u"value"_s, value}, {u"measure"_s, measure}};
}

// Three location records a minute apart from 10:00, the second reported by
// the device only at 10:05; CAN fuel readings at 10:00:30 and 10:02:30.
AssetHistory replayed()
{
    std::vector<AssetHistoryRecord> records;
    for (int i = 0; i < 3; ++i) {
        // Speeds run 30, 31, 32 and voltages 12.5, 13.5, 14.5, so the three records can be told
        // apart by their readings.
        QJsonObject properties {{u"speed"_s, 30 + i}, {u"external_voltage"_s, 12.5 + i}};
        if (i == 1)
            properties.insert(u"record_time_device"_s, iso(localTime(10, 5)));
        records.emplace_back(localTime(10, i), -27.47, 153.02, properties);
    }
    std::vector<AssetHistoryCanRecord> can {
        canRecord(1, localTime(10, 0, 30), {{u"Fuel Level"_s, reading(61, u"%"_s)}}),
        canRecord(
            2, localTime(10, 2, 30),
            {{u"Fuel Level"_s, reading(60, u"%"_s)}, {u"Engine RPM"_s, reading(900, u"rpm"_s)}}),
        canRecord(3, localTime(10, 3), {}, u"{not json"_s),
    };
    return AssetHistory(std::move(records), std::move(can));
}

// An empty string means that no fuel reading is in force yet, which the tests can tell from a
// reading of zero.
QString fuel(const LiveGaugeState &state)
{
    const GaugeValue *value = state.find(u"Fuel Level"_s);
    return value ? gaugeDisplayValue(*value) : QString();
}

} // namespace

// Key and displayed value are joined into one text per gauge, so comparing two lists checks which
// gauges are available, their order and their readings at once.
QStringList shown(const LiveGaugeState &state)
{
    QStringList values;
    for (const GaugeValue &value : state.available())
        values << value.key + u'=' + gaugeDisplayValue(value);
    return values;
}

TEST(HistoryGaugeTimeline, ReadingsComeIntoForceInTheirOrder)
{
    const AssetHistory history = replayed();
    HistoryGaugeTimeline timeline(history, {});
    // The second record's device time lies after 10:02: not yet in force.
    EXPECT_FALSE(timeline.stateAt(localTime(10, 0)).available().isEmpty());
    // Only the 10:00 location record counts here; the first CAN record follows thirty seconds
    // later.
    EXPECT_EQ(timeline.merged(), 1u);
    timeline.stateAt(localTime(10, 2));
    // The three are the 10:00 record, the 10:00:30 CAN record and the 10:02 record. The one
    // recorded at 10:01 waits for its device time of 10:05.
    EXPECT_EQ(timeline.merged(), 3u);
    EXPECT_EQ(fuel(timeline.stateAt(localTime(10, 2, 40))), u"60"_s);
    EXPECT_EQ(timeline.merged(), 4u);
    // Back before the second fuel reading.
    EXPECT_EQ(fuel(timeline.stateAt(localTime(10, 1))), u"61"_s);
    // The count falls as well as rises: at 10:01 only the 10:00 record and the 10:00:30 fuel
    // reading remain in force.
    EXPECT_EQ(timeline.merged(), 2u);
}

// However the replay got to a moment, forward step by step, back, or
// straight there, the gauges read the same: a move starts from the
// checkpoint before the moment.
TEST(HistoryGaugeTimeline, EveryWayToAMomentReadsTheSame)
{
    std::vector<AssetHistoryRecord> records;
    std::vector<AssetHistoryCanRecord> can;
    // More than three full stretches of kCheckpointEvery, with a remainder, so that moves cross
    // checkpoints and also end in a stretch that is not full. The CAN records come on top of this
    // count.
    const int count = int(HistoryGaugeTimeline::kCheckpointEvery) * 3 + 17;
    for (int i = 0; i < count; ++i) {
        records.emplace_back(localTime(6, 0) + seconds(i * 10), -27.47, 153.02,
                             QJsonObject {{u"speed"_s, i % 97},
                                          {u"external_voltage"_s, 12000 + i % 700},
                                          {u"ignition_input_status"_s, i % 50 < 40}});
        // One record in seven gets a CAN reading, five seconds after it. Location records lie ten
        // seconds apart, so the two kinds never share an instant and their merged order is
        // unambiguous. Fuel falls from 90 towards 31 and starts again: i = 7 gives 83, i = 63
        // gives 87.
        if (i % 7 == 0)
            can.push_back(canRecord(i, localTime(6, 0) + seconds(i * 10 + 5),
                                    {{u"Fuel Level"_s, reading(90 - i % 60, u"%"_s)}}));
    }
    const AssetHistory history(std::move(records), std::move(can));
    const HistoryInstant last = history.records().back().time();
    std::vector<HistoryInstant> moments;
    // A stride of 370 seconds passes 37 location records at a time and lands exactly on the time
    // of one, so a reading taken at the moment itself is part of the comparison.
    for (HistoryInstant at = localTime(6, 0); at <= last; at += seconds(370))
        moments.push_back(at);
    HistoryGaugeTimeline forward(history, {});
    // The forward pass supplies the expected readings for the other two, so a mistake shared by
    // all three ways would not show here.
    std::vector<QStringList> expected;
    for (const HistoryInstant at : moments)
        expected.push_back(shown(forward.stateAt(at)));
    HistoryGaugeTimeline backward(history, {});
    // The index is tested before it is lowered, so the unsigned counter runs from the last moment
    // down to 0 without wrapping.
    for (std::size_t i = moments.size(); i-- > 0;)
        EXPECT_EQ(shown(backward.stateAt(moments[i])), expected[i])
            << historyInstantText(moments[i]).toStdString();
    // Back and forth across the checkpoints, by uneven strides.
    HistoryGaugeTimeline jumping(history, {});
    for (std::size_t step = 0; step < moments.size(); ++step) {
        // Starts at moment 5, then 22, 39 and so on; each time the sum passes the number of
        // moments, the remainder throws the timeline back near the start.
        const std::size_t i = (step * 17 + 5) % moments.size();
        EXPECT_EQ(shown(jumping.stateAt(moments[i])), expected[i])
            << historyInstantText(moments[i]).toStdString();
    }
}

TEST(HistoryGaugesView, ShowsTheReadingsAtTheTimeOrAPlaceholder)
{
    HistoryGaugesView view;
    view.resize(420, 700);
    view.show(replayed(), {}, std::nullopt);
    auto *none = view.findChild<QLabel *>(u"history-gauges-empty"_s);
    // The view itself is not on screen yet, so isVisible() would be false for every child;
    // isVisibleTo() asks whether the label would show if the view did.
    EXPECT_TRUE(none->isVisibleTo(&view));
    const AssetHistory history = replayed();
    view.show(history, {}, localTime(10, 2, 40));
    EXPECT_FALSE(none->isVisibleTo(&view));
    EXPECT_TRUE(view.preparing());
    EXPECT_TRUE(view.findChild<QLabel *>(u"history-gauges-preparing"_s)->isVisibleTo(&view));
    // The latest time asked for shows once the timeline is made.
    view.show(history, {}, localTime(10, 2, 50));
    // The class has its own show() taking a history, which hides the one that puts the widget on
    // screen, hence the qualified call.
    view.QWidget::show();
    // Stops the test if the timeline never arrives, since the checks below read what is made from
    // it.
    ASSERT_TRUE(awaitCondition([&] { return !view.preparing(); }));
    QApplication::processEvents();
    EXPECT_FALSE(view.findChild<CompactGaugesPanel *>()->lines().isEmpty());
    EXPECT_EQ(view.findChild<QLabel *>(u"history-gauges-time"_s)->text(),
              u"Readings at "_s + historyPanelDateTime(localTime(10, 2, 50))
                  + u". Move the replay timeline to inspect a different time."_s);
    QApplication::processEvents();
    saveScreenshot(&view, u"history-gauges"_s);
}

// The cards in view are made over a few turns.
void settle(const QWidget &root)
{
    // Waits for the list to report itself settled, then lets the pending events run so that the
    // new cards are laid out. It has to be called again after anything that changes the cards,
    // such as a search or opening a record.
    auto *list = root.findChild<HistoryLazyList *>(u"history-can-list"_s);
    EXPECT_TRUE(awaitCondition([list] { return list->settled(); }));
    QApplication::processEvents();
}

// Searches the whole tree below root and includes hidden labels, in the order of the child
// widgets.
QStringList texts(const QWidget &root, const QString &name)
{
    QStringList found;
    for (const QLabel *label : root.findChildren<QLabel *>(name))
        found << label->text();
    return found;
}

TEST(HistoryCanLogsView, SearchesRawTextAndJumpsToTheNearestRecord)
{
    std::vector<const AssetHistoryRecord *> selected;
    HistoryCanLogsView view([&](const AssetHistoryRecord *record) { selected.push_back(record); });
    view.resize(420, 600);
    const AssetHistory history = replayed();
    view.show(history);
    view.QWidget::show();
    settle(view);
    // Matches are positions in the history's CAN records, not the records themselves; with no
    // search text the whole list matches.
    EXPECT_EQ(view.matches(), (std::vector<std::size_t> {0, 1, 2}));
    // A malformed decoding counts its (no) fields.
    EXPECT_EQ(texts(view, u"history-can-subtitle"_s),
              (QStringList {u"1 decoded fields"_s, u"2 decoded fields"_s, u"0 decoded fields"_s}));
    auto *search = view.findChild<QLineEdit *>(u"history-can-search"_s);
    search->setText(u" RPM "_s);
    // The spaces around the term are dropped and case is ignored. Only the record at position 1
    // mentions rpm, so a single card is left and the lookups by name below can only find that one.
    ASSERT_EQ(view.matches(), std::vector<std::size_t> {1});
    settle(view);
    auto *open = view.findChild<QToolButton *>(u"history-can-expand"_s);
    ASSERT_TRUE(open);
    EXPECT_FALSE(view.findChild<QWidget *>(u"history-can-fields"_s)) << "fields made unopened";
    open->click();
    settle(view);
    // A JSON object keeps its members in key order, so Engine RPM comes before Fuel Level although
    // the fixture lists them the other way round.
    EXPECT_EQ(texts(view, u"history-can-field-value"_s), (QStringList {u"900 rpm"_s, u"60 %"_s}));
    auto *nearest = view.findChild<QPushButton *>(u"history-can-nearest"_s);
    ASSERT_TRUE(nearest);
    nearest->click();
    // 10:02:30 lies after the last record, at 10:02.
    ASSERT_EQ(selected.size(), 1u);
    // Addresses are compared, so the callback must hand over the very record that the history
    // holds and not an equal copy.
    EXPECT_EQ(selected[0], &history.records()[2]);
    search->setText(u"nothing like it"_s);
    EXPECT_EQ(view.findChild<QLabel *>(u"history-can-empty"_s)->text(),
              u"No CANBUS records match this search."_s);
    // A history without CAN records has its own message, distinct from the one for a search that
    // finds nothing.
    HistoryCanLogsView empty({});
    empty.show(AssetHistory(std::vector<AssetHistoryRecord>()));
    EXPECT_EQ(empty.findChild<QLabel *>(u"history-can-empty"_s)->text(),
              u"No CANBUS records in this range."_s);
}

TEST(HistoryCanLogsView, FieldsReadNoReadingAndFaultsInAmber)
{
    // A blank value reads as no reading but keeps its measure, and an empty field shows no measure
    // at all. The measure is trimmed. Only the JSON value true marks a fault: the text "true" in
    // the last case does not, and its "n/a" is shown as sent.
    const struct
    {
        QJsonObject field;
        QString text;
        bool fault;
    } cases[] = {
        {{{u"value"_s, u"  "_s}, {u"measure"_s, u"kPa"_s}}, u"No reading kPa"_s, false},
        {{}, u"No reading"_s, false},
        {{{u"value"_s, 320}, {u"measure"_s, u" kPa "_s}, {u"is_fault"_s, true}},
         u"320 kPa · Fault"_s,
         true},
        {{{u"value"_s, u"n/a"_s}, {u"is_fault"_s, u"true"_s}}, u"n/a"_s, false},
    };
    for (const auto &c : cases) {
        const HistoryCanFieldText text = HistoryCanFieldText::of(c.field);
        EXPECT_EQ(text.value, c.text);
        EXPECT_EQ(text.fault, c.fault) << c.text.toStdString();
    }
    // As the opened record shows it.
    std::vector<AssetHistoryRecord> records;
    records.emplace_back(localTime(10, 0), -27.47, 153.02, QJsonObject {});
    const AssetHistory history(std::move(records),
                               {canRecord(1, localTime(10, 0),
                                          {{u"Engine Oil Pressure"_s, cases[2].field},
                                           {u"AdBlue Level"_s, cases[1].field}})});
    // Under the page's style, as the history screen shows it.
    QWidget page;
    page.setStyleSheet(HistoryLook::forTheme(CVTheme::light).pageStyle());
    // The page owns the view as its parent, so the view is not deleted here.
    auto *view = new HistoryCanLogsView({}, &page);
    page.resize(420, 600);
    view->resize(420, 600);
    view->show(history);
    page.show();
    settle(*view);
    view->findChild<QToolButton *>(u"history-can-expand"_s)->click();
    settle(*view);
    const QList<QLabel *> values = view->findChildren<QLabel *>(u"history-can-field-value"_s);
    ASSERT_EQ(values.size(), 2);
    // A style sheet reaches a widget's palette when the widget is polished; without this the
    // colours compared below could still be the unstyled ones.
    for (QLabel *value : values)
        value->ensurePolished();
    // AdBlue Level sorts before Engine Oil Pressure, so the empty field comes first although it
    // was given second.
    EXPECT_EQ(values[0]->text(), u"No reading"_s);
    EXPECT_EQ(values[1]->text(), u"320 kPa · Fault"_s);
    EXPECT_EQ(values[1]->palette().color(QPalette::WindowText), QColor(0xFFB9770Eu));
    EXPECT_NE(values[0]->palette().color(QPalette::WindowText), QColor(0xFFB9770Eu));
    saveScreenshot(&page, u"history-can-logs"_s);
}

// A week's CAN log makes the cards in view, not one per record.
TEST(HistoryCanLogsView, CardsAreMadeAsTheyScroll)
{
    std::vector<AssetHistoryCanRecord> can;
    // 5000 records two minutes apart span 600,000 seconds, a little under seven days.
    for (int i = 0; i < 5000; ++i)
        can.push_back(canRecord(i, localTime(0, 0) + seconds(i * 120),
                                {{u"Fuel Level"_s, reading(50, u"%"_s)}}));
    HistoryCanLogsView view({});
    view.resize(420, 600);
    view.show(AssetHistory({}, std::move(can)));
    view.QWidget::show();
    settle(view);
    const qsizetype made = view.findChildren<QWidget *>(u"history-can-record"_s).size();
    EXPECT_GT(made, 0);
    // A loose upper bound: the exact number depends on card and font height, but it must stay far
    // below the 5000 records.
    EXPECT_LT(made, 40);
    // Each keystroke lists anew, still only what shows.
    view.findChild<QLineEdit *>(u"history-can-search"_s)->setText(u"fuel"_s);
    settle(view);
    // Each record has a Fuel Level field, so the search keeps the full list while the number of
    // cards stays small.
    EXPECT_EQ(view.matches().size(), 5000u);
    EXPECT_LT(view.findChildren<QWidget *>(u"history-can-record"_s).size(), 40);
}
