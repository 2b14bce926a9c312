/*
 * Drives tag enrolment from both its entrances, the list of tags a receiver has discovered and the
 * page opened by itself, against a demo platform held in the test process. A test bends that
 * platform's state, acts on the widgets, waits for the requests to finish and then reads back both
 * the page and the bodies the platform recorded. The state must be bent before the request it is
 * meant for goes out. Pages are found as the navigator's current route, above the home route
 * pushed at set-up.
 */
#include "app/asset_control/data/native_asset_control_api.h"
#include "app/bluetooth_tags/beacon_discoveries.h"
#include "app/bluetooth_tags/beacon_enrollment_screen.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/navigator.h"
#include "tools/demo_platform/routes/beacon_routes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

const QString kManagerClient = DemoFleet::kManagerClientId;
// The receiver 1001 stands on site 111, which may create assets.
const QString kReceiver = u"1001"_s;

class BeaconEnrollmentTest : public EndpointsPlatformTest
{
protected:
    void SetUp() override
    {
        EndpointsPlatformTest::SetUp();
        m_navigator = std::make_unique<Navigator>();
        m_navigator->resize(900, 760);
        m_navigator->push(new Route(u"home"_s, new QWidget));
    }

    // Returns a reference into the live demo state: setting a flag through it changes the replies
    // that follow, and assigning a fresh value clears flags and recorded requests together.
    static DemoBeacons &beacons() { return demo().state().feature<DemoBeacons>(); }
    Navigator &navigator() { return *m_navigator; }
    // The page as it looks in the light theme and in the dark one.
    void saveBothThemes(const QString &name)
    {
        if (!screenshotsWanted())
            return;
        navigator().show();
        // The condition never holds, which turns the wait into a pause of 300 ms for the page to
        // settle before it is captured.
        awaitCondition([] { return false; }, std::chrono::milliseconds(300));
        saveScreenshot(&navigator(), name + u"-light"_s);
        // The page's own theme host follows the app's choice.
        platformTheme().setValue(CVTheme::dark);
        awaitCondition([] { return false; }, std::chrono::milliseconds(300));
        saveScreenshot(&navigator(), name + u"-dark"_s);
        platformTheme().setValue(std::nullopt);
    }
    Route *home() { return navigator().routes().first(); }

    BeaconEnrollmentScreen *openScreen(BeaconEnrollmentInputs inputs)
    {
        BeaconEnrollmentScreen::open(home(), std::move(inputs));
        auto *screen = qobject_cast<BeaconEnrollmentScreen *>(navigator().currentRoute());
        EXPECT_TRUE(screen);
        return screen;
    }

    // Tells when a save can be tried: a site is chosen, no progress bar is left in the page and
    // the site may create assets. On a site such as 112, which may not, it stays false, so a test
    // for that case needs another condition.
    static bool ready(BeaconEnrollmentScreen *screen)
    {
        return screen->siteId() && !screen->findChild<QProgressBar *>() && screen->canCreate();
    }

private:
    std::unique_ptr<Navigator> m_navigator;
};

} // namespace

TEST_F(BeaconEnrollmentTest, discoveredTagsAreRegisteredAndTheListStartsAgain)
{
    auto api = signedInApi();
    int registered = 0;
    auto *section = new BeaconDiscoveries({.api = api.get(),
                                           .receiverId = kReceiver,
                                           .clientId = kManagerClient,
                                           .enrollment = std::nullopt,
                                           .onRegistered = [&] { ++registered; }});
    section->setParent(home());
    // The section fetches its first page by itself. The demo has 60 tags for this receiver: 50
    // come first with 50 as the next offset, and the load below adds the last 10 and leaves no
    // offset.
    ASSERT_TRUE(awaitCondition([&] { return !section->loading() && !section->keys().isEmpty(); }));
    EXPECT_EQ(section->keys().size(), 50);
    EXPECT_EQ(section->nextOffset(), 50);
    ASSERT_TRUE(section->canManage());
    awaitTask(section->load());
    EXPECT_EQ(section->keys().size(), 60);
    EXPECT_FALSE(section->nextOffset());
    const QStringList chosen = section->keys().mid(0, 3);
    for (const QString &key : chosen)
        section->setSelected(key, true);

    section->registerSelected();
    auto *screen = qobject_cast<BeaconEnrollmentScreen *>(navigator().currentRoute());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(awaitCondition([&] { return ready(screen); }));
    EXPECT_EQ(screen->siteId(), u"111") << "the receiver's site, named by the discoveries";
    saveBothThemes(u"bluetooth-enrolment-discovered"_s);
    awaitTask(screen->save());
    ASSERT_TRUE(awaitCondition([&] { return registered == 1 && !section->loading(); }));
    EXPECT_TRUE(section->selected().isEmpty());
    // Dropping the three chosen rows from the old list would leave 57, so 50 shows a new first
    // page.
    EXPECT_EQ(section->keys().size(), 50) << "the list starts again from its first page";
    EXPECT_FALSE(section->keys().contains(chosen.first()));
    ASSERT_EQ(beacons().enrollBodies.size(), 1);
    const QJsonObject body = beacons().enrollBodies.first();
    EXPECT_EQ(body["receiver_id"], u"1001"_s);
    EXPECT_EQ(body["site_id"], u"111"_s);
    EXPECT_FALSE(body.contains("context")) << "the map sends no asset-control context";
    const QJsonObject tag = body["tags"].toArray().first().toObject();
    // A key is the protocol and the identifier joined by a colon, so the body can be checked
    // against the key that was selected.
    EXPECT_EQ(tag["protocol"].toString() + u':' + tag["identifier"].toString(), chosen.first());
    EXPECT_FALSE(tag.contains("mac"));
}

TEST_F(BeaconEnrollmentTest, discoveryPagesThatLoopOrNameAnotherReceiverAreRefused)
{
    auto api = signedInApi();
    const struct
    {
        std::function<void()> arrange;
        const char16_t *message;
        int rows;
    } cases[] = {
        {[] { beacons().wrongEcho = true; }, u"Retry loading tags · Receiver changed.", 0},
        {[] { beacons().stuckPages = true; }, u"Retry loading tags · Invalid discovery page.", 0},
        {[] { beacons().viewOnly.insert(DemoPlatformFixture::kDemoManagerId); }, nullptr, 50},
    };
    for (const auto &item : cases) {
        // Clears the flags of the case before, which would otherwise add up.
        beacons() = {};
        // Has to come before the section is made, because making it starts the request.
        item.arrange();
        BeaconDiscoveries section(
            {.api = api.get(), .receiverId = kReceiver, .clientId = kManagerClient});
        ASSERT_TRUE(awaitCondition([&] { return !section.loading(); }));
        EXPECT_EQ(section.keys().size(), item.rows);
        QPushButton *retry = section.findChild<QPushButton *>(u"beacon-discoveries-retry"_s);
        if (!item.message) {
            EXPECT_FALSE(retry);
            EXPECT_FALSE(section.findChild<QPushButton *>(u"beacon-discoveries-register"_s));
            EXPECT_FALSE(section.findChild<QCheckBox *>()->isEnabled());
            continue;
        }
        ASSERT_TRUE(retry);
        EXPECT_EQ(retry->text(), QString::fromUtf16(item.message));
    }
}

TEST_F(BeaconEnrollmentTest, assetControlEnrolsOneTypedTagInItsOwnContext)
{
    // Only the sign-in matters here. The asset control api below has its own LiveMapApi, which
    // reads the session through the slot each time its function is called.
    auto signedIn = signedInApi();
    Q_UNUSED(signedIn);
    SessionSlot slot = session();
    NativeAssetControlApi control(
        std::make_unique<LiveMapApi>(demo().origin(), [slot] { return readSessionSlot(slot); }),
        QString::number(DemoPlatformFixture::kDemoManagerId));
    BeaconEnrollmentScreen *screen = openScreen(
        {.api = control.beaconEnrollment(), .siteId = u"111"_s, .clientId = kManagerClient});
    ASSERT_TRUE(awaitCondition([&] { return ready(screen); }));
    auto *mac = screen->findChild<QLineEdit *>(u"beacon-enrollment-mac"_s);
    ASSERT_TRUE(mac);
    // Mixed separators are refused on the page, before a request: the list of bodies stays empty.
    mac->setText(u"A1:B2-C3:D4:E5:F6"_s);
    awaitTask(screen->save());
    EXPECT_EQ(screen->message(), u"Enter the 12 hexadecimal characters printed on the tag.");
    EXPECT_TRUE(beacons().enrollBodies.isEmpty());
    mac->setText(u" a1-b2-c3-d4-e5-f6 "_s);
    screen->findChild<QLineEdit *>(u"beacon-enrollment-name-0"_s)->setText(u"  Spare saw "_s);
    saveBothThemes(u"bluetooth-enrolment-manual"_s);
    // Makes the platform's answer one the page does not accept, though the request has reached it.
    // That first body is recorded too, which is why two are expected after the second save.
    beacons().shortAssets = true;
    awaitTask(screen->save());
    EXPECT_EQ(screen->message(), u"Unexpected enrollment response.");
    EXPECT_EQ(navigator().currentRoute(), screen) << "the page stays with what was typed";
    beacons().shortAssets = false;
    awaitTask(screen->save());
    EXPECT_NE(navigator().currentRoute(), screen);
    ASSERT_EQ(beacons().enrollBodies.size(), 2);
    const QJsonObject body = beacons().enrollBodies.last();
    EXPECT_EQ(body["context"], u"asset_control"_s);
    EXPECT_FALSE(body.contains("receiver_id"));
    const QJsonObject tag = body["tags"].toArray().first().toObject();
    EXPECT_EQ(tag["mac"], u"A1B2C3D4E5F6"_s);
    EXPECT_EQ(tag["name"], u"Spare saw"_s);
    for (const DemoRequest &request : beacons().optionsRequests)
        EXPECT_EQ(request.queryValue(u"context"_s), u"asset_control");
}

TEST_F(BeaconEnrollmentTest, aSiteThatMayNotCreateAssetsNeedsAnAssetForEveryTag)
{
    auto api = signedInApi();
    BeaconEnrollmentScreen *screen
        = openScreen({.api = BeaconEnrollmentApi::forMap(api.get(), kManagerClient),
                      .clientId = kManagerClient});
    ASSERT_TRUE(awaitCondition([&] { return !screen->findChild<QProgressBar *>(); }));
    EXPECT_FALSE(screen->siteId()) << "two sites, none preselected";
    screen->findChild<QLineEdit *>(u"beacon-enrollment-name-0"_s)->setText(u"Kept"_s);
    screen->chooseSite(u"112"_s);
    // The second options request is the one for site 112; the first went out as the page opened.
    // The count shows that it has arrived at the platform, so pending events are run next to let
    // the page take the answer.
    ASSERT_TRUE(awaitCondition([&] { return beacons().optionsRequests.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->canCreate());
    auto *save = screen->findChild<QPushButton *>(u"beacon-enrollment-save"_s);
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isEnabled());
    // isVisibleTo asks whether the field would show if the page did. Plain isVisible would be
    // false here in any case, since the navigator has not been shown.
    EXPECT_FALSE(
        screen->findChild<QLineEdit *>(u"beacon-enrollment-name-0"_s)->isVisibleTo(screen));
    // Asset 1004 sits on site 112 and carries an unpaired tag of each kind.
    const QJsonObject asset {
        {"id", 1004},
        {"site_id", 112},
        {"reference", "NO-0002"},
        {"unpaired_tags",
         QJsonArray {QJsonObject {{"beacon_id", 1}, {"protocol", "ibeacon"}, {"identifier", "FD"}},
                     QJsonObject {{"beacon_id", 2}, {"protocol", "mac"}, {"identifier", "C3"}}}}};
    screen->setAsset(0, asset);
    // The row being enrolled is a MAC tag, so of the two unpaired tags only the ibeacon one,
    // beacon 1, can be its pair.
    EXPECT_EQ(screen->pairCandidates(0).size(), 1) << "a MAC tag matches a tag of another kind";
    screen->setPair(0, u"1"_s);
    EXPECT_EQ(screen->enrollBody()["tags"].toArray().first().toObject()["pair_beacon_id"], u"1"_s);
    // Taking the asset away must take the pair with it, as the pair was one of that asset's tags.
    screen->setAsset(0, std::nullopt);
    const QJsonObject tag = screen->enrollBody()["tags"].toArray().first().toObject();
    EXPECT_FALSE(tag.contains("pair_beacon_id"));
    EXPECT_EQ(tag["name"], u"Kept"_s) << "typed names outlive a change of site";

    // A platform row whose tags do not read is refused with the reason; the
    // page and its Save stay.
    QJsonObject broken = asset;
    // The 7 is not a tag object. The asset is refused as a whole, so the body has no asset_id.
    broken.insert("unpaired_tags", QJsonArray {QJsonObject {{"beacon_id", 3}}, 7});
    screen->setAsset(0, broken);
    EXPECT_FALSE(screen->enrollBody()["tags"].toArray().first().toObject().contains("asset_id"));
    EXPECT_TRUE(screen->message().has_value());
    const auto *message = screen->findChild<QLabel *>(u"beacon-enrollment-message"_s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), *screen->message());
    EXPECT_TRUE(screen->findChild<QPushButton *>(u"beacon-enrollment-save"_s));
}
