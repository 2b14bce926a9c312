/*
 * Checks the cards of the fleet panel: wrapped telemetry chips, the statistics card with its
 * low-fuel chips, notes and status rows, and the label drawn for a dragged category. The
 * statistics tests fill a MapFleetStatsInputs, hand it over with setInputs() and then read return
 * values or look up child widgets by object name. setInputs() builds the card anew, so widgets are
 * looked up after the call they are meant to reflect. Several tests also show the widget and save
 * a screenshot.
 */
#include "app/fleet_panel/fleet_asset_telemetry.h"
#include "app/fleet_panel/map_category_drag_card.h"
#include "app/fleet_panel/map_fleet_stats.h"
#include "tests/app/fleet_panel/fleet_panel_test_support.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

TEST(FleetCardsTest, TelemetryChipsWrapTwelveApartWithLinesFourApart)
{
    // The first two chips take 50 + 12 + 60 = 122 of the 130 units. The third would start at 134,
    // so it wraps to y = 4 + 16 + 4 = 24, below the 4 left free above the first line.
    const QList<QRect> placed
        = layoutFleetTelemetryChips({QSize(50, 16), QSize(60, 16), QSize(40, 16)}, 130);
    EXPECT_EQ(placed,
              (QList<QRect> {QRect(0, 4, 50, 16), QRect(62, 4, 60, 16), QRect(0, 24, 40, 16)}));
    // A chip wider than the row takes a line of its own.
    EXPECT_EQ(layoutFleetTelemetryChips({QSize(200, 16), QSize(10, 16)}, 100),
              (QList<QRect> {QRect(0, 4, 200, 16), QRect(0, 24, 10, 16)}));
    EXPECT_TRUE(layoutFleetTelemetryChips({}, 100).isEmpty());
}

TEST(FleetCardsTest, LowFuelChipsAndFleetStatusNotes)
{
    MapFleetStats stats;
    MapFleetStatsInputs inputs;
    inputs.contextAssets
        = {assetFrom(R"({"status": "normal"})", "1"), assetFrom(R"({"status": "normal"})", "2")};
    // Assets 1 and 2 are shown and asset 9 is not, which decides below whether a chip can be
    // pressed.
    inputs.shownAssets = inputs.contextAssets;
    inputs.insights = true;
    inputs.contextLoaded = true;
    // The entries differ in what they lack: ids come as number or string, the second has no label,
    // the third has a blank one and no level. The fourth is complete enough for a chip and drops
    // out only because three are the limit.
    const QJsonObject lowFuel = parseObject(R"({"threshold": 20.0, "tracked": 12, "assets": [
        {"id": 1, "label": "Hino", "level_pct": 12.5, "critical": true},
        {"id": "9", "level_pct": 8},
        {"id": "2", "label": "  "},
        {"id": "1", "label": "Fourth"}]})");
    const QList<MapFleetLowFuelChip> chips = [&] {
        // The inputs go in first, because lowFuelChips() gets only the tile's data as its argument
        // and takes the shown assets from what the card holds.
        stats.setInputs(inputs);
        return stats.lowFuelChips(lowFuel);
    }();
    ASSERT_EQ(chips.size(), 3) << "the first three only";
    EXPECT_EQ(chips[0].text, u"Hino 12.5%");
    EXPECT_TRUE(chips[0].critical);
    EXPECT_TRUE(chips[0].enabled);
    EXPECT_EQ(chips[0].bucket.label(), u"Hino");
    EXPECT_EQ(chips[0].bucket.metric(), u"low_fuel_asset");
    EXPECT_EQ(chips[0].bucket.ids(), QStringList {u"1"_qs});
    EXPECT_EQ(chips[1].text, u"Asset 8%");
    EXPECT_FALSE(chips[1].critical);
    EXPECT_FALSE(chips[1].enabled) << "asset 9 is not shown";
    EXPECT_EQ(chips[1].bucket.label(), u"Low fuel asset");
    // A label of blanks counts as none, and a missing level leaves a dash before the percent sign.
    EXPECT_EQ(chips[2].text, u"Asset —%");

    // Numbers are read from strings too and lose an empty fraction: "40" gives 40 and 90.0 gives
    // 90, while 5.5 keeps its half.
    EXPECT_EQ(MapFleetStats::fleetStatusNotes(parseObject(
                  R"({"total": "40", "idle_def": {"radius_m": 50, "min_minutes": 5.5},
                      "stale_minutes": 90.0})")),
              (QStringList {u"40 tracked"_qs,
                            u"Idling: ignition on, stationary within 50 m for 5.5+ minutes."_qs,
                            u"Not reporting: silent for 90+ minutes; counted as parked until they "
                            u"report again."_qs}));
    // A radius without min_minutes makes no idling sentence at all, rather than one with a gap.
    EXPECT_EQ(MapFleetStats::fleetStatusNotes(parseObject(R"({"idle_def": {"radius_m": 50}})")),
              QStringList());
    EXPECT_EQ(MapFleetStats::tileIconName(u"low_fuel"_qs), u"local_gas_station");
    EXPECT_EQ(MapFleetStats::tileIconName(u"anything"_qs), u"bar_chart");

    inputs.tiles
        = {{u"low_fuel"_qs, u"Low fuel"_qs, QList<MapFleetBucket> {}, lowFuel, std::nullopt},
           {u"fleet_status"_qs, u"Fleet status"_qs, QList<MapFleetBucket> {},
            parseObject(R"({"total": 2, "idle_def": {"radius_m": 50, "min_minutes": 5},
                                     "stale_minutes": 90})"),
            std::nullopt}};
    stats.setInputs(inputs);
    stats.resize(380, 900);
    stats.findChild<QWidget *>(u"map-fleet-insights"_qs)->findChild<QToolButton *>()->click();
    stats.show();
    saveScreenshot(&stats, u"fleetui-statistics-chips"_qs);
    QSignalSpy opened(&stats, &MapFleetStats::bucketOpened);
    auto *hidden = stats.findChild<QToolButton *>(u"map-fleet-low-fuel-9"_qs);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isEnabled());
    auto *hino = stats.findChild<QToolButton *>(u"map-fleet-low-fuel-1"_qs);
    ASSERT_NE(hino, nullptr);
    hino->click();
    ASSERT_EQ(opened.size(), 1);
    // The signal's argument is recorded as a QVariant, so the bucket is unpacked before its ids
    // are read. It holds the pressed chip's asset alone.
    EXPECT_EQ(opened.first().first().value<MapFleetBucket>().ids(), QStringList {u"1"_qs});
}

TEST(FleetCardsTest, StatisticsKeepTheScreensChipsAndFiltersAcrossRebuilds)
{
    MapFleetStats stats;
    // A QPointer turns null when its widget is deleted, so the checks below can see a deletion
    // without touching freed memory.
    QPointer<QLabel> chips = new QLabel(u"Immobilised ×"_qs);
    QPointer<QLabel> filters = new QLabel(u"Power supply"_qs);
    stats.setStatusChips(chips);
    stats.setMoreFilters(filters);
    MapFleetStatsInputs inputs;
    inputs.contextAssets = {assetFrom(R"({"status": "normal"})", "1")};
    stats.setInputs(inputs);
    // The second call with the same inputs rebuilds a card that already holds both widgets, where
    // clearing the old children could take them along.
    stats.setInputs(inputs);
    ASSERT_TRUE(chips && filters) << "rebuilds keep them";
    auto *more = stats.findChild<QWidget *>(u"fleet-status-more-filters"_qs);
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->isAncestorOf(filters));
    EXPECT_FALSE(more->isAncestorOf(chips));
    EXPECT_TRUE(stats.isAncestorOf(chips));

    // No event loop runs before the check, so the old label has to be deleted directly. With
    // deleteLater() it would still be alive there.
    stats.setStatusChips(nullptr);
    EXPECT_FALSE(chips) << "a replaced widget goes";
}

TEST(FleetCardsTest, CategoryDragCardIsAtMost280WideWithTwoLinesOfLabel)
{
    const QFont font;
    const QPixmap shortCard = mapCategoryDragCard(u"NW-7"_qs, font, 1);
    const QString longLabel = u"Hino 500 #1 with a very long name that goes on "
                              u"and on past any card's width, twice over at least"_qs;
    const QPixmap longCard = mapCategoryDragCard(longLabel, font, 1);
    // This label needs just two lines and serves as the measure: the longer one must end at the
    // same height, whatever the font's line height is on the machine.
    const QPixmap twoLines
        = mapCategoryDragCard(u"Hino 500 with a long name past one line"_qs, font, 1);
    EXPECT_LT(shortCard.width(), 280);
    EXPECT_EQ(longCard.width(), 280);
    EXPECT_GT(longCard.height(), shortCard.height()) << "a long label takes a second line";
    EXPECT_EQ(longCard.height(), twoLines.height()) << "and never a third";
    QLabel shown;
    shown.setPixmap(longCard);
    shown.setStyleSheet(u"background: white; padding: 12px;"_qs);
    shown.show();
    saveScreenshot(&shown, u"fleetui-category-drag-card"_qs);
}

TEST(FleetCardsTest, StatusRowsCarryTheirMarkerAndTheOpeningBucketASpinner)
{
    MapFleetStats stats;
    // The card asks this callback for the marker of a status. The 18 by 18 dot matches the icon
    // size expected of the checkbox below.
    stats.setStatusIndicator([](LiveMapStatus status) {
        QPixmap dot(18, 18);
        dot.fill(status == LiveMapStatus::immobilised ? Qt::red : Qt::green);
        return QIcon(dot);
    });
    MapFleetStatsInputs inputs;
    inputs.contextAssets = {assetFrom(R"({"status": "normal"})", "1"),
                            assetFrom(R"({"status": "immobilised"})", "2")};
    inputs.shownAssets = inputs.contextAssets;
    inputs.contextLoaded = true;
    const QSet<QString> known {u"1"_qs, u"2"_qs};
    inputs.tiles
        = {{u"fleet_status"_qs,
            u"Fleet status"_qs,
            QList<MapFleetBucket> {MapFleetBucket::fromJson(parseObject(R"({"tile": "fleet_status",
                             "metric": "immobilised", "label": "Immobilised", "ids": ["2"]})"),
                                                            known),
                                   MapFleetBucket::fromJson(parseObject(R"({"tile": "fleet_status",
                             "metric": "moving", "label": "Moving", "ids": ["1"]})"),
                                                            known)},
            {},
            std::nullopt}};
    // The key joins tile and metric with a colon, while the buttons' object names join them with a
    // hyphen.
    inputs.openingBucket = u"fleet_status:moving"_qs;
    stats.setInputs(inputs);
    auto *normal = stats.findChild<QCheckBox *>(u"status-filter-normal"_qs);
    ASSERT_NE(normal, nullptr);
    EXPECT_FALSE(normal->icon().isNull());
    EXPECT_EQ(normal->iconSize(), QSize(18, 18));

    auto *moving = stats.findChild<QPushButton *>(u"map-fleet-bucket-fleet_status-moving"_qs);
    auto *immobilised
        = stats.findChild<QPushButton *>(u"map-fleet-bucket-fleet_status-immobilised"_qs);
    ASSERT_TRUE(moving && immobilised);
    EXPECT_NE(moving->findChild<QWidget *>(u"map-fleet-bucket-opening"_qs), nullptr);
    EXPECT_EQ(immobilised->findChild<QWidget *>(u"map-fleet-bucket-opening"_qs), nullptr);
    EXPECT_FALSE(immobilised->isEnabled()) << "no bucket opens while another one does";
    EXPECT_EQ(MapFleetStats::bucketColour(u"immobilised"_qs), QColor(0xEF, 0x44, 0x44));

    // Clearing the key ends the opening. The button is looked up again after the rebuild, as the
    // pointers taken above may no longer be valid.
    inputs.openingBucket.reset();
    stats.setInputs(inputs);
    EXPECT_TRUE(stats.findChild<QPushButton *>(u"map-fleet-bucket-fleet_status-immobilised"_qs)
                    ->isEnabled());
    stats.resize(380, 900);
    stats.findChild<QWidget *>(u"map-fleet-insights"_qs)->findChild<QToolButton *>()->click();
    stats.show();
    saveScreenshot(&stats, u"fleetui-statistics-status-rows"_qs);
}
