// A history tab against the demo platform: the usage graph docked under the
// map, the data list beside the map and at full width, the analysis rail,
// and a comparison of another asset that loads and replays; pictures of
// each, light and dark.
#include "app/desktop/macos_app_bar.h"
#include "app/history/asset_history_screen.h"
#include "app/history/comparison/history_comparison_pane.h"
#include "app/history/comparison/history_comparison_picker.h"
#include "app/history/comparison/history_comparison_screen.h"
#include "app/history/controls/history_replay_bar.h"
#include "app/history/dock/history_analysis_rail.h"
#include "app/history/dock/history_graph_dock.h"
#include "app/history/map/history_map_view.h"
#include "app/history/native_history_workspace.h"
#include "tests/app/live_map/screen/live_map_screen_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace live_map_screen_fixture;
using namespace Qt::StringLiterals;

namespace {

// Drives the layouts of a history tab and its comparison page against the demo platform.
// openHistory sets the theme and builds the tab in a host widget; the tests then click or call
// their way from one view to the next. The screen rebuilds parts of itself on such changes, so a
// step waits for a visible result and looks its widgets up afresh. Most tests run once light and
// once dark, deleting the tab in between, and save pictures along the way.
constexpr auto kLoadLimit = 15s;

// A workspace without a screen yet is not loaded. The history is required too, since the tests
// read its records and pass it on to a comparison.
bool loaded(const NativeHistoryWorkspace *workspace)
{
    const HistoryScreenController *state
        = workspace->screen() ? workspace->screen()->controller() : nullptr;
    return state && !state->loading() && state->history();
}

// Names the picture after its theme: history-comparison becomes history-comparison-dark or
// history-comparison-light.
QString themed(const QString &name, bool dark)
{
    return name + (dark ? u"-dark"_s : u"-light"_s);
}

// Whether `widget` paints a light ground: the colour of its bottom left
// corner, where no control sits, as painted.
bool groundIsLight(QWidget *widget)
{
    // The row is counted from the image and not from the widget, because on a high density display
    // the image has more pixels than the widget has units. With an image 200 pixels high, row 197
    // is read. Lightness runs from 0 to 255, so 128 splits it in the middle.
    const QImage painted = widget->grab().toImage();
    return painted.pixelColor(3, painted.height() - 3).lightness() > 128;
}

} // namespace

class HistoryComparisonTabTest : public LiveMapTabTest
{
protected:
    // The tab is taken down while the fixture it was built from still stands.
    void TearDown() override
    {
        delete host.data();
        LiveMapTabTest::TearDown();
    }

    // The theme is set before anything is built, so the widgets start out in it. A second call
    // deletes the tab of the first, and pointers into that one must not be used after it. The user
    // id decides which account the tab is verified as; the client stays the manager's.
    NativeHistoryWorkspace *openHistory(bool dark = false, QSize size = QSize(1400, 900),
                                        qint64 userId = DemoPlatformFixture::kDemoManagerId)
    {
        platformTheme().setValue(dark ? CVTheme::dark : CVTheme::light);
        const QString assetId = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
        delete host.data();
        host = new QWidget;
        host->resize(size);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        NativeHistoryTabOptions options;
        options.darkMap = dark;
        const NativeHistoryTabRequest request(assetId, u"Truck 7"_s, DemoFleet::kManagerClientId,
                                              QDate::currentDate(), options);
        // The user id and the scope are copied into the lambdas, because the tab may ask for them
        // after this function has returned.
        auto *workspace = qobject_cast<NativeHistoryWorkspace *>(historyTabBuilder([this, userId] {
            LiveMapTabContext made = context();
            const AccountScope scope = accountScope(userId);
            made.verifyAccount = [scope] { return verifiedAs(scope); };
            return made;
        })(host, request));
        column->addWidget(workspace);
        host->show();
        return workspace;
    }

    // Without a name the type alone decides. If the wait runs out, the result is the last find:
    // null, or a child that exists but is not visible.
    template<typename T> T *awaitChild(QWidget *root, const QString &name = {})
    {
        T *found = nullptr;
        awaitCondition([&] {
            found = name.isEmpty() ? root->findChild<T *>() : root->findChild<T *>(name);
            return found && found->isVisible();
        });
        return found;
    }

    // The toolbar is built again on every change: the button is looked up
    // each time, and clicked once it is enabled.
    bool clickCompare(QWidget *screen)
    {
        // Gives null while the toolbar has no such button, hence the check before each use below.
        const auto button = [&] { return screen->findChild<QPushButton *>(u"history-compare"_s); };
        if (!awaitCondition(
                [&] { return button() && button()->isVisible() && button()->isEnabled(); }))
            return false;
        button()->click();
        return true;
    }

    // Turns null by itself when the host is deleted, so deleting through it again does no harm.
    QPointer<QWidget> host;
};

TEST_F(HistoryComparisonTabTest, theGraphDocksUnderTheMapAndTheDataListGoesFullWidth)
{
    for (const bool dark : {false, true}) {
        NativeHistoryWorkspace *workspace = openHistory(dark);
        // On failure this prints the workspace's error and the load error. The screen may be null
        // at that point, so it is checked before its controller is asked.
        ASSERT_TRUE(awaitCondition([&] { return loaded(workspace); }, kLoadLimit))
            << workspace->error().value_or(u"-"_s).toStdString() << " "
            << (workspace->screen() && workspace->screen()->controller()->loadError()
                    ? workspace->screen()->controller()->loadError()->toStdString()
                    : "");
        AssetHistoryScreen *screen = workspace->screen();
        ASSERT_TRUE(awaitChild<HistoryAnalysisRail>(screen));

        screen->findChild<QPushButton *>(u"history-tab-usageGraph"_s)->click();
        auto *dock = awaitChild<HistoryGraphDock>(screen);
        ASSERT_TRUE(dock);
        // The dock does not cover the map, it takes it in: the map becomes a descendant of the
        // dock.
        EXPECT_TRUE(dock->isAncestorOf(screen->map()));
        EXPECT_TRUE(dock->currentLayout().resizable);
        // Leaves the new layout 300 ms to settle before the picture is taken.
        awaitTask(QCoro::sleepFor(300ms));
        saveScreenshot(host, themed(u"history-usage-dock"_s, dark));

        screen->findChild<QPushButton *>(u"history-tab-dataList"_s)->click();
        auto *expand = awaitChild<QPushButton>(screen, u"history-data-expand"_s);
        ASSERT_TRUE(expand);
        EXPECT_EQ(expand->text(), u"Full width"_s);
        EXPECT_TRUE(screen->map()->isVisible());
        awaitTask(QCoro::sleepFor(300ms));
        saveScreenshot(host, themed(u"history-data-list-split"_s, dark));
        expand->click();
        // At full width the map is hidden but still exists, so it can go on being asked for its
        // visibility.
        ASSERT_TRUE(awaitCondition([&] { return !screen->map()->isVisible(); }));
        // Looked up again, since the old pointer may belong to the layout that was just replaced.
        expand = awaitChild<QPushButton>(screen, u"history-data-expand"_s);
        ASSERT_TRUE(expand);
        EXPECT_EQ(expand->text(), u"Return to map"_s);
        EXPECT_TRUE(screen->findChild<QLabel *>(u"history-data-status"_s)
                        ->text()
                        .endsWith(u"Select a row, then return to the map to locate it."_s));
        saveScreenshot(host, themed(u"history-data-list-full-width"_s, dark));
        // The app bar leads back too.
        auto *collapse = awaitChild<QWidget>(screen, u"history-data-list-collapse"_s);
        ASSERT_TRUE(collapse);
        // The item is looked up as a plain widget, which has no click() to call, so a mouse click
        // is sent to it.
        QTest::mouseClick(collapse, Qt::LeftButton);
        ASSERT_TRUE(awaitCondition([&] { return screen->map()->isVisible(); }));
        // The way back is offered at full width alone and must be gone once the map shows.
        EXPECT_FALSE(screen->findChild<QWidget *>(u"history-data-list-collapse"_s));

        // Another view leaves the full width behind.
        screen->findChild<QPushButton *>(u"history-tab-trips"_s)->click();
        ASSERT_TRUE(awaitCondition(
            [&] { return screen->controller()->view() == HistoryPanelType::trips; }));
        EXPECT_FALSE(screen->findChild<HistoryGraphDock *>());
    }

    // The compact layout docks the graph too, under its header.
    for (const bool dark : {false, true}) {
        // At 700 wide instead of 1400 the screen leaves its desktop body, which the check below
        // makes sure of before the dock is tested.
        NativeHistoryWorkspace *workspace = openHistory(dark, QSize(700, 900));
        ASSERT_TRUE(awaitCondition([&] { return loaded(workspace); }, kLoadLimit));
        AssetHistoryScreen *screen = workspace->screen();
        EXPECT_NE(screen->body(), HistoryLayout::Body::desktop);
        screen->choosePanel(HistoryPanelType::usageGraph);
        auto *dock = awaitChild<HistoryGraphDock>(screen);
        ASSERT_TRUE(dock);
        EXPECT_TRUE(dock->isAncestorOf(screen->map()));
        awaitTask(QCoro::sleepFor(300ms));
        saveScreenshot(host, themed(u"history-usage-dock-compact"_s, dark));
    }
}

// Expanded, the graph fills the screen over the hidden map; the app bar, the
// graph's own action and another view each give the map back.
TEST_F(HistoryComparisonTabTest, theGraphExpandsOverTheHiddenMap)
{
    for (const bool dark : {false, true}) {
        NativeHistoryWorkspace *workspace = openHistory(dark);
        ASSERT_TRUE(awaitCondition([&] { return loaded(workspace); }, kLoadLimit));
        AssetHistoryScreen *screen = workspace->screen();
        screen->choosePanel(HistoryPanelType::usageGraph);
        // Waits anew at each use, as expanding and restoring may replace the button.
        const auto expand
            = [&] { return awaitChild<QToolButton>(screen, u"history-expand-graph"_s); };
        ASSERT_TRUE(expand());
        EXPECT_EQ(expand()->toolTip(), u"Expand graph"_s);
        expand()->click();
        ASSERT_TRUE(awaitCondition([&] { return !screen->map()->isVisible(); }));
        // Expanded, the graph stands without its dock, so the dock's presence tells the two
        // layouts apart.
        EXPECT_FALSE(screen->findChild<HistoryGraphDock *>());
        auto *appBar = screen->findChild<MacosAppBar *>();
        ASSERT_TRUE(appBar);
        EXPECT_EQ(appBar->title(), u"Usage graph"_s);
        ASSERT_TRUE(expand());
        EXPECT_EQ(expand()->toolTip(), u"Restore graph layout"_s);
        awaitTask(QCoro::sleepFor(300ms));
        saveScreenshot(host, themed(u"history-usage-graph-expanded"_s, dark));

        auto *collapse = awaitChild<QWidget>(screen, u"history-graph-collapse"_s);
        ASSERT_TRUE(collapse);
        QTest::mouseClick(collapse, Qt::LeftButton);
        ASSERT_TRUE(awaitCondition([&] { return screen->map()->isVisible(); }));
        EXPECT_TRUE(screen->findChild<HistoryGraphDock *>());
        // The wide title again: the asset over "Location history".
        EXPECT_TRUE(awaitChild<QLabel>(screen, u"history-title-asset"_s));

        // The graph's own button works both ways: the first click expands, the second restores.
        expand()->click();
        ASSERT_TRUE(awaitCondition([&] { return !screen->map()->isVisible(); }));
        expand()->click();
        ASSERT_TRUE(awaitCondition([&] { return screen->map()->isVisible(); }));

        // Expanded once more and then left for the trips. Back on the graph it has to be docked
        // with the tooltip Expand graph, so the expansion is not remembered from one view to
        // another.
        expand()->click();
        ASSERT_TRUE(awaitCondition([&] { return !screen->map()->isVisible(); }));
        screen->choosePanel(HistoryPanelType::trips);
        ASSERT_TRUE(awaitCondition([&] { return screen->map()->isVisible(); }));
        screen->choosePanel(HistoryPanelType::usageGraph);
        ASSERT_TRUE(awaitChild<HistoryGraphDock>(screen));
        EXPECT_EQ(expand()->toolTip(), u"Expand graph"_s);
    }
}

TEST_F(HistoryComparisonTabTest, anotherAssetComparedReplaysBesideTheOriginal)
{
    for (const bool dark : {false, true}) {
        NativeHistoryWorkspace *workspace = openHistory(dark);
        ASSERT_TRUE(awaitCondition([&] { return loaded(workspace); }, kLoadLimit));
        AssetHistoryScreen *screen = workspace->screen();
        // The replay panel follows the app's theme, as the page around it.
        auto *replay = awaitChild<HistoryReplayBar>(screen);
        ASSERT_TRUE(replay);
        // A light ground is expected exactly when the theme is not dark, so a panel stuck in one
        // theme fails in one of the two passes.
        EXPECT_EQ(groundIsLight(replay), !dark) << "the replay panel";
        ASSERT_TRUE(clickCompare(screen));
        auto *picker = awaitChild<HistoryComparisonPickerDialog>(screen, {});
        ASSERT_TRUE(picker);
        // The first asset is the one the tab shows, so the second is taken to compare with.
        const QString other = fleet().assetsOf({DemoFleet::kManagerClientId}).at(1);
        auto *tile = awaitChild<QPushButton>(picker, u"history-comparison-asset-"_s + other);
        ASSERT_TRUE(tile);
        // The click on the tile just chooses the asset, so the picture shows the choice; the open
        // button below then starts the comparison.
        tile->click();
        saveScreenshot(picker, themed(u"history-comparison-picker"_s, dark));
        picker->findChild<QPushButton *>(u"history-comparison-open"_s)->click();

        auto *comparison = awaitChild<HistoryComparisonScreen>(screen);
        ASSERT_TRUE(comparison);
        ASSERT_TRUE(awaitCondition([&] { return !comparison->loading(); }, kLoadLimit));
        // The error is dereferenced just when the check fails, which is when there is one.
        ASSERT_FALSE(comparison->error()) << comparison->error()->toStdString();
        EXPECT_EQ(groundIsLight(comparison), !dark) << "the comparison page";
        auto *right = comparison->findChild<HistoryComparisonPane *>(u"history-comparison-right"_s);
        ASSERT_TRUE(right);
        // The right pane must have both positions and a drawn route, so the other asset's history
        // really arrived and not merely an empty pane.
        EXPECT_FALSE(right->map()->positions().isEmpty());
        EXPECT_FALSE(right->map()->route().polylines().isEmpty());
        EXPECT_FALSE(comparison->clock().offsets().empty());

        comparison->findChild<QToolButton *>(u"history-comparison-play"_s)->click();
        // Read after the click on play, so the progress has to grow while the clock runs and the
        // click alone cannot satisfy the wait.
        const double start = comparison->clock().progress();
        ASSERT_TRUE(awaitCondition([&] { return comparison->clock().progress() > start; }));
        // The same button pauses, which holds the clock still for the picture.
        comparison->findChild<QToolButton *>(u"history-comparison-play"_s)->click();
        EXPECT_FALSE(comparison->clock().playing());
        awaitTask(QCoro::sleepFor(500ms));
        saveScreenshot(host, themed(u"history-comparison"_s, dark));
        // Hidden, it pauses and stays paused.
        comparison->findChild<QToolButton *>(u"history-comparison-play"_s)->click();
        // Hiding stops the clock at once. Showing the page again must not restart it, so the user
        // has to press play.
        comparison->hide();
        EXPECT_FALSE(comparison->clock().playing());
        comparison->show();
        EXPECT_FALSE(comparison->clock().playing());
    }
}

TEST_F(HistoryComparisonTabTest, anAssetTheAccountMayNotSeeFailsInItsPaneWithARetry)
{
    NativeHistoryWorkspace *workspace = openHistory();
    ASSERT_TRUE(awaitCondition([&] { return loaded(workspace); }, kLoadLimit));
    AssetHistoryScreen *screen = workspace->screen();
    const HistoryScreenController &state = *screen->controller();
    // An asset of client 13, which the manager's account may not see.
    const QString foreign = fleet().assetsOf({u"13"_s}).first();
    // The inputs are put together by hand, without the picker, so that the platform is asked for
    // the foreign asset and has to refuse. The history can be dereferenced because loaded() has
    // made sure of it.
    HistoryComparisonInputs inputs(
        state.asset(), state.window(), *state.history(),
        {LiveMapAsset::fromJson(foreign, QJsonObject {{u"reference"_s, u"Elsewhere"_s}}),
         state.window()});
    inputs.api = workspace->api();
    // Counts how often the comparison reports an expired session. A refused asset is a different
    // matter and must leave it at 0, or the user would be signed out for it. Declared before the
    // comparison, which keeps a reference to it.
    int expired = 0;
    inputs.onSessionExpired = [&] { ++expired; };
    // Lives on the stack without a parent, so it is gone before TearDown deletes the tab whose api
    // it uses.
    HistoryComparisonScreen comparison(std::move(inputs));
    comparison.resize(800, 700);
    comparison.show();
    ASSERT_TRUE(awaitCondition([&] { return !comparison.loading(); }, kLoadLimit));
    ASSERT_TRUE(comparison.error());
    EXPECT_TRUE(comparison.error()->startsWith(u"This map request was not permitted"_s))
        << comparison.error()->toStdString();
    EXPECT_EQ(expired, 0);
    // Searched for inside the right pane, so a retry shown elsewhere on the page would not do.
    auto *retry = comparison.findChild<QWidget *>(u"history-comparison-right"_s)
                      ->findChild<QPushButton *>(u"history-comparison-retry"_s);
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->isVisible());
    // The original side and the controls still work.
    EXPECT_FALSE(comparison.clock().offsets().empty());
    // One step forward moves the clock off 0 with the original's records alone.
    comparison.findChild<QToolButton *>(u"history-comparison-next"_s)->click();
    EXPECT_GT(comparison.clock().progress(), 0);
    retry->click();
    // Loading is set by the click itself, before any waiting. Without this check the next wait
    // could pass on the state left by the first attempt.
    EXPECT_TRUE(comparison.loading());
    ASSERT_TRUE(awaitCondition([&] { return !comparison.loading(); }, kLoadLimit));
    EXPECT_TRUE(comparison.error());
}

TEST_F(HistoryComparisonTabTest, aMapOnAnotherClientOffersOnlyOtherDatesOfThisAsset)
{
    // The admin's key takes the slot before the tab is opened, and openHistory gets the same user
    // id, so that session and verified account belong together.
    const DemoState::Session admin = demo().signIn(DemoPlatformFixture::kDemoAdminId);
    *slot = admin.key;
    NativeHistoryWorkspace *workspace
        = openHistory(false, QSize(1400, 900), DemoPlatformFixture::kDemoAdminId);
    ASSERT_TRUE(awaitCondition([&] { return loaded(workspace); }, kLoadLimit));
    AssetHistoryScreen *screen = workspace->screen();
    // Null stands for both failures: a compare button that never became usable and a picker that
    // never came up.
    const auto open = [&]() -> HistoryComparisonPickerDialog * {
        if (!clickCompare(screen))
            return nullptr;
        return awaitChild<HistoryComparisonPickerDialog>(screen);
    };
    // The live map's client is changed for this session after the tab has loaded, so tab and map
    // now differ: the tab stays on the manager's client.
    fleet().chosenClients.insert(admin.key, DemoFleet::kSearchableClientId);
    HistoryComparisonPickerDialog *picker = open();
    ASSERT_TRUE(picker);
    auto *note = picker->findChild<QLabel *>(u"history-comparison-asset-availability"_s);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->text().startsWith(u"The live map is on another client."_s));
    // No search field either, since there is no fleet to pick from; other dates of the same asset
    // remain.
    EXPECT_FALSE(picker->findChild<QWidget *>(u"history-comparison-search"_s));
    picker->reject();
    // The closed picker has to be gone before the next is opened, or the lookup by type could
    // return the old one.
    ASSERT_TRUE(
        awaitCondition([&] { return !screen->findChild<HistoryComparisonPickerDialog *>(); }));

    // On the tab's own client the fleet is offered.
    fleet().chosenClients.insert(admin.key, DemoFleet::kManagerClientId);
    picker = open();
    ASSERT_TRUE(picker);
    EXPECT_FALSE(picker->findChild<QLabel *>(u"history-comparison-asset-availability"_s));
    EXPECT_TRUE(picker->findChild<QWidget *>(u"history-comparison-search"_s));
    picker->reject();
}
