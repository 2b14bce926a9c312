#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/config.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/canvas/map_marker_style.h"
#include "app/live_map/fleet/map_fleet_table.h"
#include "app/live_map/history_tab.h"
#include "app/live_map/live_map_api.h"
#include "app/live_map/live_map_status.h"
#include "app/live_map/map_keep_awake.h"
#include "app/live_map/panels/live_map_floating_panels.h"
#include "app/live_map/panels/map_floating_panel.h"
#include "app/live_map/preferences/map_view_preferences_store.h"
#include "app/live_map/preferences/native_preferences_sync.h"
#include "app/live_map/preferences/native_preferences_sync_indicator.h"
#include "app/live_map/preferences/native_preferences_sync_toolbar_slot.h"
#include "app/live_map/screen/live_map_account_syncs.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/live_map_tab_builders.h"
#include "app/live_map/screen/map_asset_details_panel.h"
#include "app/live_map/sidebar/fleet_freshness_strip.h"
#include "app/live_map/sidebar/fleet_panel.h"
#include "app/live_map/sidebar/fleet_panel_header.h"
#include "app/live_map/sidebar/fleet_search_field.h"
#include "app/live_map/sidebar/fleet_sidebar_list.h"
#include "app/live_map/toolbar/map_options_menu.h"
#include "app/live_map/toolbar/map_toolbar.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/native_features.h"
#include "app/webview/webview_page.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme.h"
#include "app/workspace/native_map_tab_toolbar_target.h"
#include "app/workspace/native_tabs_scope.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_header.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/webview_tabs_bar.h"
#include "app/workspace/workspace_pane_surface.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "tests/app/live_map/screen/screen_test_inputs.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/map/map_transform.h"
#include "toolkit/map/tile_http_client.h"
#include "toolkit/map/tile_map_widget.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/tile_routes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkCookie>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUuid>
#include <QWebEnginePage>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto kPageLimit = 20s;
constexpr auto kFleetLimit = 15s;

QUrl platformUrl(const QString &pathAndQuery)
{
    return QUrl(CorvessenConfig::fromBuild().platformOrigin() + pathAndQuery);
}

// The demo platform's own tiles stand in for Mapbox.
TileUrlTemplate demoBasemap(const QString &style, const LiveMapBootstrap &)
{
    const QString demoStyle
        = style.startsWith(u"dark") ? QStringLiteral("dark") : QStringLiteral("standard");
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString()
                           + QStringLiteral("/tiles/") + demoStyle
                           + QStringLiteral("/{z}/{x}/{y}.png"));
}

QJsonObject moved(const QString &assetId, double latitude, double longitude)
{
    const QString now = QDateTime::currentDateTimeUtc().addSecs(5).toString(Qt::ISODateWithMs);
    return {{assetId,
             QJsonObject {{"status", "moving"},
                          {"location",
                           QJsonObject {{"latitude", latitude},
                                        {"longitude", longitude},
                                        {"record_time_device", now},
                                        {"receive_time", now}}}}}};
}

// Where the fleet's markers and clusters put `assetId` now: its marker's
// position, or none while it sits in a cluster.
std::optional<LatLng> markerOf(LiveMapScreen &screen, const QString &assetId)
{
    for (const FleetMarker &marker : screen.canvas().markers()) {
        if (marker.members.size() == 1 && marker.list[marker.members.first()].id() == assetId)
            return marker.position;
    }
    return std::nullopt;
}

// Every asset of the fleet that has a GPS position of its own.
int positionedAssets(LiveMapScreen &screen)
{
    const QList<LiveMapAsset> &assets = screen.state().data().assets();
    return int(std::count_if(assets.cbegin(), assets.cend(),
                             [](const LiveMapAsset &a) { return a.hasPosition(); }));
}

int shownAssets(LiveMapScreen &screen)
{
    int count = 0;
    for (const FleetMarker &marker : screen.canvas().markers())
        count += int(marker.members.size());
    return count;
}

// The first asset of the list's order that has a marker position.
LiveMapAsset positionedAsset(LiveMapScreen &screen, int skip = 0)
{
    for (const LiveMapAsset &asset : screen.state().visibleAssets()) {
        if (asset.mapPosition() && skip-- == 0)
            return asset;
    }
    return screen.state().data().assets().first();
}

// Where the point shows on the map now, in the map's own pixels.
QPointF onMap(LiveMapScreen &screen, double latitude, double longitude)
{
    return screen.map()->transform().toView(LatLng {latitude, longitude});
}

QStringList idsOf(const QList<LiveMapAsset> &assets)
{
    QStringList ids;
    for (const LiveMapAsset &asset : assets)
        ids.append(asset.id());
    return ids;
}

bool sameCamera(const MapCamera &a, const MapCamera &b)
{
    return qAbs(a.center.latitude - b.center.latitude) < 1e-6
        && qAbs(a.center.longitude - b.center.longitude) < 1e-6 && qAbs(a.zoom - b.zoom) < 1e-6;
}

void pressEscape(QWidget *widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// A live map screen on the demo platform, signed in as the demo manager,
// whose platform client reads a session the test can end.
class LiveMapScreenTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        fleet().setPushInterval(0ms);
        ASSERT_TRUE(cacheDir.isValid());
        const DemoState::Session session = demo().signIn();
        sessionKey = session.key;
        *slot = session.key;
        keepAwakeHost.setMethodCallHandler([this](MethodCall call) -> QCoro::Task<QVariant> {
            return answerKeepAwake(this, std::move(call));
        });
    }

    static QCoro::Task<QVariant> answerKeepAwake(LiveMapScreenTest *test, MethodCall call)
    {
        test->keepAwakeCalls.append(call.arguments.toBool());
        co_return QVariant();
    }

    static QCoro::Task<QVariant> refuseKeepAwake()
    {
        co_await QCoro::sleepFor(1ms);
        throw PlatformException(QStringLiteral("unavailable"),
                                QStringLiteral("No screen saver service."));
    }

    static DemoFleet &fleet() { return demo().state().feature<DemoFleet>(); }

    LiveMapScreenOptions options()
    {
        LiveMapScreenOptions options;
        options.basemap = &demoBasemap;
        options.tileCacheParent = cacheDir.path();
        options.keepAwake = &keepAwake;
        return options;
    }

    LiveMapScreen *open() { return open(options()); }

    LiveMapScreen *open(LiveMapScreenOptions screenOptions)
    {
        api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        inputs.onAuthExpired = [this] { ++authExpired; };
        screen = new LiveMapScreen(std::move(inputs), std::move(screenOptions));
        screen->resize(1280, 800);
        screen->show();
        return screen;
    }

    void TearDown() override
    {
        delete screen.data();
        delete api.data();
        // The screen's last release must reach the host before the claims
        // of this test go: a change of another owner runs after it.
        QObject drain;
        try {
            awaitTask(keepAwake.release(&drain));
        } catch (const AppException &) { }
    }

    // The whole fleet of `count` assets is in, and each one with a position
    // is a marker or part of a cluster.
    static bool fleetShown(LiveMapScreen &screen, int count)
    {
        const bool loaded = awaitCondition(
            [&] {
                return screen.map()->isVisible() && screen.state().data().assets().size() == count
                    && positionedAssets(screen) > count / 2;
            },
            kFleetLimit);
        // Positions found through tags may come after the first fit.
        return loaded && screen._fitAll() && shownAssets(screen) == positionedAssets(screen);
    }

    QTemporaryDir cacheDir;
    std::shared_ptr<std::optional<QString>> slot = std::make_shared<std::optional<QString>>();
    QString sessionKey;
    UiEngine engine;
    MethodChannel keepAwakeHost {MapKeepAwake::kChannelName, MethodChannel::Side::Host, &engine};
    MapKeepAwake keepAwake;
    QList<bool> keepAwakeCalls;
    QPointer<LiveMapApi> api;
    QPointer<LiveMapScreen> screen;
    int authExpired = 0;
};

} // namespace

TEST_F(LiveMapScreenTest, theFleetShowsOnTheMapAndAStreamUpdateMovesAMarker)
{
    open();
    const QStringList visible = fleet().assetsOf({DemoFleet::kManagerClientId});
    ASSERT_TRUE(fleetShown(*screen, int(visible.size())))
        << shownAssets(*screen) << " of " << positionedAssets(*screen) << " in "
        << screen->state().data().assets().size() << " zoom " << screen->map()->camera().zoom;
    ASSERT_TRUE(awaitCondition([&] { return screen->state().data().live(); }, kFleetLimit));

    // Far from the rest of the fleet, so that the asset has a marker of its own.
    const QString id = visible.first();
    fleet().pushToStreams(moved(id, -42.88, 147.33));
    ASSERT_TRUE(awaitCondition(
        [&] {
            const auto asset = screen->state().data().assetById(id);
            return asset && asset->latitude() && qAbs(*asset->latitude() - -42.88) < 1e-6;
        },
        kFleetLimit));
    // Into view: markers are drawn only for what the view shows.
    ASSERT_TRUE(screen->_fitAll());
    const auto marker = markerOf(*screen, id);
    ASSERT_TRUE(marker);
    EXPECT_NEAR(marker->latitude, -42.88, 1e-6);
    EXPECT_NEAR(marker->longitude, 147.33, 1e-6);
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
    LiveMapScreenState &state = screen->state();
    awaitTask(state._toggleKeepAwake());
    ASSERT_TRUE(state.keepAwake());
    EXPECT_TRUE(keepAwake.isClaimed(state.keepAwakeToken()));
    EXPECT_TRUE(state.timersRunning());

    screen->hide();
    EXPECT_FALSE(state.active());
    EXPECT_FALSE(state.timersRunning());
    ASSERT_TRUE(awaitCondition([&] { return fleet().openStreamCount() == 0; }, kFleetLimit));
    ASSERT_TRUE(awaitCondition([&] { return !keepAwake.isClaimed(state.keepAwakeToken()); }));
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
    ASSERT_TRUE(awaitCondition([&] { return keepAwake.isClaimed(state.keepAwakeToken()); }));
    EXPECT_TRUE(state.keepAwake());
    EXPECT_EQ(keepAwakeCalls, (QList<bool> {true, false, true}));
}

TEST_F(LiveMapScreenTest, aRefusedKeepAwakeTurnsTheOptionOffAndSaysWhy)
{
    keepAwakeHost.setMethodCallHandler(
        [](MethodCall) -> QCoro::Task<QVariant> { return refuseKeepAwake(); });
    open();
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }));
    awaitTask(screen->state()._toggleKeepAwake());
    EXPECT_FALSE(screen->state().keepAwake());
    EXPECT_FALSE(screen->state().keepAwakeBusy());
    EXPECT_TRUE(screen->shownMessage().contains(QStringLiteral("No screen saver service.")))
        << screen->shownMessage().toStdString();
}

TEST_F(LiveMapScreenTest, aMinimisedWindowPausesTheMapButLosingFocusDoesNot)
{
    open();
    ASSERT_TRUE(awaitCondition([&] { return fleet().openStreamCount() == 1; }, kFleetLimit));
    LiveMapScreenState &state = screen->state();

    screen->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(awaitCondition([&] { return !state.appResumed(); }));
    EXPECT_FALSE(state.active());
    ASSERT_TRUE(awaitCondition([&] { return fleet().openStreamCount() == 0; }, kFleetLimit));

    screen->setWindowState(Qt::WindowNoState);
    screen->show();
    ASSERT_TRUE(awaitCondition([&] { return state.active(); }));
    // Another application taking the focus changes nothing.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    awaitTask(QCoro::sleepFor(50ms));
    EXPECT_TRUE(state.active());
}

TEST_F(LiveMapScreenTest, anExpiredSessionIsReportedOnceWhoeverSeesIt)
{
    open();
    ASSERT_TRUE(awaitCondition([&] { return screen->state().data().live(); }, kFleetLimit));

    demo().state().endSession(sessionKey);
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
    demo().state().feature<DemoTileKnobs>().failStatus = 503;
    open();
    ASSERT_TRUE(awaitCondition(
        [&] {
            return screen->shownMessage().contains(
                QStringLiteral("Map tiles could not load. Check your connection and try Refresh."));
        },
        kFleetLimit));
    EXPECT_TRUE(screen->map()->isVisible()) << "the map goes on without its tiles";

    screen->state()._refresh();
    EXPECT_FALSE(screen->state().tilesFailed());
}

TEST_F(LiveMapScreenTest, disposingClosesThePlatformClientAndOnlyATileClientOfItsOwn)
{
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

    delete screen.data();
    EXPECT_TRUE(api->isClosed());
    EXPECT_EQ(shared->closes, 0) << "a client handed in stays open for its other users";
}

TEST_F(LiveMapScreenTest, theRememberedViewIsSavedAfterTheLastChangeAndNeverForAFocusedTab)
{
    QTemporaryDir support;
    MapViewPreferencesStore store(
        demo().origin(), [](const MapViewScope &) { return QPointer<NativePreferencesSync>(); },
        [path = support.path()] { return readPath(path); });
    const auto scope = *AccountScope::make(demo().origin(), DemoPlatformFixture::kDemoManagerId,
                                           demo().origin());
    struct Case
    {
        const char *name;
        std::optional<MapFavouriteRef> focusedAsset;
        bool saved;
    };
    const QString focused = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
    const Case cases[] = {
        {"plain map", std::nullopt, true},
        {"focused asset", MapFavouriteRef(focused, DemoFleet::kManagerClientId), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        awaitTask(store.saveRemembered(scope, MapViewPreferences()));
        api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        inputs.viewStore = &store;
        inputs.focusedAsset = c.focusedAsset;
        inputs.verifyAccount = [scope] { return verifiedAs(scope); };
        screen = new LiveMapScreen(std::move(inputs), options());
        int captures = 0;
        MapViewPreferences view(DemoFleet::kManagerClientId);
        LiveMapScreenHooks hooks;
        hooks.captureView = [&]() -> std::optional<MapViewPreferences> {
            ++captures;
            return view;
        };
        screen->state().setHooks(hooks);
        screen->show();
        // Nothing is saved while the fleet loads.
        ASSERT_TRUE(awaitCondition(
            [&] {
                const LiveMapController &data = screen->state().data();
                return screen->state().rememberedMaySave() && data.bootstrap() && !data.loading();
            },
            kFleetLimit));

        // Three quick changes make one save, after the quiet interval.
        for (int i = 0; i < 3; ++i)
            screen->state()._viewChanged();
        awaitTask(QCoro::sleepFor(800ms));
        awaitTask(screen->state().rememberedSaved());
        EXPECT_EQ(captures, c.saved ? 1 : 0);
        const MapViewDocument document = awaitTask(store.load(scope));
        ASSERT_TRUE(document.remembered());
        EXPECT_EQ(document.remembered()->clientId().has_value(), c.saved);
        delete screen.data();
        delete api.data();
    }
}

TEST_F(LiveMapScreenTest, movingTheMapRemembersItsCameraForTheAccount)
{
    QTemporaryDir support;
    MapViewPreferencesStore store(
        demo().origin(), [](const MapViewScope &) { return QPointer<NativePreferencesSync>(); },
        [path = support.path()] { return readPath(path); });
    const auto scope = *AccountScope::make(demo().origin(), DemoPlatformFixture::kDemoManagerId,
                                           demo().origin());
    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
    LiveMapScreenInputs inputs;
    inputs.api = api;
    inputs.viewStore = &store;
    inputs.verifyAccount = [scope] { return verifiedAs(scope); };
    screen = new LiveMapScreen(std::move(inputs), options());
    screen->resize(1280, 800);
    screen->show();
    ASSERT_TRUE(awaitCondition(
        [&] {
            return screen->state().rememberedMaySave() && !screen->canvas().markers().isEmpty();
        },
        kFleetLimit));

    screen->map()->setCamera({LatLng {-27.47, 153.02}, 11});
    awaitTask(QCoro::sleepFor(800ms));
    awaitTask(screen->state().rememberedSaved());
    const MapViewDocument document = awaitTask(store.load(scope));
    ASSERT_TRUE(document.remembered());
    const MapViewPreferences::Fields &saved = document.remembered()->fields();
    ASSERT_TRUE(saved.centerLat && saved.centerLng && saved.zoom);
    EXPECT_NEAR(*saved.centerLat, -27.47, 1e-6);
    EXPECT_NEAR(*saved.centerLng, 153.02, 1e-6);
    EXPECT_DOUBLE_EQ(*saved.zoom, 11);
    // The screen saves once more as it goes: before its store does.
    delete screen.data();
}

TEST_F(LiveMapScreenTest, theFleetPanelsModesAreSavedWithTheViewAndComeBack)
{
    QTemporaryDir support;
    MapViewPreferencesStore store(
        demo().origin(), [](const MapViewScope &) { return QPointer<NativePreferencesSync>(); },
        [path = support.path()] { return readPath(path); });
    const auto scope = *AccountScope::make(demo().origin(), DemoPlatformFixture::kDemoManagerId,
                                           demo().origin());
    const auto openWith = [&](std::optional<MapViewPreferences> initialView) {
        api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        inputs.viewStore = &store;
        inputs.verifyAccount = [scope] { return verifiedAs(scope); };
        inputs.initialView = std::move(initialView);
        screen = new LiveMapScreen(std::move(inputs), options());
        screen->resize(1280, 800);
        screen->show();
        const bool ready = awaitCondition(
            [&] {
                return screen->state().rememberedMaySave() && !screen->state().applyingView()
                    && !screen->canvas().markers().isEmpty();
            },
            kFleetLimit);
        return ready ? qobject_cast<FleetPanel *>(screen->fleetPanel()) : nullptr;
    };
    const auto panelView = [](const FleetPanel *panel) {
        MapViewPreferences::Fields fields;
        panel->captureView(fields);
        return fields;
    };

    // The table sorted by name, downwards, and a collapsed list group.
    FleetPanel *panel = openWith(std::nullopt);
    ASSERT_TRUE(panel);
    panel->header()->findChild<CVIconButton *>(QStringLiteral("map-fleet-table-view"))->click();
    ASSERT_TRUE(panel->table());
    Q_EMIT panel->table()->sortRequested(QStringLiteral("name"));
    Q_EMIT panel->table()->sortRequested(QStringLiteral("name"));
    const auto header = std::find_if(
        panel->list()->rows().cbegin(), panel->list()->rows().cend(),
        [](const FleetListRow &row) { return row.kind == FleetListRow::Kind::header; });
    ASSERT_NE(header, panel->list()->rows().cend());
    const QString group = header->groupKey;
    panel->list()->toggleGroup(group);
    awaitTask(QCoro::sleepFor(800ms));
    awaitTask(screen->state().rememberedSaved());
    const MapViewDocument document = awaitTask(store.load(scope));
    ASSERT_TRUE(document.remembered());
    const MapViewPreferences saved = *document.remembered();
    EXPECT_TRUE(saved.fields().fleetTable);
    EXPECT_EQ(saved.fields().fleetSort, QStringLiteral("name"));
    EXPECT_FALSE(saved.fields().fleetSortAscending);
    EXPECT_EQ(saved.fields().collapsedAssetGroups, QStringList {group});
    delete screen.data();

    // The remembered view brings the presentation back, not the groups.
    panel = openWith(std::nullopt);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->state().tableView);
    EXPECT_EQ(panelView(panel).fleetSort, QStringLiteral("name"));
    EXPECT_FALSE(panelView(panel).fleetSortAscending);
    EXPECT_TRUE(panel->list()->collapsedGroups().keys().isEmpty());
    delete screen.data();

    // A tab's own view brings all of it back, the Status view too.
    MapViewPreferences::Fields tabView = saved.fields();
    tabView.statsMode = true;
    tabView.statuses = {QStringLiteral("active")};
    tabView.detailsWidth = 600;
    panel = openWith(MapViewPreferences(tabView));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->state().statisticsMode);
    EXPECT_EQ(panel->list()->collapsedGroups().keys(), QStringList {group});
    EXPECT_EQ(panelView(panel).statuses, QStringList {QStringLiteral("active")});
    EXPECT_EQ(panelView(panel).fleetSort, QStringLiteral("name"));
    // A saved details width holds within half the window less the sidebar.
    screen->state()._select(positionedAsset(*screen));
    ASSERT_TRUE(awaitCondition([&] { return screen->detailsPanel()->isVisible(); }));
    EXPECT_EQ(screen->detailsPanel()->width(), (1280 - 328) / 2);
    delete screen.data();
}

TEST_F(LiveMapScreenTest, anAccountKeepsOneSyncPerSessionUntilTheRegistryClears)
{
    QTemporaryDir support;
    QList<QPointer<LiveMapApi>> clients;
    LiveMapAccountSyncs syncs(
        demo().origin(),
        [&](const QString &session) {
            auto slot = std::make_shared<std::optional<QString>>(session);
            auto made = std::make_unique<LiveMapApi>(demo().origin(),
                                                     [slot] { return readSession(slot); });
            clients.append(made.get());
            return made;
        },
        [path = support.path()] { return readPath(path); });
    const auto scope = *AccountScope::make(demo().origin(), DemoPlatformFixture::kDemoManagerId,
                                           demo().origin());

    syncs.ensure(scope, sessionKey);
    const QPointer<NativePreferencesSync> first = syncs.resolve(scope);
    ASSERT_TRUE(first);
    EXPECT_EQ(syncs.current().value(), first);
    // A new sync starts its first round with the platform at once.
    ASSERT_TRUE(awaitCondition(
        [&] { return first && first->status().state == NativePreferencesSyncState::Synced; },
        kFleetLimit));
    syncs.ensure(scope, sessionKey);
    EXPECT_EQ(syncs.resolve(scope), first) << "the same session keeps its sync";
    EXPECT_EQ(clients.size(), 1);

    const DemoState::Session next = demo().signIn();
    syncs.ensure(scope, next.key);
    EXPECT_NE(syncs.resolve(scope), first);
    EXPECT_TRUE(first.isNull() || first->isClosed()) << "another session replaces the sync";
    ASSERT_EQ(clients.size(), 2);
    EXPECT_TRUE(clients[0].isNull() || clients[0]->isClosed());
    syncs.clear();
    EXPECT_FALSE(syncs.resolve(scope));
    EXPECT_FALSE(syncs.current().value());
    EXPECT_TRUE(clients[1].isNull() || clients[1]->isClosed());
}

TEST_F(LiveMapScreenTest, theAccountSyncIndicatorShowsAtTheTopRightWhileChangesWait)
{
    QTemporaryDir support;
    LiveMapAccountSyncs syncs(
        demo().origin(),
        [&](const QString &session) {
            auto slot = std::make_shared<std::optional<QString>>(session);
            return std::make_unique<LiveMapApi>(demo().origin(),
                                                [slot] { return readSession(slot); });
        },
        [path = support.path()] { return readPath(path); });
    const auto scope = *AccountScope::make(demo().origin(), DemoPlatformFixture::kDemoManagerId,
                                           demo().origin());
    syncs.ensure(scope, sessionKey);
    const QPointer<NativePreferencesSync> sync = syncs.resolve(scope);
    ASSERT_TRUE(awaitCondition(
        [&] { return sync && sync->status().state == NativePreferencesSyncState::Synced; },
        kFleetLimit));

    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
    LiveMapScreenInputs inputs;
    inputs.api = api;
    inputs.accountSync = &syncs.current();
    screen = new LiveMapScreen(std::move(inputs), options());
    screen->resize(1280, 800);
    screen->show();
    auto *place = screen->findChild<NativePreferencesSyncToolbarSlot *>();
    ASSERT_NE(place, nullptr);
    ASSERT_NE(place->indicator(), nullptr);
    EXPECT_FALSE(place->indicator()->isVisible()) << "nothing to report";

    NativePreferenceEntry change {QStringLiteral("favourite"), QStringLiteral("account:1001")};
    change.value = QJsonObject {{QStringLiteral("asset_id"), QStringLiteral("1001")},
                                {QStringLiteral("client_id"), QJsonValue()}};
    awaitTask(sync->applyChanges({change}));
    ASSERT_TRUE(awaitCondition([&] { return place->indicator()->isVisible(); }, kFleetLimit));
    // The indicator ends the map's toolbar.
    const QWidget *toolbar = screen->findChild<QWidget *>(QStringLiteral("map-toolbar"));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->isAncestorOf(place));
    EXPECT_EQ(place->geometry().right(), toolbar->rect().right());
    ASSERT_TRUE(fleetShown(*screen, int(fleet().assetsOf({DemoFleet::kManagerClientId}).size())));
    saveScreenshot(screen, QStringLiteral("fleetui-map-sync-indicator"));
    delete screen.data();
}

TEST_F(LiveMapScreenTest, anAssetPickedFromTheListOpensItsDetailsAndBackReturnsToTheListAndCamera)
{
    open();
    // Narrower than side by side: the details take the fleet list's place.
    screen->resize(1000, 700);
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*screen, fleetSize));
    LiveMapScreenState &state = screen->state();
    ASSERT_TRUE(awaitCondition([&] { return state.cameraPlaced(); }));
    const MapCamera before = screen->map()->camera();
    ASSERT_TRUE(screen->fleetPanel()->isVisible());

    const LiveMapAsset picked = positionedAsset(*screen);
    Q_EMIT screen->fleetPanel()->findChild<FleetSidebarList *>()->assetOpened(picked);
    MapAssetDetailsPanel *details = screen->detailsPanel();
    ASSERT_TRUE(awaitCondition([&] {
        const QPointF shown
            = onMap(*screen, picked.mapPosition()->latitude, picked.mapPosition()->longitude);
        return details->isVisible() && screen->map()->camera().zoom == 16
            && screen->canvas().rect().contains(shown.toPoint());
    }));
    EXPECT_EQ(details->assetId(), picked.id());
    EXPECT_FALSE(screen->fleetPanel()->isVisible());
    // The asset sits in the room the details leave, not under them.
    const QPointF shown
        = onMap(*screen, picked.mapPosition()->latitude, picked.mapPosition()->longitude);
    EXPECT_LT(shown.x(), details->mapTo(screen.data(), QPoint()).x());
    EXPECT_TRUE(details->shownTexts().contains(picked.reference()))
        << picked.reference().toStdString();
    EXPECT_EQ(state._localBackLabel(), QStringLiteral("Back to assets"));

    // The next asset in the list's order, then back to where the user was.
    const QList<LiveMapAsset> order = state.navigationAssets();
    const auto at = std::find_if(order.cbegin(), order.cend(),
                                 [&](const LiveMapAsset &a) { return a.id() == picked.id(); });
    ASSERT_TRUE(at != order.cend() && at + 1 != order.cend());
    const LiveMapAsset next = *(at + 1);
    details->findChild<CVIconButton *>(QStringLiteral("map-next-asset"))->click();
    ASSERT_TRUE(awaitCondition([&] { return details->assetId() == next.id(); }));
    EXPECT_EQ(state._localBackLabel(), QStringLiteral("Back to assets"))
        << "stepping from asset to asset keeps the way back";

    pressEscape(screen->map());
    ASSERT_TRUE(awaitCondition([&] {
        return !details->isVisible() && screen->fleetPanel()->isVisible()
            && sameCamera(screen->map()->camera(), before);
    }));
    EXPECT_FALSE(state.selectedId());
    EXPECT_EQ(state._localBackLabel(), QStringLiteral("Back to map"))
        << "the sidebar is the next thing back closes";
}

TEST_F(LiveMapScreenTest, theDetailsCounterStepsThroughTheFleetInThePanelsOrder)
{
    open();
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*screen, fleetSize));
    auto *panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
    ASSERT_TRUE(panel);
    // The list groups by category: its order is not the fleet's own.
    ASSERT_TRUE(awaitCondition([&] { return panel->shownOrder().size() == fleetSize; }));
    const QList<LiveMapAsset> order = panel->shownOrder();
    ASSERT_NE(idsOf(order), idsOf(screen->state().visibleAssets()));

    MapAssetDetailsPanel *details = screen->detailsPanel();
    auto *counter = details->findChild<QLabel *>(QStringLiteral("map-asset-counter"));
    Q_EMIT panel->list()->assetOpened(order.at(1));
    ASSERT_TRUE(awaitCondition([&] { return details->assetId() == order.at(1).id(); }));
    EXPECT_EQ(counter->text(), QStringLiteral("2 / %1").arg(fleetSize));
    details->findChild<CVIconButton *>(QStringLiteral("map-next-asset"))->click();
    ASSERT_TRUE(awaitCondition([&] { return details->assetId() == order.at(2).id(); }));
    EXPECT_EQ(counter->text(), QStringLiteral("3 / %1").arg(fleetSize));

    // Narrowing the panel narrows what the details count; an asset left
    // outside reads as such.
    const QString reference = order.at(2).reference();
    panel->header()->searchField()->edit()->setText(reference);
    ASSERT_TRUE(awaitCondition([&] { return panel->visibleAssets().size() < fleetSize; }));
    const qsizetype narrowed = panel->visibleAssets().size();
    ASSERT_TRUE(awaitCondition([&] {
        return counter->text().endsWith(QStringLiteral(" / ") + QString::number(narrowed));
    })) << counter->text().toStdString();
    panel->header()->searchField()->edit()->setText(QStringLiteral("no asset is called this"));
    ASSERT_TRUE(awaitCondition([&] { return counter->text() == QStringLiteral("– / 0"); }))
        << counter->text().toStdString();
}

TEST_F(LiveMapScreenTest, theDetailsHeaderStarsTheAssetAndOpensItsHistoryAndDirections)
{
    QTemporaryDir support;
    MapViewPreferencesStore store(
        demo().origin(), [](const MapViewScope &) { return QPointer<NativePreferencesSync>(); },
        [path = support.path()] { return readPath(path); });
    const auto scope = *AccountScope::make(demo().origin(), DemoPlatformFixture::kDemoManagerId,
                                           demo().origin());
    // The workspace around the map: its history tabs and the browser.
    QWidget window;
    QList<NativeHistoryTabRequest> histories;
    new NativeHistoryTabsScope({.open = nativeScopeAction<bool(const NativeHistoryTabRequest &)>(
                                    [&](const NativeHistoryTabRequest &request) {
                                        histories.append(request);
                                        return true;
                                    })},
                               &window);
    QList<QUrl> opened;
    bool browserWorks = true;
    LiveMapScreenOptions screenOptions = options();
    screenOptions.openUrl = [&](const QUrl &url) {
        opened.append(url);
        return browserWorks;
    };
    QStringList immobilisations;
    screenOptions.openImmobilisation
        = [&](const LiveMapAsset &asset, const LiveMapImmobilisation &state) {
              if (state.assetId() == asset.id() && state.canImmobilise())
                  immobilisations.append(asset.id());
          };
    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
    LiveMapScreenInputs inputs;
    inputs.api = api;
    inputs.viewStore = &store;
    inputs.verifyAccount = [scope] { return verifiedAs(scope); };
    screen = new LiveMapScreen(std::move(inputs), screenOptions, &window);
    window.resize(1280, 800);
    screen->setGeometry(0, 0, 1280, 800);
    window.show();
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*screen, fleetSize));
    const LiveMapAsset asset = positionedAsset(*screen);
    screen->state()._select(asset);
    MapAssetDetailsPanel *details = screen->detailsPanel();
    ASSERT_TRUE(awaitCondition([&] { return details->isVisible(); }));
    const auto button = [&](const char *key) {
        return details->findChild<CVIconButton *>(QString::fromLatin1(key));
    };

    // The star, once the account's favourites are known.
    ASSERT_TRUE(
        awaitCondition([&] { return button("asset-favourite")->isEnabled(); }, kFleetLimit));
    EXPECT_EQ(button("asset-favourite")->toolTip(), QStringLiteral("Add to favourites"));
    button("asset-favourite")->click();
    ASSERT_TRUE(awaitCondition([&] {
        return button("asset-favourite")->toolTip() == QStringLiteral("Remove from favourites")
            && button("asset-favourite")->isEnabled();
    }));
    const QList<MapFavouriteRef> stored = awaitTask(store.loadAllFavourites(scope));
    EXPECT_EQ(stored, (QList<MapFavouriteRef> {MapFavouriteRef(asset.id(), asset.clientId())}));

    // The asset can be immobilised: the workspace's sheet is offered.
    ASSERT_TRUE(awaitCondition([&] { return button("asset-immobiliser")->isVisible(); }));
    button("asset-immobiliser")->click();
    EXPECT_EQ(immobilisations, QStringList {asset.id()});
    // Seven buttons fit beside the title; a narrower panel puts them below.
    // The details fill their floating frame, which the user sizes.
    MapFloatingPanel *frame = screen->floatingPanels()->panel(MapFloatingPanelKind::details);
    ASSERT_TRUE(frame);
    const auto frameWidth = [&](int width) { frame->resize(width, frame->height()); };
    frameWidth(420);
    EXPECT_TRUE(details->headerInOneRow());
    frameWidth(300);
    EXPECT_FALSE(details->headerInOneRow());
    frameWidth(420);
    EXPECT_TRUE(details->headerInOneRow());
    awaitTask(QCoro::sleepFor(1000ms));
    saveScreenshot(&window, QStringLiteral("live-map-details-header-actions"));
    button("asset-favourite")->click();
    ASSERT_TRUE(awaitCondition([&] {
        return button("asset-favourite")->toolTip() == QStringLiteral("Add to favourites")
            && button("asset-favourite")->isEnabled();
    }));
    EXPECT_TRUE(awaitTask(store.loadAllFavourites(scope)).isEmpty());
    // The list's row carries the same star.
    FleetSidebarList *list = qobject_cast<FleetPanel *>(screen->fleetPanel())->list();
    list->click(list->rowOfKey(QStringLiteral("list-asset-") + asset.id()),
                FleetSidebarList::Zone::favourite);
    ASSERT_TRUE(awaitCondition([&] {
        return button("asset-favourite")->toolTip() == QStringLiteral("Remove from favourites");
    }));
    EXPECT_TRUE(screen->state().isFavourite(asset));

    // History in a new tab, then its trips and stops.
    EXPECT_EQ(button("asset-history")->toolTip(), QStringLiteral("Open history in new tab"));
    button("asset-history")->click();
    details->findChild<QPushButton *>(QStringLiteral("asset-trips-and-stops"))->click();
    ASSERT_EQ(histories.size(), 2);
    EXPECT_EQ(histories[0].assetId(), asset.id());
    EXPECT_EQ(histories[0].assetLabel(), mapAssetTitle(asset));
    EXPECT_EQ(histories[0].clientId(), std::optional<QString>(DemoFleet::kManagerClientId));
    EXPECT_EQ(histories[0].initialPanel(), HistoryPanelType::gauges);
    EXPECT_EQ(histories[1].initialPanel(), HistoryPanelType::tripsAndStops);

    // Directions to where the asset is, and a browser that will not open.
    button("asset-directions")->click();
    ASSERT_EQ(opened.size(), 1);
    const MapPosition &at = *asset.mapPosition();
    EXPECT_EQ(opened[0].toString(),
              QStringLiteral("https://www.google.com/maps/dir/?api=1&destination=%1,%2")
                  .arg(QString::number(at.latitude, 'g', QLocale::FloatingPointShortest),
                       QString::number(at.longitude, 'g', QLocale::FloatingPointShortest)));
    browserWorks = false;
    button("asset-directions")->click();
    EXPECT_TRUE(screen->shownMessage().contains(QStringLiteral("Could not open directions.")))
        << screen->shownMessage().toStdString();
    delete screen.data();
}

TEST_F(LiveMapScreenTest, aFollowedAssetStaysInViewAsItMovesUntilTheUserMovesTheMap)
{
    open();
    const QStringList visible = fleet().assetsOf({DemoFleet::kManagerClientId});
    ASSERT_TRUE(fleetShown(*screen, int(visible.size())));
    ASSERT_TRUE(awaitCondition([&] { return screen->state().data().live(); }, kFleetLimit));
    LiveMapScreenState &state = screen->state();

    // A tap on an asset's own marker (not a cluster's) opens it.
    const auto single
        = std::find_if(screen->canvas().markers().cbegin(), screen->canvas().markers().cend(),
                       [](const FleetMarker &m) { return m.members.size() == 1; });
    ASSERT_NE(single, screen->canvas().markers().cend());
    const LiveMapAsset asset = single->list[single->members.first()];
    const LatLng marker = single->position;
    screen->canvas().tapAt(onMap(*screen, marker.latitude, marker.longitude));
    ASSERT_TRUE(awaitCondition([&] { return screen->detailsPanel()->assetId() == asset.id(); }));
    EXPECT_EQ(state._localBackLabel(), QStringLiteral("Back to map")) << "not picked from the list";

    auto *follow
        = screen->detailsPanel()->findChild<CVIconButton *>(QStringLiteral("asset-follow-toggle"));
    follow->click();
    EXPECT_EQ(state.followedId(), asset.id());
    EXPECT_EQ(follow->toolTip(), QStringLiteral("Stop following asset"));
    const double zoom = screen->map()->camera().zoom;

    fleet().pushToStreams(moved(asset.id(), -42.88, 147.33));
    ASSERT_TRUE(awaitCondition(
        [&] {
            const LatLng centre = screen->map()->camera().center;
            const QPointF shown = onMap(*screen, -42.88, 147.33);
            return qAbs(centre.latitude - -42.88) < 2
                && screen->canvas().rect().contains(shown.toPoint());
        },
        kFleetLimit));
    EXPECT_DOUBLE_EQ(screen->map()->camera().zoom, zoom) << "following keeps the user's zoom";

    // Closing the details keeps following; stopping it leaves the camera.
    screen->detailsPanel()
        ->findChild<CVIconButton *>(QStringLiteral("asset-details-close"))
        ->click();
    EXPECT_FALSE(state.selectedId());
    EXPECT_EQ(state.followedId(), asset.id());
    state._stopFollowing();
    const MapCamera still = screen->map()->camera();
    fleet().pushToStreams(moved(asset.id(), -12.46, 130.84));
    ASSERT_TRUE(awaitCondition([&] {
        const auto moved = state.data().assetById(asset.id());
        return moved && moved->latitude() && qAbs(*moved->latitude() - -12.46) < 1e-6;
    }));
    awaitTask(QCoro::sleepFor(50ms));
    EXPECT_TRUE(sameCamera(screen->map()->camera(), still));
}

TEST_F(LiveMapScreenTest, theDetailsAreSetAgainOnlyWhenTheOpenAssetsRecordChanges)
{
    // The ages' own clock stays out of the way.
    LiveMapScreenOptions quiet = options();
    quiet.timings.ageTick = 1h;
    open(std::move(quiet));
    const QStringList visible = fleet().assetsOf({DemoFleet::kManagerClientId});
    ASSERT_TRUE(fleetShown(*screen, int(visible.size())));
    ASSERT_TRUE(awaitCondition([&] { return screen->state().data().live(); }, kFleetLimit));
    LiveMapScreenState &state = screen->state();
    const LiveMapAsset open = positionedAsset(*screen);
    const LiveMapAsset other = positionedAsset(*screen, 1);
    state._select(open);
    ASSERT_TRUE(awaitCondition([&] { return screen->detailsPanel()->assetId() == open.id(); }));

    // A text the details would overwrite if they were set again: what each
    // notification of the stream left it at is noted as it is told.
    auto *status
        = screen->detailsPanel()->findChild<QLabel *>(QStringLiteral("asset-details-status"));
    ASSERT_TRUE(status);
    status->setText(QStringLiteral("untouched"));
    QStringList seen;
    QObject::connect(&state, &LiveMapScreenState::changed, screen,
                     [&] { seen.append(status->text()); });

    fleet().pushToStreams(moved(other.id(), -42.88, 147.33));
    ASSERT_TRUE(awaitCondition([&] { return !seen.isEmpty(); }, kFleetLimit));
    // The update may reach the screen in more than one notification.
    EXPECT_TRUE(std::ranges::all_of(seen, [](const QString &text) { return text == u"untouched"; }))
        << "another asset's update leaves the details as they are: "
        << seen.join(u", ").toStdString();

    fleet().pushToStreams(moved(open.id(), -12.46, 130.84));
    ASSERT_TRUE(
        awaitCondition([&] { return seen.last() != QStringLiteral("untouched"); }, kFleetLimit));
    const std::optional<LiveMapAsset> updated = state.data().assetById(open.id());
    ASSERT_TRUE(updated);
    EXPECT_EQ(status->text(),
              QStringLiteral("Status: ")
                  + liveMapStatusLabel(updated->effectiveStatus(QDateTime::currentDateTimeUtc())));
    const auto *reported
        = screen->detailsPanel()->findChild<QLabel *>(QStringLiteral("asset-details-reported"));
    EXPECT_EQ(reported->text(), QStringLiteral("Last report: just now"));
}

TEST_F(LiveMapScreenTest, aNarrowWindowShowsTheListOverTheMapAndTheDetailsInASheet)
{
    open();
    // In a window of its own theme, to be seen in both.
    QWidget window;
    CVThemeScope *theme = CVThemeScope::attach(&window, CVThemeScopeData {});
    screen->setParent(&window);
    window.resize(600, 800);
    screen->setGeometry(0, 0, 600, 800);
    window.show();
    screen->show();
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*screen, fleetSize));
    LiveMapScreenState &state = screen->state();
    EXPECT_FALSE(screen->fleetPanel()->isVisible());
    ASSERT_TRUE(screen->attributionRow()->isVisible());

    auto *toggle = screen->findChild<QPushButton *>(QStringLiteral("map-list-toggle"));
    ASSERT_TRUE(toggle && toggle->isVisible());
    toggle->click();
    ASSERT_TRUE(screen->fleetPanel()->isVisible());
    EXPECT_EQ(screen->fleetPanel()->width(), 600);
    EXPECT_FALSE(screen->attributionRow()->isVisible()) << "the list covers the map";
    EXPECT_EQ(state._localBackLabel(), QStringLiteral("Back to map"));

    const LiveMapAsset picked = positionedAsset(*screen, 1);
    Q_EMIT screen->fleetPanel()->findChild<FleetSidebarList *>()->assetOpened(picked);
    MapAssetDetailsPanel *sheet = screen->detailsPanel();
    ASSERT_TRUE(awaitCondition([&] { return sheet->isVisible(); }));
    EXPECT_FALSE(screen->fleetPanel()->isVisible());
    EXPECT_EQ(sheet->geometry(), QRect(0, 800 - 432, 600, 432)) << "0.54 of the height";
    EXPECT_EQ(screen->attributionRow()->geometry().bottom(), 800 - 432 - 8 - 1);
    // The asset shows above the sheet.
    ASSERT_TRUE(awaitCondition([&] {
        const QPointF shown
            = onMap(*screen, picked.mapPosition()->latitude, picked.mapPosition()->longitude);
        return shown.y() < sheet->geometry().top() && shown.y() > 0;
    }));
    awaitTask(QCoro::sleepFor(1000ms));
    saveScreenshot(screen, QStringLiteral("live-map-narrow-details-light"));
    CVThemeScopeData dark;
    dark.theme = CVTheme::dark;
    theme->setData(dark);
    ASSERT_TRUE(awaitCondition([&] { return screen->dark(); }));
    awaitTask(QCoro::sleepFor(1000ms));
    saveScreenshot(screen, QStringLiteral("live-map-narrow-details-dark"));

    // Dragging the handle resizes the sheet; a drag of a few pixels does not.
    QWidget *handle = sheet->findChild<QWidget *>(QStringLiteral("asset-sheet-handle"));
    ASSERT_TRUE(handle && handle->isVisible());
    const auto dragTo = [&](int y) {
        const QPointF global = screen->mapToGlobal(QPointF(300, y));
        QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(global), global, Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
    };
    dragTo(800 - 436);
    EXPECT_EQ(sheet->height(), 432);
    dragTo(800 - 600);
    EXPECT_EQ(sheet->geometry(), QRect(0, 200, 600, 600));
    dragTo(0);
    EXPECT_EQ(sheet->height(), int(800 * screen->geometry().sheetMaxExtent()))
        << "0.92 of the height at most, clear of the toolbar";
    EXPECT_LE(sheet->height(), 736);

    // Back from the sheet returns to the list the asset came from.
    pressEscape(screen->map());
    ASSERT_TRUE(awaitCondition([&] { return screen->fleetPanel()->isVisible(); }));
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(LiveMapScreenTest, aSuperusersPlainMapStartsOnTheFavouritesOfEveryClient)
{
    QTemporaryDir support;
    MapViewPreferencesStore store(
        demo().origin(), [](const MapViewScope &) { return QPointer<NativePreferencesSync>(); },
        [path = support.path()] { return readPath(path); });
    const auto scope
        = *AccountScope::make(demo().origin(), DemoPlatformFixture::kDemoAdminId, demo().origin());
    const QString mine = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
    const QString theirs = fleet().assetsOf({DemoFleet::kSearchableClientId}).first();
    awaitTask(store.setFavourite(scope, mine, DemoFleet::kManagerClientId, true));
    awaitTask(store.setFavourite(scope, theirs, DemoFleet::kSearchableClientId, true));
    *slot = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;

    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
    LiveMapScreenInputs inputs;
    inputs.api = api;
    inputs.viewStore = &store;
    inputs.verifyAccount = [scope] { return verifiedAs(scope); };
    screen = new LiveMapScreen(std::move(inputs), options());
    screen->resize(1280, 800);
    screen->show();
    LiveMapScreenState &state = screen->state();
    const auto shownIds = [&] {
        QStringList ids;
        for (const LiveMapAsset &asset : state.visibleAssets())
            ids.append(asset.id());
        ids.sort();
        return ids;
    };
    QStringList starred {mine, theirs};
    starred.sort();
    ASSERT_TRUE(awaitCondition([&] { return shownIds() == starred; }, kFleetLimit))
        << shownIds().join(u',').toStdString();
    EXPECT_TRUE(state.allClientFavourites());
    EXPECT_FALSE(state.data().running()) << "the live fleet waits while favourites show";
    EXPECT_EQ(fleet().openStreamCount(), 0);
    ASSERT_TRUE(awaitCondition([&] { return shownAssets(*screen) == 2; }));

    // The panel lists what the map shows, and says how to leave it.
    auto *panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
    ASSERT_TRUE(awaitCondition([&] {
        QStringList listed = idsOf(panel->visibleAssets());
        listed.sort();
        return listed == starred;
    })) << idsOf(panel->visibleAssets()).join(u',').toStdString();
    auto *chip = panel->header()->findChild<QWidget *>(QStringLiteral("map-active-favourites"));
    auto *toggle
        = panel->header()->findChild<QPushButton *>(QStringLiteral("map-fleet-favourites"));
    ASSERT_TRUE(chip && toggle);
    EXPECT_TRUE(chip->isVisible());
    EXPECT_TRUE(toggle->isVisible() && toggle->isChecked());
    EXPECT_EQ(chip->findChild<QLabel *>()->text(), QStringLiteral("Favourites · All clients"));
    // How fresh the favourites are, not the paused live fleet.
    ASSERT_TRUE(awaitCondition([&] {
        return panel->freshnessStrip()->content().text.startsWith(QStringLiteral("Favourites"));
    })) << panel->freshnessStrip()->content().text.toStdString();
    awaitTask(QCoro::sleepFor(1000ms));
    saveScreenshot(screen, QStringLiteral("live-map-favourites-all-clients"));

    // Leaving them without a client to go back to shows every client.
    chip->findChild<CVIconButton *>(QStringLiteral("map-active-favourites-clear"))->click();
    ASSERT_TRUE(awaitCondition([&] { return !state.allClientFavourites(); }));
    ASSERT_TRUE(awaitCondition(
        [&] { return state.data().allClients() && state.visibleAssets().size() > 2; }, kFleetLimit))
        << state.data().assets().size();
    ASSERT_TRUE(awaitCondition([&] { return panel->visibleAssets().size() > 2; }));
    EXPECT_FALSE(chip->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    awaitTask(QCoro::sleepFor(1000ms));
    saveScreenshot(screen, QStringLiteral("live-map-favourites-left"));
    // And back in through the switch.
    toggle->click();
    ASSERT_TRUE(awaitCondition([&] { return state.allClientFavourites(); }));
    ASSERT_TRUE(awaitCondition([&] { return panel->visibleAssets().size() == 2; }, kFleetLimit));
    // The screen saves once more as it goes: before its store does.
    delete screen.data();
}

// The whole road: a signed-in user's workspace, where the dashboard's map
// link opens a native map tab showing the fleet.
class LiveMapTabTest : public LiveMapScreenTest
{
protected:
    void SetUp() override
    {
        LiveMapScreenTest::SetUp();
        keychain = new KeychainSecureStorage(
            nullptr, QStringLiteral("corvessen-map-") + QUuid::createUuid().toString(QUuid::Id128));
        engine.registerPlugin(keychain);
        const DemoState::Session session = demo().signIn();
        *slot = session.key;
        for (const QNetworkCookie &cookie : demo().sessionCookies(session))
            ASSERT_TRUE(awaitTask(primaryCookieStore().setCookie(cookie, platformUrl("/"))));
    }

    void TearDown() override
    {
        delete shell.data();
        awaitTask(primaryCookieStore().deleteCookie(QNetworkCookie("sessionid"),
                                                    platformUrl(QStringLiteral("/"))));
        LiveMapScreenTest::TearDown();
    }

    LiveMapTabContext context()
    {
        LiveMapTabContext context;
        context.platformOrigin = platformUrl(QStringLiteral("/"));
        context.readSession = [slot = slot] { return readSession(slot); };
        context.onAuthExpired = [this] { ++authExpired; };
        context.screen = options();
        context.accountSync = accountSync;
        if (store) {
            const auto scope = *AccountScope::make(
                demo().origin(), DemoPlatformFixture::kDemoManagerId, demo().origin());
            context.viewStore = store.get();
            context.verifyAccount = [scope] { return verifiedAs(scope); };
        }
        return context;
    }

    // Map tabs verify the account and keep their views from now on.
    void keepViews()
    {
        ASSERT_TRUE(support.isValid());
        store = std::make_unique<MapViewPreferencesStore>(
            demo().origin(), [](const MapViewScope &) { return QPointer<NativePreferencesSync>(); },
            [path = support.path()] { return readPath(path); });
    }

    WebviewShell *openShell(const QUrl &target)
    {
        WebviewShellOptions options;
        options.config = CorvessenConfig::fromBuild();
        options.targetUrl = target;
        options.nativeFeatures = true;
        options.nativeTabs = nativeFeatureTabs(liveMapTabBuilders([this] { return context(); }));
        options.onAuthExpired = [this] { ++authExpired; };
        options.accountSyncIndicator = headerIndicator;
        shell = new WebviewShell(std::move(options));
        shell->resize(1280, 800);
        shell->show();
        return shell;
    }

    LiveMapScreen *shownMap() const
    {
        const WebviewTab *tab = shell->state()->shownTab(WebviewShell::kViewId);
        if (!tab || !tab->native)
            return nullptr;
        WorkspaceRetainedTab *slot = shell->paneSurface()->retainedTab(tab->id);
        return slot && slot->content() ? slot->content()->findChild<LiveMapScreen *>() : nullptr;
    }

    QPointer<KeychainSecureStorage> keychain;
    QPointer<WebviewShell> shell;
    QTemporaryDir support;
    std::unique_ptr<MapViewPreferencesStore> store;
    ValueNotifier<QPointer<NativePreferencesSync>> *accountSync = nullptr;
    std::function<QWidget *(QWidget *workspace)> headerIndicator;
};

TEST_F(LiveMapTabTest, theWorkspaceHeaderShowsTheAccountSyncAndTheMapTabNoneOfItsOwn)
{
    QTemporaryDir syncFolder;
    LiveMapAccountSyncs syncs(
        demo().origin(),
        [&](const QString &session) {
            auto held = std::make_shared<std::optional<QString>>(session);
            return std::make_unique<LiveMapApi>(demo().origin(),
                                                [held] { return readSession(held); });
        },
        [path = syncFolder.path()] { return readPath(path); });
    accountSync = &syncs.current();
    headerIndicator = [&](QWidget *workspace) {
        return NativePreferencesSyncIndicator::forWorkspace(&syncs.current(), workspace);
    };
    openShell(platformUrl(QStringLiteral("/")));
    WebviewShellState &state = *shell->state();
    auto *indicator
        = qobject_cast<NativePreferencesSyncIndicator *>(shell->header()->accountSyncIndicator());
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(NativePreferencesSyncIndicatorScope::presentOf(shell->paneSurface()))
        << "no sync yet";

    const auto scope = *AccountScope::make(demo().origin(), DemoPlatformFixture::kDemoManagerId,
                                           demo().origin());
    syncs.ensure(scope, slot->value());
    const QPointer<NativePreferencesSync> sync = syncs.resolve(scope);
    ASSERT_TRUE(awaitCondition(
        [&] { return sync && sync->status().state == NativePreferencesSyncState::Synced; },
        kFleetLimit));
    EXPECT_TRUE(NativePreferencesSyncIndicatorScope::presentOf(shell->paneSurface()));
    openNativeMapTab(state);
    ASSERT_TRUE(awaitCondition([&] { return shownMap() != nullptr; }, kPageLimit));
    LiveMapScreen *map = shownMap();
    ASSERT_TRUE(fleetShown(*map, int(fleet().assetsOf({DemoFleet::kManagerClientId}).size())));

    NativePreferenceEntry change {QStringLiteral("favourite"), QStringLiteral("account:1001")};
    change.value = QJsonObject {{QStringLiteral("asset_id"), QStringLiteral("1001")},
                                {QStringLiteral("client_id"), QJsonValue()}};
    awaitTask(sync->applyChanges({change}));
    ASSERT_TRUE(awaitCondition([&] { return indicator->isVisible(); }, kFleetLimit));
    auto *place = map->findChild<NativePreferencesSyncToolbarSlot *>();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->indicator(), nullptr) << "the header shows the account's sync";
    EXPECT_EQ(indicator->colour(), shell->header()->model().foreground);
    EXPECT_EQ(indicator->accountLabel(), shell->header()->model().accountLabel);
    EXPECT_TRUE(shell->header()->rect().contains(
        indicator->mapTo(shell->header(), indicator->rect().center())));
    saveScreenshot(shell->header(), QStringLiteral("workspace-header-sync-indicator"));
    indicator->toggleMenu();
    ASSERT_TRUE(awaitCondition([&] { return indicator->isPopupOpen(); }));
    saveScreenshot(shell, QStringLiteral("workspace-sync-indicator-panel"));
    indicator->toggleMenu();

    // Signed out: the screens show their own again, which has nothing.
    syncs.clear();
    EXPECT_FALSE(NativePreferencesSyncIndicatorScope::presentOf(shell->paneSurface()));
    EXPECT_NE(place->indicator(), nullptr);
    EXPECT_FALSE(indicator->isVisible());
    delete shell.data();
}

TEST_F(LiveMapTabTest, theDashboardsMapLinkOpensANativeMapTabWithTheFleet)
{
    openShell(platformUrl(QStringLiteral("/")));
    WebviewShellState &state = *shell->state();
    ASSERT_TRUE(awaitCondition(
        [&] {
            const WebviewTab *tab = state.shownTab(WebviewShell::kViewId);
            // Links are taken over once the page has committed and its
            // sign-in exchange is over.
            return tab && tab->page && tab->status.url && tab->status.url->path() == u"/"
                && !tab->status.loading && tab->status.restorable
                && !tab->page->waitingForExchange();
        },
        kPageLimit));
    const QString pageId = state.shownTab(WebviewShell::kViewId)->id;
    state.tab(pageId)->page->webPage()->runJavaScript(
        QStringLiteral("document.querySelector('a[href=\"/map/\"]').click();"));

    ASSERT_TRUE(awaitCondition([&] { return shownMap() != nullptr; }, kPageLimit));
    LiveMapScreen *map = shownMap();
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*map, fleetSize));
    EXPECT_EQ(state.shownTab(WebviewShell::kViewId)->native->kind(), QStringLiteral("map"));
    ASSERT_TRUE(awaitCondition([&] { return fleet().openStreamCount() == 1; }, kFleetLimit));

    // An asset open, tiles in, then pictures for a person to look at.
    const LiveMapAsset picked = positionedAsset(*map);
    Q_EMIT map->fleetPanel()->findChild<FleetSidebarList *>()->assetOpened(picked);
    ASSERT_TRUE(awaitCondition([&] { return map->detailsPanel()->isVisible(); }));
    awaitTask(QCoro::sleepFor(1500ms));
    saveScreenshot(shell, QStringLiteral("live-map-tab-light"));
    platformTheme().setValue(CVTheme::dark);
    ASSERT_TRUE(awaitCondition([&] { return map->dark(); }));
    awaitTask(QCoro::sleepFor(1500ms));
    saveScreenshot(shell, QStringLiteral("live-map-tab-dark"));
    platformTheme().setValue(CVTheme::light);

    // The tab's own back returns to the list the asset was picked from.
    const QString mapTabId = state.shownTab(WebviewShell::kViewId)->id;
    ASSERT_TRUE(awaitCondition([&] {
        const WebviewTab *tab = state.tab(mapTabId);
        return tab && tab->backAction && tab->backAction->label == u"Back to assets";
    }));
    QCoro::Task<bool> back = (*state.tab(mapTabId)->backAction->handler)();
    EXPECT_TRUE(awaitTask(std::move(back)));
    EXPECT_FALSE(map->detailsPanel()->isVisible());
    // The sidebar is what back closes next.
    ASSERT_TRUE(awaitCondition([&] {
        const WebviewTab *tab = state.tab(mapTabId);
        return tab && tab->backAction && tab->backAction->label == u"Back to map";
    }));

    // Back to the page: the hidden map lets its stream go.
    state.selectTab(pageId);
    ASSERT_TRUE(awaitCondition([&] { return fleet().openStreamCount() == 0; }, kFleetLimit));
    EXPECT_FALSE(map->state().active());
}

TEST_F(LiveMapTabTest, theTabsRequestKeepsTheCameraAndARestoredTabComesBackAtIt)
{
    keepViews();
    openShell(platformUrl(QStringLiteral("/")));
    WebviewShellState &state = *shell->state();
    openNativeMapTab(state);
    ASSERT_TRUE(awaitCondition([&] { return shownMap() != nullptr; }, kPageLimit));
    LiveMapScreen *map = shownMap();
    const QString tabId = state.shownTab(WebviewShell::kViewId)->id;
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*map, fleetSize));
    ASSERT_TRUE(awaitCondition([&] { return map->state().cameraPlaced(); }));

    const MapCamera moved {{-27.47, 153.02}, 11.5};
    map->map()->setCamera(moved);
    std::optional<NativeMapTabRequest> kept;
    ASSERT_TRUE(awaitCondition([&] {
        const WebviewTab *tab = state.tab(tabId);
        const auto *request = tab && tab->native ? tab->native->as<NativeMapTabRequest>() : nullptr;
        if (!request || !request->view || !request->view->hasCamera())
            return false;
        kept = *request;
        return qAbs(*request->view->fields().zoom - 11.5) < 1e-9;
    }));
    EXPECT_FALSE(kept->assetId || kept->assetIds || kept->siteId) << "still the whole fleet";
    EXPECT_NEAR(*kept->view->fields().centerLat, -27.47, 1e-9);
    EXPECT_NEAR(*kept->view->fields().centerLng, 153.02, 1e-9);

    // After a restart the tab is built again from the request it saved.
    const NativeMapTabRequest saved = NativeMapTabRequest::fromJson(kept->toJson());
    QWidget window;
    window.resize(1280, 800);
    QWidget *restored = liveMapTabBuilders([this] { return context(); }).requested(&window, saved);
    ASSERT_TRUE(restored);
    restored->resize(window.size());
    window.show();
    LiveMapScreen *again = restored->findChild<LiveMapScreen *>();
    ASSERT_TRUE(awaitCondition(
        [&] {
            return again->state().cameraPlaced() && !again->state().data().loading()
                && sameCamera(again->map()->camera(), moved);
        },
        kFleetLimit))
        << again->map()->camera().zoom;
    delete restored;
}

// On a wide window the map's toolbar sits in its tab's chip, where its
// controls work; a narrow strip or another tab gives it back to the map.
TEST_F(LiveMapTabTest, aWideMapTabDocksItsToolbarInItsChipAndGivesItBackWhenNarrowOrLeft)
{
    openShell(platformUrl(QStringLiteral("/")));
    WebviewShellState &state = *shell->state();
    ASSERT_TRUE(awaitCondition([&] { return state.shownTab(WebviewShell::kViewId) != nullptr; },
                               kPageLimit));
    const QString pageId = state.shownTab(WebviewShell::kViewId)->id;
    openNativeMapTab(state);
    ASSERT_TRUE(awaitCondition([&] { return shownMap() != nullptr; }, kPageLimit));
    LiveMapScreen *map = shownMap();
    const QString mapId = state.shownTab(WebviewShell::kViewId)->id;
    ASSERT_TRUE(fleetShown(*map, int(fleet().assetsOf({DemoFleet::kManagerClientId}).size())));
    MapToolbarController *toolbar = map->toolbar();
    QWidget *header = map->slot(LiveMapSlot::headerToolbar);
    ASSERT_TRUE(awaitCondition([&] { return toolbar->docked(); }, kFleetLimit));

    const auto docked = [&] {
        auto *target = shell->findChild<NativeMapTabToolbarTarget *>();
        const MapToolbarRow *row = toolbar->dockedToolbar();
        if (!target || !row || !row->isVisible() || header->isVisible())
            return false;
        const QWidget *box = row->parentWidget();
        return QRect(box->mapTo(shell->window(), QPoint()), box->size())
            == QRect(target->mapTo(shell->window(), QPoint()), target->size());
    };
    ASSERT_TRUE(awaitCondition(docked));
    auto *target = shell->findChild<NativeMapTabToolbarTarget *>();
    EXPECT_EQ(target->size(), QSize(224, 36));
    EXPECT_GE(target->parentWidget()->width(), 360) << "a wide tab";
    const auto *chip = static_cast<const QWidget *>(target->parentWidget());
    EXPECT_TRUE(chip->toolTip().contains(QStringLiteral(" · "))) << chip->toolTip().toStdString();

    // The controls act on the map from the chip.
    MapToolbarRow *row = toolbar->dockedToolbar();
    auto *options
        = qobject_cast<QAbstractButton *>(row->control(QStringLiteral("map-type-toggle")));
    ASSERT_NE(options, nullptr);
    options->click();
    ASSERT_TRUE(awaitCondition([&] { return toolbar->menu()->isVisible(); }));
    EXPECT_GT(toolbar->menu()->mapToGlobal(QPoint()).y(), options->mapToGlobal(QPoint()).y());
    awaitTask(QCoro::sleepFor(500ms));
    saveScreenshot(shell, QStringLiteral("map-toolbar-docked-menu"));
    options->click();
    ASSERT_TRUE(awaitCondition([&] { return !toolbar->menu()->isVisible(); }));
    auto *search
        = qobject_cast<QAbstractButton *>(row->control(QStringLiteral("map-search-toggle")));
    ASSERT_NE(search, nullptr);
    search->click();
    ASSERT_TRUE(awaitCondition([&] { return toolbar->searchExpanded(); }));
    awaitTask(QCoro::sleepFor(500ms));
    saveScreenshot(shell, QStringLiteral("map-toolbar-docked"));
    if (auto *bar = shell->findChild<WebviewTabsBar *>())
        saveScreenshot(bar, QStringLiteral("map-toolbar-docked-tab-strip"));

    // A strip too narrow for the whole placeholder: the map's header again.
    shell->resize(420, 800);
    ASSERT_TRUE(awaitCondition([&] { return !toolbar->docked() && header->isVisible(); }))
        << shell->width();
    EXPECT_FALSE(row->isVisible());
    shell->resize(1280, 800);
    ASSERT_TRUE(awaitCondition(docked));

    // Another tab: the placeholder goes; back on the map it docks again.
    state.selectTab(pageId);
    ASSERT_TRUE(awaitCondition(
        [&] { return !toolbar->docked() && !shell->findChild<NativeMapTabToolbarTarget *>(); }));
    EXPECT_FALSE(row->isVisible());
    EXPECT_FALSE(toolbar->menu()->isVisible());
    state.selectTab(mapId);
    ASSERT_TRUE(awaitCondition(docked));
}
