/*
 * Checks the numbers behind the fleet statistics panel, then the panel itself. The first two tests
 * work on plain values: JSON goes into buckets and assets, and counts, ids and operator keys come
 * out. The last test drives the widget: setInputs fills it, a click makes it emit a signal, and
 * the test plays the owner by changing the inputs and calling setInputs again. Child widgets are
 * found by object name, so those names are part of what is tested.
 */
#include "app/fleet_panel/map_fleet_bucket.h"
#include "app/fleet_panel/map_fleet_stats.h"
#include "app/fleet_panel/map_fleet_summary.h"
#include "tests/app/fleet_panel/fleet_panel_test_support.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>

// A bucket with resolved false lists no ids, so its reported count is cut to the number of known
// assets: 12 becomes 5. With no label in the JSON, the metric serves as the label.
TEST(FleetStatsTest, BucketsKeepKnownAssetsAndClampTheirCount)
{
    const QSet<QString> known {u"5"_qs, u"6"_qs, u"7"_qs, u"8"_qs, u"9"_qs};
    const MapFleetBucket unresolved = MapFleetBucket::fromJson(
        parseObject(R"({"metric": "moving", "count": 12, "resolved": false})"), known);
    EXPECT_EQ(unresolved.count(), 5);
    EXPECT_EQ(unresolved.label(), u"moving");
    // Cut to fewer known assets, the count follows.
    EXPECT_EQ(unresolved.intersect({u"5"_qs, u"6"_qs}).count(), 2);
    // The ids decide the count here, not the "3.9" sent with them. The number 7 and the string "7"
    // are one asset, and 42 is dropped because it is not known, which leaves 7 and 5 in the order
    // they came.
    const MapFleetBucket resolved = MapFleetBucket::fromJson(
        parseObject(R"({"label": "Idle", "tile": "fleet_status", "metric": "idling",
                        "count": "3.9", "ids": [7, "7", "5", "42"]})"),
        known);
    EXPECT_EQ(resolved.ids(), (QStringList {u"7"_qs, u"5"_qs}));
    EXPECT_EQ(resolved.count(), 2);
    EXPECT_EQ(resolved.intersect({u"5"_qs}).ids(), QStringList {u"5"_qs});
    EXPECT_EQ(resolved.intersect({u"5"_qs}).count(), 1);
    // Whole numbers lose their decimals, and a null value gives a dash instead of 0 or an empty
    // text.
    EXPECT_EQ(MapFleetStats::display(QJsonValue(20.0)), u"20");
    EXPECT_EQ(MapFleetStats::display(QJsonValue(12.5)), u"12.5");
    EXPECT_EQ(MapFleetStats::display(QJsonValue()), u"—");
    EXPECT_EQ(MapFleetStats::bucketColour(u"moving"_qs), QColor(0x3B82F6));
}

TEST(FleetStatsTest, SummariesCountStatusesAndOperators)
{
    // One instant both dates the pre-start and goes to the summaries as the current time, so the
    // two cannot fall on different days when the test runs around midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString today = now.toString(Qt::ISODate);
    const QString lastWeek = now.addDays(-7).toString(Qt::ISODate);
    const QString recent = now.addSecs(-60).toString(Qt::ISODate);
    const QList<LiveMapAsset> assets {
        LiveMapAsset::fromJson(u"1"_qs,
                               parseObject(QStringLiteral(R"({"status": "active",
                "location": {"receive_time": "%1"},
                "last_prestart": {"user_first_name": "  Jo ", "user_last_name": "Smith",
                                  "start_datetime": "%2", "status": 1},
                "service_reminders": [{"is_due": [[0, true, false]]}]})")
                                               .arg(recent, today)
                                               .toUtf8()
                                               .constData())),
        LiveMapAsset::fromJson(u"2"_qs,
                               parseObject(QStringLiteral(R"({"status": "normal",
                "last_prestart": {"user_id": 9, "start_datetime": "%1"}})")
                                               .arg(lastWeek)
                                               .toUtf8()
                                               .constData())),
        LiveMapAsset::fromJson(u"3"_qs, parseObject(R"({"status": "normal",
                "last_prestart": {"user_id": 9}})")),
    };
    // One asset can count under several statuses: asset 1 alone gives the first four counts, and
    // assets 2 and 3 make up the two normal ones.
    const MapFleetSummary summary(assets, now);
    EXPECT_EQ(summary.count(LiveMapStatus::active), 1);
    EXPECT_EQ(summary.count(LiveMapStatus::preStartedInUse), 1);
    EXPECT_EQ(summary.count(LiveMapStatus::preStartFailed), 1);
    EXPECT_EQ(summary.count(LiveMapStatus::serviceDue), 1);
    EXPECT_EQ(summary.count(LiveMapStatus::normal), 2);

    const MapOperatorSummary operators(assets, now);
    // A name is trimmed, lowercased and joined with an underscore, so "  Jo " and "Smith" give
    // jo_smith. Without a name the user id is the key, and assets 2 and 3 share operator 9.
    EXPECT_EQ(operators.operators(), (QSet<QString> {u"jo_smith"_qs, u"9"_qs}));
    // Operator 9 is left out: one of its pre-starts is a week old and the other has no start time.
    EXPECT_EQ(operators.operatorsToday(), QSet<QString> {u"jo_smith"_qs});
    EXPECT_EQ(operators.assetsWithOperator(), (QStringList {u"1"_qs, u"2"_qs, u"3"_qs}));
}

TEST(FleetStatsTest, PanelTogglesStatusesAndOffersReset)
{
    MapFleetStats stats;
    stats.resize(380, 900);
    MapFleetStatsInputs inputs;
    inputs.contextAssets = {assetFrom(R"({"status": "normal"})", "1"),
                            assetFrom(R"({"status": "immobilised"})", "2")};
    inputs.shownAssets = inputs.contextAssets;
    inputs.contextLoaded = true;
    inputs.tiles = {{u"fleet_status"_qs, u"Fleet status"_qs,
                     QList<MapFleetBucket> {MapFleetBucket::fromJson(
                         parseObject(R"({"tile": "fleet_status", "metric": "immobilised",
                                         "label": "Immobilised", "ids": ["2"]})"),
                         {u"1"_qs, u"2"_qs})},
                     parseObject(R"({"total": 2.0})"), std::nullopt},
                    {u"device_health"_qs, u"Device health"_qs, std::nullopt, {}, std::nullopt}};
    stats.setInputs(inputs);
    // Nothing is selected yet, so there is nothing to reset.
    auto *reset = stats.findChild<QPushButton *>(u"fleet-status-show-all"_qs);
    ASSERT_NE(reset, nullptr);
    EXPECT_FALSE(reset->isEnabled());
    // It wraps to a sidebar's least width: nothing runs past its edge.
    const QWidget *content = stats.findChild<QScrollArea *>()->widget();
    EXPECT_LE(content->minimumSizeHint().width(), 280);
    EXPECT_EQ(stats.findChild<QCheckBox *>(u"status-filter-unknown"_qs), nullptr);

    QSignalSpy changed(&stats, &MapFleetStats::statusesChanged);
    stats.findChild<QCheckBox *>(u"status-filter-immobilised"_qs)->click();
    ASSERT_EQ(changed.size(), 1);
    // The click only reported a change; the new selection takes effect when it comes back through
    // the inputs.
    inputs.selectedStatuses
        = {LiveMapStatus::immobilised, LiveMapStatus::preStarted, LiveMapStatus::preStartBreach};
    inputs.shownAssets = {inputs.contextAssets[1]};
    stats.setInputs(inputs);
    EXPECT_TRUE(stats.findChild<QPushButton *>(u"fleet-status-show-all"_qs)->isEnabled());
    // Three statuses are selected, but immobilised is outside the pre-start group, so its subtitle
    // counts two.
    EXPECT_EQ(stats.findChild<QLabel *>(u"fleet-status-group-pre-starts-subtitle"_qs)->text(),
              u"2 selected");
    // Toggling a selected status returns the selection without it.
    EXPECT_EQ(stats.toggledStatuses(LiveMapStatus::immobilised),
              (QSet<LiveMapStatus> {LiveMapStatus::preStarted, LiveMapStatus::preStartBreach}));

    QSignalSpy opened(&stats, &MapFleetStats::bucketOpened);
    // The insights section's tool button is pressed first, before the bucket button is looked up
    // and clicked.
    stats.findChild<QWidget *>(u"map-fleet-insights"_qs)->findChild<QToolButton *>()->click();
    auto *bucket = stats.findChild<QPushButton *>(u"map-fleet-bucket-fleet_status-immobilised"_qs);
    ASSERT_NE(bucket, nullptr);
    bucket->click();
    ASSERT_EQ(opened.size(), 1);
    // Neither asset has a pre-start, so there are no operators of today to open.
    EXPECT_FALSE(stats.findChild<QPushButton *>(u"map-stat-operators-today"_qs)->isEnabled());
    stats.show();
    saveScreenshot(&stats, u"fleetpanel-statistics"_qs);
}
