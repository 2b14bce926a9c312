// The boot screen's offline pre-start wiring, in the real app against the
// demo platform: the home's pre-starts card before and after the first
// refresh, its badges and the log-out dialog's count, the refresh's texts,
// and a new person's sign-in retiring the earlier credential.
#include "app/prestart/home/offline_home_screen.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"
#include "app/widgets/cv_button.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "platform/directories/standard_app_directories.h"
#include "tests/app/auth/boot_flow_fixture.h"
#include "tests/app/prestart_data/prestart_data_support.h"
#include "toolkit/widgets/navigator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QUuid>

using namespace auth_test;
using namespace std::chrono_literals;

namespace {

class BootOfflineTest : public BootFlowTest
{
protected:
    void SetUp() override
    {
        BootFlowTest::SetUp();
        engine.registerPlugin(new StandardAppDirectories);
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }

    DemoHandsetApi &handsetApi() { return demo().state().feature<DemoHandsetApi>(); }

    QString cardText() const
    {
        CVCard *card = launcherCard(QStringLiteral("Pre-starts"));
        return card ? card->accessibleDescription() : QString();
    }

    bool waitForCardText(const QString &start)
    {
        return awaitCondition([&] { return boot()->launcher() && cardText().startsWith(start); },
                              kPageLimit);
    }

    // Opens the pre-starts card: the pre-start home over the window, whose
    // refresh runs; closes it once the refresh is over and answers what the
    // home then says.
    std::optional<QString> openPrestarts()
    {
        tap(launcherCard(QStringLiteral("Pre-starts")));
        OfflineHomeScreen *home = nullptr;
        EXPECT_TRUE(awaitCondition(
            [&] {
                home = app->findChild<OfflineHomeScreen *>();
                return home && home->isVisible() && !home->syncing();
            },
            kPageLimit));
        if (!home)
            return std::nullopt;
        const std::optional<QString> message = home->message();
        Navigator::of(home)->maybePop();
        EXPECT_TRUE(awaitCondition([&] { return !app->findChild<OfflineHomeScreen *>(); }));
        EXPECT_TRUE(boot()->homeShown());
        return message;
    }

    std::shared_ptr<OutboundQueue> appQueue() const
    {
        const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        return std::make_shared<OutboundQueue>(std::make_shared<QueueDatabase>(
            QDir(support).filePath(QStringLiteral("corvessen_queue.db"))));
    }

    CVButton *visibleButton(const QString &label) const
    {
        for (auto *button : app->findChildren<CVButton *>()) {
            if (button->label() == label && button->isVisible())
                return button;
        }
        return nullptr;
    }

    // The home's log-out dialog, open; its Cancel button.
    CVButton *openLogoutDialog()
    {
        launcherButton(QStringLiteral("Log out"))->click();
        CVButton *cancel = nullptr;
        awaitCondition([&] { return (cancel = visibleButton(QStringLiteral("Cancel"))); });
        return cancel;
    }

    void shootBoth(const QString &name)
    {
        shoot(app, name + QStringLiteral("-light"));
        if (!screenshotsWanted())
            return;
        platformTheme().setValue(CVTheme::dark);
        shoot(app, name + QStringLiteral("-dark"));
        platformTheme().setValue(CVTheme::light);
    }
};

} // namespace

TEST_F(BootOfflineTest, thePrestartsCardFromNeverSyncedToBadges)
{
    signInFromWelcome();
    ASSERT_TRUE(waitForCardText(QStringLiteral("Not set up yet — connect once to prepare")))
        << cardText().toStdString();
    EXPECT_EQ(handsetApi().enrolments, 0) << "nothing enrols before the card is opened";
    shootBoth(QStringLiteral("prestart-card-never-synced"));

    openPrestarts();
    ASSERT_TRUE(waitForCardText(QStringLiteral("100 assets  ·  synced just now")))
        << cardText().toStdString();
    EXPECT_EQ(handsetApi().enrolments, 1);
    shootBoth(QStringLiteral("prestart-card-synced"));

    // Two the platform cannot take now, one it refuses.
    const auto queue = appQueue();
    for (int i = 0; i < 3; ++i) {
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        queue->enqueueSubmission(1001, uuid, QDateTime::currentDateTime(), std::nullopt,
                                 std::nullopt, std::nullopt,
                                 prestart_test::payload(uuid, 1001, {11}), {});
    }
    handsetApi().failNext[QStringLiteral("submit")] = {500, 500, 400};
    openPrestarts();
    ASSERT_TRUE(
        awaitCondition([&] { return cardText().contains(u"waiting to upload"); }, kPageLimit))
        << cardText().toStdString();
    EXPECT_EQ(cardText(),
              QStringLiteral("100 assets  ·  synced just now. 1 not accepted — needs "
                             "attention. 2 waiting to upload"));
    shootBoth(QStringLiteral("prestart-card-badges"));

    // Each theme opens the dialog afresh, as a user would see it.
    CVButton *cancel = openLogoutDialog();
    ASSERT_TRUE(cancel);
    EXPECT_TRUE(visibleButton(QStringLiteral("Log out anyway")))
        << "the dialog counts the three saved pre-starts";
    shoot(app, QStringLiteral("prestart-logout-dialog-light"));
    cancel->click();
    if (screenshotsWanted()) {
        platformTheme().setValue(CVTheme::dark);
        cancel = openLogoutDialog();
        ASSERT_TRUE(cancel);
        shoot(app, QStringLiteral("prestart-logout-dialog-dark"));
        cancel->click();
        platformTheme().setValue(CVTheme::light);
    }

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_TRUE(QDir(documents).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
        << "nothing of the app goes to the user's documents";
}

TEST_F(BootOfflineTest, theRefreshTellsWhatStopsIt)
{
    signInFromWelcome();
    ASSERT_TRUE(waitForCardText(QStringLiteral("Not set up yet")));
    // Without the web session's cookies the device cannot enrol.
    awaitTask(primaryCookieStore().deleteCookie(sessionCookie({}, {}), platformRoot()));
    EXPECT_EQ(openPrestarts(), QStringLiteral("Sign in to Corvessen first, then open this again."));
    EXPECT_EQ(handsetApi().enrolments, 0);
}

TEST_F(BootOfflineTest, aNewSignInRetiresTheEarlierCredential)
{
    // Whoever used this Mac before left a personal token and queued work.
    const QString earlier = handsetApi().issueToken(DemoPlatformFixture::kDemoAdminId);
    awaitTask(keychain->write(QStringLiteral("corvessen.handset_token"), earlier), 20s);
    const auto queue = appQueue();
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    queue->enqueueSubmission(1001, uuid, QDateTime::currentDateTime(), std::nullopt, std::nullopt,
                             std::nullopt, prestart_test::payload(uuid, 1001, {11}), {});

    signInFromWelcome();
    // The earlier token sends its queue and goes; this person enrols, in
    // the background once the web session is up, or when the card opens.
    ASSERT_TRUE(
        awaitCondition([&] { return handsetApi().submissionPosts.value(uuid) == 1; }, kPageLimit));
    ASSERT_TRUE(awaitCondition(
        [&] { return keychainEntry(QStringLiteral("corvessen.handset_token")) != earlier; },
        kPageLimit));
    openPrestarts();
    EXPECT_EQ(handsetApi().enrolments, 1);
    const std::optional<QString> token = keychainEntry(QStringLiteral("corvessen.handset_token"));
    ASSERT_TRUE(token);
    EXPECT_NE(*token, earlier);
    EXPECT_EQ(handsetApi().tokens.value(*token), DemoPlatformFixture::kDemoManagerId);
    EXPECT_EQ(keychainEntry(QStringLiteral("corvessen.handset_token_retiring")), std::nullopt);
    ASSERT_TRUE(waitForCardText(QStringLiteral("100 assets"))) << cardText().toStdString();
}

TEST_F(BootOfflineTest, theRefreshSaysWhenThePlatformCannotHelp)
{
    signInFromWelcome();
    ASSERT_TRUE(waitForCardText(QStringLiteral("Not set up yet")));
    openPrestarts();
    ASSERT_TRUE(waitForCardText(QStringLiteral("100 assets"))) << cardText().toStdString();
    handsetApi().failNext[QStringLiteral("sync")] = {500};
    EXPECT_EQ(openPrestarts(),
              QStringLiteral("No connection. Showing what is already on this device."));
    for (const QString &token : handsetApi().tokens.keys())
        handsetApi().revokedTokens.insert(token);
    EXPECT_EQ(
        openPrestarts(),
        QStringLiteral("This device has been retired. Saved records are retained on this device."));
}
