// The boot screen's offline pre-start wiring, in the real app against the
// demo platform: the home's pre-starts card before and after the first
// refresh, its badges and the log-out dialog's count, the refresh's texts,
// and a new person's sign-in retiring the earlier credential.
#include "app/desktop/app_lifecycle.h"
#include "app/prestart/history/asset_prestart_overview.h"
#include "app/prestart/home/offline_home_screen.h"
#include "app/prestart/live/current_prestart_app_shell.h"
#include "app/prestart/online/current_prestart_session.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"
#include "app/widgets/cv_button.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "platform/directories/standard_app_directories.h"
#include "tests/app/auth/boot_flow_fixture.h"
#include "tests/app/prestart_data/prestart_data_support.h"
#include "toolkit/widgets/navigator.h"
#include "tools/demo_platform/routes/online_prestart_routes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QUuid>

using namespace auth_test;
using namespace std::chrono_literals;

namespace {

// Adds the pre-start helpers to the boot flow. Tests plant state in the demo platform, the
// keychain or the queue file, mostly before signing in, then watch what the running app makes of
// it. The lookup helpers return null or an empty text when nothing is found, so they can be polled
// inside awaitCondition.
class BootOfflineTest : public BootFlowTest
{
protected:
    void SetUp() override
    {
        BootFlowTest::SetUp();
        engine.registerPlugin(new StandardAppDirectories);
        // The app's data folder outlives a single test. Clearing it drops earlier cache and queue
        // files, without which the card could not start at "Not set up yet".
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }

    // Both accessors return references into the live demo state, so a test can read its counters
    // and also plant failures or records in it.
    DemoHandsetApi &handsetApi() { return demo().state().feature<DemoHandsetApi>(); }
    DemoOnlinePrestart &online() { return demo().state().feature<DemoOnlinePrestart>(); }

    // An asset whose pre-start is done online, as the manager's handset
    // sees it.
    qint64 onlineAsset()
    {
        const DemoAccount *manager = demo().state().account(DemoPlatformFixture::kDemoManagerId);
        for (const QJsonValue &asset : demoHandsetAssets(demo().state(), *manager)) {
            // A missing flag counts as eligible, so only an asset that says false outright is
            // chosen.
            if (!asset.toObject().value(u"offline_eligible").toBool(true))
                return asset.toObject().value(u"id").toInteger();
        }
        // Zero stands for "none found"; callers assert against it before using the id.
        return 0;
    }

    CurrentPrestartBanner *banner() const
    {
        return app->findChild<CurrentPrestartBanner *>(QStringLiteral("current-prestart-banner"));
    }

    QString cardText() const
    {
        // The card is read through its accessible description, which holds the status line and the
        // badges together.
        CVCard *card = launcherCard(QStringLiteral("Pre-starts"));
        return card ? card->accessibleDescription() : QString();
    }

    bool waitForCardText(const QString &start)
    {
        // The launcher is checked first, so the card is looked up only once there is one. Matching
        // the start alone lets badges follow the awaited text.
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
        // EXPECT is used because gtest's ASSERT macros need a function returning void; the null
        // check below does the stopping instead.
        EXPECT_TRUE(awaitCondition(
            [&] {
                // The pointer is fetched anew on each poll, and the wait lasts until syncing ends,
                // since the refresh's message is what the caller wants.
                home = app->findChild<OfflineHomeScreen *>();
                return home && home->isVisible() && !home->syncing();
            },
            kPageLimit));
        // An empty result therefore means either that the home had no message or that it did not
        // appear; in the second case the expectation above has already failed.
        if (!home)
            return std::nullopt;
        // Copied out before the pop, because the home is destroyed once it closes.
        const std::optional<QString> message = home->message();
        Navigator::of(home)->maybePop();
        // Waiting until the home is gone keeps a second call from finding the closing screen
        // instead of the new one.
        EXPECT_TRUE(awaitCondition([&] { return !app->findChild<OfflineHomeScreen *>(); }));
        EXPECT_TRUE(boot()->homeShown());
        return message;
    }

    std::shared_ptr<OutboundQueue> appQueue() const
    {
        // Opens the same queue file as the app through a separate connection, so rows written here
        // are picked up by the app and the app's changes can be read back. The path has to match
        // the app's own.
        const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        return std::make_shared<OutboundQueue>(std::make_shared<QueueDatabase>(
            QDir(support).filePath(QStringLiteral("corvessen_queue.db"))));
    }

    CVButton *visibleButton(const QString &label) const
    {
        // Hidden buttons are passed over, since a page may keep one with the same label out of
        // sight.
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
        // The assignment is itself the condition: polling ends with the first non-null button. If
        // the dialog does not open, null is returned and the caller has to assert.
        awaitCondition([&] { return (cancel = visibleButton(QStringLiteral("Cancel"))); });
        return cancel;
    }

    void shootBoth(const QString &name)
    {
        // The light picture is requested in any case, while the theme is switched only when
        // screenshots are wanted. Light is put back afterwards, because the theme is shared with
        // the steps that follow.
        shoot(app, name + QStringLiteral("-light"));
        if (!screenshotsWanted())
            return;
        platformTheme().setValue(CVTheme::dark);
        shoot(app, name + QStringLiteral("-dark"));
        platformTheme().setValue(CVTheme::light);
    }
};

} // namespace

// Follows the card through three states: never synced, synced, and synced with saved work. The
// middle step must come first, as it enrols the device that the uploads depend on.
TEST_F(BootOfflineTest, thePrestartsCardFromNeverSyncedToBadges)
{
    signInFromWelcome();
    ASSERT_TRUE(waitForCardText(QStringLiteral("Not set up yet — open once to prepare")))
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
        // The same id goes into the queue row and into its payload, so both name one submission.
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        queue->enqueueSubmission(1001, uuid, QDateTime::currentDateTime(), std::nullopt,
                                 std::nullopt, std::nullopt,
                                 prestart_test::payload(uuid, 1001, {11}), {});
    }
    // One status is used up per submit request. The two 500s leave their rows waiting for another
    // try, while the 400 is final, so three rows end as "1 not accepted" and "2 waiting".
    handsetApi().failNext[QStringLiteral("submit")] = {500, 500, 400};
    openPrestarts();
    // Waits for the last phrase of the description, because the comparison after it reads the text
    // just once.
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
    // The wording depends on the saved work: one refused and two waiting make the three.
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
    // The result is an optional, so a home that failed to appear would not match this text either.
    EXPECT_EQ(openPrestarts(), QStringLiteral("Sign in to Corvessen first, then open this again."));
    // The refresh gave up before the platform issued any credential.
    EXPECT_EQ(handsetApi().enrolments, 0);
}

TEST_F(BootOfflineTest, aNewSignInRetiresTheEarlierCredential)
{
    // Whoever used this Mac before left a personal token and queued work.
    const QString earlier = handsetApi().issueToken(DemoPlatformFixture::kDemoAdminId);
    // The token must be in the keychain before the sign-in starts, so that the app meets it as
    // somebody else's.
    awaitTask(keychain->write(QStringLiteral("corvessen.handset_token"), earlier), 20s);
    const auto queue = appQueue();
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Queued before anyone signs in, so this row belongs to the earlier credential and has to be
    // sent with it.
    queue->enqueueSubmission(1001, uuid, QDateTime::currentDateTime(), std::nullopt, std::nullopt,
                             std::nullopt, prestart_test::payload(uuid, 1001, {11}), {});

    signInFromWelcome();
    // The earlier token sends its queue and goes; this person enrols, in
    // the background once the web session is up, or when the card opens.
    ASSERT_TRUE(
        awaitCondition([&] { return handsetApi().submissionPosts.value(uuid) == 1; }, kPageLimit));
    // An empty entry also satisfies this wait, since "no token" differs from the earlier one. The
    // new token is therefore asserted separately, after the card has been opened.
    ASSERT_TRUE(awaitCondition(
        [&] { return keychainEntry(QStringLiteral("corvessen.handset_token")) != earlier; },
        kPageLimit));
    openPrestarts();
    // Exactly one, whether the enrolment ran in the background or on opening the card. The planted
    // token came from issueToken and is not part of this count.
    EXPECT_EQ(handsetApi().enrolments, 1);
    const std::optional<QString> token = keychainEntry(QStringLiteral("corvessen.handset_token"));
    ASSERT_TRUE(token);
    EXPECT_NE(*token, earlier);
    // The demo platform maps a token to its account, which shows that the new one belongs to the
    // manager and not to the admin.
    EXPECT_EQ(handsetApi().tokens.value(*token), DemoPlatformFixture::kDemoManagerId);
    // The old credential has its own keychain entry while it is being retired; an empty entry
    // shows that the retirement was completed.
    EXPECT_EQ(keychainEntry(QStringLiteral("corvessen.handset_token_retiring")), std::nullopt);
    ASSERT_TRUE(waitForCardText(QStringLiteral("100 assets"))) << cardText().toStdString();
}

// Two failures that must read differently: an outage, after which the cached data is still shown,
// and a revoked credential. A good refresh comes first so that there is something on the device to
// fall back on.
TEST_F(BootOfflineTest, theRefreshSaysWhenThePlatformCannotHelp)
{
    signInFromWelcome();
    ASSERT_TRUE(waitForCardText(QStringLiteral("Not set up yet")));
    openPrestarts();
    ASSERT_TRUE(waitForCardText(QStringLiteral("100 assets"))) << cardText().toStdString();
    // A single 500 affects only the next sync request, and the app words it like a lost
    // connection.
    handsetApi().failNext[QStringLiteral("sync")] = {500};
    EXPECT_EQ(openPrestarts(),
              QStringLiteral("No connection. Showing what is already on this device."));
    // Revokes each token the platform knows, so the test need not look up which one the app holds.
    for (const QString &token : handsetApi().tokens.keys())
        handsetApi().revokedTokens.insert(token);
    EXPECT_EQ(
        openPrestarts(),
        QStringLiteral("This device has been retired. Saved records are retained on this device."));
}

TEST_F(BootOfflineTest, aLogOutClosesThePrestartPagesAndEndsTheCurrentPrestartForGood)
{
    // The manager is signed in to an asset by an online pre-start.
    const qint64 asset = onlineAsset();
    ASSERT_NE(asset, 0);
    // Occupied before the sign-in, so the app's first question about a current pre-start can
    // already find it.
    online().occupy(asset, DemoPlatformFixture::kDemoManagerId, QStringLiteral("Demo Manager"));
    signInFromWelcome();
    openPrestarts();
    // Asserted rather than expected, because the lines below dereference the banner.
    ASSERT_TRUE(awaitCondition([&] { return banner() && banner()->isVisible(); }, kPageLimit))
        << "the banner follows the user once the handset is set up";
    EXPECT_TRUE(banner()->titleLabel()->text().startsWith(u"Signed in: "));

    // "View" opens the asset's live status as a pre-start page, which hides
    // the banner's actions while it is open.
    banner()->viewButton()->click();
    Navigator *root = app->navigator();
    ASSERT_TRUE(awaitCondition([&] { return root->currentRoute()->name() == u"/prestart/current"; },
                               kPageLimit));
    // The route can change before the banner reacts, so the disabled button gets a wait of its
    // own.
    ASSERT_TRUE(awaitCondition([&] { return !banner()->viewButton()->isEnabled(); }));
    root->maybePop();
    ASSERT_TRUE(awaitCondition(
        [&] {
            // One remaining route means the status page has left the stack. The button must also
            // be enabled again, or a later "View" would do nothing.
            return root->routes().size() == 1 && banner()->isVisible()
                && banner()->viewButton()->isEnabled();
        },
        kPageLimit));

    // Logging out while the pre-start home is open closes the home with
    // the account.
    tap(launcherCard(QStringLiteral("Pre-starts")));
    // Unlike openPrestarts(), this waits only for the home to be visible, so the log-out may
    // arrive while its refresh is still running.
    ASSERT_TRUE(awaitCondition(
        [&] {
            auto *home = app->findChild<OfflineHomeScreen *>();
            return home && home->isVisible();
        },
        kPageLimit));
    launcherButton(QStringLiteral("Log out"))->click();
    CVButton *logOut = nullptr;
    // Either wording is accepted, as this test does not depend on whether saved work remains.
    ASSERT_TRUE(awaitCondition([&] {
        return (logOut = visibleButton(QStringLiteral("Log out")))
            || (logOut = visibleButton(QStringLiteral("Log out anyway")));
    }));
    logOut->click();
    ASSERT_TRUE(waitForCard(QStringLiteral("Welcome to Corvessen"))) << shownTitle().toStdString();
    EXPECT_TRUE(awaitCondition([&] { return !app->findChild<OfflineHomeScreen *>(); }))
        << "the pre-start home stayed over the welcome card";
    EXPECT_FALSE(banner()->isVisible());
    // Hiding the banner is not enough: the shared state behind it must be empty too, or the banner
    // could return.
    EXPECT_FALSE(app->currentPrestart()->current());

    // Back in front, nothing asks the platform about the signed-out user.
    const int asked = online().requests.value(QStringLiteral("current"));
    // False and then true plays the app going to the back and returning, the moment at which a
    // fresh question would be sent.
    Q_EMIT AppLifecycle::instance().resumedChanged(false);
    Q_EMIT AppLifecycle::instance().resumedChanged(true);
    // A negative check: it passes only by running out the full two seconds without a new request.
    EXPECT_FALSE(awaitCondition(
        [&] { return online().requests.value(QStringLiteral("current")) > asked; }, 2s));
    EXPECT_FALSE(banner()->isVisible());
}

TEST_F(BootOfflineTest, aStagedOnlinePrestartIsSettledBeforeItsRetiringCredentialGoes)
{
    // The manager's earlier sign-in left its handset token and an online
    // pre-start whose receipt never arrived, although the platform has it.
    const QString earlier = handsetApi().issueToken(DemoPlatformFixture::kDemoManagerId);
    awaitTask(keychain->write(QStringLiteral("corvessen.handset_token"), earlier), 20s);
    const qint64 asset = onlineAsset();
    ASSERT_NE(asset, 0);
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QJsonObject identity {{QStringLiteral("mode"), QStringLiteral("user")}};
    const QJsonObject body {{QStringLiteral("client_uuid"), uuid},
                            {QStringLiteral("asset_id"), asset},
                            {QStringLiteral("identity"), identity}};
    const auto queue = appQueue();
    // The staged row stands for a pre-start that was sent but not confirmed. The body carries only
    // the submission id, the asset and the identity.
    queue->stageOnlineSubmission(asset, uuid, QDateTime::currentDateTimeUtc(), std::nullopt,
                                 std::nullopt, std::nullopt, QJsonDocument(body).toJson(), {});
    // Taking the id from the platform's own counter keeps later records from reusing it.
    const qint64 historyId = online().nextHistoryId++;
    // Stored under the same uuid and with the earlier token, so a lookup by that uuid finds the
    // finished record.
    online().submissions.insert(
        uuid,
        {historyId, asset, earlier,
         QJsonObject {{QStringLiteral("id"), historyId},
                      {QStringLiteral("client_uuid"), uuid},
                      {QStringLiteral("outcome"), QStringLiteral("success")},
                      {QStringLiteral("computed_outcome"), QStringLiteral("success")},
                      {QStringLiteral("answers"), QJsonArray()}}});

    // Signing in afresh retires that token: its receipt is settled first,
    // and the credential goes with nothing left to send.
    signInFromWelcome();
    // The queue handle belongs to the test, but it reads the file that the app updates. The row
    // stays after the upload, so it can still be looked up.
    ASSERT_TRUE(awaitCondition(
        [&] { return queue->submissionFor(uuid)->state == QueueState::uploaded; }, kPageLimit))
        << int(queue->submissionFor(uuid)->state);
    // Matching the planted id shows that the existing record was adopted; a second submission
    // would have received another one.
    EXPECT_EQ(queue->submissionFor(uuid)->serverId, historyId);
    EXPECT_TRUE(awaitCondition(
        [&] {
            // An empty keychain entry does not pass here, so the wait lasts until the new token
            // has really been written.
            const std::optional<QString> token
                = keychainEntry(QStringLiteral("corvessen.handset_token"));
            return token && *token != earlier;
        },
        kPageLimit))
        << "the manager enrols afresh";
    EXPECT_EQ(handsetApi().enrolments, 1);
}

TEST_F(BootOfflineTest, theChoicePageShowsTheAssetsRecentPrestarts)
{
    // The first opening sets the device up: the platform's answer that it
    // runs native pre-starts arrives with the home's own refresh.
    signInFromWelcome();
    // The home is opened by hand instead of through openPrestarts(), which would close it again
    // before an asset could be chosen.
    tap(launcherCard(QStringLiteral("Pre-starts")));
    OfflineHomeScreen *home = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            home = app->findChild<OfflineHomeScreen *>();
            return home && home->isVisible() && !home->syncing();
        },
        kPageLimit));
    std::optional<CachedAsset> asset;
    for (const CachedAsset &cached : home->assets()) {
        if (cached.offlineEligible && cached.id % 2 == 1) {
            // Takes a copy of the first match; the optional stays empty when there is none, and
            // the assertion below stops the test before it is dereferenced.
            asset = cached;
            break;
        }
    }
    ASSERT_TRUE(asset);
    home->openAsset(*asset);
    // Its inductions sheet first: the operator carries on.
    CVButton *carryOn = nullptr;
    ASSERT_TRUE(
        awaitCondition([&] { return (carryOn = visibleButton(QStringLiteral("Continue"))); }));
    carryOn->click();
    AssetPrestartOverview *overview = nullptr;
    // Waits for loading to end as well, since the error and the issues card are meaningful only
    // after that.
    ASSERT_TRUE(awaitCondition(
        [&] {
            overview = app->findChild<AssetPrestartOverview *>();
            return overview && overview->isVisible() && !overview->loading();
        },
        kPageLimit));
    saveScreenshot(app, QStringLiteral("prestart-choice-recent-issues"));
    EXPECT_FALSE(overview->error()) << overview->error().value_or(QString()).toStdString();
    EXPECT_TRUE(overview->issuesCard());
}
