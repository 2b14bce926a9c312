// The screen's life cycle: the fleet and its stream on the map, pausing
// and resuming with the tab and the app, keep-awake, an expired session,
// failing tiles and tear-down.
#include "tests/app/live_map/screen/live_map_screen_fixture.h"
#include "tests/app/support/desktop_accessibility_stand_in.h"

#include <QJsonArray>

using namespace live_map_screen_fixture;

// Loads the fleet first, then sends one hand-made stream update and follows it from the data layer
// to a marker on the canvas.
TEST_F(LiveMapScreenTest, theFleetShowsOnTheMapAndAStreamUpdateMovesAMarker)
{
    open();
    const QStringList visible = fleet().assetsOf({DemoFleet::kManagerClientId});
    // fleetShown also fits the camera to the fleet, and it wants more than half of the assets
    // positioned: with 10 assets, at least 6.
    ASSERT_TRUE(fleetShown(*screen, int(visible.size())))
        << shownAssets(*screen) << " of " << positionedAssets(*screen) << " in "
        << screen->state().data().assets().size() << " zoom " << screen->map()->camera().zoom;
    // The update below is pushed only once, so the stream has to be live before it goes out.
    ASSERT_TRUE(awaitCondition([&] { return screen->state().data().live(); }, kFleetLimit));

    // Far from the rest of the fleet, so that the asset has a marker of its own.
    const QString id = visible.first();
    // moved() stamps both times five seconds ahead of now, which makes this position newer than
    // one recorded up to this moment.
    fleet().pushToStreams(moved(id, -42.88, 147.33));
    ASSERT_TRUE(awaitCondition(
        [&] {
            const auto asset = screen->state().data().assetById(id);
            return asset && asset->latitude() && qAbs(*asset->latitude() - -42.88) < 1e-6;
        },
        kFleetLimit));
    // Into view: markers are drawn only for what the view shows.
    ASSERT_TRUE(screen->_fitAll());
    // markerOf finds nothing while the asset sits in a cluster, so the assertion proves it stands
    // alone and also guards the dereferences below.
    const auto marker = markerOf(*screen, id);
    ASSERT_TRUE(marker);
    EXPECT_NEAR(marker->latitude, -42.88, 1e-6);
    EXPECT_NEAR(marker->longitude, 147.33, 1e-6);
    // A cluster counts with all its members, one of three as 3, so the sums match even where
    // markers are merged.
    EXPECT_EQ(shownAssets(*screen), positionedAssets(*screen));
    EXPECT_EQ(screen->shownMessage(), QString());
    // Tiles are asked for as the platform's map page would.
    const DemoTileKnobs &tiles = demo().state().feature<DemoTileKnobs>();
    ASSERT_TRUE(awaitCondition([&] { return tiles.requests > 0; }, kFleetLimit));
    EXPECT_EQ(tiles.lastReferer, demo().origin().resolved(QUrl("/map/")).toEncoded());
}

TEST_F(LiveMapScreenTest, hidingTheTabPausesEverythingAndShowingItResumesTheSameScreen)
{
    open();
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*screen, fleetSize));
    ASSERT_TRUE(awaitCondition([&] { return fleet().openStreamCount() == 1; }, kFleetLimit));
    // The reference stays good through the whole test because the screen is hidden and shown,
    // never rebuilt.
    LiveMapScreenState &state = screen->state();
    awaitTask(state._toggleKeepAwake());
    ASSERT_TRUE(state.keepAwake());
    EXPECT_TRUE(keepAwake.hostState() == MapKeepAwake::HostState::Awake);
    EXPECT_TRUE(state.timersRunning());

    screen->hide();
    // The state and its timers must stop within hide() itself, so they are checked without
    // waiting; the stream and the keep-awake host answer later and are awaited.
    EXPECT_FALSE(state.active());
    EXPECT_FALSE(state.timersRunning());
    ASSERT_TRUE(awaitCondition([&] { return fleet().openStreamCount() == 0; }, kFleetLimit));
    ASSERT_TRUE(
        awaitCondition([&] { return keepAwake.hostState() != MapKeepAwake::HostState::Awake; }));
    // What was shown stays while paused.
    EXPECT_EQ(shownAssets(*screen), positionedAssets(*screen));

    screen->show();
    // The window was the app's only one: it counts as resumed once shown.
    ASSERT_TRUE(awaitCondition([&] { return state.active(); }));
    EXPECT_TRUE(state.timersRunning());
    // The first frame after becoming active gives the map its shortcuts;
    // the window is activated after it, so that activation does not first
    // hand the focus to the window's first field.
    ASSERT_TRUE(awaitCondition([&] { return screen->focusWidget() == screen->map(); }));
    QApplication::setActiveWindow(screen);
    EXPECT_TRUE(awaitCondition([&] { return screen->map()->hasFocus(); }));
    ASSERT_TRUE(awaitCondition([&] { return fleet().openStreamCount() == 1; }, kFleetLimit));
    ASSERT_TRUE(
        awaitCondition([&] { return keepAwake.hostState() == MapKeepAwake::HostState::Awake; }));
    // The option is the user's choice and outlives the pause; hostState() is what the host
    // currently holds, which was given up in between.
    EXPECT_TRUE(state.keepAwake());
    // One call for the toggle, one for hiding and one for showing. The exact list also rules out
    // repeated requests to the host.
    EXPECT_EQ(keepAwakeCalls, (QList<bool> {true, false, true}));
}

TEST_F(LiveMapScreenTest, aRefusedKeepAwakeTurnsTheOptionOffAndSaysWhyInAPlainSentence)
{
    open();
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }));
    struct Case
    {
        const char *name;
        // Left empty in the first case, which leaves the channel without a handler.
        MethodCallHandler host;
        QString said;
    };
    const Case cases[] = {
        {"a host without the channel", {}, LiveMapScreenState::kKeepAwakeUnavailable},
        {"a refusal with the host's sentence",
         [](MethodCall) -> QCoro::Task<QVariant> { return refuseKeepAwake(); },
         QStringLiteral("No screen saver service.")},
        {"a refusal without one",
         [](MethodCall) -> QCoro::Task<QVariant> { return refuseKeepAwake(QString()); },
         LiveMapScreenState::kKeepAwakeFailed},
    };
    // One screen serves all cases: each refusal leaves the option off, so the next click is again
    // an attempt to turn it on.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the recording handler from SetUp, so keepAwakeCalls gets no entries in this
        // test.
        keepAwakeHost.setMethodCallHandler(c.host);
        // Through the map options menu, as the user switches it.
        MapToolbarController *toolbar = screen->toolbar();
        toolbar->_toggleMapOptions();
        ASSERT_TRUE(toolbar->menu()->isVisible());
        QAbstractButton *item = toolbar->menu()->entry(QStringLiteral("map-keep-awake"));
        ASSERT_TRUE(item);
        item->click();
        // refuseKeepAwake throws only after a 1 ms sleep, so the refusal arrives after the click
        // has returned.
        ASSERT_TRUE(awaitCondition([&] { return !screen->state().keepAwakeBusy(); }));
        EXPECT_FALSE(screen->state().keepAwake());
        // The message may hold several lines; one whole line has to equal the sentence, not merely
        // contain it.
        EXPECT_TRUE(screen->shownMessage().split(u'\n').contains(c.said))
            << screen->shownMessage().toStdString();
    }
}

TEST_F(LiveMapScreenTest, aMinimisedWindowPausesTheMapButLosingFocusDoesNot)
{
    open();
    ASSERT_TRUE(awaitCondition([&] { return fleet().openStreamCount() == 1; }, kFleetLimit));
    LiveMapScreenState &state = screen->state();

    screen->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(awaitCondition([&] { return !state.active(); }));
    ASSERT_TRUE(awaitCondition([&] { return fleet().openStreamCount() == 0; }, kFleetLimit));

    screen->setWindowState(Qt::WindowNoState);
    screen->show();
    ASSERT_TRUE(awaitCondition([&] { return state.active(); }));
    // Another application taking the focus changes nothing.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    // That nothing happens cannot be awaited as a condition, so a wrongly triggered pause gets 50
    // ms to show itself.
    awaitTask(QCoro::sleepFor(50ms));
    EXPECT_TRUE(state.active());
}

TEST_F(LiveMapScreenTest, flashingStatusesStopBlinkingWhereTheDesktopAsksForReducedMotion)
{
    auto *desktop = new DesktopAccessibilityStandIn;
    engine.registerPlugin(desktop);
    const QString id = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
    // Set before the screen opens, so that the first load already brings a flashing status.
    fleet().updateAsset(id, {{"status", QJsonArray {"pre_start_breach", "red_flashing"}}});
    open();
    ValueNotifier<bool> &blinkOn = screen->state().blinkOn();
    // Seeing the value go false proves that the blink runs at all; without that, the quiet stretch
    // below would prove nothing.
    ASSERT_TRUE(awaitCondition([&] { return !blinkOn.value(); }, kFleetLimit)) << "it blinks";

    desktop->setReducedMotion(true);
    // With reduced motion the value rests at true. A single true could also be the lit half of a
    // blink, so the count of changes below decides.
    ASSERT_TRUE(awaitCondition([&] { return blinkOn.value(); }));
    int changes = 0;
    QObject listener;
    blinkOn.addListener(&listener, [&changes] { ++changes; });
    // Longer than two of the blink's periods.
    awaitTask(QCoro::sleepFor(1200ms));
    // Read before motion is allowed again, since the listener is still attached and would count
    // the blinks that follow.
    EXPECT_EQ(changes, 0);

    desktop->setReducedMotion(false);
    EXPECT_TRUE(awaitCondition([&] { return !blinkOn.value(); }, kFleetLimit));
}

TEST_F(LiveMapScreenTest, anExpiredSessionIsReportedOnceWhoeverSeesIt)
{
    open();
    ASSERT_TRUE(awaitCondition([&] { return screen->state().data().live(); }, kFleetLimit));

    // The slot still holds this key, so the client goes on presenting a session that the platform
    // has ended.
    demo().state().endSession(sessionKey);
    // The open stream began under the valid session; cutting it makes the screen go back to the
    // platform and meet the refusal.
    fleet().dropStreams();
    ASSERT_TRUE(
        awaitCondition([&] { return screen->state().data().sessionExpired(); }, kFleetLimit));
    ASSERT_TRUE(awaitCondition([&] { return authExpired == 1; }));
    // The map tools seeing it too call nobody again.
    screen->state().reportSessionExpiry();
    awaitTask(QCoro::sleepFor(50ms));
    EXPECT_EQ(authExpired, 1);
}

TEST_F(LiveMapScreenTest, failingTilesShowOneNoticeThatARefreshClears)
{
    // Set before opening, so the very first tile requests already fail.
    demo().state().feature<DemoTileKnobs>().failStatus = 503;
    open();
    ASSERT_TRUE(awaitCondition(
        [&] {
            return screen->shownMessage().contains(
                QStringLiteral("Map tiles could not load. Check your connection and try Refresh."));
        },
        kFleetLimit));
    EXPECT_TRUE(screen->map()->isVisible()) << "the map goes on without its tiles";

    // A refresh clears the notice and loads the tiles again at once, the
    // failed ones included.
    ASSERT_TRUE(awaitCondition([&] { return !screen->map()->basemap().isLoading(); }, kFleetLimit));
    DemoTileKnobs &tiles = demo().state().feature<DemoTileKnobs>();
    tiles.failStatus = 0;
    // Read once loading has ended, so requests of the failed round are not taken for new ones:
    // after 12, only a 13th satisfies the wait below.
    const int asked = tiles.requests;
    screen->state()._refresh();
    // The flag must drop within _refresh() itself, before a new tile has answered.
    EXPECT_FALSE(screen->state().tilesFailed());
    ASSERT_TRUE(awaitCondition([&] { return tiles.requests > asked; }, kFleetLimit));
    // Gives the reloaded tiles time to fail again, which would raise the notice anew.
    awaitTask(QCoro::sleepFor(300ms));
    EXPECT_FALSE(screen->state().tilesFailed());
}

TEST_F(LiveMapScreenTest, disposingClosesThePlatformClientAndOnlyATileClientOfItsOwn)
{
    // Forwards requests to a real network client so the map works as usual, but only counts
    // close() and does not pass it on.
    struct CountingClient : TileHttpClient
    {
        QCoro::Task<TileHttpResponse> send(QNetworkRequest request) override
        {
            return inner.send(std::move(request));
        }
        void close() override { ++closes; }
        NetworkTileHttpClient inner;
        int closes = 0;
    };
    // The test keeps its own reference, so the count can still be read after the screen is gone.
    auto shared = std::make_shared<CountingClient>();
    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
    LiveMapScreenInputs inputs;
    inputs.api = api;
    LiveMapScreenOptions handedIn = options();
    handedIn.httpClient = shared;
    screen = new LiveMapScreen(std::move(inputs), handedIn);
    screen->resize(800, 600);
    screen->show();
    ASSERT_TRUE(awaitCondition([&] { return screen->map()->isVisible(); }, kFleetLimit));

    // Deleting through the QPointer nulls it, so the delete in TearDown does nothing. The platform
    // client is closed by the screen but not destroyed, and TearDown deletes it.
    delete screen.data();
    EXPECT_TRUE(api->isClosed());
    EXPECT_EQ(shared->closes, 0) << "a client handed in stays open for its other users";
}
