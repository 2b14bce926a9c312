// The live gauges as a user reaches them: under a selected asset's
// overview on the live map, and the editor that "Customise gauges" opens.

#include "app/gauges/equal_gauge_tiles.h"
#include "app/gauges/gauge_editor_screen.h"
#include "app/gauges/gauges_status_row.h"
#include "app/gauges/live_gauges_panel.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/map_asset_details_panel.h"
#include "app/platform_data/map_keep_awake.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/gauges/gauges_demo_test_support.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/ui_engine.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Keeps map tiles on the demo server whatever style or bootstrap is passed in. The braces stay in
// the text as placeholders for each tile's zoom and position.
TileUrlTemplate demoTiles(const QString &, const LiveMapBootstrap &)
{
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString()
                           + u"/tiles/standard/{z}/{x}/{y}.png"_s);
}

// Puts a complete live map screen on the navigator, so the panel is reached by selecting an asset
// and not built directly as in the panel's own tests.
class LiveMapGaugesTest : public GaugesDemoTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the screen below is built from its api and pushed
        // on its navigator.
        GaugesDemoTest::SetUp();
        ASSERT_TRUE(cacheDir.isValid());
        LiveMapScreenInputs inputs;
        inputs.api = api.get();
        LiveMapScreenOptions options;
        options.basemap = &demoTiles;
        // A temporary folder per test, so no tiles cached by another test are found here and none
        // are left behind.
        options.tileCacheParent = cacheDir.path();
        options.keepAwake = &keepAwake;
        options.mapboxApiHost = demo().origin().authority();
        screen = new LiveMapScreen(std::move(inputs), options);
        // The app theme follows the platform inside a theme host, as in a tab.
        root = navigator->push(new Route(u"/"_s, new CVThemeHost(screen, true)));
        navigator->resize(1280, 900);
        navigator->show();
    }
    void TearDown() override
    {
        // Restored here and not at the end of a test, because a failed ASSERT can leave a test
        // while the theme is still dark.
        platformTheme().setValue(CVTheme::light);
        GaugesDemoTest::TearDown();
    }

    // Selects the asset as soon as the screen has its data and returns its gauges panel, or null
    // if none was found in time. The checks are EXPECTs because ASSERT cannot be used in a
    // function that returns a value, so callers assert the result themselves.
    LiveGaugesPanel *select(const QString &id)
    {
        EXPECT_TRUE(awaitCondition(
            [&] { return screen->state().active() && screen->state().data().assetById(id); },
            kDemoLimit));
        screen->state()._select(*screen->state().data().assetById(id));
        LiveGaugesPanel *panel = nullptr;
        EXPECT_TRUE(awaitCondition(
            [&] {
                // Looked up again on each poll, since selecting is what brings the panel into
                // being. The id in the object name keeps another asset's panel from matching.
                panel
                    = screen->detailsPanel()->findChild<LiveGaugesPanel *>(u"live-gauges-"_s + id);
                return panel && panel->isVisible();
            },
            kDemoLimit));
        return panel;
    }

    QTemporaryDir cacheDir;
    UiEngine engine;
    MapKeepAwake keepAwake;
    // The widget tree owns the screen; this pointer only follows it and turns null when it is
    // deleted.
    QPointer<LiveMapScreen> screen;
};

} // namespace

TEST_F(LiveMapGaugesTest, TheOverviewShowsLiveGaugesAndCustomiseOpensTheEditorPage)
{
    // The manager's eleventh asset drives with its ignition on.
    const QString id = managerAsset(10);
    LiveGaugesPanel *panel = select(id);
    ASSERT_TRUE(panel);
    LiveGaugesController &data = panel->controller();
    ASSERT_TRUE(awaitCondition(
        [&] { return data.connected() && data.document() && !data.historyLoading(); }, kDemoLimit));
    gauges().push(id,
                  liveMessage(id,
                              {{"Engine Speed", 1850},
                               {"Vehicle Speed", 64},
                               {"Engine Coolant Temperature", 91},
                               {"Fuel Level", 12}}));
    // The message says Engine Speed but the state files it under Engine RPM, so finding 1850 there
    // also checks that the name is translated.
    ASSERT_TRUE(awaitCondition(
        [&] {
            const GaugeValue *rpm = data.state().find(u"Engine RPM"_s);
            return rpm && rpm->value == 1850;
        },
        kDemoLimit));
    panel->rebuildNow();
    EXPECT_FALSE(panel->tiles()->values().isEmpty());
    const auto pictures = [&](const QString &theme) {
        // Climbs to the nearest enclosing scroll area and scrolls it to the panel's top edge,
        // measured within the scrolled content, so the gauges are in the picture.
        for (QWidget *up = panel->parentWidget(); up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                scroll->verticalScrollBar()->setValue(panel->mapTo(scroll->widget(), QPoint()).y());
                break;
            }
        }
        // Gives the scrolling and any theme change time to be painted before the pictures are
        // taken.
        awaitTask(QCoro::sleepFor(300ms));
        saveScreenshot(navigator.get(), u"gauges-inspector-overview-"_s + theme);
        saveScreenshot(screen->detailsPanel(), u"gauges-inspector-details-"_s + theme);
    };
    pictures(u"light"_s);
    platformTheme().setValue(CVTheme::dark);
    // The theme reaches the screen through its host, so the dark pictures wait until the screen
    // itself reports dark.
    ASSERT_TRUE(awaitCondition([&] { return screen->dark(); }, kDemoLimit));
    pictures(u"dark"_s);

    // Customise gauges covers the map with the editor page, which pauses
    // the panel; leaving it loads the layout afresh.
    auto *customise = panel->statusRow()->findChild<CVIconButton *>(u"gauges-status-customise"_s);
    // A click on a disabled button does nothing, and the wait for the editor would then time out
    // without saying why.
    ASSERT_TRUE(customise && customise->isEnabled());
    GaugeEditorScreen *editor = nullptr;
    // Used for both openings. The editor is looked up anew each time, because the one from the
    // first opening has been closed by the second.
    const auto openEditor = [&] {
        customise->click();
        return awaitCondition(
            [&] {
                editor = navigator->findChild<GaugeEditorScreen *>();
                return editor && editor->isVisible();
            },
            kDemoLimit);
    };
    ASSERT_TRUE(openEditor());
    EXPECT_FALSE(editor->asDialog());
    // A page covers the panel and so pauses it, unlike the dialog form, which leaves the panel
    // active.
    ASSERT_TRUE(awaitCondition([&] { return !data.active(); }, kDemoLimit));
    saveScreenshot(navigator.get(), u"gauges-editor-dark"_s);
    editor->close();
    ASSERT_TRUE(awaitCondition([&] { return data.active() && !panel->customising(); }, kDemoLimit));
    platformTheme().setValue(CVTheme::light);
    ASSERT_TRUE(awaitCondition([&] { return !screen->dark(); }, kDemoLimit));
    // Taken before the editor opens, so it covers all layout requests of this second visit; only
    // an increase is required.
    const int layouts = requests(u"/gauges/layout/"_s);
    ASSERT_TRUE(openEditor());
    saveScreenshot(navigator.get(), u"gauges-editor-light"_s);
    editor->state().pin(u"Fuel Level"_s);
    // Saving also leaves the page: nothing here closes the editor, yet the panel becomes active
    // again.
    awaitTask(editor->save());
    ASSERT_TRUE(awaitCondition([&] { return data.active() && data.connected(); }, kDemoLimit));
    EXPECT_GT(requests(u"/gauges/layout/"_s), layouts);
    // Waited for separately, as the stream can be connected before the reloaded layout with the
    // new pin has arrived.
    ASSERT_TRUE(
        awaitCondition([&] { return data.layout().isPinned(u"Fuel Level"_s); }, kDemoLimit));
}
