#pragma once

// A live map screen over the demo platform, signed in as the demo manager,
// and the map tab of a signed-in workspace, for the tests of the screen.

#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/config/config.h"
#include "app/fleet_panel/fleet_freshness_strip.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/fleet_panel/map_fleet_table.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/history_tab.h"
#include "app/live_map/panels/live_map_floating_panels.h"
#include "app/live_map/panels/map_floating_panel.h"
#include "app/live_map/screen/live_map_account_syncs.h"
#include "app/live_map/screen/live_map_map_chrome.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/live_map_tab_builders.h"
#include "app/live_map/screen/map_asset_details_panel.h"
#include "app/live_map/toolbar/map_options_menu.h"
#include "app/live_map/toolbar/map_toolbar.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/map_engines/map_marker_style.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/map_preferences/native_preferences_sync_indicator.h"
#include "app/map_preferences/native_preferences_sync_toolbar_slot.h"
#include "app/native_features.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_status.h"
#include "app/platform_data/map_keep_awake.h"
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

namespace live_map_screen_fixture {

using namespace std::chrono_literals;

inline constexpr auto kPageLimit = 20s;
inline constexpr auto kFleetLimit = 15s;

inline QUrl platformUrl(const QString &pathAndQuery)
{
    return QUrl(CorvessenConfig::fromBuild().platformOrigin() + pathAndQuery);
}

// The demo platform's own tiles stand in for Mapbox.
inline TileUrlTemplate demoBasemap(const QString &style, const LiveMapBootstrap &)
{
    const QString demoStyle
        = style.startsWith(u"dark") ? QStringLiteral("dark") : QStringLiteral("standard");
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString()
                           + QStringLiteral("/tiles/") + demoStyle
                           + QStringLiteral("/{z}/{x}/{y}.png"));
}

inline QJsonObject moved(const QString &assetId, double latitude, double longitude)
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
inline std::optional<LatLng> markerOf(LiveMapScreen &screen, const QString &assetId)
{
    for (const FleetMarker &marker : screen.canvas().markers()) {
        if (marker.members.size() == 1 && marker.list[marker.members.first()].id() == assetId)
            return marker.position;
    }
    return std::nullopt;
}

// Every asset of the fleet that has a GPS position of its own.
inline int positionedAssets(LiveMapScreen &screen)
{
    const QList<LiveMapAsset> &assets = screen.state().data().assets();
    return int(std::count_if(assets.cbegin(), assets.cend(),
                             [](const LiveMapAsset &a) { return a.hasPosition(); }));
}

inline int shownAssets(LiveMapScreen &screen)
{
    int count = 0;
    for (const FleetMarker &marker : screen.canvas().markers())
        count += int(marker.members.size());
    return count;
}

// The first asset of the list's order that has a marker position.
inline LiveMapAsset positionedAsset(LiveMapScreen &screen, int skip = 0)
{
    for (const LiveMapAsset &asset : screen.state().visibleAssets()) {
        if (asset.mapPosition() && skip-- == 0)
            return asset;
    }
    return screen.state().data().assets().first();
}

// Where the point shows on the map now, in the map's own pixels.
inline QPointF onMap(LiveMapScreen &screen, double latitude, double longitude)
{
    return screen.map()->transform().toView(LatLng {latitude, longitude});
}

inline QStringList idsOf(const QList<LiveMapAsset> &assets)
{
    QStringList ids;
    for (const LiveMapAsset &asset : assets)
        ids.append(asset.id());
    return ids;
}

inline bool sameCamera(const MapCamera &a, const MapCamera &b)
{
    return qAbs(a.center.latitude - b.center.latitude) < 1e-6
        && qAbs(a.center.longitude - b.center.longitude) < 1e-6 && qAbs(a.zoom - b.zoom) < 1e-6;
}

// The texts of the labels `widget` shows, top to bottom.
inline QStringList shownTexts(const QWidget *widget)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>()) {
        if (label->isVisibleTo(widget) && !label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

// The follow banner's text, or the empty text while it is hidden.
inline QString followBannerText(LiveMapScreen &screen)
{
    const QWidget *banner = screen.mapChrome()->followBanner();
    const auto *text = banner->findChild<QLabel *>(QStringLiteral("map-follow-banner-text"));
    return banner->isVisible() && text ? text->text() : QString();
}

inline void pressEscape(QWidget *widget)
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

    static QCoro::Task<QVariant> refuseKeepAwake(QString message
                                                 = QStringLiteral("No screen saver service."))
    {
        co_await QCoro::sleepFor(1ms);
        throw PlatformException(QStringLiteral("unavailable"), message);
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

    // The demo account `userId` (the manager's by default) on the demo
    // platform, as a map verifies it.
    static AccountScope accountScope(qint64 userId = DemoPlatformFixture::kDemoManagerId)
    {
        return *AccountScope::make(demo().origin(), userId, demo().origin());
    }

    // Maps keep their views from now on, in a store of this test's own that
    // no account syncs.
    MapViewPreferencesStore &keepViews()
    {
        EXPECT_TRUE(support.isValid());
        store = std::make_unique<MapViewPreferencesStore>(
            demo().origin(), [](const MapViewScope &) { return QPointer<NativePreferencesSync>(); },
            [path = support.path()] { return readPath(path); });
        return *store;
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
    QTemporaryDir support;
    std::unique_ptr<MapViewPreferencesStore> store;
};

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
            const AccountScope scope = accountScope();
            context.viewStore = store.get();
            context.verifyAccount = [scope] { return verifiedAs(scope); };
        }
        return context;
    }

    WebviewShell *openShell(const QUrl &target)
    {
        WebviewShellOptions options;
        options.config = CorvessenConfig::fromBuild();
        options.targetUrl = target;
        options.nativeFeatures = true;
        options.nativeTabs = nativeFeatureTabs([this] { return context(); });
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
    ValueNotifier<QPointer<NativePreferencesSync>> *accountSync = nullptr;
    std::function<QWidget *(QWidget *workspace)> headerIndicator;
};

} // namespace live_map_screen_fixture
