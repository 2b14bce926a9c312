// The desktop history tab end to end against the demo platform: opened from
// the live map, loading, retitled by a range and reopened from its saved
// request, failing and retrying, expiring once, polling a pending analysis
// only while shown (the replay paused meanwhile), and refusing a client it may
// no longer use.
#include "app/bluetooth_tags/beacon_location_history.h"
#include "app/history/asset_history_screen.h"
#include "app/history/controls/history_event_strip.h"
#include "app/history/controls/history_look.h"
#include "app/history/dock/history_usage_replay_toolbar.h"
#include "app/history/map/history_map_selection.h"
#include "app/history/map/history_map_view.h"
#include "app/history/native_history_workspace.h"
#include "app/history/replay/history_speeding.h"
#include "app/history/trips_stops/history_trips_stops_content.h"
#include "tests/app/live_map/screen/live_map_screen_fixture.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/tile_routes.h"

#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace live_map_screen_fixture;
using namespace Qt::StringLiterals;

namespace {

// The demo platform's failures, canned replies and request counts are keyed by these paths: the
// first serves the history's records, the second the analysis behind the report views.
const QString kTrips = u"/map-view/trips/"_s;
const QString kAnalysis = u"/map-view/native-analysis/"_s;
constexpr auto kLoadLimit = 15s;

// The platform is one instance shared by the tests, so a failure or canned reply set here outlasts
// the test unless TearDown clears it.
DemoMapEndpoints &endpoints()
{
    return DemoPlatformFixture::instance().state().feature<DemoMapEndpoints>();
}

// The first record that the filter `filter` keeps, or else rejects.
const AssetHistoryRecord *recordWhere(const HistoryScreenController &state,
                                      HistoryEventFilter filter, bool kept)
{
    // Walks the records in their stored order and returns a pointer into the history, valid as
    // long as the controller keeps that history. The history must be loaded, as neither it nor its
    // index is checked for null.
    for (const AssetHistoryRecord &record : state.history()->records()) {
        if (record.hasPosition() && state.eventIndex()->matches(record, {filter}) == kept)
            return &record;
    }
    return nullptr;
}

// Takes null, so it can be polled before there is a controller. A load that failed has ended too,
// which is why the history itself is asked for.
bool loaded(const HistoryScreenController *state)
{
    return state && !state->loading() && state->history();
}

// Null until the workspace has built its screen, and also for a Bluetooth tag's history, whose
// screen has no controller.
HistoryScreenController *controllerOf(NativeHistoryWorkspace *workspace)
{
    return workspace && workspace->screen() ? workspace->screen()->controller() : nullptr;
}

} // namespace

// Each test opens a workspace with `openHistory`, waits for the state it needs, and then acts on
// the screen or its controller. Knobs on the shared demo platform are set before the action they
// should affect and put back in TearDown.
class HistoryTabTest : public LiveMapTabTest
{
protected:
    void TearDown() override
    {
        // The view is deleted first, while the platform and the base fixture are still up; then
        // the knobs are put back for the next test.
        delete host.data();
        endpoints().cannedReplies.clear();
        endpoints().failures.clear();
        demo().state().feature<DemoTileKnobs>().failStatus = 0;
        LiveMapTabTest::TearDown();
    }

    // A history view of the manager's first asset, as the shell builds one
    // for a tab, in a window of its own.
    NativeHistoryWorkspace *openHistory(std::optional<QString> client = DemoFleet::kManagerClientId,
                                        NativeHistoryTabOptions options = {},
                                        QSize size = QSize(1280, 800))
    {
        const QString assetId = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
        // A test may open a second view. The first one dies here, and pointers to its workspace,
        // screen or buttons must not be used afterwards.
        delete host.data();
        host = new QWidget;
        host->resize(size);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        const NativeHistoryTabRequest request(assetId, u"Truck 7"_s, client, QDate::currentDate(),
                                              options);
        auto *workspace = qobject_cast<NativeHistoryWorkspace *>(
            historyTabBuilder([this] { return context(); })(host, request));
        column->addWidget(workspace);
        host->show();
        // Returned at once, with nothing loaded: the caller decides whether to wait for the
        // history, an error or the screen.
        return workspace;
    }

    QPointer<QWidget> host;
};

// Follows one tab through its life: opened from the map's details panel, resized and rethemed,
// given another range and view, then rebuilt from its saved JSON. Each stage relies on the state
// the one before has left.
TEST_F(HistoryTabTest, locationHistoryOpensATabThatFollowsItsRangeAndReopensThere)
{
    openShell(platformUrl(u"/"_s));
    WebviewShellState &state = *shell->state();
    openNativeMapTab(state);
    ASSERT_TRUE(awaitCondition([&] { return shownMap() != nullptr; }, kPageLimit));
    LiveMapScreen *map = shownMap();
    // The whole fleet has to be on the map before an asset with a position is picked from it.
    ASSERT_TRUE(fleetShown(*map, int(fleet().assetsOf({DemoFleet::kManagerClientId}).size())));
    const LiveMapAsset asset = positionedAsset(*map);
    // Sends the list's own signal in place of a click on a row, so the test does not depend on
    // where the row is drawn.
    Q_EMIT map->fleetPanel()->findChild<FleetSidebarList *>()->assetOpened(asset);
    ASSERT_TRUE(awaitCondition([&] { return map->detailsPanel()->isVisible(); }));
    auto *history = map->detailsPanel()->findChild<QAbstractButton *>(u"asset-history"_s);
    ASSERT_TRUE(history);
    history->click();

    // Goes from the shown tab's id to the widget the pane keeps for it. Any step may still be
    // missing, and the live map is the shown tab until the history opens, so null means "not yet".
    const auto shownHistory = [&]() -> NativeHistoryWorkspace * {
        const WebviewTab *tab = state.shownTab(WebviewShell::kViewId);
        if (!tab || !tab->native || tab->native->kind() != u"history"_s)
            return nullptr;
        WorkspaceRetainedTab *slot = shell->paneSurface()->retainedTab(tab->id);
        return slot && slot->content() ? slot->content()->findChild<NativeHistoryWorkspace *>()
                                       : nullptr;
    };
    ASSERT_TRUE(awaitCondition([&] { return loaded(controllerOf(shownHistory())); }, kLoadLimit));
    NativeHistoryWorkspace *workspace = shownHistory();
    // The id is copied and the tab looked up by it each time, since the tab's status and request
    // change during the test.
    const QString tabId = state.shownTab(WebviewShell::kViewId)->id;
    const NativeHistoryTabRequest &opened = workspace->request();
    EXPECT_EQ(opened.assetId(), asset.id());
    EXPECT_EQ(state.tab(tabId)->status.title, opened.title());
    EXPECT_TRUE(controllerOf(workspace)->active());
    EXPECT_TRUE(awaitCondition(
        [&] { return workspace->screen()->body() == HistoryLayout::Body::desktop; }));
    // Pictures for a person to look at: desktop and compact, light and dark.
    // A switch of theme makes the views' column again: the map shows in
    // the new one first.
    const auto picture = [&](const QString &name) {
        EXPECT_TRUE(awaitCondition([&] {
            const auto *map = workspace->screen()->findChild<HistoryMapView *>();
            return map && map->isVisible();
        }));
        // A visible map need not be fully painted yet, so the picture waits half a second longer.
        awaitTask(QCoro::sleepFor(500ms));
        saveScreenshot(shell, name);
    };
    shell->resize(1600, 1000);
    picture(u"history-tab-desktop-light"_s);
    // The page follows the app's theme; the map's glass stays dark.
    const auto pageGround = [&] {
        // Samples one pixel of bare page near the bottom left corner. Lightness runs from 0 to
        // 255, so 128 parts a light page from a dark one.
        QWidget *page = workspace->screen()->findChild<QWidget *>(u"history-page"_s);
        return page ? page->grab().toImage().pixelColor(2, page->height() - 2).lightness() : -1;
    };
    EXPECT_GT(pageGround(), 128);
    platformTheme().setValue(CVTheme::dark);
    EXPECT_TRUE(awaitCondition([&] { return pageGround() < 128; }));
    picture(u"history-tab-desktop-dark"_s);
    shell->resize(700, 900);
    ASSERT_TRUE(awaitCondition(
        [&] { return workspace->screen()->body() != HistoryLayout::Body::desktop; }));
    picture(u"history-tab-compact-dark"_s);
    platformTheme().setValue(CVTheme::light);
    picture(u"history-tab-compact-light"_s);
    // Back to the desktop layout, in which the remaining steps run.
    shell->resize(1280, 800);
    ASSERT_TRUE(awaitCondition(
        [&] { return workspace->screen()->body() == HistoryLayout::Body::desktop; }));

    // The last seven days: the tab's title and saved request follow.
    workspace->screen()->chooseRangePreset(u"7d"_s);
    HistoryScreenController *screenState = controllerOf(workspace);
    ASSERT_TRUE(screenState->range());
    // A copy, so that the later comparisons keep the week that was chosen here.
    const AssetHistoryWindow week = *screenState->range();
    const QString weekTitle = NativeHistoryWorkspace::titleFor(opened.assetLabel(), week);
    // The load and the new title arrive separately, so both are waited for together.
    ASSERT_TRUE(awaitCondition(
        [&] { return loaded(screenState) && state.tab(tabId)->status.title == weekTitle; },
        kLoadLimit));
    // The dash joins two dates: a range of several days is titled by its first and last.
    EXPECT_TRUE(weekTitle.contains(u" – "_s));
    const auto *saved = state.tab(tabId)->native->as<NativeHistoryTabRequest>();
    ASSERT_TRUE(saved && saved->initialWindow());
    EXPECT_EQ(saved->initialWindow()->start(), week.start());
    EXPECT_EQ(saved->initialWindow()->end(), week.end());

    // Another view is saved with the week; the title stays.
    workspace->screen()->choosePanel(HistoryPanelType::speeding);
    // Fetched again, because choosing a view saves a request anew and the earlier pointer may
    // belong to the old one.
    saved = state.tab(tabId)->native->as<NativeHistoryTabRequest>();
    EXPECT_EQ(saved->initialPanel(), HistoryPanelType::speeding);
    // Saving the view must not drop the range that was saved before it.
    ASSERT_TRUE(saved->initialWindow());
    EXPECT_EQ(saved->initialWindow()->start(), week.start());
    EXPECT_EQ(state.tab(tabId)->status.title, weekTitle);

    // A restart reads the saved request back and opens the same history.
    const NativeHistoryTabRequest restored
        = NativeHistoryTabRequest::fromJson(state.tab(tabId)->native->json());
    QWidget window;
    window.resize(1280, 800);
    auto *reopened = qobject_cast<NativeHistoryWorkspace *>(
        historyTabBuilder([this] { return context(); })(&window, restored));
    ASSERT_TRUE(reopened);
    // The window has no layout, so the workspace is sized by hand. It is the window's child and is
    // deleted with it at the end of the test.
    reopened->resize(window.size());
    window.show();
    ASSERT_TRUE(awaitCondition([&] { return loaded(controllerOf(reopened)); }, kLoadLimit));
    HistoryScreenController *again = controllerOf(reopened);
    ASSERT_TRUE(again->range());
    EXPECT_EQ(again->range()->start(), week.start());
    EXPECT_EQ(again->range()->end(), week.end());
    EXPECT_EQ(again->view(), HistoryPanelType::speeding);
}

TEST_F(HistoryTabTest, aFailedLoadSaysSoAndRetryLoads)
{
    // Set before opening, so the very first load meets the failure.
    endpoints().failures.insert(kTrips, 500);
    NativeHistoryWorkspace *workspace = openHistory();
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Waits for the error rather than for `loaded`, which stays false when no history has
            // arrived.
            const HistoryScreenController *state = controllerOf(workspace);
            return state && state->loadError();
        },
        kLoadLimit));
    AssetHistoryScreen *screen = workspace->screen();
    auto *retry = screen->findChild<QPushButton *>(u"history-retry"_s);
    ASSERT_TRUE(retry);
    // The record column says so once the screen redraws.
    ASSERT_TRUE(awaitCondition([&] { return retry->isVisible(); }));
    const auto *error = screen->findChild<QLabel *>(u"history-load-error"_s);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), u"Could not load map data (HTTP 500)."_s);

    // The failure stays in force until it is removed, so it has to go before the retry is clicked.
    endpoints().failures.clear();
    retry->click();
    ASSERT_TRUE(awaitCondition([&] { return loaded(screen->controller()); }, kLoadLimit));
    EXPECT_TRUE(awaitCondition([&] { return !error->isVisible(); }));
    // A server error is not an expired session, and must not be reported as one.
    EXPECT_EQ(authExpired, 0);
}

TEST_F(HistoryTabTest, anExpiredSessionIsReportedOnceAndOffersNoRetry)
{
    NativeHistoryWorkspace *workspace = openHistory();
    ASSERT_TRUE(awaitCondition([&] { return loaded(controllerOf(workspace)); }, kLoadLimit));
    HistoryScreenController *state = controllerOf(workspace);

    // Signed out in the web view: every request now fails as expired.
    slot->reset();
    // A change of view and two loads in a row give several chances to find the session expired,
    // yet the count below must be 1.
    state->choosePanel(HistoryPanelType::trips);
    state->load();
    state->load();
    ASSERT_TRUE(awaitCondition([&] { return state->loadError().has_value(); }, kLoadLimit));
    EXPECT_EQ(*state->loadError(), u"Sign in again to open location history."_s);
    EXPECT_TRUE(state->expired());
    // Leaves time for a second report to arrive; checked at once, the count could be right too
    // early.
    awaitTask(QCoro::sleepFor(200ms));
    EXPECT_EQ(authExpired, 1);

    // Opening again without a session: the tab says so once, without "Retry".
    authExpired = 0;
    // This deletes the first view, so `state` is not used from here on.
    NativeHistoryWorkspace *second = openHistory();
    // Without a session the opening itself fails, so the error is the workspace's own and not a
    // controller's.
    ASSERT_TRUE(awaitCondition([&] { return second->error().has_value(); }, kLoadLimit));
    EXPECT_EQ(*second->error(), u"Sign in again to open location history."_s);
    EXPECT_TRUE(second->expired());
    // The button exists in the opening page but stays hidden, as trying again cannot help before
    // signing in.
    EXPECT_FALSE(second->findChild<QPushButton *>(u"history-opening-retry"_s)->isVisible());
    EXPECT_EQ(authExpired, 1);
}

TEST_F(HistoryTabTest, aPendingAnalysisIsAskedForAgainUntilReadyButNotWhileHidden)
{
    // Builds an analysis whose trips section has the given state and no items: reply("pending")
    // gives {"trips":{"state":"pending","items":[]}}.
    const auto reply = [](const char *state) {
        DemoMapEndpoints::Canned canned;
        canned.contentType = "application/json";
        canned.body = "{\"trips\":{\"state\":\"" + QByteArray(state) + "\",\"items\":[]}}";
        return canned;
    };
    endpoints().cannedReplies.insert(kAnalysis, reply("pending"));
    NativeHistoryWorkspace *workspace = openHistory();
    ASSERT_TRUE(awaitCondition([&] { return loaded(controllerOf(workspace)); }, kLoadLimit));
    HistoryScreenController *state = controllerOf(workspace);
    const auto asked = [] { return endpoints().requestCounts.value(kAnalysis); };

    state->choosePanel(HistoryPanelType::tripsAndStops);
    // The first request comes from choosing the view. Its pending answer must leave a timer set
    // for the next one.
    ASSERT_TRUE(awaitCondition([&] { return asked() == 1 && state->repollScheduled(); }));
    EXPECT_TRUE(state->pendingAnalysis());
    // The limit of 5 s leaves room for the 3 s between two requests.
    ASSERT_TRUE(awaitCondition([&] { return asked() == 2; }, 5s)) << "asked again 3 s later";

    // The tab hidden: the replay pauses, and no request and no timer run
    // until it shows again.
    ASSERT_TRUE(state->replay());
    // Started so that hiding the tab has a running replay to pause.
    state->replay()->play();
    EXPECT_TRUE(state->replay()->playing());
    // The three checks that follow do not wait: hiding must pause the replay and drop the timer at
    // once.
    host->hide();
    EXPECT_FALSE(state->active());
    EXPECT_FALSE(state->replay()->playing());
    EXPECT_FALSE(state->repollScheduled());
    // Longer than the 3 s between requests, so a timer that had survived would have raised the
    // count from 2 to 3.
    awaitTask(QCoro::sleepFor(3500ms), 5s);
    EXPECT_EQ(asked(), 2);
    host->show();
    ASSERT_TRUE(awaitCondition([&] { return asked() == 3; })) << "the interrupted poll resumes";

    // Replaces the canned reply after the third request, so the fourth is the first to be told
    // "ready".
    endpoints().cannedReplies.insert(kAnalysis, reply("ready"));
    ASSERT_TRUE(awaitCondition([&] { return asked() == 4; }, 5s));
    ASSERT_TRUE(awaitCondition([&] { return !state->analysisLoading(); }));
    EXPECT_FALSE(state->pendingAnalysis());
    // The ready section has no items either: it is the state that ends the polling, not the
    // content.
    EXPECT_FALSE(state->repollScheduled()) << "a ready section ends the polling";
}

TEST_F(HistoryTabTest, aClientChooserCannotOpenAHistoryWithoutItsClient)
{
    *slot = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;
    // The session now belongs to an administrator, and the request names no client. Opening must
    // stop at that, before any screen is built.
    NativeHistoryWorkspace *workspace = openHistory(std::nullopt);
    ASSERT_TRUE(awaitCondition([&] { return workspace->error().has_value(); }, kLoadLimit));
    EXPECT_EQ(*workspace->error(), NativeHistoryWorkspace::kClientUnavailable);
    EXPECT_FALSE(workspace->screen());
    // Here a retry is offered, unlike for an expired session, and nothing is reported as expired.
    EXPECT_TRUE(workspace->findChild<QPushButton *>(u"history-opening-retry"_s)->isVisible());
    EXPECT_EQ(authExpired, 0);
}

TEST_F(HistoryTabTest, aBluetoothTagHistoryShowsTheTagsSightingsInsteadOfTrips)
{
    // The workspace is built directly, not through the tab builder, with just the means to create
    // its API. The Bluetooth option in the request then decides which screen it makes.
    NativeHistoryWorkspaceInputs inputs;
    inputs.createApi = [this] { return createPinnedLiveMapApi(context()); };
    NativeHistoryTabOptions bluetooth;
    bluetooth.bluetoothHistory = true;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *workspace = new NativeHistoryWorkspace(
        NativeHistoryTabRequest(fleet().assetsOf({DemoFleet::kManagerClientId}).first(), u"Tag 3"_s,
                                DemoFleet::kManagerClientId, QDate::currentDate(), bluetooth),
        std::move(inputs));
    // The layout hands the workspace to the window, which deletes it when the test ends.
    column->addWidget(workspace);
    window.resize(900, 700);
    window.show();
    // There is no controller to ask whether it has loaded, so the screen's existence is waited for
    // first and the sightings' own loading after it.
    ASSERT_TRUE(awaitCondition([&] { return workspace->screen() != nullptr; }, kLoadLimit));
    AssetHistoryScreen *screen = workspace->screen();
    EXPECT_FALSE(screen->controller()) << "no GPS history is loaded";
    auto *sightings = screen->findChild<BeaconLocationHistory *>();
    ASSERT_TRUE(sightings);
    ASSERT_TRUE(awaitCondition([&] { return !sightings->loading(); }, kLoadLimit));
    EXPECT_FALSE(sightings->message());
    // Shows that the trips were not fetched in the background either, which the missing controller
    // alone would not prove.
    EXPECT_EQ(endpoints().requestCounts.value(kTrips), 0);
    // Over the Mapbox tiles, Mapbox's credit.
    auto *credit = sightings->findChild<QWidget *>(u"history-map-attribution"_s);
    ASSERT_TRUE(credit);
    EXPECT_TRUE(credit->isVisible());
}

TEST_F(HistoryTabTest, theSpeedingViewDrawsTheReportForItsLimitAndOtherViewsDoNot)
{
    NativeHistoryWorkspace *workspace = openHistory();
    ASSERT_TRUE(awaitCondition([&] { return loaded(controllerOf(workspace)); }, kLoadLimit));
    HistoryScreenController *state = controllerOf(workspace);
    auto *selection = workspace->findChild<HistoryMapSelection *>();
    ASSERT_TRUE(selection);
    // The overlay must be absent first, or its presence later would not show that the view brought
    // it.
    EXPECT_FALSE(selection->speedingOverlay());

    state->choosePanel(HistoryPanelType::speeding);
    // An overlay may exist before it holds anything, so the wait also asks for at least one
    // stretch.
    ASSERT_TRUE(awaitCondition([&] {
        return selection->speedingOverlay() && !selection->speedingOverlay()->stretches().empty();
    })) << "the demo's report echoes the context's limit";

    state->choosePanel(HistoryPanelType::gauges);
    // Leaving the view must take the overlay off the map again, not merely hide the report.
    ASSERT_TRUE(awaitCondition([&] { return !selection->speedingOverlay(); }));
}

TEST_F(HistoryTabTest, aFilterChipTurnsToTheDataListAndClearingKeepsIt)
{
    NativeHistoryWorkspace *workspace = openHistory();
    ASSERT_TRUE(awaitCondition([&] { return loaded(controllerOf(workspace)); }, kLoadLimit));
    AssetHistoryScreen *screen = workspace->screen();
    HistoryScreenController *state = screen->controller();
    // A record that the stops filter rejects: once the filter is on, the selection has to let go
    // of it.
    const AssetHistoryRecord *moving = recordWhere(*state, HistoryEventFilter::stops, false);
    ASSERT_TRUE(moving);
    screen->selection()->_select(moving);
    // Started so that the click on the chip has a replay to stop.
    state->replay()->play();
    screen->setEventControlsShown(true);
    QAbstractButton *stops = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        // The chips are looked up on each try, since they appear after the controls are shown and
        // may be enabled later still.
        stops = screen->findChild<QAbstractButton *>(u"history-event-stops"_s);
        return stops && stops->isEnabled();
    }));

    stops->click();
    // The view, the replay and the selection are checked without waiting, so the click must change
    // all three before it returns.
    EXPECT_EQ(state->view(), HistoryPanelType::dataList);
    EXPECT_FALSE(state->replay()->playing());
    EXPECT_FALSE(screen->selection()->selectedRecord()) << "the stops filter hides it";
    QAbstractButton *clear = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        clear = screen->findChild<QAbstractButton *>(u"history-clear-event-filters"_s);
        return clear && clear->isVisible();
    }));

    clear->click();
    // Both buttons are searched for again because the row may have been rebuilt. The clear button
    // still exists when there is nothing to clear, but is hidden.
    ASSERT_TRUE(awaitCondition([&] {
        const auto *chip = screen->findChild<QAbstractButton *>(u"history-event-stops"_s);
        clear = screen->findChild<QAbstractButton *>(u"history-clear-event-filters"_s);
        return chip && !chip->isChecked() && clear && !clear->isVisible();
    }));
    EXPECT_EQ(state->view(), HistoryPanelType::dataList);
}

// The usage graph's replay bar draws the filtered records as ticks; a tap
// selects the record nearest the tapped moment.
TEST_F(HistoryTabTest, aTickTappedOnTheUsageReplayBarSelectsItsRecord)
{
    NativeHistoryWorkspace *workspace = openHistory();
    ASSERT_TRUE(awaitCondition([&] { return loaded(controllerOf(workspace)); }, kLoadLimit));
    AssetHistoryScreen *screen = workspace->screen();
    HistoryScreenController *state = screen->controller();
    screen->setEventControlsShown(true);
    QAbstractButton *ignition = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        ignition = screen->findChild<QAbstractButton *>(u"history-event-ignition"_s);
        return ignition && ignition->isEnabled();
    }));
    // With this filter on, the bar's ticks and the records a tap can select are the ignition ones.
    ignition->click();
    screen->choosePanel(HistoryPanelType::usageGraph);
    HistoryEventStrip *strip = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        auto *bar = screen->findChild<HistoryUsageReplayToolbar *>();
        strip = bar ? bar->findChild<HistoryEventStrip *>() : nullptr;
        // Waits until the strip has been laid out and filled: a tap on a narrow or empty one could
        // select nothing useful.
        return strip && strip->isVisible() && !strip->kept().isEmpty() && strip->width() > 100;
    }));
    // Nothing is selected before the tap, so a record found afterwards was selected by it.
    screen->selection()->clearRecord();
    // The centre of the strip stands for the middle of the replay, which is worked out from the
    // records below.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() / 2, strip->height() / 2));
    const AssetHistoryRecord *selected = screen->selection()->selectedRecord();
    ASSERT_TRUE(selected);
    EXPECT_TRUE(state->eventIndex()->matches(*selected, {HistoryEventFilter::ignition}));
    // The nearest of the filtered records to the middle of the replay.
    const HistoryInstant start = state->history()->records().front().time();
    // Half the span added to the start: records from 10:00 to 14:00 give 12:00.
    const HistoryInstant middle = start + (state->history()->records().back().time() - start) / 2;
    for (const AssetHistoryRecord &record : state->history()->records()) {
        if (!state->eventIndex()->matches(record, {HistoryEventFilter::ignition}))
            continue;
        // A pixel meets the middle only roughly, hence one second of slack. With the selected
        // record 40 s away, another at 39 s passes and one at 38 s fails.
        EXPECT_GE(std::chrono::abs(record.time() - middle),
                  std::chrono::abs(selected->time() - middle) - std::chrono::seconds(1));
    }
}

// A place the trips and stops report highlighted on the map belongs to that
// view: choosing another takes its pin away.
TEST_F(HistoryTabTest, aReportPlaceLeavesTheMapWithItsView)
{
    NativeHistoryWorkspace *workspace = openHistory(DemoFleet::kManagerClientId, {}, {1400, 900});
    ASSERT_TRUE(awaitCondition([&] { return loaded(controllerOf(workspace)); }, kLoadLimit));
    AssetHistoryScreen *screen = workspace->screen();
    screen->choosePanel(HistoryPanelType::tripsAndStops);
    // Set directly on the selection, in place of a click in the report. The pin's life depends on
    // the view, not on how it was put there.
    screen->selection()->setHighlightedLocation(
        HistoryHighlightedLocation {u"Start"_s, LatLng {-27.47, 153.02}});
    // The same view keeps it.
    screen->choosePanel(HistoryPanelType::tripsAndStops);
    // Choosing the view already shown is no change, and must not clear the place.
    EXPECT_TRUE(screen->selection()->highlightedLocation());
    QAbstractButton *gauges = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        gauges = screen->findChild<QAbstractButton *>(u"history-tab-gauges"_s);
        return gauges && gauges->isVisible();
    }));
    // Leaves by the tab button rather than by `choosePanel`, so the way a user takes is covered
    // too.
    gauges->click();
    EXPECT_EQ(screen->controller()->view(), HistoryPanelType::gauges);
    EXPECT_FALSE(screen->selection()->highlightedLocation());
}

// The compact layout heads the records with the history's summary; the
// desktop puts the view's title over it, and its actions end with export
// and the markers.
TEST_F(HistoryTabTest, theSummaryHeadsTheRecordsInBothLayoutsAndTheActionsKeepTheirOrder)
{
    NativeHistoryWorkspace *workspace = openHistory(DemoFleet::kManagerClientId, {}, {1300, 800});
    ASSERT_TRUE(awaitCondition([&] { return loaded(controllerOf(workspace)); }, kLoadLimit));
    AssetHistoryScreen *screen = workspace->screen();
    screen->choosePanel(HistoryPanelType::assetDetails);
    // A label can exist while hidden or still empty, so presence, visibility and text are all
    // required.
    const auto shown = [&](const QString &key) {
        const auto *label = screen->findChild<QLabel *>(key);
        return label && label->isVisible() && !label->text().isEmpty();
    };
    ASSERT_TRUE(awaitCondition([&] { return shown(u"history-records-summary"_s); }));
    EXPECT_TRUE(shown(u"history-records-title"_s));
    QWidget *actions = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        actions = screen->findChild<QWidget *>(u"history-desktop-actions"_s);
        return actions && actions->isVisible();
    }));
    // Gives a button's left edge within its parent, or -1 if it is not there. The comparisons
    // below read from left to right as compare, export, markers.
    const auto left = [&](const QString &key) {
        const auto *button = actions->findChild<QWidget *>(key);
        return button ? button->geometry().left() : -1;
    };
    EXPECT_GT(left(u"history-markers"_s), left(u"history-export"_s));
    EXPECT_GT(left(u"history-export"_s), left(u"history-compare"_s));

    // The desktop view is deleted by this call. `workspace` and `screen` are set anew, while
    // `actions`, and with it `left`, belongs to the old view and is not used again.
    workspace = openHistory(DemoFleet::kManagerClientId, {}, {600, 900});
    ASSERT_TRUE(awaitCondition([&] { return loaded(controllerOf(workspace)); }, kLoadLimit));
    screen = workspace->screen();
    ASSERT_TRUE(awaitCondition([&] { return screen->body() != HistoryLayout::Body::desktop; }));
    ASSERT_TRUE(awaitCondition([&] { return shown(u"history-records-summary"_s); }));
    EXPECT_FALSE(shown(u"history-records-title"_s));
    // Compared with the line built from the controller's present history and analysis, so the test
    // fixes no figures of the demo data.
    EXPECT_EQ(screen->findChild<QLabel *>(u"history-records-summary"_s)->text(),
              HistoryTripsStopsContent::summaryLine(screen->controller()->history(),
                                                    screen->controller()->analysis()));
    // Its "Date & time" button is outlined in the theme's line colour.
    auto *range = screen->findChild<QToolButton *>(u"history-range"_s);
    ASSERT_TRUE(range);
    // The colour is looked for in its #AARRGGBB form, in either case of letters, so a line colour
    // with transparency must match in full.
    EXPECT_TRUE(range->styleSheet().contains(HistoryLook::of(range).line.name(QColor::HexArgb),
                                             Qt::CaseInsensitive))
        << range->styleSheet().toStdString();
    // A fixed white outline would not follow the theme.
    EXPECT_FALSE(range->styleSheet().contains(u"rgba(255, 255, 255"_s));
}

TEST_F(HistoryTabTest, failingTilesSayTheMapCouldNotLoad)
{
    demo().state().feature<DemoTileKnobs>().failStatus = 503;
    NativeHistoryWorkspace *workspace = openHistory();
    // The history itself must load although every tile fails: the two are separate requests.
    ASSERT_TRUE(awaitCondition([&] { return loaded(controllerOf(workspace)); }, kLoadLimit));
    // The notice is already there when the tiles fail, and it is its visibility that changes.
    const auto *notice
        = workspace->screen()->map()->findChild<QLabel *>(u"history-map-tile-notice"_s);
    ASSERT_TRUE(notice);
    ASSERT_TRUE(awaitCondition([&] { return notice->isVisible(); }, kLoadLimit));
    EXPECT_EQ(notice->text(), HistoryMapView::kTilesFailed);
}

TEST_F(HistoryTabTest, theToolbarTakesOneRowOnceTheWindowIsWideEnoughAndTwoWhenNarrowAgain)
{
    NativeHistoryWorkspace *workspace = openHistory(DemoFleet::kManagerClientId, {}, {900, 800});
    ASSERT_TRUE(awaitCondition([&] { return loaded(controllerOf(workspace)); }, kLoadLimit));
    // Has three answers: the same row, two rows, or none while either part is missing or hidden.
    // An empty optional equals neither true nor false, so the waits below go on until both parts
    // are laid out.
    const auto oneRow = [&]() -> std::optional<bool> {
        const auto *date = workspace->findChild<QWidget *>(u"history-desktop-date"_s);
        const auto *actions = workspace->findChild<QWidget *>(u"history-desktop-actions"_s);
        if (!date || !actions || !date->isVisible() || !actions->isVisible())
            return std::nullopt;
        return date->geometry().top() == actions->geometry().top();
    };
    ASSERT_TRUE(awaitCondition([&] { return oneRow() == false; }));
    host->resize(1300, 800);
    EXPECT_TRUE(awaitCondition([&] { return oneRow() == true; }));
    // Goes back to the first width, so that the change is shown to work in both directions and not
    // just when the window grows.
    host->resize(900, 800);
    EXPECT_TRUE(awaitCondition([&] { return oneRow() == false; }));
}

// Pictures for a person to look at (CORVESSEN_SHOTS_DIR): a speeding report
// selected under the speeding filter, in the speeding view, on the light and
// the dark map, desktop and compact.
TEST_F(HistoryTabTest, screenshotsOfASelectedSpeedingRecordUnderItsFilterInTheSpeedingView)
{
    if (!screenshotsWanted())
        GTEST_SKIP() << "CORVESSEN_SHOTS_DIR is not set";
    // Two maps by two sizes make four pictures. Each turn opens a new view and so deletes the one
    // before; all pointers are fetched inside the loop for that reason.
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1600, 1000), QSize(700, 900)}) {
            NativeHistoryTabOptions options;
            options.darkMap = dark;
            NativeHistoryWorkspace *workspace
                = openHistory(DemoFleet::kManagerClientId, options, size);
            ASSERT_TRUE(
                awaitCondition([&] { return loaded(controllerOf(workspace)); }, kLoadLimit));
            AssetHistoryScreen *screen = workspace->screen();
            HistoryScreenController *state = screen->controller();
            screen->setEventControlsShown(true);
            QAbstractButton *chip = nullptr;
            ASSERT_TRUE(awaitCondition([&] {
                chip = screen->findChild<QAbstractButton *>(u"history-event-speeding"_s);
                return chip && chip->isEnabled();
            }));
            chip->click();
            screen->choosePanel(HistoryPanelType::speeding);
            ASSERT_TRUE(awaitCondition([&] {
                // The overlay alone could belong to an analysis that is still being loaded again,
                // so the picture also waits for that to end.
                return screen->selection()->speedingOverlay() && !state->analysisLoading();
            }));
            // A record that the filter keeps, so selecting it does not conflict with the chip
            // clicked above.
            const AssetHistoryRecord *speeding
                = recordWhere(*state, HistoryEventFilter::speeding, true);
            ASSERT_TRUE(speeding);
            screen->selection()->_select(speeding);
            awaitTask(QCoro::sleepFor(800ms));
            saveScreenshot(host,
                           u"history-tab-"_s + (size.width() > 720 ? u"desktop-"_s : u"compact-"_s)
                               + (dark ? u"dark"_s : u"light"_s) + u"-filtered-speeding"_s);
        }
    }
}
