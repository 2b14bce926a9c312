// The kiosk flows of this host run with debug logging, and neither a log
// line nor a file the app leaves under HOME (the keyring aside) holds one of
// the tokens or hashes they handled.
#include "app/kiosk/kiosk_api.h"
#include "app/kiosk/kiosk_identity.h"
#include "app/kiosk/pin/kiosk_session.h"
#include "app/kiosk/pin/pin_sign_in.h"
#include "app/kiosk/pin/pin_vault.h"
#include "app/prestart_data/api/handset_identity.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"
#include "app/prestart_data/sync/handset_credential.h"
#include "app/webview/webview_page.h"
#include "app/workspace/webview_shell.h"
#include "platform/deep_links/deep_links.h"
#include "platform/directories/standard_app_directories.h"
#include "tests/app/auth/boot_flow_fixture.h"
#include "tests/app/kiosk/standard_error_capture.h"
#include "tests/app/prestart_data/prestart_data_support.h"
#include "tools/demo_platform/routes/handset_routes.h"
#include "tools/demo_platform/routes/kiosk_routes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUuid>

using namespace auth_test;
using namespace std::chrono_literals;

namespace {

class NoDeepLinks : public DeepLinks
{
public:
    QUrl initialLink() const override { return {}; }
};

class KioskSecretsTest : public BootFlowTest
{
protected:
    void SetUp() override
    {
        BootFlowTest::SetUp();
        engine.registerPlugin(new StandardAppDirectories);
        links = new NoDeepLinks;
        engine.registerPlugin(links);
        // Qt's own web channel transport echoes every page message, which
        // carries the page's address; it is no log of the app's.
        QLoggingCategory::setFilterRules(
            QStringLiteral("*.debug=true\nqt.webengine.webchanneltransport.debug=false"));
    }

    void TearDown() override
    {
        BootFlowTest::TearDown();
        QLoggingCategory::setFilterRules(QString());
        kioskModeActive().setValue(false);
    }

    static QString support()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }

    // Files under HOME holding any of `secrets`, the keyring and `skipped`
    // aside.
    static QStringList filesHolding(const QList<QByteArray> &secrets, const QString &skipped)
    {
        QStringList found;
        QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.contains(u"/keyrings/") || path == skipped)
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            for (const QByteArray &secret : secrets) {
                if (bytes.contains(secret))
                    found.append(path + QStringLiteral(" holds ") + QString::fromUtf8(secret));
            }
        }
        return found;
    }

    QPointer<NoDeepLinks> links;
};

} // namespace

TEST_F(KioskSecretsTest, noLogLineOrFileHoldsAPinPassHashOrToken)
{
    StandardErrorCapture log;
    DemoHandsetApi &handsets = demo().state().feature<DemoHandsetApi>();
    const QString kioskToken
        = QStringLiteral("kSecret_") + QUuid::createUuid().toString(QUuid::Id128);
    // Made with Python's hashlib: PBKDF2-HMAC-SHA-256 of the PIN, 1,200 rounds.
    const QString vaultHash = QStringLiteral(
        "pbkdf2_sha256$1200$kioskSecretSalt$hJiEK+wB6JS2IXhu2qe06biSDdjJ0SVih4dIbJezObY=");
    const QString pin = QStringLiteral("581736294015");
    const QString wrongPin = QStringLiteral("907361528443");
    const QString pinPass = QStringLiteral("pinpass_") + QUuid::createUuid().toString(QUuid::Id128);

    // A screen provisioned here once: its token, bundle and offline
    // credential in the keychain, an operator's hash in the vault and a
    // pre-start queued under the screen's credential.
    const KioskIdentity identity(keychain.data());
    awaitTask(identity.store(kioskToken), 20s);
    const std::optional<KioskProvisioning> provisioning
        = awaitTask(identity.ensureProvisioning(KioskApi(demo().origin())), 20s);
    ASSERT_TRUE(provisioning && provisioning->handsetToken);
    const QString handsetToken = *provisioning->handsetToken;
    const HandsetIdentity handset(keychain.data());
    EXPECT_EQ(awaitTask(reconcileHandsetCredential(handset, true, handsetToken), 20s),
              HandsetUse::full);
    PinEntry entry;
    entry.websiteUserId = 501;
    entry.fullName = QStringLiteral("Pat Operator");
    entry.pinHash = vaultHash;
    entry.pinLength = 12;
    entry.assetIds = {1001};
    const auto vault = std::make_shared<PinVault>(keychain.data());
    awaitTask(vault->replaceEntries(
                  {entry}, [] { return true; }, std::nullopt),
              20s);
    // An operator got the PIN wrong once, then signed in, and the platform's
    // pass was kept for them until the screen was locked.
    PinSignIn signIn(vault);
    EXPECT_TRUE(
        std::holds_alternative<PinNotRecognised>(awaitTask(signIn.identify(1001, wrongPin), 20s)));
    const PinOutcome accepted = awaitTask(signIn.identify(1001, pin), 20s);
    ASSERT_TRUE(std::holds_alternative<PinAccepted>(accepted));
    const KioskOperator signedIn = std::get<PinAccepted>(accepted).kioskOperator;
    KioskSession::current().signIn(signedIn);
    KioskSession::current().keepPinPass(signedIn, pinPass);
    KioskSession::current().lock();
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(support());
    OutboundQueue(std::make_shared<QueueDatabase>(
                      QDir(support()).filePath(QStringLiteral("corvessen_queue.db"))))
        .enqueueSubmission(1001, uuid, QDateTime::currentDateTime(), std::nullopt, std::nullopt,
                           std::nullopt, prestart_test::payload(uuid, 1001, {11}), {});
    // This host is no kiosk: the device forgets the binding's mode.
    kioskModeActive().setValue(false);

    // The boot drops the screen's leftovers, the sync sends the queue under
    // the screen's credential and drops it; the screen's page is only a
    // platform page.
    signInFromWelcome();
    ASSERT_TRUE(
        awaitCondition([&] { return handsets.submissionPosts.value(uuid) == 1; }, kPageLimit));
    ASSERT_TRUE(awaitCondition(
        [&] { return !keychainEntry(QStringLiteral("corvessen.handset_token")); }, kPageLimit));
    const QUrl page = platformRoot().resolved(QUrl(QStringLiteral("/kiosk/%1/").arg(kioskToken)));
    Q_EMIT links->linkReceived(page);
    ASSERT_TRUE(awaitCondition(
        [&] {
            return boot()->shell() && boot()->shell()->page()
                && boot()->shell()->page()->url() == page;
        },
        kPageLimit));
    QTest::qWait(1000);
    closeApp();
    // The log's throttle writes what it held back within a second or two.
    QTest::qWait(2500);
    const QByteArray lines = log.finish();

    EXPECT_TRUE(lines.contains("[CV-KIOSK]")) << "the flows ran with the kiosk's log on";
    const QList<QByteArray> secrets {kioskToken.toUtf8(),
                                     handsetToken.toUtf8(),
                                     handsetToken.section(u'.', 1).toUtf8(),
                                     vaultHash.toUtf8(),
                                     vaultHash.section(u'$', 3).toUtf8(),
                                     pin.toUtf8(),
                                     wrongPin.toUtf8(),
                                     pinPass.toUtf8()};
    for (const QByteArray &line : lines.split('\n')) {
        for (const QByteArray &secret : secrets)
            EXPECT_FALSE(line.contains(secret))
                << "a log line holds a secret: " << line.toStdString();
    }
    const QStringList holders = filesHolding(secrets, log.path());
    EXPECT_TRUE(holders.isEmpty()) << holders.join(u'\n').toStdString();
}
