// The boot screen's kiosk wiring in the real app against the demo platform:
// what every start clears of an earlier kiosk binding, and a kiosk address
// met in a page of the signed-in user.
#include "app/kiosk/kiosk_identity.h"
#include "app/kiosk/pin/online_operator_store.h"
#include "app/kiosk/pin/pin_vault.h"
#include "app/prestart_data/api/sync_snapshot.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/cache_database.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"
#include "app/webview/webview_page.h"
#include "app/workspace/webview_shell.h"
#include "platform/deep_links/deep_links.h"
#include "platform/directories/standard_app_directories.h"
#include "tests/app/auth/boot_flow_fixture.h"
#include "tests/app/prestart_data/prestart_data_support.h"
#include "tools/demo_platform/routes/handset_routes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStandardPaths>
#include <QUuid>

using namespace auth_test;
using namespace std::chrono_literals;

namespace {

const QString kHandsetToken = QStringLiteral("corvessen.handset_token");
const QString kHandsetIsKiosk = QStringLiteral("corvessen.handset_token_is_kiosk");
const QString kOnlineOperators = QStringLiteral("corvessen.kiosk.online_operators");

// Starts the app without a link; the test emits linkReceived itself once the user is signed in.
class ScriptedDeepLinks : public DeepLinks
{
public:
    QUrl initialLink() const override { return {}; }
};

// The leave... helpers write the traces of an earlier use straight to the keychain and the
// database files, so they have to run before startApp(). The checks afterwards open the same
// storage again instead of asking the app.
class BootKioskTest : public BootFlowTest
{
protected:
    void SetUp() override
    {
        BootFlowTest::SetUp();
        engine.registerPlugin(new StandardAppDirectories);
        // Removing the directory drops the databases of an earlier test. It goes away itself, so
        // it has to be made again before a database file can be created in it.
        QDir(support()).removeRecursively();
        QDir().mkpath(support());
    }

    static QString support()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }

    DemoHandsetApi &handsetApi() { return demo().state().feature<DemoHandsetApi>(); }

    // Each call builds a new cache over the file, so a check sees what the app has stored there
    // and not an object kept from before the start.
    AssetCache appCache() const
    {
        return AssetCache(std::make_shared<CacheDatabase>(
            QDir(support()).filePath(QStringLiteral("corvessen_cache.db"))));
    }

    std::shared_ptr<OutboundQueue> appQueue() const
    {
        return std::make_shared<OutboundQueue>(std::make_shared<QueueDatabase>(
            QDir(support()).filePath(QStringLiteral("corvessen_queue.db"))));
    }

    // What an earlier use of this Mac left: one cached asset and, under the
    // stored token, one queued pre-start.
    QString leaveEarlierUse(const QString &token, bool kiosk)
    {
        // Asset 1001 ties the traces together: the queued pre-start, the PIN operator and the
        // online operator all refer to it.
        SnapshotAsset asset;
        asset.id = 1001;
        asset.assetReference = QStringLiteral("EX-1001");
        asset.assetName = QStringLiteral("Excavator");
        appCache().upsertAsset(asset, {});
        awaitTask(keychain->write(kHandsetToken, token), 20s);
        // This mark is all that sets a kiosk's token apart from a personal one here; the token
        // itself is written the same way for both.
        if (kiosk)
            awaitTask(keychain->write(kHandsetIsKiosk, QStringLiteral("1")), 20s);
        // Returned so that a test can count the posts of exactly this submission on the demo
        // platform.
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        appQueue()->enqueueSubmission(1001, uuid, QDateTime::currentDateTime(), std::nullopt,
                                      std::nullopt, std::nullopt,
                                      prestart_test::payload(uuid, 1001, {11}), {});
        return uuid;
    }

    // An earlier binding's operator, and two wrong PINs entered since.
    PinAttempts leaveVault()
    {
        PinVault vault(keychain.data());
        PinEntry entry;
        entry.websiteUserId = 501;
        entry.fullName = QStringLiteral("Earlier Operator");
        entry.pinHash = QStringLiteral("pbkdf2_sha256$10$salt$aGFzaA==");
        entry.assetIds = {1001};
        EXPECT_TRUE(
            awaitTask(vault.replaceEntries(
                          {entry}, [] { return true; }, QStringLiteral("2026-12-01T00:00:00.000Z")),
                      20s));
        // Written as raw JSON under the app's key, then read back through the store below. That
        // proves the entry is one the store accepts before a test expects it to be gone.
        awaitTask(
            keychain->write(kOnlineOperators,
                            QStringLiteral(R"([{"website_user_id":502,"full_name":"Online)"
                                           R"( Operator","pin_length":4,"asset_ids":[1001]}])")),
            20s);
        EXPECT_EQ(awaitTask(OnlineOperatorStore(keychain.data()).forAsset(1001), 20s).size(), 1);
        awaitTask(vault.recordFailure(QDateTime::currentDateTimeUtc(), {}), 20s);
        // The second failure builds on the first, so the returned attempts carry both: unreported
        // is 2, the number expectVaultCleared() looks for.
        return awaitTask(vault.recordFailure(QDateTime::currentDateTimeUtc(), {}), 20s);
    }

    // The operators and their snapshot went, the wrong PINs stayed.
    void expectVaultCleared(const PinAttempts &attempts)
    {
        const PinVaultContents contents = awaitTask(PinVault(keychain.data()).read(), 20s);
        EXPECT_TRUE(contents.entries.isEmpty());
        EXPECT_FALSE(contents.snapshot);
        // The whole record must match the one from before the start, so a start cannot be used to
        // win back PIN attempts.
        EXPECT_EQ(contents.attempts, attempts);
        EXPECT_EQ(contents.attempts.unreported, 2);
        EXPECT_FALSE(keychainEntry(kOnlineOperators)) << "the online operators go too";
    }

    int cachedAssets() const { return int(appCache().searchAssets(QString()).size()); }

    // Goes through every widget of the application, hidden ones included, hence the visibility
    // check. The text matches as a case-sensitive part of the label.
    static bool shows(const QString &text)
    {
        const QList<QWidget *> widgets = QApplication::allWidgets();
        return std::any_of(widgets.cbegin(), widgets.cend(), [&](QWidget *widget) {
            auto *label = qobject_cast<QLabel *>(widget);
            return label && label->isVisible() && label->text().contains(text);
        });
    }
};

} // namespace

TEST_F(BootKioskTest, aKioskScreensTokenLosesItsSnapshotAndGoesOnceItsQueueIsSent)
{
    const QString token = handsetApi().issueToken(DemoPlatformFixture::kDemoManagerId);
    const QString uuid = leaveEarlierUse(token, true);
    const PinAttempts attempts = leaveVault();

    startApp();
    ASSERT_TRUE(waitForCard(QStringLiteral("Welcome to Corvessen")));
    // Checked without waiting: the vault has to be cleared by the time the welcome card shows. The
    // cached asset below may go a little later, so that check polls.
    expectVaultCleared(attempts);
    EXPECT_TRUE(awaitCondition([&] { return cachedAssets() == 0; }, kPageLimit))
        << "the screen's asset is not the next person's";
    EXPECT_EQ(keychainEntry(kHandsetToken), token) << "the token stays until its queue is sent";
    EXPECT_EQ(handsetApi().submissionPosts.value(uuid), 0) << "nothing is sent before sign-in";

    pressCardButton();
    signInInWindow();
    ASSERT_TRUE(waitForHome());
    // The queued pre-start goes out only after sign-in. The token is looked at after this, because
    // it may not go before the queue it belongs to has been sent.
    ASSERT_TRUE(
        awaitCondition([&] { return handsetApi().submissionPosts.value(uuid) == 1; }, kPageLimit));
    EXPECT_TRUE(
        awaitCondition([&] { return !keychainEntry(kHandsetToken).has_value(); }, kPageLimit));
    EXPECT_FALSE(keychainEntry(kHandsetIsKiosk));
    // Read from the queue file, so the submission is settled on this side as well as received by
    // the platform.
    EXPECT_FALSE(appQueue()->hasUnsentWork());
    EXPECT_EQ(handsetApi().enrolments, 0) << "the screen's credential was nobody's to replace";
    EXPECT_EQ(cachedAssets(), 0);
}

TEST_F(BootKioskTest, aPersonalTokenOrNoneKeepsTheSnapshot)
{
    for (const bool personal : {true, false}) {
        SCOPED_TRACE(personal ? "personal token" : "no token");
        // SetUp() ran once for both passes, so the second needs its own empty directory; otherwise
        // the first pass's asset and queue would still be there.
        QDir(support()).removeRecursively();
        QDir().mkpath(support());
        const QString token = handsetApi().issueToken(DemoPlatformFixture::kDemoManagerId);
        leaveEarlierUse(token, false);
        // Only the token is taken away; the cached asset and the queued pre-start remain for the
        // start to find.
        if (!personal)
            awaitTask(keychain->remove(kHandsetToken), 20s);
        // Wrong PINs survive a start by design of the vault, so without this the second pass would
        // begin with the 2 of the first and end with 4 unreported instead of 2.
        awaitTask(keychain->remove(QStringLiteral("corvessen.pin_vault")), 20s);
        const PinAttempts attempts = leaveVault();

        startApp();
        ASSERT_TRUE(waitForCard(QStringLiteral("Welcome to Corvessen")));
        expectVaultCleared(attempts);
        EXPECT_EQ(cachedAssets(), 1);
        EXPECT_EQ(keychainEntry(kHandsetToken).has_value(), personal);
        // Each pass needs a start of its own, since the clearing under test happens while the app
        // boots.
        closeApp();
    }
}

TEST_F(BootKioskTest, aKioskAddressIsAPlatformPageAndTheUserStaysSignedIn)
{
    // Registered before the sign-in and kept as a pointer, because the link is emitted through it
    // later.
    auto *links = new ScriptedDeepLinks;
    engine.registerPlugin(links);
    signInFromWelcome();
    const QString kioskToken = QStringLiteral("Kq3_-") + QString(40, QLatin1Char('z'));
    // The leading slash makes the path replace that of the platform root, so the address is on the
    // platform's own host, as /kiosk/ followed by the token.
    const QUrl kiosk = platformRoot().resolved(QUrl(QStringLiteral("/kiosk/%1/").arg(kioskToken)));
    Q_EMIT links->linkReceived(kiosk);
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The shell and its page may not exist yet while this polls, so both are tested before
            // the address is read.
            return boot()->shell() && !boot()->homeShown() && boot()->shell()->page()
                && boot()->shell()->page()->url() == kiosk;
        },
        kPageLimit));
    // Long enough for a page's kiosk enrolment to have asked and signed out.
    QTest::qWait(1500);
    EXPECT_FALSE(shows(QStringLiteral("kiosk"))) << "nothing offers to make this Mac a kiosk";
    EXPECT_FALSE(kioskModeActive().value());
    // No binding was stored either, so the next start would not find a kiosk token left by this
    // visit.
    EXPECT_FALSE(keychainEntry(QStringLiteral("corvessen.kiosk_token")));
    EXPECT_TRUE(primarySession().has_value());
    EXPECT_EQ(keychainEntry(kFlag), QStringLiteral("1"));
    EXPECT_TRUE(boot()->isReady());
    EXPECT_FALSE(boot()->shownCard());
    shoot(app, QStringLiteral("kiosk-address-platform-page"));
}
