// What a refresh of the map keeps and reads again, the category names of
// fleets the map tools do not name, and the fleet rows' telemetry.
#include "app/fleet_panel/fleet_sidebar_list_p.h"
#include "app/live_map/canvas/map_overlay_layers.h"
#include "app/live_map/tools/map_tool_panels.h"
#include "app/map_tools/map_layers_panel.h"
#include "app/map_tools/map_measurement_panel.h"
#include "app/platform_data/fleet_telemetry.h"
#include "app/widgets/cv.h"
#include "tests/app/live_map/screen/live_map_screen_fixture.h"
#include "tests/app/live_map/screen/live_map_tools_fixture.h"
#include "tools/demo_platform/routes/immobilisation_routes.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QListView>
#include <QToolTip>

using namespace live_map_screen_fixture;

namespace {

// The layer switch the layers panel shows now (its rows are made afresh on
// every change).
QCheckBox *shownSwitch(MapToolPanels *panels, const QString &key)
{
    for (QCheckBox *box : panels->layersPanel()->findChildren<QCheckBox *>(key)) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

TEST_F(LiveMapToolsTest, refreshAssetsKeepsTheOverlaysTheUserTurnedOnAndReadsTheAssetAgain)
{
    ASSERT_TRUE(ready());
    LiveMapScreenState &state = screen->state();
    const MapOverlayLayersLoader &loader = screen->toolbar()->layers();
    tools().open(MapTool::layersPanel);
    ASSERT_TRUE(awaitCondition(
        [&] { return shownSwitch(tools().panels(), QStringLiteral("map-layer-geofences")); }));
    shownSwitch(tools().panels(), QStringLiteral("map-layer-geofences"))->click();
    const auto drawn = [&] {
        const MapOverlayInputs &overlays = screen->canvas().overlayLayers().inputs();
        return loader.loadedLayers().contains(QStringLiteral("geofences")) && overlays.geofencesOn
            && !overlays.geofences.isEmpty();
    };
    ASSERT_TRUE(awaitCondition(drawn, kLimit));
    // The switch is part of the view the tab and the account remember.
    const std::optional<MapViewPreferences> view = state.hooks().captureView();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->fields().showGeofences);

    // The selected asset's immobilisation, read when it was selected.
    const LiveMapAsset asset = state.visibleAssets().first();
    state._select(asset);
    ASSERT_TRUE(awaitCondition([&] { return state.immobilisation().has_value(); }, kLimit));
    EXPECT_FALSE(state.immobilisation()->canMobilise());
    demo().state().feature<DemoImmobilisation>().immobilised.insert(asset.id(), true);

    // "Refresh assets" in the toolbar.
    auto *refresh = qobject_cast<QAbstractButton *>(
        screen->toolbar()->toolbar()->control(QStringLiteral("map-refresh-assets")));
    ASSERT_TRUE(refresh);
    refresh->click();
    EXPECT_FALSE(state.immobilisation()) << "a state read before the refresh goes at once";
    ASSERT_TRUE(awaitCondition(
        [&] { return state.immobilisation() && state.immobilisation()->canMobilise(); }, kLimit));
    ASSERT_TRUE(awaitCondition(drawn, kLimit)) << "the geofences are back after the refresh";
    EXPECT_TRUE(loader.layers().geofences);
    EXPECT_TRUE(shownSwitch(tools().panels(), QStringLiteral("map-layer-geofences"))->isChecked());
}

TEST_F(LiveMapScreenTest, anAssetSetNamesItsCategoryGroupsFromTheAccountsCatalogue)
{
    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
    LiveMapScreenInputs inputs;
    inputs.api = api;
    inputs.assetIds = fleet().assetsOf({DemoFleet::kManagerClientId}).mid(0, 12);
    screen = new LiveMapScreen(std::move(inputs), options());
    screen->resize(1280, 800);
    screen->show();
    auto *panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
    const auto headers = [&] {
        QStringList labels;
        for (const FleetListRow &row : panel->list()->rows()) {
            if (row.kind == FleetListRow::Kind::header)
                labels.append(row.header->label);
        }
        return labels;
    };
    // Without the map tools' names, the groups wait for the account's.
    ASSERT_TRUE(awaitCondition([&] { return headers().contains(QStringLiteral("Heavy vehicles")); },
                               kFleetLimit))
        << headers().join(u", ").toStdString();
    for (const QString &label : headers())
        EXPECT_FALSE(label.startsWith(u"Category #")) << label.toStdString();

    // Hidden, the names are forgotten; shown again, they are read again.
    screen->hide();
    EXPECT_TRUE(screen->state().categoryNames().isEmpty());
    screen->show();
    ASSERT_TRUE(
        awaitCondition([&] { return !screen->state().categoryNames().isEmpty(); }, kFleetLimit));
}

TEST_F(LiveMapScreenTest, fleetRowsShowTheirTelemetryWarningsAsChips)
{
    open();
    ASSERT_TRUE(fleetShown(*screen, int(fleet().assetsOf({DemoFleet::kManagerClientId}).size())));
    // An asset whose external power is cut.
    std::optional<LiveMapAsset> cut;
    for (const LiveMapAsset &asset : screen->state().visibleAssets()) {
        const FleetTelemetryReading *voltage = mapFleetAssetTelemetry(asset).reading(u"voltage");
        if (voltage && voltage->warning) {
            cut = asset;
            break;
        }
    }
    ASSERT_TRUE(cut);
    const QString detail = mapFleetAssetTelemetry(*cut).reading(u"voltage")->detail();
    EXPECT_EQ(detail, QStringLiteral("External power disconnected: 0 V"));

    auto *panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
    FleetSidebarList *list = panel->list();
    // The list fills after the map's markers are shown.
    int row = -1;
    ASSERT_TRUE(awaitCondition([&] {
        row = list->rowOfKey(QStringLiteral("list-asset-") + cut->id());
        return row >= 0;
    }));
    const QModelIndex index = list->view()->model()->index(row, 0);
    // The list lays its rows out late: scroll until the card shows whole.
    ASSERT_TRUE(awaitCondition([&] {
        list->view()->scrollTo(index);
        return list->view()->viewport()->rect().contains(list->view()->visualRect(index));
    }));
    const QRect rect = list->view()->visualRect(index);
    // The chips run along the card's foot; each one's tooltip is its reading.
    QStringList tips;
    const int y
        = rect.bottom() - FleetRowGeometry::kCardMarginY - FleetRowGeometry::kCardPadBottom - 8;
    for (int x = rect.left() + FleetRowGeometry::kTextLeft / 4; x < rect.right(); x += 3) {
        QHelpEvent help(QEvent::ToolTip, QPoint(x, y),
                        list->view()->viewport()->mapToGlobal(QPoint(x, y)));
        QApplication::sendEvent(list->view()->viewport(), &help);
        if (QToolTip::isVisible() && !tips.contains(QToolTip::text()))
            tips.append(QToolTip::text());
    }
    // Names are platform text: tooltips carry them as plain text.
    EXPECT_TRUE(tips.contains(Qt::convertFromPlainText(detail))) << tips.join(u" | ").toStdString();
    // The warning is drawn in the theme's error colour.
    const QColor error = CV::materialTheme(CV::of(list)).error;
    const QImage shown = list->view()->viewport()->grab(rect).toImage();
    int errorPixels = 0;
    for (int py = 0; py < shown.height(); ++py) {
        for (int px = 0; px < shown.width(); ++px) {
            const QColor c = shown.pixelColor(px, py);
            if (qAbs(c.red() - error.red()) < 24 && qAbs(c.green() - error.green()) < 24
                && qAbs(c.blue() - error.blue()) < 24)
                ++errorPixels;
        }
    }
    EXPECT_GT(errorPixels, 20);
    saveScreenshot(panel, QStringLiteral("fleet-rows-telemetry"));
}
