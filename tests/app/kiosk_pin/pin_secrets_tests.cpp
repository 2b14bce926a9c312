/*
 * Takes an operator through a wrong PIN, a right PIN, a verify and a session with a PIN pass, over
 * the real keychain and with debug logging on. Output is captured from before the storage is
 * created until after the vault is cleared. The captured text and the files under the home
 * directory are then searched for the PIN, the hash, the hash's last part and the pass.
 */
#include "app/kiosk/pin/kiosk_session.h"
#include "app/kiosk/pin/pin_sign_in.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "tests/app/kiosk_pin/pin_hashes.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>

namespace {

using namespace std::chrono_literals;

// Returns the paths of the files that hold the needle as plain bytes. Hidden files are included,
// and a file that cannot be opened is passed over.
QStringList filesUnderContaining(const QString &root, const QByteArray &needle)
{
    QStringList found;
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found << file.fileName();
    }
    return found;
}

} // namespace

// Sign-ins with every log category on, over the real keychain: no PIN, hash
// or PIN pass reaches a log line or a plain file.
TEST(PinSecretsTest, noPinHashOrPassInLogsOrFiles)
{
    const QString pin = QStringLiteral("908172635401");
    const QString hash = pin_hashes::kCy908172635401;
    const QString pass = QStringLiteral("pass-4b1d0c8e-secret");
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();

    KeychainSecureStorage storage;
    auto vault = std::make_shared<PinVault>(&storage);
    PinEntry cy;
    cy.websiteUserId = 43;
    cy.fullName = QStringLiteral("Cy");
    cy.pinHash = hash;
    // Has to match the number of digits in the PIN, since identify() hashes just the candidates of
    // that length.
    cy.pinLength = 12;
    cy.assetIds = {7};
    awaitTask(vault->replaceEntries(
                  {cy}, [] { return true; }, QStringLiteral("s1")),
              60s);
    PinSignIn signIn(vault);
    // Same length with another last digit, so this attempt goes through hashing too and leaves a
    // recorded failure.
    const PinOutcome wrong = awaitTask(signIn.identify(7, QStringLiteral("908172635400")), 60s);
    const PinOutcome right = awaitTask(signIn.identify(7, pin), 60s);
    const PinOutcome verified = awaitTask(signIn.verify(cy, pin), 60s);
    KioskSession session;
    // std::get throws if the right PIN was not accepted, so the session steps depend on that
    // outcome.
    session.signIn(std::get<PinAccepted>(right).kioskOperator);
    session.keepPinPass(std::get<PinAccepted>(right).kioskOperator, pass);
    session.lock();
    awaitTask(vault->clear(), 60s);

    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    QLoggingCategory::setFilterRules(QString());
    // clear() keeps the attempt counts, so the keychain item is still there and has to be removed
    // separately.
    awaitTask(storage.remove(QStringLiteral("corvessen.pin_vault")), 60s);

    EXPECT_TRUE(std::holds_alternative<PinNotRecognised>(wrong));
    EXPECT_TRUE(std::holds_alternative<PinAccepted>(verified));
    // The fourth field of the hash text, searched for by itself in case it turns up without the
    // prefix and salt.
    const QString key = hash.section(u'$', 3);
    for (const QString &secret : {pin, hash, key, pass}) {
        EXPECT_EQ(out.find(secret.toStdString()), std::string::npos) << secret.toStdString();
        EXPECT_EQ(err.find(secret.toStdString()), std::string::npos) << secret.toStdString();
        EXPECT_EQ(filesUnderContaining(QDir::homePath(), secret.toUtf8()), QStringList())
            << secret.toStdString();
    }
}
