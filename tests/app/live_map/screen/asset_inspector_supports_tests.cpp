// The asset inspector's tracker details and share link as a user reaches
// them on the live map, against the demo platform.

#include "app/asset_inspector/asset_address.h"
#include "app/asset_inspector/asset_photo.h"
#include "app/asset_inspector/asset_share_sheet.h"
#include "app/asset_inspector/asset_tracker_details_view.h"
#include "app/asset_inspector/cameras/native_cameras_panel.h"
#include "app/asset_inspector/immobilisation_sheet.h"
#include "app/asset_inspector/native_asset_inspector.h"
#include "app/live_map/actions/asset_context_menu.h"
#include "app/live_map/actions/map_asset_actions_controller.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/map_asset_details_panel.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/live_map/tools/map_tool_dialogs.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/map_keep_awake.h"
#include "app/widgets/cv_icon_button.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/asset_tracker_routes.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/immobilisation_routes.h"
#include "tools/demo_platform/routes/map_routes.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The time limit each wait in these tests passes to awaitCondition. The result is then asserted or
// expected, so a step that never happens fails at its own line.
constexpr auto kSupportsLimit = 15s;

// A plain function, since the screen options take its address as their basemap. Both arguments go
// unused, so whatever style is chosen draws the demo's standard tiles. The {z}, {x} and {y} marks
// stay in the text for the tile template to fill in.
TileUrlTemplate supportsDemoTiles(const QString &, const LiveMapBootstrap &)
{
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString()
                           + QStringLiteral("/tiles/standard/{z}/{x}/{y}.png"));
}

// The parameter is taken by value on purpose: a coroutine copies such a parameter into its own
// frame, where it outlives the caller's temporary. A reference could dangle by the time the
// awaiting side reads the result.
QCoro::Task<std::optional<QString>> supportsReadSession(std::optional<QString> session)
{
    co_return session;
}

// A live map screen under a navigator (sheets open over it), signed in as
// the demo manager.
class AssetInspectorSupportsTest : public DemoPlatformTest
{
protected:
    // The order matters. The demo's assets and cameras are arranged first, then the manager signs
    // in, and the screen is made last, so its first load already sees the arranged fleet. The
    // tests rely on the positions given here: select(0) is the asset with a photo, select(1) the
    // one with a camera, select(2) the one without an address.
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        fleet().setPushInterval(0ms);
        // A fatal failure here ends SetUp. GoogleTest then skips the test body but still runs
        // TearDown, which therefore has to cope with an api and a navigator that were never made.
        ASSERT_TRUE(cacheDir.isValid());
        // The first asset has a photo; the third no platform address.
        const QStringList ids = fleet().assetsOf({DemoFleet::kManagerClientId});
        fleet().updateAsset(ids.at(0), {{"image_main_url", "/asset-photos/" + ids.at(0) + ".png"}});
        // Only the second has a camera.
        demo().state().feature<DemoAssetTracker>().cameraAssets = QSet<QString> {ids.at(1)};
        // toObject() returns a copy, so removing the key changes nothing in the fleet until the
        // whole object is written back below. The latitude and longitude stay in it, because the
        // address lookup is built from them.
        QJsonObject location = fleet().asset(ids.at(2)).value("location").toObject();
        location.remove("address");
        fleet().updateAsset(ids.at(2), {{"location", location}});
        const QString session = demo().signIn().key;
        // The session key is captured by value: the api may call this reader long after SetUp and
        // its locals are gone.
        api = new LiveMapApi(demo().origin(), [session] { return supportsReadSession(session); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        LiveMapScreenOptions options;
        options.basemap = &supportsDemoTiles;
        options.tileCacheParent = cacheDir.path();
        options.keepAwake = &keepAwake;
        // Pointing the Mapbox host at the demo makes address lookups land on the demo's own
        // geocoding route, which records the requested paths that the address tests read back.
        options.mapboxApiHost = demo().origin().authority();
        screen = new LiveMapScreen(std::move(inputs), options);
        // The screen is the navigator's first route, and the sheets open in the same navigator.
        // That is why the tests search for sheets from the navigator and for details from the
        // screen's panel.
        navigator = new Navigator;
        root = navigator->push(new Route(QStringLiteral("/"), screen));
        navigator->resize(1280, 800);
        navigator->show();
    }

    // The navigator goes first, as the screen under it was handed a bare pointer to the api. Both
    // are held in QPointers that start out null, and deleting null does nothing, so this also
    // works after a SetUp that stopped early.
    void TearDown() override
    {
        delete navigator.data();
        delete api.data();
    }

    static DemoFleet &fleet() { return demo().state().feature<DemoFleet>(); }
    MapAssetDetailsPanel *details() const { return screen->detailsPanel(); }
    CVIconButton *shareButton() const
    {
        return details()->findChild<CVIconButton *>(QStringLiteral("asset-share-link"));
    }
    AssetTrackerDetailsView *trackerView() const
    {
        return details()->findChild<AssetTrackerDetailsView *>();
    }

    // Opens the details of the manager's asset at `index` of its fleet.
    QString select(int index)
    {
        // The asset is looked up in the screen's own data below, so the screen must be active and
        // have assets to show before that lookup can find anything.
        EXPECT_TRUE(awaitCondition(
            [&] { return screen->state().active() && !screen->state().visibleAssets().isEmpty(); },
            kSupportsLimit));
        const QString id = fleet().assetsOf({DemoFleet::kManagerClientId}).at(index);
        const std::optional<LiveMapAsset> asset = screen->state().data().assetById(id);
        // ASSERT_TRUE cannot be used in a function that returns a value, so this is only an
        // expectation, and the `if` below keeps an empty optional from being dereferenced.
        EXPECT_TRUE(asset.has_value());
        if (asset)
            screen->state()._select(*asset);
        // Comparing the id matters on a second select() in one test: the panel is already visible
        // then, but may still show the asset selected before.
        EXPECT_TRUE(awaitCondition(
            [&] { return details()->isVisible() && details()->assetId() == id; }, kSupportsLimit));
        return id;
    }

    // Looks the view up again on each call and answers false while it is absent or hidden, so it
    // can be polled from the moment of selection. Labels and values share one list of row texts,
    // so a serial number is found in the same way as a label.
    bool trackerShows(const QString &text) const
    {
        return trackerView() && trackerView()->isVisible()
            && trackerView()->rowTexts().contains(text);
    }

    // Members are destroyed after TearDown has run. The tile cache folder, the engine and the
    // keep-awake object, whose address the screen's options hold, therefore all outlive the
    // screen.
    QTemporaryDir cacheDir;
    UiEngine engine;
    MapKeepAwake keepAwake;
    QPointer<LiveMapApi> api;
    QPointer<LiveMapScreen> screen;
    QPointer<Navigator> navigator;
    QCoro::Task<QVariant> root;
};

} // namespace

TEST_F(AssetInspectorSupportsTest, TheTrackerDetailsLoadAndTheShareLinkFollowsThePage)
{
    const QString shareable = select(0);
    const QString serial = fleet().asset(shareable).value("serial_number").toString();
    // The serial number belongs to the selected asset alone, so seeing it proves that this asset's
    // details have arrived. The snapshot of rows below is taken only then. Otherwise the check
    // that a row is missing would pass on an empty list.
    ASSERT_TRUE(awaitCondition([&] { return trackerShows(serial); }, kSupportsLimit));
    const QStringList rows = trackerView()->rowTexts();
    EXPECT_TRUE(rows.contains(QStringLiteral("Tracker IMEI number")));
    EXPECT_TRUE(rows.contains(QStringLiteral("FMB920")));
    EXPECT_FALSE(rows.contains(QStringLiteral("ICCID"))) << "the manager is no superuser";
    ASSERT_TRUE(awaitCondition([&] { return shareButton()->isVisible(); }, kSupportsLimit));
    auto *photo = details()->findChild<AssetPhoto *>();
    // A visible photo widget does not yet mean a loaded picture: the image is fetched from the
    // demo, so the wait also asks for hasImage().
    ASSERT_TRUE(
        awaitCondition([&] { return photo->isVisible() && photo->hasImage(); }, kSupportsLimit));
    EXPECT_EQ(photo->toolTip(), QStringLiteral("View asset photo"));
    saveScreenshot(navigator, QStringLiteral("asset-inspector-tracker-details"));

    // The asset's menu offers the share link too, and opens the sheet.
    MapAssetActionsController *actions = MapAssetActionsController::of(screen);
    ASSERT_TRUE(actions);
    // Dereferencing the selection is allowed because select(0) has already waited for its details.
    // The menu is not read straight after this call but polled for, since it may open later.
    actions->_assetContextMenu(*screen->state().selectedAsset(),
                               navigator->mapToGlobal(QPoint(600, 300)));
    ASSERT_TRUE(awaitCondition([&] { return actions->openMenu(); }, kSupportsLimit));
    QAction *share = actions->openMenu()->action(QStringLiteral("share"));
    ASSERT_TRUE(share);
    // The action is taken from the menu while it is open and triggered once the menu is hidden, so
    // it has to outlive the hiding.
    actions->openMenu()->hide();
    share->trigger();
    ASSERT_TRUE(
        awaitCondition([&] { return navigator->findChild<AssetShareSheet *>(); }, kSupportsLimit));
    navigator->findChild<AssetShareSheet *>()
        ->findChild<CVIconButton *>(QStringLiteral("asset-share-close"))
        ->click();
    ASSERT_TRUE(
        awaitCondition([&] { return !navigator->findChild<AssetShareSheet *>(); }, kSupportsLimit));

    // The next asset's page offers no share action: no share button.
    const QString other = fleet().assetsOf({DemoFleet::kManagerClientId}).at(1);
    // Marked before select(1), because selecting the asset is what loads its page. Set any later,
    // the page could already have been answered with the share action in it.
    demo().state().feature<DemoAssetTracker>().unshareable.insert(other);
    select(1);
    const QString otherSerial = fleet().asset(other).value("serial_number").toString();
    ASSERT_TRUE(awaitCondition([&] { return trackerShows(otherSerial); }, kSupportsLimit));
    // Checked only after the second asset's serial number shows. The button was visible for the
    // first asset, so this proves that it follows the page and is not left over.
    EXPECT_FALSE(shareButton()->isVisible());
}

// Walks one link through its life: an empty list, a label, creation, the confirm question and the
// revoked state. At creation and at revoking, the sheet's controller and the demo's own record are
// both checked, so a sheet that only looked right would fail.
TEST_F(AssetInspectorSupportsTest, TheShareButtonOpensTheSheetThatCreatesALink)
{
    select(0);
    ASSERT_TRUE(awaitCondition([&] { return shareButton()->isVisible(); }, kSupportsLimit));
    shareButton()->click();
    // Filled in by the awaited condition, which runs at least until the sheet exists and its links
    // have loaded. The empty-list label is meaningful only after that, since before it the list is
    // merely unknown.
    AssetShareSheet *sheet = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            sheet = navigator->findChild<AssetShareSheet *>();
            return sheet && sheet->controller().linksLoaded();
        },
        kSupportsLimit));
    EXPECT_TRUE(sheet->findChild<QLabel *>(QStringLiteral("asset-share-empty"))->isVisible());
    sheet->findChild<QLineEdit *>(QStringLiteral("asset-share-label"))
        ->setText(QStringLiteral("Site visit"));
    auto *generate = sheet->findChild<QPushButton *>(QStringLiteral("asset-share-generate"));
    // click() does nothing on a disabled button, so without this check a disabled one would show
    // up only as a timeout in the next wait.
    ASSERT_TRUE(generate->isEnabled());
    generate->click();
    // Two results of one click: the new link to show, and the list grown from none to one. Waiting
    // for both means the revoke step below has a row to act on.
    ASSERT_TRUE(awaitCondition(
        [&] { return sheet->controller().created() && sheet->controller().links().size() == 1; },
        kSupportsLimit));
    const QString url
        = sheet->findChild<QLabel *>(QStringLiteral("asset-share-created-url"))->text();
    EXPECT_TRUE(url.startsWith(demo().origin().toString() + QStringLiteral("/share/")))
        << url.toStdString();
    const DemoShareLink &made = demo().state().feature<DemoAssetTracker>().links.first();
    EXPECT_EQ(made.label, QStringLiteral("Site visit"));
    EXPECT_FALSE(url.contains(QStringLiteral("session"))) << "the link holds no session data";
    ASSERT_TRUE(awaitCondition(
        [&] {
            return sheet->findChild<QWidget *>(QStringLiteral("asset-share-created"))->isVisible();
        },
        kSupportsLimit));
    saveScreenshot(navigator, QStringLiteral("asset-share-sheet"));

    // Revoking asks first, through the sheet's own confirm button.
    sheet->findChild<QAbstractButton *>(QStringLiteral("asset-share-link-revoke"))->click();
    // Searched from the navigator and not from the sheet, so it is found wherever in that tree the
    // question is shown. Until it exists findChild gives null, which the condition treats as not
    // yet.
    QAbstractButton *confirm = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            confirm = navigator->findChild<QAbstractButton *>(
                QStringLiteral("asset-share-confirm-revoke"));
            return confirm && confirm->isVisible();
        },
        kSupportsLimit));
    confirm->click();
    // first() needs a list that isn't empty, which the wait for exactly one link above has
    // established. The sheet's state is awaited, and the demo's record is then read without a
    // further wait.
    ASSERT_TRUE(awaitCondition([&] { return sheet->controller().links().first().revoked; },
                               kSupportsLimit));
    EXPECT_TRUE(demo().state().feature<DemoAssetTracker>().links.first().revoked);

    sheet->findChild<CVIconButton *>(QStringLiteral("asset-share-close"))->click();
    EXPECT_TRUE(
        awaitCondition([&] { return !navigator->findChild<AssetShareSheet *>(); }, kSupportsLimit));
}

TEST_F(AssetInspectorSupportsTest, AnAssetWithoutAnAddressLooksItUpFromItsCoordinates)
{
    const QString id = select(2);
    // The same widget serves each selection: this pointer is used again after select(0) at the
    // end, so the panel has to keep its address line and refill it when the asset changes.
    auto *address = details()->findChild<AssetAddress *>();
    ASSERT_TRUE(awaitCondition([&] { return address->isVisible(); }, kSupportsLimit));
    ASSERT_TRUE(
        awaitCondition([&] { return address->shownText().contains(QStringLiteral("Survey Lane")); },
                       kSupportsLimit));
    const QJsonObject location = fleet().asset(id).value("location").toObject();
    // A copy of the recorded paths. A size of exactly one shows that the asset was looked up once,
    // with no repeat as the panel refreshed.
    const QStringList paths = demo().state().feature<DemoAssetTracker>().geocodingPaths;
    ASSERT_EQ(paths.size(), 1);
    // Longitude first, each in its shortest form.
    const auto shortest = [&](const char *key) {
        // The shortest text that reads back as the same double. Longitude 13.5 and latitude 52.25
        // would give "13.5,52.25.json" at the end of the path, with no padding zeros.
        return QString::number(location.value(QLatin1StringView(key)).toDouble(), 'g',
                               QLocale::FloatingPointShortest);
    };
    EXPECT_EQ(paths.first(),
              QStringLiteral("/geocoding/v5/mapbox.places/") + shortest("longitude") + u','
                  + shortest("latitude") + QStringLiteral(".json"));

    // An asset with a platform address shows that, without a lookup.
    select(0);
    // The count is still the one from the asset before, so this selection added no request.
    EXPECT_FALSE(address->isVisible());
    EXPECT_EQ(demo().state().feature<DemoAssetTracker>().geocodingPaths.size(), 1);
}

// Uses the address line alone, without the map screen, so that the token can be chosen per call.
// Both halves end in failed(). The recorded paths tell them apart: there are none when the token
// is refused before a request, while the second half gets an error answer from the demo.
TEST_F(AssetInspectorSupportsTest, AFailedOrRefusedLookupKeepsTheCoordinatesAndOffersARetry)
{
    const QString id = fleet().assetsOf({DemoFleet::kManagerClientId}).at(2);
    const LiveMapAsset asset = LiveMapAsset::fromJson(id, fleet().asset(id));
    AssetAddress line(demo().origin().authority());
    line.setAsset(asset, QStringLiteral("sk.secret"));
    ASSERT_TRUE(awaitCondition([&] { return line.failed(); }, kSupportsLimit));
    EXPECT_TRUE(demo().state().feature<DemoAssetTracker>().geocodingPaths.isEmpty())
        << "a token not of the public form never reaches the network";
    // The fallback text puts latitude first, the reverse of the request path, and fixes five
    // decimals: 52.25 and 13.5 read "52.25000, 13.50000".
    EXPECT_EQ(line.shownText(),
              QString::number(*asset.latitude(), 'f', 5) + QStringLiteral(", ")
                  + QString::number(*asset.longitude(), 'f', 5));
    auto *button = line.findChild<CVIconButton *>(QStringLiteral("asset-address-lookup"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Retry address lookup"));

    demo().state().feature<DemoAssetTracker>().geocodingFailure = 500;
    line.setAsset(asset, DemoMapPage::kMapboxToken);
    ASSERT_TRUE(awaitCondition([&] { return line.failed(); }, kSupportsLimit));
    // Cleared before the click, so that the retry, which goes out through the same button, gets a
    // good answer.
    demo().state().feature<DemoAssetTracker>().geocodingFailure = 0;
    button->click();
    // Not failed is not enough, since a lookup still under way has not failed either. The button's
    // tooltip is read once loading is over as well.
    ASSERT_TRUE(awaitCondition([&] { return !line.loading() && !line.failed(); }, kSupportsLimit));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Refresh address"));
}

TEST_F(AssetInspectorSupportsTest, OnlyAnAssetWithCamerasOffersTheCamerasTab)
{
    // Both lambdas read the inspector's tabs afresh on each call, as the list changes with the
    // selection and with the camera answer. A stored list would never show the tab arriving.
    const auto tabs = [&] { return details()->inspector()->tabs(); };
    const auto withCameras = [&] { return tabs().contains(NativeAssetInspectorTab::cameras); };
    select(0);
    ASSERT_TRUE(
        awaitCondition([&] { return trackerShows(QStringLiteral("FMB920")); }, kSupportsLimit));
    EXPECT_FALSE(withCameras());

    // An older platform refuses the capabilities-only mode: the full
    // library answers instead.
    demo().state().feature<DemoAssetTracker>().refuseCapabilitiesMode = true;
    // The refusal is switched on before this selection, so the tab can appear only by way of the
    // second, full request.
    const QString id = select(1);
    ASSERT_TRUE(awaitCondition(withCameras, kSupportsLimit));
    const QList<NativeAssetInspectorTab> order = tabs();
    // The cameras tab must sit directly before insights: at position 2, insights has to be at 3. A
    // missing insights tab has index -1 and fails the comparison too.
    EXPECT_EQ(order.indexOf(NativeAssetInspectorTab::cameras) + 1,
              order.indexOf(NativeAssetInspectorTab::insights));

    details()->inspector()->setCurrentTab(NativeAssetInspectorTab::cameras);
    auto *panel = details()->findChild<NativeCamerasPanel *>();
    // library() is empty until the panel's own request is answered, and the lines below
    // dereference it.
    ASSERT_TRUE(
        awaitCondition([&] { return panel->library() && panel->isVisible(); }, kSupportsLimit));
    ASSERT_FALSE(panel->library()->media.isEmpty());
    // A capture with a place opens into its preview with the way to it.
    const QString first = panel->library()->media.first().id;
    auto *capture = panel->findChild<QPushButton *>(QStringLiteral("dashcam-capture-") + first);
    ASSERT_TRUE(capture);
    capture->click();
    QPushButton *show = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            show = panel->findChild<QPushButton *>(QStringLiteral("dashcam-show-location"));
            return show && show->isVisible();
        },
        kSupportsLimit));
    saveScreenshot(navigator, QStringLiteral("asset-inspector-cameras"));
    show->click();
    // Shown once the review is verified again.
    ASSERT_TRUE(
        awaitCondition([&] { return screen->tools().lastPlace().has_value(); }, kSupportsLimit));
    const std::optional<MapPlace> &place = screen->tools().lastPlace();
    EXPECT_EQ(place->label,
              QStringLiteral("Camera capture point · ")
                  + fleet().asset(id).value("reference").toString());
    EXPECT_DOUBLE_EQ(place->point.latitude, *panel->library()->media.first().latitude);

    // The cameras tab is the current one at this point, so this also covers removing a tab while
    // it is open.
    select(2);
    EXPECT_TRUE(awaitCondition([&] { return !withCameras(); }, kSupportsLimit))
        << "another asset hides the tab until its own answer";
}

// The map's details sit on the tab's first page, which never leaves: a back
// while a camera photo shows full screen leaves full screen first and gives
// the focus back, and the details stay until the next back.
TEST_F(AssetInspectorSupportsTest, BackWhileACameraPhotoIsFullScreenLeavesFullScreenFirst)
{
    const QString id = select(1);
    const auto tabs = [&] { return details()->inspector()->tabs(); };
    ASSERT_TRUE(awaitCondition([&] { return tabs().contains(NativeAssetInspectorTab::cameras); },
                               kSupportsLimit));
    details()->inspector()->setCurrentTab(NativeAssetInspectorTab::cameras);
    auto *panel = details()->findChild<NativeCamerasPanel *>();
    ASSERT_TRUE(
        awaitCondition([&] { return panel->library() && panel->isVisible(); }, kSupportsLimit));
    QString photo;
    // There is no break, so the last photo with a media path wins. Videos and photos without a
    // path are passed over, and the assertion below catches a library that has neither kind of
    // match.
    for (const DashcamMedia &media : panel->library()->media) {
        if (media.mediaType == DashcamMediaType::photo && media.mediaPath)
            photo = media.id;
    }
    ASSERT_FALSE(photo.isEmpty());
    auto *tap = panel->findChild<QPushButton *>(QStringLiteral("dashcam-capture-") + photo);
    ASSERT_TRUE(tap);
    tap->click();
    QAbstractButton *open = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            open = panel->findChild<QAbstractButton *>(QStringLiteral("dashcam-fullscreen-open"));
            return open && open->isVisible() && open->isEnabled();
        },
        kSupportsLimit));
    // A missing overlay and a hidden one both count as not full screen, so the test holds whether
    // closing deletes the widget or only hides it.
    const auto fullScreen = [&] {
        const auto *overlay = navigator->findChild<QWidget *>(QStringLiteral("dashcam-fullscreen"));
        return overlay && overlay->isVisible();
    };
    // Gives the focus a known place to return to. click() from code does not move the focus, so it
    // is still on the capture when full screen opens. The focus is awaited because a widget only
    // has it once its window is active.
    tap->setFocus();
    ASSERT_TRUE(awaitCondition([tap] { return tap->hasFocus(); }, kSupportsLimit));
    open->click();
    ASSERT_TRUE(awaitCondition(fullScreen, kSupportsLimit));
    EXPECT_EQ(screen->state()._localBackLabel(), QStringLiteral("Close full screen"));

    // The map's back, as the workspace's back action and the map's own
    // back button and keys run it.
    EXPECT_TRUE(awaitTask(screen->state()._handleLocalBack()));
    // No wait is needed: awaitTask has run the back to its end, and its true result says that the
    // map handled it.
    EXPECT_FALSE(fullScreen());
    // The selection may be empty, so the id is read through a check. An empty selection then shows
    // as a mismatch and not as a crash.
    EXPECT_EQ(screen->state().selectedAsset() ? screen->state().selectedAsset()->id() : QString(),
              id);
    EXPECT_TRUE(details()->isVisible());
    EXPECT_TRUE(awaitCondition([tap] { return tap->hasFocus(); }, kSupportsLimit));
    EXPECT_NE(screen->state()._localBackLabel(), QStringLiteral("Close full screen"));

    // The next back closes the details.
    EXPECT_TRUE(awaitTask(screen->state()._handleLocalBack()));
    EXPECT_TRUE(awaitCondition([&] { return !screen->state().selectedAsset(); }, kSupportsLimit));
}

TEST_F(AssetInspectorSupportsTest, TheImmobiliserOpensItsSheetWhichCommandsAfterConfirming)
{
    const QString id = select(0);
    auto *immobiliser = details()->findChild<CVIconButton *>(QStringLiteral("asset-immobiliser"));
    ASSERT_TRUE(awaitCondition([&] { return immobiliser->isVisible(); }, kSupportsLimit));
    immobiliser->click();
    ImmobilisationSheet *sheet = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] { return (sheet = navigator->findChild<ImmobilisationSheet *>()) != nullptr; },
        kSupportsLimit));
    // Finds a label by its object name at the time of the call. It reads `sheet` by reference, so
    // it may be called only after the wait above has set it, and it returns null for a label not
    // made yet.
    const auto label
        = [&](const char *name) { return sheet->findChild<QLabel *>(QString::fromLatin1(name)); };
    EXPECT_EQ(label("immobilisation-status")->text(), QStringLiteral("Mobilised"));
    auto *immobilise = sheet->findChild<QPushButton *>(QStringLiteral("immobilisation-immobilise"));
    ASSERT_TRUE(immobilise->isVisible() && immobilise->isEnabled());

    // Nothing is sent until the user confirms.
    immobilise->click();
    QAbstractButton *yes = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The confirm button is recognised by its text, so all buttons under the navigator are
            // gone through and hidden ones are skipped. `yes` stays null until the question is on
            // screen.
            for (QAbstractButton *button : navigator->findChildren<QAbstractButton *>()) {
                if (button->text() == QStringLiteral("Yes, immobilise") && button->isVisible())
                    yes = button;
            }
            return yes != nullptr;
        },
        kSupportsLimit));
    EXPECT_FALSE(immobilise->isEnabled()) << "no second command while confirming";
    // value() gives false for an id that was never stored, so this holds both for no entry at all
    // and for an explicit false.
    EXPECT_FALSE(demo().state().feature<DemoImmobilisation>().immobilised.value(id));
    yes->click();
    ASSERT_TRUE(awaitCondition(
        [&] { return demo().state().feature<DemoImmobilisation>().immobilised.value(id); },
        kSupportsLimit));
    // The command, the notice and the log row are awaited one after another, because the demo may
    // have carried out the command before the sheet has shown either of them.
    ASSERT_TRUE(awaitCondition([&] { return label("immobilisation-notice")->isVisible(); },
                               kSupportsLimit));
    ASSERT_TRUE(awaitCondition(
        [&] {
            const auto *row = label("immobilisation-log-row");
            return row && row->isVisible();
        },
        kSupportsLimit));
    saveScreenshot(navigator, QStringLiteral("asset-immobilisation-sheet"));
    sheet->findChild<QPushButton *>(QStringLiteral("immobilisation-close"))->click();
    EXPECT_TRUE(awaitCondition([&] { return !navigator->findChild<ImmobilisationSheet *>(); },
                               kSupportsLimit));
}

TEST(AssetPhotoTest, OnlyAddressesWithoutCredentialsOrADowngradeAreFetched)
{
    const QUrl secure(QStringLiteral("https://fleet.example"));
    const QUrl plain(QStringLiteral("http://fleet.example:8000"));
    // Each case gives an address, the platform's origin and the address expected, or none for a
    // refusal. A relative path is joined to the origin, and without an origin it is refused. Plain
    // http passes for an http origin but not for an https one. Another host is accepted over
    // https, but not with a user name and password in the address, nor over ftp.
    const struct
    {
        std::optional<QString> url;
        QUrl origin;
        std::optional<QString> accepted;
    } cases[] = {
        {QStringLiteral("   "), secure, std::nullopt},
        {std::nullopt, secure, std::nullopt},
        {QStringLiteral("/media/a.jpg"), secure,
         QStringLiteral("https://fleet.example/media/a.jpg")},
        {QStringLiteral("/media/a.jpg"), QUrl(), std::nullopt},
        {QStringLiteral("http://fleet.example:8000/a.jpg"), plain,
         QStringLiteral("http://fleet.example:8000/a.jpg")},
        {QStringLiteral("http://fleet.example/a.jpg"), secure, std::nullopt},
        {QStringLiteral("https://cdn.example/a.jpg"), secure,
         QStringLiteral("https://cdn.example/a.jpg")},
        {QStringLiteral("https://me:pw@cdn.example/a.jpg"), secure, std::nullopt},
        {QStringLiteral("ftp://cdn.example/a.jpg"), secure, std::nullopt},
    };
    for (const auto &item : cases) {
        const std::optional<QUrl> uri = assetPhotoUri(item.url, item.origin);
        // Compares two optionals: both must be empty, or both must hold the same text. A refusal
        // where an address was expected fails, and so does the reverse.
        EXPECT_EQ(uri ? std::optional<QString>(uri->toString()) : std::nullopt, item.accepted)
            << item.url.value_or(QStringLiteral("(none)")).toStdString();
    }
    // The three results fit 45 % of the size, kept between 16 and 28: 72 gives 32.4 and is cut to
    // 28, 30 gives 13.5 and is raised to 16, and 52 gives 23.4 unchanged.
    EXPECT_EQ(assetPhotoPlaceholderSize(72), 28);
    EXPECT_EQ(assetPhotoPlaceholderSize(30), 16);
    EXPECT_DOUBLE_EQ(assetPhotoPlaceholderSize(52), 23.4);
}
