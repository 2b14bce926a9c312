#pragma once

// A live map screen of one demo account (the manager, the admin, ...) in a
// navigator, so that its sheets have somewhere to go, over a map view store
// whose account sync the test can swap.

#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/map_fleet_tree_view.h"
#include "app/fleet_panel/map_saved_views_sheet.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/toolbar/map_toolbar.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/platform_data/live_map_api.h"
#include "tests/app/live_map/screen/screen_test_inputs.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <stdexcept>

namespace live_map_scope_fixture {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

inline constexpr auto kClientScopeLimit = 20s;

inline TileUrlTemplate scopeTiles(const QString &, const LiveMapBootstrap &)
{
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString()
                           + u"/tiles/standard/{z}/{x}/{y}.png"_s);
}

// A screen of one demo account in a navigator, so that its sheets have
// somewhere to go, over a map view store whose account sync the test can
// swap.
class LiveMapClientScopeTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        fleet().setPushInterval(0ms);
        ASSERT_TRUE(cacheDir.isValid() && support.isValid());
    }

    void TearDown() override
    {
        delete navigator.data();
        delete api.data();
    }

    static DemoFleet &fleet() { return demo().state().feature<DemoFleet>(); }

    static MapViewPreferences viewOf(const QString &clientId, bool tree = false)
    {
        MapViewPreferences::Fields fields;
        fields.clientId = clientId;
        fields.fleetTree = tree;
        return MapViewPreferences(fields);
    }

    // Waits for the fleet unless `withFleet` is false (a view that leaves
    // none to show). `assetIds`: a tab of an asset set.
    void open(qint64 user, std::optional<MapViewPreferences> initialView = std::nullopt,
              std::optional<MapFavouriteRef> focusedAsset = std::nullopt, bool withFleet = true,
              std::optional<QStringList> assetIds = std::nullopt)
    {
        *slot = demo().signIn(user).key;
        scope = *AccountScope::make(demo().origin(), user, demo().origin());
        api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        inputs.viewStore = &store;
        inputs.verifyAccount = [scope = *scope] { return verifiedAs(scope); };
        inputs.initialView = std::move(initialView);
        inputs.focusedAsset = std::move(focusedAsset);
        inputs.assetIds = std::move(assetIds);
        if (amendInputs)
            amendInputs(inputs);
        LiveMapScreenOptions options;
        options.basemap = &scopeTiles;
        options.tileCacheParent = cacheDir.path();
        screen = new LiveMapScreen(std::move(inputs), options);
        navigator = new Navigator;
        root = navigator->push(new Route(u"/"_s, screen));
        navigator->resize(1280, 800);
        navigator->show();
        panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
        QObject::connect(panel, &FleetPanel::message, panel,
                         [this](const QString &text) { messages.append(text); });
        QObject::connect(&screen->state(), &LiveMapScreenState::message, panel,
                         [this](const QString &text) { messages.append(text); });
        ASSERT_TRUE(awaitCondition(
            [&] {
                const LiveMapScreenState &state = screen->state();
                return state.active() && state.accountScope() && !state.preferencesLoading()
                    && state.data().bootstrap() && !state.data().loading() && !state.applyingView()
                    && (!withFleet || !state.data().assets().isEmpty());
            },
            kClientScopeLimit));
    }

    // The client `clientId` is in force and its fleet is in, on the map and
    // in the panel.
    bool showsClient(const QString &clientId)
    {
        return awaitCondition(
            [&] {
                const LiveMapController &data = screen->state().data();
                if (data.selectedClientId() != clientId || data.loading() || data.switchingClient()
                    || data.assets().isEmpty())
                    return false;
                return std::all_of(
                    data.assets().cbegin(), data.assets().cend(),
                    [&](const LiveMapAsset &asset) { return asset.clientId() == clientId; });
            },
            kClientScopeLimit);
    }

    MapSavedViewsSheet *openSavedViews()
    {
        auto *button = qobject_cast<QAbstractButton *>(
            screen->toolbar()->toolbar()->control(u"map-saved-views"_s));
        if (!button)
            return nullptr;
        button->click();
        MapSavedViewsSheet *sheet = nullptr;
        const bool shown = awaitCondition(
            [&] {
                sheet = topSheet() ? topSheet()->findChild<MapSavedViewsSheet *>() : nullptr;
                return sheet && sheet->document() && !sheet->busy();
            },
            kClientScopeLimit);
        return shown ? sheet : nullptr;
    }

    QWidget *topSheet() const
    {
        return navigator->routes().size() > 1 ? navigator->currentRoute() : nullptr;
    }

    // The row of the tree whose accessible text begins with `label`.
    static int treeRow(MapFleetTreeView *tree, const QString &label)
    {
        for (int row = 0; row < tree->model()->rowCount(); ++row) {
            const QString text = tree->model()->item(row)->data(Qt::AccessibleTextRole).toString();
            if (text.startsWith(label + u','))
                return row;
        }
        return -1;
    }

    // What a test adds to the screen's inputs before it opens.
    std::function<void(LiveMapScreenInputs &)> amendInputs;
    QTemporaryDir cacheDir;
    QTemporaryDir support;
    // The account sync the store writes through; none by default.
    std::shared_ptr<QPointer<NativePreferencesSync>> sync
        = std::make_shared<QPointer<NativePreferencesSync>>();
    // Set, finding the sync fails with a plain standard exception.
    std::shared_ptr<bool> syncFault = std::make_shared<bool>(false);
    MapViewPreferencesStore store {demo().origin(),
                                   [sync = sync, fault = syncFault](const MapViewScope &) {
                                       if (*fault)
                                           throw std::runtime_error("no sync");
                                       return *sync;
                                   },
                                   [path = support.path()] { return readPath(path); }};
    std::optional<MapViewScope> scope;
    std::shared_ptr<std::optional<QString>> slot = std::make_shared<std::optional<QString>>();
    QPointer<LiveMapApi> api;
    QPointer<LiveMapScreen> screen;
    QPointer<Navigator> navigator;
    QCoro::Task<QVariant> root;
    FleetPanel *panel = nullptr;
    QStringList messages;
};

} // namespace live_map_scope_fixture
