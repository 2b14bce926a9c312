#include "app/gauges/compact_gauges_panel.h"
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
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace historyfixture;
using namespace Qt::StringLiterals;
using std::chrono::minutes;
using std::chrono::seconds;

namespace {

QString iso(HistoryInstant at)
{
    return QDateTime::fromMSecsSinceEpoch(
               std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count(),
               Qt::UTC)
        .toString(Qt::ISODateWithMs);
}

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

QString fuel(const LiveGaugeState &state)
{
    const GaugeValue *value = state.find(u"Fuel Level"_s);
    return value ? gaugeDisplayValue(*value) : QString();
}

} // namespace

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
    EXPECT_EQ(timeline.merged(), 1u);
    timeline.stateAt(localTime(10, 2));
    EXPECT_EQ(timeline.merged(), 3u);
    EXPECT_EQ(fuel(timeline.stateAt(localTime(10, 2, 40))), u"60"_s);
    EXPECT_EQ(timeline.merged(), 4u);
    // Back before the second fuel reading.
    EXPECT_EQ(fuel(timeline.stateAt(localTime(10, 1))), u"61"_s);
    EXPECT_EQ(timeline.merged(), 2u);
}

// However the replay got to a moment, forward step by step, back, or
// straight there, the gauges read the same: a move starts from the
// checkpoint before the moment.
TEST(HistoryGaugeTimeline, EveryWayToAMomentReadsTheSame)
{
    std::vector<AssetHistoryRecord> records;
    std::vector<AssetHistoryCanRecord> can;
    const int count = int(HistoryGaugeTimeline::kCheckpointEvery) * 3 + 17;
    for (int i = 0; i < count; ++i) {
        records.emplace_back(localTime(6, 0) + seconds(i * 10), -27.47, 153.02,
                             QJsonObject {{u"speed"_s, i % 97},
                                          {u"external_voltage"_s, 12000 + i % 700},
                                          {u"ignition_input_status"_s, i % 50 < 40}});
        if (i % 7 == 0)
            can.push_back(canRecord(i, localTime(6, 0) + seconds(i * 10 + 5),
                                    {{u"Fuel Level"_s, reading(90 - i % 60, u"%"_s)}}));
    }
    const AssetHistory history(std::move(records), std::move(can));
    const HistoryInstant last = history.records().back().time();
    std::vector<HistoryInstant> moments;
    for (HistoryInstant at = localTime(6, 0); at <= last; at += seconds(370))
        moments.push_back(at);
    HistoryGaugeTimeline forward(history, {});
    HistoryGaugeTimeline backward(history, {});
    backward.stateAt(last);
    for (std::size_t i = 0; i < moments.size(); ++i) {
        const HistoryInstant ahead = moments[i];
        const HistoryInstant behind = moments[moments.size() - 1 - i];
        HistoryGaugeTimeline straight(history, {});
        EXPECT_EQ(shown(forward.stateAt(ahead)), shown(straight.stateAt(ahead)))
            << historyInstantText(ahead).toStdString();
        HistoryGaugeTimeline there(history, {});
        EXPECT_EQ(shown(backward.stateAt(behind)), shown(there.stateAt(behind)))
            << historyInstantText(behind).toStdString();
    }
}

TEST(HistoryGaugesView, ShowsTheReadingsAtTheTimeOrAPlaceholder)
{
    HistoryGaugesView view;
    view.resize(420, 700);
    view.show(replayed(), {}, std::nullopt);
    auto *none = view.findChild<QLabel *>(u"history-gauges-empty"_s);
    EXPECT_TRUE(none->isVisibleTo(&view));
    const AssetHistory history = replayed();
    view.show(history, {}, localTime(10, 2, 40));
    EXPECT_FALSE(none->isVisibleTo(&view));
    EXPECT_TRUE(view.preparing());
    EXPECT_TRUE(view.findChild<QLabel *>(u"history-gauges-preparing"_s)->isVisibleTo(&view));
    // The latest time asked for shows once the timeline is made.
    view.show(history, {}, localTime(10, 2, 50));
    view.QWidget::show();
    ASSERT_TRUE(awaitCondition([&] { return !view.preparing(); }));
    QApplication::processEvents();
    EXPECT_FALSE(view.findChild<CompactGaugesPanel *>()->lines().isEmpty());
    EXPECT_EQ(view.findChild<QLabel *>(u"history-gauges-time"_s)->text(),
              u"Readings at "_s + historyPanelDateTime(localTime(10, 2, 50))
                  + u". Move the replay timeline to inspect a different time."_s);
    QApplication::processEvents();
    saveScreenshot(&view, u"history-gauges"_s);
}

TEST(HistoryCanLogsView, SearchesRawTextAndJumpsToTheNearestRecord)
{
    std::vector<const AssetHistoryRecord *> selected;
    HistoryCanLogsView view([&](const AssetHistoryRecord *record) { selected.push_back(record); });
    view.resize(420, 600);
    const AssetHistory history = replayed();
    view.show(history);
    view.QWidget::show();
    auto *list = view.findChild<QTreeWidget *>();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // A malformed decoding counts its (no) fields.
    EXPECT_TRUE(list->topLevelItem(2)->text(0).endsWith(u"\n0 decoded fields"_s));
    auto *search = view.findChild<QLineEdit *>(u"history-can-search"_s);
    search->setText(u" RPM "_s);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    list->topLevelItem(0)->setExpanded(true);
    QApplication::processEvents();
    auto *nearest = view.findChild<QPushButton *>(u"history-can-nearest"_s);
    ASSERT_TRUE(nearest);
    nearest->click();
    // 10:02:30 lies after the last record, at 10:02.
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], &history.records()[2]);
    search->setText(u"nothing like it"_s);
    EXPECT_EQ(view.findChild<QLabel *>(u"history-can-empty"_s)->text(),
              u"No CANBUS records match this search."_s);
    HistoryCanLogsView empty({});
    empty.show(AssetHistory(std::vector<AssetHistoryRecord>()));
    EXPECT_EQ(empty.findChild<QLabel *>(u"history-can-empty"_s)->text(),
              u"No CANBUS records in this range."_s);
}
