/*
 * Drives the live map's asset actions against a demo platform: categories and sites set for a
 * selection, a drop on a category, the context menu and the asset settings page. The base fixture
 * signs in, builds a screen whose API and asset-control client read one shared session slot, and
 * waits until the fleet is listed. A derived fixture adds a window and a signed-in web page for
 * the settings screen. The tests compare the widgets and messages with what the demo platform
 * recorded. The later tests need no platform and check the rules of menus, pickers and settings
 * links on plain values.
 */
#include "app/asset_control/data/native_asset_control_api.h"
#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/boot/asset_settings_url.h"
#include "app/config/config.h"
#include "app/desktop/macos_app_bar.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/live_map/actions/asset_context_menu.h"
#include "app/live_map/actions/map_asset_actions_controller.h"
#include "app/live_map/actions/map_asset_settings.h"
#include "app/live_map/actions/map_category_picker.h"
#include "app/live_map/actions/map_selected_asset_actions.h"
#include "app/live_map/actions/map_site_picker.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/platform_data/live_map_api.h"
#include "app/webview/primary_web_document.h"
#include "app/webview/web_settings_screen.h"
#include "app/webview/webview_page.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/live_map/screen/screen_test_inputs.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/map/tile_map_widget.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/fleet_panel_routes.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QJsonArray>
#include <QMenu>
#include <QNetworkCookie>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The most one wait may take, not a pause: a wait ends as soon as its condition holds, so a high
// limit costs time only when a test fails.
constexpr auto kActionsLimit = 20s;

// Ignores what the bootstrap says about the basemap, so the tiles come from the demo platform. The
// parts in braces stay in the text for the tile template to fill in.
TileUrlTemplate actionsDemoTiles(const QString &, const LiveMapBootstrap &)
{
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString()
                           + QStringLiteral("/tiles/standard/{z}/{x}/{y}.png"));
}

// The slot is taken by value and captured by the reader, so it lives as long as the client does,
// and the session is read when a request needs it, not when the client is made.
QCoro::Task<std::unique_ptr<MapCategoryEditingRepository>>
assetControlClient(std::shared_ptr<std::optional<QString>> slot)
{
    std::unique_ptr<MapCategoryEditingRepository> made = std::make_unique<NativeAssetControlApi>(
        std::make_unique<LiveMapApi>(DemoPlatformFixture::instance().origin(),
                                     [slot] { return readSession(slot); }),
        QString::number(DemoPlatformFixture::kDemoManagerId));
    co_return made;
}

// A live map of the demo manager's fleet with native asset control.
class AssetActionsTest : public DemoPlatformTest
{
protected:
    // The order matters: the slot is filled before the API reads it, and adjust() runs before the
    // inputs are moved into the screen. The wait at the end lets a test click rows straight away.
    // If an assertion fails here, googletest skips the test's body but still calls TearDown.
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        fleet().setPushInterval(0ms);
        ASSERT_TRUE(cacheDir.isValid());
        *slot = demo().signIn().key;
        api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        inputs.assetControl = [slot = slot] { return assetControlClient(slot); };
        adjust(inputs);
        LiveMapScreenOptions options;
        options.basemap = &actionsDemoTiles;
        options.tileCacheParent = cacheDir.path();
        screen = new LiveMapScreen(std::move(inputs), options);
        screen->resize(1280, 800);
        screen->show();
        const qsizetype count = fleet().assetsOf({DemoFleet::kManagerClientId}).size();
        ASSERT_TRUE(awaitCondition(
            [&] {
                return screen->state().active() && screen->state().data().assets().size() == count
                    && list()->rowOfKey(u"list-asset-"_qs + managerAssets()[0]) >= 0;
            },
            kActionsLimit));
        controller = MapAssetActionsController::of(screen);
        ASSERT_TRUE(controller);
    }

    // The screen goes first, since it was given the API as a bare pointer. A QPointer is null for
    // an object never made or already gone, and deleting null does nothing, so this also works
    // after a SetUp that stopped early.
    void TearDown() override
    {
        delete screen.data();
        delete api.data();
    }

    // What a test adds to the screen's inputs.
    virtual void adjust(LiveMapScreenInputs &) { }

    static DemoFleet &fleet() { return demo().state().feature<DemoFleet>(); }
    static DemoFleetPanel &panel() { return demo().state().feature<DemoFleetPanel>(); }
    static QStringList managerAssets() { return fleet().assetsOf({DemoFleet::kManagerClientId}); }

    // The cast is not checked at run time: it relies on the screen's fleet panel being a
    // FleetPanel.
    FleetSidebarList *list() const
    {
        return static_cast<FleetPanel *>(screen->fleetPanel())->list();
    }

    // The control modifier lets the clicks add up to one selection. The row is looked up again for
    // each click, because the list may have been rebuilt since the last one.
    void select(const QStringList &ids)
    {
        for (const QString &id : ids)
            list()->click(list()->rowOfKey(u"list-asset-"_qs + id), FleetSidebarList::Zone::row,
                          Qt::ControlModifier);
    }

    // The groups of the list the asset shows under.
    QSet<QString> groupsOf(const QString &assetId) const
    {
        QSet<QString> groups;
        for (const FleetListRow &row : list()->rows()) {
            // Rows without an asset, such as group headers, are passed over. An asset can have a
            // row in several groups: one in categories 2 and 4 gives category:2 and category:4.
            if (row.asset && row.asset->id() == assetId)
                groups.insert(row.groupKey);
        }
        return groups;
    }

    // Triggers the entry without showing the menu. A failed assertion leaves only this helper, not
    // the test, which then stops at its own check that the picker came.
    void chooseFromSetMenu(const QString &action)
    {
        MapSelectedAssetActions *button = screen->findChild<MapSelectedAssetActions *>();
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled()) << button->toolTip().toStdString();
        QAction *entry = button->menu()->findChild<QAction *>(action);
        ASSERT_TRUE(entry);
        entry->trigger();
    }

    // The picker need not exist yet when the menu entry's trigger returns, so it is looked for
    // again and again until it is visible. The result is null if none was ever made.
    template<typename Picker> Picker *awaitPicker()
    {
        Picker *picker = nullptr;
        awaitCondition(
            [&] {
                picker = screen->findChild<Picker *>();
                return picker && picker->isVisible();
            },
            kActionsLimit);
        return picker;
    }

    // Removed with the fixture, which is destroyed after TearDown has deleted the screen that
    // keeps its tiles there.
    QTemporaryDir cacheDir;
    // Shared by the fixture, the API and the asset-control client, so they see the same session.
    // It holds no session until SetUp signs in.
    std::shared_ptr<std::optional<QString>> slot = std::make_shared<std::optional<QString>>();
    QPointer<LiveMapApi> api;
    QPointer<LiveMapScreen> screen;
    QPointer<MapAssetActionsController> controller;
};

TEST_F(AssetActionsTest, categoriesSetForThreeSelectedAssetsAreWrittenOnceAndListedAnew)
{
    const QStringList three = managerAssets().mid(0, 3);
    select(three);
    // In the order the list shows them, grouped by category.
    QStringList selected = controller->selectedIds();
    // Sorted as strings, so the comparison relies on managerAssets() giving its ids in that order
    // too.
    selected.sort();
    ASSERT_EQ(selected, three);
    if (screenshotsWanted()) {
        // The list follows the fleet once a second.
        awaitTask(QCoro::sleepFor(1500ms));
        QMenu *menu = screen->findChild<MapSelectedAssetActions *>()->menu();
        menu->popup(screen->findChild<MapSelectedAssetActions *>()->mapToGlobal(QPoint(0, 40)));
        awaitCondition([&] { return menu->isVisible(); });
        saveScreenshot(screen, u"asset-actions-selection"_qs);
        saveScreenshot(menu, u"asset-actions-set-menu"_qs);
        menu->hide();
    }

    chooseFromSetMenu(u"map-set-selected-categories"_qs);
    auto *picker = awaitPicker<MapCategoryPicker>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->windowTitle(), u"Set categories for 3 assets");
    EXPECT_FALSE(screen->findChild<MapSelectedAssetActions *>()->isEnabled())
        << "one dialog at a time";
    picker->findChild<QCheckBox *>(u"map-category-2"_qs)->setChecked(true);
    picker->findChild<QCheckBox *>(u"map-category-4"_qs)->setChecked(true);
    saveScreenshot(picker, u"asset-actions-category-picker"_qs);
    // Connected before the click, or a refresh that came early would be missed and the wait for it
    // below would run into its limit.
    bool refreshed = false;
    QObject::connect(controller, &MapAssetActionsController::assetsRefreshed, controller,
                     [&refreshed] { refreshed = true; });
    picker->findChild<QPushButton *>(u"map-category-apply"_qs)->click();

    ASSERT_TRUE(awaitCondition(
        [&] { return screen->shownMessage().contains(u"Categories updated."_qs); }, kActionsLimit))
        << screen->shownMessage().toStdString();
    // One request carries all three assets. This is asserted, not just expected, because the next
    // line reads the first entry.
    ASSERT_EQ(panel().bulkWrites.size(), 1);
    EXPECT_EQ(panel().bulkWrites[0].value("assets").toArray().size(), 3);
    ASSERT_TRUE(awaitCondition([&] { return refreshed; }, kActionsLimit));
    // The sets must be equal, not merely overlap: an asset still listed under one of its former
    // categories fails, which shows that the picker replaces categories instead of adding to them.
    const QSet<QString> wanted {u"category:2"_qs, u"category:4"_qs};
    EXPECT_TRUE(awaitCondition(
        [&] {
            return std::all_of(three.begin(), three.end(),
                               [&](const QString &id) { return groupsOf(id) == wanted; });
        },
        kActionsLimit));
    EXPECT_TRUE(screen->findChild<MapSelectedAssetActions *>()->isEnabled());
}

TEST_F(AssetActionsTest, aConflictingWriteShowsWhyAndLeavesTheDialogToCancel)
{
    // Makes the demo platform answer the bulk write with 409, the HTTP status for a conflict. It
    // is set before the picker opens so that the first save meets it.
    panel().failures.insert(DemoFleetPanel::kBulk, 409);
    select(managerAssets().mid(0, 2));
    chooseFromSetMenu(u"map-set-selected-categories"_qs);
    auto *picker = awaitPicker<MapCategoryPicker>();
    ASSERT_TRUE(picker);
    picker->findChild<QCheckBox *>(u"map-category-1"_qs)->setChecked(true);
    auto *apply = picker->findChild<QPushButton *>(u"map-category-apply"_qs);
    apply->click();
    ASSERT_TRUE(awaitCondition([&] { return picker->saveFailed(); }, kActionsLimit));
    EXPECT_EQ(picker->errorText(),
              u"These asset details changed. Reload the latest details before saving again.\n"
              u"Close and reopen categories to load the latest assignments before trying again.");
    saveScreenshot(picker, u"asset-actions-category-conflict"_qs);
    // After a conflict a new tick does not bring the apply button back: the picker still holds the
    // assignments it opened with, so cancelling and reopening is the way on.
    picker->findChild<QCheckBox *>(u"map-category-3"_qs)->setChecked(true);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(panel().bulkWrites.isEmpty());

    picker->findChild<QPushButton *>(u"map-category-cancel"_qs)->click();
    // Cancelling ends the controller's category context a little later, not within the click, so
    // it is waited for before the message is checked.
    ASSERT_TRUE(awaitCondition([&] { return !controller->categoryContextOpen(); }, kActionsLimit));
    EXPECT_FALSE(screen->shownMessage().contains(u"Categories updated."_qs));
}

TEST_F(AssetActionsTest, aSiteChosenForTheSelectionMovesThemAll)
{
    const QStringList two = managerAssets().mid(0, 2);
    select(two);
    chooseFromSetMenu(u"map-set-selected-site"_qs);
    auto *picker = awaitPicker<MapSitePicker>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->windowTitle(), u"Set site for 2 assets");
    auto *apply = picker->findChild<QPushButton *>(u"map-site-apply"_qs);
    // The two sit at different depots: nothing is chosen yet.
    EXPECT_FALSE(apply->isEnabled());
    saveScreenshot(picker, u"asset-actions-site-picker"_qs);
    picker->findChild<QRadioButton *>(u"map-site-112"_qs)->setChecked(true);
    apply->click();
    ASSERT_TRUE(awaitCondition([&] { return screen->shownMessage().contains(u"Site updated."_qs); },
                               kActionsLimit));
    // Read from the demo platform's own record, not from the list, so this shows that the write
    // arrived there for both assets.
    for (const QString &id : two)
        EXPECT_EQ(fleet().asset(id).value("site_id").toInt(), 112);
}

TEST_F(AssetActionsTest, anAssetDroppedOnACategoryKeepsItsOtherCategories)
{
    const QString id = managerAssets()[0];
    const QSet<QString> before = groupsOf(id);
    // Without this the test could pass on a drop that did nothing, since the expected groups would
    // equal the earlier ones.
    ASSERT_FALSE(before.contains(u"category:3"_qs));
    const QStringList dropped {id};
    // The message shows once the write is made, while the map reloads what
    // changed, for a while of its own: it is looked for as the drop goes on.
    auto drop = controller->_setAssetCategories(dropped, u"3"_qs, u"Plant"_qs);
    EXPECT_TRUE(awaitCondition(
        [&] { return screen->shownMessage().contains(u"Added to Plant."_qs); }, kActionsLimit))
        << screen->shownMessage().toStdString();
    // A QCoro task starts running when it is called, so the write was already under way during the
    // wait above. Here the rest of the drop is seen to its end.
    awaitTask(std::move(drop), kActionsLimit);
    // A drop adds where the picker replaces: an asset listed under category:2 ends under
    // category:2 and category:3.
    QSet<QString> after = before;
    after.insert(u"category:3"_qs);
    EXPECT_TRUE(awaitCondition([&] { return groupsOf(id) == after; }, kActionsLimit));
    EXPECT_EQ(panel().bulkWrites.size(), 1);

    // A category the map's metadata does not know is named by the editing
    // session as soon as it opens.
    fleet().updateAsset(managerAssets()[1],
                        {{"categories", QJsonArray {QJsonObject {{"id", 6}, {"name", "Cranes"}}}}});
    // A third asset, neither the one dropped before nor the one that was just given the category,
    // so its drop is a change of its own.
    const QString other = managerAssets()[2];
    const QStringList cranes {other};
    awaitTask(controller->_setAssetCategories(cranes, u"6"_qs, u"Cranes"_qs), kActionsLimit);
    EXPECT_TRUE(awaitCondition(
        [&] {
            // The row is below zero while the header is not listed, so it is tested before it is
            // used as an index.
            const int row = list()->rowOfKey(u"group-header-category:6"_qs);
            return row >= 0 && list()->rows().at(row).header->label == u"Cranes";
        },
        kActionsLimit));
}

TEST_F(AssetActionsTest, theAssetMenuActsOnceAndClosesWhenTheMapPauses)
{
    const QString id = managerAssets()[0];
    // A copy of the asset, so the position compared with the clipboard below is the one the menu
    // was opened with, even if the fleet has moved on since.
    std::optional<LiveMapAsset> asset = screen->state().data().assetById(id);
    ASSERT_TRUE(asset && asset->mapPosition());
    select(managerAssets().mid(0, 3));
    controller->_assetContextMenu(*asset, screen->mapToGlobal(QPoint(300, 200)));
    QPointer<AssetContextMenu> menu = controller->openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(awaitCondition([&] { return menu->isVisible(); }));
    saveScreenshot(menu, u"asset-actions-context-menu"_qs);
    EXPECT_TRUE(menu->action(u"categories"_qs)->isEnabled());
    // A second menu waits for the first.
    controller->_assetContextMenu(*asset, QPoint());
    EXPECT_EQ(controller->openMenu(), menu.data());

    // Triggering an action from code does not close its menu as a user's click would, so the menu
    // is hidden by hand to finish the choice.
    menu->action(u"copy"_qs)->trigger();
    menu->hide();
    ASSERT_TRUE(awaitCondition([&] { return !controller->assetMenuOpen(); }));
    const MapPosition position = *asset->mapPosition();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              AssetContextMenu::locationText(position.latitude, position.longitude));
    EXPECT_TRUE(screen->shownMessage().contains(u"Location copied."_qs));

    // Emptied so that the text of the first copy cannot be taken for the outcome of the second
    // menu.
    QGuiApplication::clipboard()->clear();
    controller->_assetContextMenu(*asset, QPoint(10, 10));
    menu = controller->openMenu();
    ASSERT_TRUE(menu);
    menu->action(u"copy"_qs)->trigger();
    // The tab is hidden before the choice arrives: nothing is done.
    screen->hide();
    // The menu may be deleted or only hidden when the map pauses; the QPointer is null in the
    // first case, so both count as closed.
    ASSERT_TRUE(awaitCondition(
        [&] { return !controller->assetMenuOpen() && (!menu || !menu->isVisible()); }));
    // That nothing happens cannot be waited for as a condition, so a late copy is given a short
    // while to show itself.
    awaitTask(QCoro::sleepFor(50ms));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

// The same map with an opener of asset settings that shows the settings
// screen over a window of the test, as the boot screen shows it over the
// app, with the web pages signed in as the map's user.
class AssetSettingsTest : public AssetActionsTest
{
protected:
    // The window is made before the base SetUp builds the screen. Its plain first route stays at
    // the bottom, so a count of one route later means that the settings screen is gone.
    void SetUp() override
    {
        window = new Navigator;
        window->push(new Route(u"/"_qs, new QWidget));
        window->resize(1000, 700);
        window->show();
        AssetActionsTest::SetUp();
        // A session of the page's own beside the map's, so a test can end the page's sign-in while
        // the map stays signed in.
        pageSession = demo().signIn();
        for (const QNetworkCookie &cookie : demo().sessionCookies(pageSession))
            ASSERT_TRUE(awaitTask(primaryCookieStore().setCookie(cookie, demo().origin())));
    }

    // The window takes the web screen with it before the cookie goes. The cookie store does not
    // belong to the fixture, so the cookie is removed here, or it would still be there for a later
    // test.
    void TearDown() override
    {
        delete window.data();
        awaitTask(primaryCookieStore().deleteCookie(QNetworkCookie("sessionid"), demo().origin()));
        AssetActionsTest::TearDown();
    }

    // Called by the base SetUp before the screen is built. The lambda passes its work to a static
    // coroutine instead of being one: a coroutine lambda's captures stay in the closure, which may
    // be gone when it resumes, while parameters are kept in the coroutine's frame.
    void adjust(LiveMapScreenInputs &inputs) override
    {
        inputs.openAssetSettings = [this](QUrl settings, std::function<bool()> current) {
            return openSettings(this, std::move(settings), std::move(current));
        };
    }

    static QCoro::Task<> openSettings(AssetSettingsTest *test, QUrl settings,
                                      std::function<bool()> current)
    {
        // Noted before current() is asked, so the list also holds a request that came too late to
        // be shown.
        test->opened.append(settings);
        if (current())
            test->show(settings);
        co_return;
    }

    // Throws for a link that is not a proper asset settings link, before a route is pushed. The
    // QPointer turns null when the closed screen is destroyed, which is how the tests see it go.
    WebSettingsScreen *show(const QUrl &settings)
    {
        const CorvessenConfig config = CorvessenConfig::fromBuild();
        shown = new WebSettingsScreen(
            config, assetSettingsUrl(config, settings),
            [this] { ended.append(u"signInExpired"_qs); },
            [this] { ended.append(u"accountDeleted"_qs); });
        window->push(new Route(u"/asset-settings"_qs, new CVThemeHost(shown)));
        return shown;
    }

    // The asset's menu, once it shows.
    AssetContextMenu *menuOf(const QString &id)
    {
        const std::optional<LiveMapAsset> asset = screen->state().data().assetById(id);
        if (!asset)
            return nullptr;
        controller->_assetContextMenu(*asset, screen->mapToGlobal(QPoint(300, 200)));
        QPointer<AssetContextMenu> menu;
        // With an opener of settings among the inputs, the menu need not be there when the call
        // returns, so it is polled for. The QPointer keeps the result valid if a menu is deleted
        // between two looks.
        awaitCondition(
            [&] {
                menu = controller->openMenu();
                return menu && menu->isVisible();
            },
            kActionsLimit);
        return menu;
    }

    // The parameter hides the fixture's map screen of the same name.
    bool pageShows(WebSettingsScreen *screen, const QString &id) const
    {
        const QUrl page = demo().origin().resolved(QUrl(u"/asset_settings/?asset_id="_qs + id));
        return awaitCondition(
            [&] {
                // Both parts are needed: the address may already be the right one while the page
                // is still loading.
                const WebviewPageStatus status = screen->document()->page()->status();
                return !status.loading && status.url == page;
            },
            kActionsLimit);
    }

    QPointer<Navigator> window;
    DemoState::Session pageSession;
    QList<QUrl> opened;
    QPointer<WebSettingsScreen> shown;
    QStringList ended;
};

TEST_F(AssetSettingsTest, theAssetMenuOpensTheAssetsSettingsPageUntilItsCloseButton)
{
    const QString id = managerAssets()[0];
    QPointer<AssetContextMenu> menu = menuOf(id);
    ASSERT_TRUE(menu);
    QAction *settings = menu->action(u"settings"_qs);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->text(), u"Asset settings");
    saveScreenshot(menu, u"asset-actions-menu-settings"_qs);
    settings->trigger();
    menu->hide();

    ASSERT_TRUE(awaitCondition([&] { return bool(shown); }, kActionsLimit));
    // Exactly one request, and its link is relative: the opener resolves it, here through
    // assetSettingsUrl.
    EXPECT_EQ(opened, QList<QUrl> {QUrl(u"/asset_settings/?asset_id="_qs + id)});
    ASSERT_TRUE(pageShows(shown, id));
    auto *bar = shown->findChild<MacosAppBar *>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->title(), u"Asset settings");
    EXPECT_FALSE(bar->backButton()->isVisible()) << "it closes only its own way";
    QAbstractButton *close = shown->findChild<QAbstractButton *>(u"web-settings-close"_qs);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->toolTip(), u"Close asset settings");
    saveScreenshot(window, u"asset-settings-screen"_qs);

    close->click();
    // Closed means both that the route has left the window and that the screen itself has been
    // destroyed.
    EXPECT_TRUE(awaitCondition([&] { return window->routes().size() == 1 && !shown; }));
    // The close button is not one of the account's ends, so neither callback may have run.
    EXPECT_TRUE(ended.isEmpty());
}

TEST_F(AssetSettingsTest, theAccountsEndsCloseTheScreenOnceAndTellOnlyTheFirst)
{
    const QString id = managerAssets()[1];
    // The added zero makes the id one that is not accepted: 42 would become 042. The exception
    // comes before the push, so the window keeps its single route.
    EXPECT_THROW(show(QUrl(u"/asset_settings/?asset_id=0"_qs + id)), AssetSettingsFormatException);
    EXPECT_EQ(window->routes().size(), 1);

    // The page finds its session gone: sign in again.
    QPointer<WebSettingsScreen> screen = show(QUrl(u"/asset_settings/?asset_id="_qs + id));
    ASSERT_TRUE(pageShows(screen, id));
    // Ends the session on the platform alone. The page is not told and finds out when the refresh
    // below asks for it again.
    demo().state().endSession(pageSession.key);
    screen->document()->page()->refresh();
    ASSERT_TRUE(awaitCondition([&] { return !ended.isEmpty(); }, kActionsLimit));
    EXPECT_EQ(ended, QStringList {u"signInExpired"_qs});
    EXPECT_TRUE(awaitCondition([&] { return window->routes().size() == 1; }));

    // Both ends in a row: one close, and only the first is told.
    ended.clear();
    screen = show(QUrl(u"/asset_settings/?asset_id="_qs + id));
    window->push(new Route(u"/over-settings"_qs, new QWidget));
    // A reference into the page's options, so the page must still exist for the second call: the
    // first end may start the closing but not destroy the page on the spot. Both are called
    // directly, one right after the other, so that the second arrives before the closing is done.
    const WebviewShellOptions &events = screen->document()->page()->options().options;
    events.onAccountDeleted();
    events.onAuthExpired();
    EXPECT_EQ(ended, QStringList {u"accountDeleted"_qs});
    EXPECT_TRUE(awaitCondition([&] { return window->routes().size() == 1; }))
        << "what lay over the screen went with it";
}

TEST_F(AssetSettingsTest, theMenuOffersSettingsOnlyWhereAssetControlDoes)
{
    const QString id = managerAssets()[0];
    struct Case
    {
        const char *name;
        std::function<void()> knob;
        bool offered;
        // Whether the user sees a message. A refusal with 403 only leaves the entry out, while a
        // failure with 500 is also told.
        bool told;
    };
    // The case that shows a message stands last, because the message stays up for a while and a
    // quiet case after it could find it still showing.
    const Case cases[] = {
        {"offered", [] {}, true, false},
        {"none offered", [&id] { panel().withoutSettings.insert(id); }, false, false},
        {"not the account's to see",
         [] { panel().failures.insert(DemoFleetPanel::kAssetDetail, 403); }, false, false},
        {"failing", [] { panel().failures.insert(DemoFleetPanel::kAssetDetail, 500); }, false,
         true},
    };
    for (const Case &c : cases) {
        // The demo platform keeps its settings from one turn to the next, so each case begins by
        // clearing them.
        panel().withoutSettings.clear();
        panel().failures.clear();
        c.knob();
        QPointer<AssetContextMenu> menu = menuOf(id);
        ASSERT_TRUE(menu) << c.name;
        // An entry that is not offered is missing from the menu altogether, not greyed out, so the
        // lookup gives null.
        EXPECT_EQ(menu->action(u"settings"_qs) != nullptr, c.offered) << c.name;
        EXPECT_EQ(!screen->shownMessage().isEmpty(), c.told) << c.name;
        menu->hide();
        ASSERT_TRUE(awaitCondition([&] { return !controller->assetMenuOpen(); })) << c.name;
    }

    // Offered when the menu opened, gone when chosen.
    panel().failures.clear();
    // The last case left withoutSettings empty, so the entry is offered once more. Choosing it
    // asks the platform again, and that second answer decides.
    QPointer<AssetContextMenu> menu = menuOf(id);
    ASSERT_TRUE(menu && menu->action(u"settings"_qs));
    panel().withoutSettings.insert(id);
    menu->action(u"settings"_qs)->trigger();
    menu->hide();
    EXPECT_TRUE(awaitCondition(
        [&] {
            return screen->shownMessage().contains(
                u"You do not have permission to open asset settings."_qs);
        },
        kActionsLimit))
        << screen->shownMessage().toStdString();
    // The opener is not called at all after a refusal; it would have noted the link even without
    // showing a screen.
    EXPECT_TRUE(opened.isEmpty());
}

// An asset-control client that answers one detail, for what the platform
// should never send but another client might.
class OneDetail : public MapCategoryEditingRepository
{
public:
    // The flags belong to the test and are written through bare pointers, so they must outlive the
    // client.
    OneDetail(AssetControlDetail answer, bool *closed, bool *viewChanged, bool changesView)
        : m_answer(std::move(answer))
        , m_closed(closed)
        , m_viewChanged(viewChanged)
        , m_changesView(changesView)
    { }

    QCoro::Task<void> verifySession() override { co_return; }
    // The flag is written before the answer is given, so the view changes between the question and
    // the reply, which is the moment the caller has to check for.
    QCoro::Task<AssetControlDetail> detail(QString) override
    {
        *m_viewChanged = m_changesView;
        AssetControlDetail answer = m_answer;
        co_return answer;
    }
    // Not a coroutine, as it has no co_await or co_return, so it throws at the call itself. The
    // test below catches only AssetControlException, so a std::logic_error from here would fail
    // it.
    QCoro::Task<AssetControlEditorData> loadEditor(QString) override
    {
        throw std::logic_error("not asked");
    }
    QCoro::Task<AssetControlBulkOptions> loadBulkOptions(QList<AssetControlRevision>) override
    {
        throw std::logic_error("not asked");
    }
    QCoro::Task<AssetControlBulkResult> bulkMutate(QList<AssetControlRevision>, QString,
                                                   QJsonObject, std::optional<QString>) override
    {
        throw std::logic_error("not asked");
    }
    // Only notes that it was called; the test compares the note with whether a client was made.
    void close() override { *m_closed = true; }

private:
    AssetControlDetail m_answer;
    bool *m_closed;
    bool *m_viewChanged;
    bool m_changesView;
};

QCoro::Task<std::unique_ptr<MapCategoryEditingRepository>>
oneDetail(AssetControlDetail answer, bool *closed, bool *viewChanged, bool changesView)
{
    std::unique_ptr<MapCategoryEditingRepository> made
        = std::make_unique<OneDetail>(std::move(answer), closed, viewChanged, changesView);
    co_return made;
}

TEST(MapAssetSettingsTest, OnlyOneSettingsActionOfTheAskedAssetIsOffered)
{
    const auto action = [](const char *key, const char *path) {
        return AssetControlAction {QString::fromLatin1(key), u"Asset settings"_qs,
                                   QString::fromLatin1(path)};
    };
    const AssetControlAction settings = action("settings", "/asset_settings/?asset_id=42");
    const AssetControlAction web = action("web", "/asset-control-2/?asset_id=42");
    const auto detailOf = [](const QString &assetId, QList<AssetControlAction> actions) {
        AssetControlDetail detail;
        detail.asset.id = assetId;
        detail.actions = std::move(actions);
        return detail;
    };
    struct Case
    {
        const char *name;
        // The id that is asked for. The id inside the detail is set apart from it, so a case can
        // let the two differ.
        QString assetId;
        AssetControlDetail detail;
        bool changesView;
        // The action's path, or the failure's message.
        QString expected;
    };
    const QString unverifiable = u"Could not verify this asset’s settings action."_qs;
    // No settings action is not an error and gives an empty path, but two are refused even when
    // both are right, just like one that names asset 43 or has anything after the id. The web
    // action is passed over wherever it stands.
    const Case cases[] = {
        {"offered", u"42"_qs, detailOf(u"42"_qs, {web, settings}), false, settings.path},
        {"none offered", u"42"_qs, detailOf(u"42"_qs, {web}), false, QString()},
        {"not an asset", u"042"_qs, detailOf(u"42"_qs, {settings}), false,
         u"Choose a valid asset to open its settings."_qs},
        {"another asset's detail", u"42"_qs, detailOf(u"43"_qs, {settings}), false,
         u"The asset identity changed. Reload the fleet."_qs},
        {"two settings", u"42"_qs, detailOf(u"42"_qs, {settings, settings}), false, unverifiable},
        {"another asset's settings", u"42"_qs,
         detailOf(u"42"_qs, {action("settings", "/asset_settings/?asset_id=43")}), false,
         unverifiable},
        {"settings elsewhere", u"42"_qs,
         detailOf(u"42"_qs, {action("settings", "/asset_settings/?asset_id=42&next=/")}), false,
         unverifiable},
        {"the view changed meanwhile", u"42"_qs, detailOf(u"42"_qs, {settings}), true,
         u"The fleet view changed. Open asset settings again."_qs},
    };
    for (const Case &c : cases) {
        // New flags for each case, declared outside the try block so that they can still be read
        // after a failure.
        bool made = false;
        bool closed = false;
        bool viewChanged = false;
        const MapCategoryRepositoryFactory factory = [&] {
            made = true;
            return oneDetail(c.detail, &closed, &viewChanged, c.changesView);
        };
        QString outcome;
        try {
            // The last argument answers whether the view is still the same; it reads the flag when
            // called, so it sees a change made while the detail was being fetched.
            const std::optional<AssetControlAction> found = awaitTask(MapAssetSettings::loadAction(
                c.assetId, factory, [&viewChanged] { return !viewChanged; }));
            outcome = found ? found->path : QString();
        } catch (const AssetControlException &error) {
            outcome = error.message();
        }
        EXPECT_EQ(outcome, c.expected) << c.name;
        // Compared with made and not with true: where an id is refused before a client is made,
        // both stay false and there is nothing to close.
        EXPECT_EQ(closed, made) << c.name << ": the client is closed however it ends";
    }
}

} // namespace

TEST(AssetContextMenuTest, EntriesFollowTheAssetAndTheAccount)
{
    AssetContextMenuInputs plain;
    QStringList values;
    for (const AssetContextMenuEntry &entry : AssetContextMenu::entries(plain))
        values.append(entry.value);
    EXPECT_EQ(values,
              (QStringList {u"history"_qs, u"tripsAndStops"_qs, u"follow"_qs, u"favourite"_qs,
                            u"details"_qs, u"copy"_qs}));

    // Asset control puts its entry at place 5, just before the copy entry, which stays last. The
    // entries at 2 and 3 keep their places and change only their text and state.
    AssetContextMenuInputs followed {.followed = true, .favourite = true, .assetControl = true};
    const QList<AssetContextMenuEntry> entries = AssetContextMenu::entries(followed);
    EXPECT_EQ(entries[2], (AssetContextMenuEntry {u"follow"_qs, u"Stop following"_qs, true}));
    EXPECT_EQ(entries[3], (AssetContextMenuEntry {u"favourite"_qs, u"Remove favourite"_qs, false}));
    EXPECT_EQ(entries[5], (AssetContextMenuEntry {u"categories"_qs, u"Set categories…"_qs, false}));
    EXPECT_EQ(entries.last(), (AssetContextMenuEntry {u"copy"_qs, u"Copy location"_qs, false}));
    // Latitude comes first, and both numbers get six decimals however few were given: 151.2
    // becomes 151.200000.
    EXPECT_EQ(AssetContextMenu::locationText(-33.8688, 151.2), u"-33.868800, 151.200000");

    struct Case
    {
        qsizetype count;
        bool enabled;
        QString tooltip;
    };
    const QString up = u"Set categories or site for selected assets"_qs;
    // The two ends of the allowed range, 1 and 100, and the first count beyond each. At 0 the
    // button is off but keeps its usual tooltip; only 101 explains the limit.
    for (const Case &c :
         {Case {0, false, up}, Case {1, true, up}, Case {100, true, up},
          Case {101, false, u"Select up to 100 assets to set categories or a site."_qs}}) {
        EXPECT_EQ(MapSelectedAssetActions::enabledFor(c.count, true, false), c.enabled) << c.count;
        EXPECT_EQ(MapSelectedAssetActions::tooltipFor(c.count), c.tooltip);
    }
    // Three assets are within the limit, so it is the last argument alone that turns the button
    // off here.
    EXPECT_FALSE(MapSelectedAssetActions::enabledFor(3, true, true));
}

TEST(MapAssignmentPickerTest, SearchAndSaveErrorsReadAsTheUserExpects)
{
    // The text is split at white space and put in lower case, and the empty pieces between several
    // spaces are dropped.
    const QStringList terms = MapAssignmentPicker::searchTerms(u"  Fleet   A "_qs);
    EXPECT_EQ(terms, (QStringList {u"fleet"_qs, u"a"_qs}));
    // Each term has to be found, whatever the case: the first name has both fleet and a, while the
    // second has no a at all.
    EXPECT_TRUE(MapAssignmentPicker::matches(u"Heavy Fleet Assets"_qs, terms));
    EXPECT_FALSE(MapAssignmentPicker::matches(u"Fleet"_qs, terms));

    EXPECT_EQ(MapCategoryPicker::title(1), u"Set categories for 1 asset");
    EXPECT_EQ(MapCategoryPicker::explanation(3),
              u"These categories will replace the categories on all 3 selected assets. Empty "
              u"categories are also available.");
    // The error's own message comes first and the advice for its status follows on a new line.
    EXPECT_EQ(MapCategoryPicker::saveErrorOf(AssetControlException(u"No."_qs, {.statusCode = 403})),
              u"No.\nClose and reopen categories to check your current permissions.");
    // An expired session has advice of its own. With an empty message the text is that sentence
    // alone, without a blank line before it.
    EXPECT_EQ(
        MapSitePicker::saveErrorOf(AssetControlException(QString(), {.sessionExpired = true})),
        u"Sign in again before changing sites.");
    EXPECT_EQ(MapSitePicker::saveErrorOf(AssetControlException(u"Busy."_qs, {.conflict = true})),
              u"Busy.\nClose and reopen site assignment to load the latest allocations before "
              u"trying again.");
}

TEST(MapAssignmentPickerTest, AStaleContextClosesThePickerWithoutAResult)
{
    // Declared before the host, so it is destroyed after the host and the picker in it, which was
    // given its address.
    ValueNotifier<bool> active(true);
    QWidget host;
    host.show();
    bool applied = false;
    // A coroutine lambda that captures by reference, which holds because both the closure and the
    // flag live until the end of the test.
    const MapCategoryApply apply = [&applied](QStringList) -> QCoro::Task<> {
        applied = true;
        co_return;
    };
    // The task starts running at the call, so the picker is already a child of the host on the
    // next line, before anything awaits the task.
    QCoro::Task<std::optional<QStringList>> shown
        = showMapCategoryPicker(&host, &active, 1, {{u"7"_qs, u"Cranes"_qs}}, apply, {u"7"_qs});
    auto *picker = host.findChild<MapCategoryPicker *>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->selected(), QStringList {u"7"_qs});
    // Nobody presses a button here: the change of this value alone has to close the picker and
    // finish the task.
    active.setValue(false);
    // The result is an empty optional, which is not the same as an empty list: nothing was chosen,
    // rather than a choice of no categories.
    EXPECT_FALSE(awaitTask(std::move(shown)));
    EXPECT_FALSE(applied);
}
