/*
 * Runs a real map view over fixture histories and reads back what it shows: the markers and dots
 * of the overlay scene, the model's lines, the card, the notices and the Mapbox tile pattern.
 * MapViewFixture gives the history to the selection and then to the view, and runs the event loop
 * so that the view is laid out. Changes reach the view through its setters or through the
 * selection it shares with the replay controller. Taps and loading failures are brought about by
 * calling the view's underscored methods directly.
 */
#include "app/history/map/history_map_view.h"

#include "app/history/controls/history_time_format.h"
#include "app/history/map/history_map_overlay.h"
#include "app/history/map/history_map_selection.h"
#include "app/history/replay/history_events.h"
#include "app/history/replay/history_replay.h"
#include "tests/app/history/history_fixtures.h"
#include "toolkit/map/tile_map_widget.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace historyfixture;

// A map view at 800 x 600 over a history, laid out and ready.
struct MapViewFixture
{
    // The history is moved into the member, and index and controller are built from that member,
    // not from the emptied parameter, so history must stay declared first. The view refers to the
    // selection and is declared after it, so it is also destroyed before it.
    explicit MapViewFixture(AssetHistory loaded)
        : history(std::move(loaded))
        , index(history)
        , controller(history)
        , view(selection)
    {
        selection.setHistory(history, &controller);
        view.resize(800, 600);
        view.show();
        view.setHistory(history, &index, nullptr, std::nullopt);
        // Delivers the pending show and layout events, so tests start with a view that has its
        // size.
        QApplication::processEvents();
    }

    const AssetHistoryRecord *record(int i) const { return &history.records()[std::size_t(i)]; }
    // Goes through the map's current transform, so the point holds for the camera as it stands at
    // the call.
    QPointF viewPoint(int i) const
    {
        return view.map()->transform().toView({*record(i)->latitude(), *record(i)->longitude()});
    }

    AssetHistory history;
    HistoryEventIndex index;
    HistoryReplayController controller;
    HistoryMapSelection selection;
    HistoryMapView view;
};

// Latitude and longitude are both absent, so the record has a time but no place on the map.
RecordShape unpositioned(HistoryInstant time)
{
    return {time, std::nullopt, std::nullopt, {}};
}

TEST(HistoryMapView, aHistoryWithoutPositionsDrawsNothingAndKeepsItsCamera)
{
    MapViewFixture fixture(history({unpositioned(localTime(9, 0)), unpositioned(localTime(9, 5))}));
    const HistoryMapScene &scene = fixture.view.overlay().scene();
    EXPECT_FALSE(scene.first || scene.last || scene.selected);
    EXPECT_TRUE(fixture.view.model().routeLines().isEmpty());
    EXPECT_FALSE(fixture.view.fitButton()->isEnabled());
    // With no position to fit, the camera stays at zoom 4.
    EXPECT_EQ(fixture.view.map()->camera().zoom, 4);
}

TEST(HistoryMapView, oneRecordGetsTheFirstMarkerAndNoLastOne)
{
    MapViewFixture fixture(history({driving(localTime(9, 0), 0)}));
    EXPECT_TRUE(fixture.view.overlay().scene().first.has_value());
    // Both markers would fall on the same place, so a single record gets the first one alone.
    EXPECT_FALSE(fixture.view.overlay().scene().last.has_value());
    EXPECT_TRUE(fixture.view.fitButton()->isEnabled());
    EXPECT_EQ(fixture.view.fitButton()->toolTip(), QStringLiteral("Show whole day"));
}

// Which layers draw for a drive of six records under each setting.
struct OverlayCase
{
    const char *name;
    bool allIcons;
    bool filter;
    bool selectShortTrip;
    bool speedingOnly;
    // The fields from here on are expected results; the flags above are the settings that lead to
    // them.
    int lines;
    bool first;
    bool last;
    bool dots;
};

class HistoryMapOverlaySets : public testing::TestWithParam<OverlayCase>
{
};

TEST_P(HistoryMapOverlaySets, drawTheLayersTheSettingsAskFor)
{
    const OverlayCase &given = GetParam();
    MapViewFixture fixture(drive(6));
    fixture.view.setAllIcons(given.allIcons);
    fixture.view.setSpeedingOnly(given.speedingOnly);
    if (given.filter) {
        HistoryEventFilters filters;
        filters.insert(HistoryEventFilter::ignition);
        fixture.view.setEventFilters(filters);
    }
    if (given.selectShortTrip) {
        // Start and end are the same record, which makes a trip of one: no line and no last
        // marker.
        fixture.selection._selectTrip(
            *fixture.history.tripForWindow(fixture.record(2)->time(), fixture.record(2)->time()));
    }
    // Read after the last setting has been applied, so it reflects all of them together.
    const HistoryMapScene &scene = fixture.view.overlay().scene();
    EXPECT_EQ(fixture.view.model().routeLines().size(), given.lines);
    EXPECT_EQ(scene.first.has_value(), given.first);
    EXPECT_EQ(scene.last.has_value(), given.last);
    EXPECT_EQ(scene.dots, given.dots);
}

// filteredShowsDots has allIcons off and still gets dots, so a filter brings them out by itself.
// speedingOnly has allIcons on and gets none, so the speeding view takes precedence, though the
// line and both end markers remain.
INSTANTIATE_TEST_SUITE_P(
    Settings, HistoryMapOverlaySets,
    testing::Values(OverlayCase {"keyPoints", false, false, false, false, 1, true, true, false},
                    OverlayCase {"allIcons", true, false, false, false, 1, true, true, true},
                    OverlayCase {"filteredShowsDots", false, true, false, false, 0, true, false,
                                 true},
                    OverlayCase {"tripOfOneRecord", true, false, true, false, 0, true, false, true},
                    OverlayCase {"speedingOnly", true, false, false, true, 1, true, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HistoryMapView, aTapNearTheRouteSelectsTheRecordAndShowsItsCard)
{
    MapViewFixture fixture(drive(6));
    const AssetHistoryRecord *inspected = nullptr;
    QObject::connect(&fixture.view, &HistoryMapView::recordInspected,
                     [&inspected](const AssetHistoryRecord *record) { inspected = record; });
    ASSERT_TRUE(fixture.view.mapReady());
    // The drive runs diagonally: a few pixels below record 3 is within reach of the route.
    fixture.view._inspectRoute(fixture.viewPoint(3) + QPointF(0, 9));
    // The tap was 9 pixels straight down, which on this diagonal is roughly 6 from the line. One
    // tap has to reach the signal, the selection, the card and the pin, so all four are checked.
    EXPECT_EQ(inspected, fixture.record(3));
    EXPECT_EQ(fixture.selection.selectedRecord(), fixture.record(3));
    ASSERT_NE(fixture.view.card(), nullptr);
    EXPECT_NE(fixture.view.card()->findChild<QWidget *>(QStringLiteral("history-record-inspector")),
              nullptr);
    EXPECT_TRUE(fixture.view.overlay().scene().selected.has_value());

    // The replay moving on shows the next record in the same card.
    QWidget *card = fixture.view.card();
    fixture.controller.stepForward();
    ASSERT_EQ(fixture.selection.selectedRecord(), fixture.record(4));
    // The card widget stays and its contents are rewritten, so a pointer to it survives a replay
    // step.
    EXPECT_EQ(fixture.view.card(), card);
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("history-record-time"))->text(),
              HistoryTimeFormat::_formatDateTime(fixture.record(4)->time()));
}

TEST(HistoryMapView, aRecordHiddenByTheFiltersHasNoCardAndNoPin)
{
    MapViewFixture fixture(drive(6));
    // Selected while still visible, so it is the later filter that takes the card and the pin
    // away.
    fixture.selection._select(fixture.record(3));
    HistoryEventFilters filters;
    filters.insert(HistoryEventFilter::speeding);
    fixture.view.setEventFilters(filters);
    EXPECT_EQ(fixture.view.card(), nullptr);
    EXPECT_FALSE(fixture.view.overlay().scene().selected.has_value());
}

TEST(HistoryMapView, aBasemapFailureSwitchesToMapboxAndSaysSoOnce)
{
    MapViewFixture fixture(drive(3));
    auto *notice = fixture.view.findChild<QLabel *>(QStringLiteral("history-map-basemap-notice"));
    ASSERT_NE(notice, nullptr);
    fixture.view._reportBasemapFailure();
    // Runs queued events first, so that changes made through the event loop are seen as well.
    QApplication::processEvents();
    EXPECT_TRUE(fixture.view.basemapFailed());
    EXPECT_FALSE(notice->isHidden());
    // Hidden by hand so that a second showing would be caught: if the next report brought the
    // notice back, isHidden() would turn false.
    notice->hide();
    fixture.view._reportBasemapFailure();
    QApplication::processEvents();
    EXPECT_TRUE(notice->isHidden());
}

TEST(HistoryMapView, aTileFailureShowsTheNoticeForGood)
{
    MapViewFixture fixture(drive(3));
    auto *notice = fixture.view.findChild<QLabel *>(QStringLiteral("history-map-tile-notice"));
    fixture.view._reportTileFailure();
    // A second report leaves the notice up with the same text.
    fixture.view._reportTileFailure();
    QApplication::processEvents();
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->text(), HistoryMapView::kTilesFailed);
}

} // namespace

namespace {

TEST(HistoryMapView, mapboxTilesFollowTheStyleThenSatelliteThenDark)
{
    // The origin ends in a slash, and the expected pattern still has a single one before styles.
    const QUrl origin(QStringLiteral("https://api.mapbox.example/"));
    // The plus and the slash must come out percent-encoded, as %2B and %2F, since a bare plus in a
    // query can be read as a space. The braces around z, x and y stay unencoded as placeholders.
    const QString token = QStringLiteral("pk.a+b/c");
    const auto pattern = [&](std::optional<QString> style, bool satellite, bool dark) {
        return HistoryMapView::mapboxTiles(origin, style, satellite, dark, token).pattern();
    };
    // A named style wins even with satellite and dark both on.
    EXPECT_EQ(
        pattern(QStringLiteral("outdoors-v12"), true, true),
        QStringLiteral("https://api.mapbox.example/styles/v1/mapbox/outdoors-v12/tiles/512/{z}/"
                       "{x}/{y}?access_token=pk.a%2Bb%2Fc"));
    // Without a style, satellite comes before dark.
    EXPECT_TRUE(
        pattern(std::nullopt, true, true).contains(QStringLiteral("/satellite-streets-v12/")));
    // A null string counts as no style, just like nullopt, so the dark flag decides.
    EXPECT_TRUE(pattern(QString(), false, true).contains(QStringLiteral("/dark-v11/")));
    EXPECT_TRUE(pattern(std::nullopt, false, false).contains(QStringLiteral("/streets-v12/")));
}

} // namespace

namespace {

TEST(HistoryMapView, outlivesTheSelectionItShows)
{
    auto selection = std::make_unique<HistoryMapSelection>();
    auto view = std::make_unique<HistoryMapView>(*selection);
    // The view was built on this selection, so its destructor must cope with the selection being
    // gone. There is no expectation to check: the test passes if the second reset does not crash.
    selection.reset();
    view.reset();
}

} // namespace
