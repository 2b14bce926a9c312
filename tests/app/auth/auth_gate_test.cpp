// The sign-in gate against a real Secret Service (private keyring session)
// and a real QtWebEngine cookie store; an in-memory keychain only where a
// failing or recording one is needed.
#include "app/auth/auth_gate.h"
#include "platform/local_auth/pam_local_authentication.h"
#include "platform/local_auth/password_prompt_dialog.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "platform/secure_storage/memory_secure_storage.h"
#include "tests/app/auth/auth_test_support.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QUuid>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>

using namespace auth_test;
using namespace std::chrono_literals;

namespace {

const QString kLoggedInFlagKey = QStringLiteral("corvessen.has_logged_in");
const QString kSessionCookieKey = QStringLiteral("corvessen.session_cookie");
const QString kDomain = QStringLiteral("corvessen.session_cookie_domain");
const QString kExpires = QStringLiteral("corvessen.session_cookie_expires");
// The LL keeps the sums in 64 bits: thirty days are 2,592,000,000 ms, more than a 32 bit int
// holds.
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// Reads the storage directly, past the gate, so a test sees what was really saved; nullopt means
// there is no entry.
std::optional<QString> stored(SecureStorage &storage, const QString &key)
{
    return awaitTask(storage.read(key));
}

// Plants an entry without the gate's knowledge, to stage what an earlier run left behind.
void store(SecureStorage &storage, const QString &key, const QString &value)
{
    awaitTask(storage.write(key, value));
}

// Each test has its own keyring service, so no test sees another's entries.
class AuthGateTest : public ::testing::Test
{
protected:
    // Fills the gate's dependencies by position. The two null ones are the local authentication
    // and the web sign-in session, which the tests of this fixture do not use. Storage and cookie
    // store go in as pointers and have to outlive the gate.
    AuthGate gateOn(SecureStorage &storage)
    {
        return AuthGate(
            {CorvessenConfig::fromBuild(), &storage, nullptr, nullptr, &cookies.store(), {}});
    }

    // A sign-in happened in this run: the gates' shared state is current.
    void signedIn(AuthGate &gate) { awaitTask(gate.markLoggedIn()); }

    // The order of these members matters: gate is built from cookies and keychain, so both must be
    // declared before it.
    PrivateCookies cookies;
    KeychainSecureStorage keychain {
        nullptr, QStringLiteral("corvessen-test-") + QUuid::createUuid().toString(QUuid::Id128)};
    AuthGate gate = gateOn(keychain);
};

} // namespace

TEST_F(AuthGateTest, sessionCookieSurvivesARestartThroughTheKeychainAndGoesAtSignOut)
{
    // The store needs its start-up page only until the page has loaded: it
    // must not keep a renderer process for the rest of the run.
    EXPECT_TRUE(
        awaitCondition([&] { return cookies.store().findChildren<QWebEnginePage *>().isEmpty(); }));
    signedIn(gate);
    const qint64 expires = nowMs() + kDayMs;
    ASSERT_TRUE(cookies.put(sessionCookie(QStringLiteral("abcdefghijklmnop1234"), expires)));

    EXPECT_TRUE(awaitTask(gate.backupSessionCookie()));
    EXPECT_EQ(stored(keychain, kSessionCookieKey), QStringLiteral("abcdefghijklmnop1234"));
    EXPECT_EQ(stored(keychain, kDomain), std::nullopt) << "a host-only cookie has no domain";
    const auto savedExpiry = stored(keychain, kExpires);
    ASSERT_TRUE(savedExpiry);
    // The expiry has passed through the browser's cookie store, so it may be up to a second off.
    EXPECT_NEAR(double(savedExpiry->toLongLong()), double(expires), 1000.0);

    // A new start: the web view's store lost the cookie.
    awaitTask(cookies.store().deleteCookie(sessionCookie({}, {}), platformRoot()));
    // Makes sure the live cookie is really gone; otherwise the restore below could pass with the
    // old one still in place.
    ASSERT_EQ(awaitTask(gate.readSessionCookie()), std::nullopt);

    EXPECT_TRUE(awaitTask(gate.hasLoggedInBefore()));
    EXPECT_TRUE(awaitTask(gate.restoreSessionCookie()));
    EXPECT_EQ(awaitTask(gate.readSessionCookie()), QStringLiteral("abcdefghijklmnop1234"));
    const auto restored = cookies.session();
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->isHttpOnly());
    EXPECT_TRUE(restored->isSecure());
    // Compared with the saved text and not with expires: the backup is the restore's only source
    // for the time, so this has to match to the millisecond.
    EXPECT_EQ(restored->expirationDate().toMSecsSinceEpoch(), savedExpiry->toLongLong());

    awaitTask(gate.clearSessionCookie());
    // A sign-out writes 0 instead of removing the flag. A missing flag beside a live cookie counts
    // as signed in, as aSessionFromBeforeTheFlagExistedCountsAsSignedIn shows.
    EXPECT_EQ(stored(keychain, kLoggedInFlagKey), QStringLiteral("0"));
    EXPECT_EQ(stored(keychain, kSessionCookieKey), std::nullopt);
    EXPECT_EQ(stored(keychain, kExpires), std::nullopt);
    EXPECT_EQ(awaitTask(gate.readSessionCookie()), std::nullopt);
    EXPECT_FALSE(awaitTask(gate.hasLoggedInBefore()));
}

TEST_F(AuthGateTest, aSavedCookieWithoutExpiryComesBackForThirtyDays)
{
    signedIn(gate);
    store(keychain, kSessionCookieKey, QStringLiteral("savedwithoutexpiry1"));

    const qint64 before = nowMs();
    EXPECT_TRUE(awaitTask(gate.restoreSessionCookie()));
    const auto restored = cookies.session();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->value(), QByteArray("savedwithoutexpiry1"));
    const qint64 expiry = restored->expirationDate().toMSecsSinceEpoch();
    // The restore ran at some moment between before and now, so the expiry must lie in that span
    // plus thirty days, with a second of slack at both ends.
    EXPECT_GE(expiry, before + 30 * kDayMs - 1000);
    EXPECT_LE(expiry, nowMs() + 30 * kDayMs + 1000);
}

TEST_F(AuthGateTest, unusableBackupsAreNotRestored)
{
    signedIn(gate);
    store(keychain, kSessionCookieKey, QStringLiteral("expiredcookievalue"));
    // One expiry has passed and one is no number. The second must not be treated like a missing
    // expiry, which would bring the cookie back for thirty days.
    for (const QString &expiry : {QString::number(nowMs() - 1000), QStringLiteral("tomorrow")}) {
        SCOPED_TRACE(expiry.toStdString());
        store(keychain, kExpires, expiry);
        EXPECT_FALSE(awaitTask(gate.restoreSessionCookie()));
        EXPECT_EQ(cookies.session(), std::nullopt);
    }
}

TEST_F(AuthGateTest, aSignedOutFlagRestoresNothingAndTouchesNoCookie)
{
    signedIn(gate);
    store(keychain, kSessionCookieKey, QStringLiteral("savedcookievalue12"));
    // Written after signedIn, which sets the flag to 1. The gate has to read this 0 from the
    // keychain, and it outweighs the saved cookie beside it.
    store(keychain, kLoggedInFlagKey, QStringLiteral("0"));
    QNetworkCookie other(QByteArrayLiteral("csrftoken"), QByteArrayLiteral("keep"));
    other.setPath(QStringLiteral("/"));
    ASSERT_TRUE(cookies.put(other));

    EXPECT_FALSE(awaitTask(gate.hasLoggedInBefore()));
    EXPECT_FALSE(awaitTask(gate.restoreSessionCookie()));
    // The one cookie left is csrftoken, neither removed nor joined by a session.
    EXPECT_EQ(cookies.store().cookiesFor(platformRoot()).size(), 1);
    EXPECT_EQ(cookies.session(), std::nullopt);
}

TEST_F(AuthGateTest, aSessionFromBeforeTheFlagExistedCountsAsSignedIn)
{
    signedIn(gate);
    awaitTask(keychain.remove(kLoggedInFlagKey));
    ASSERT_TRUE(cookies.put(sessionCookie(QStringLiteral("legacysessionvalue"), nowMs() + kDayMs)));

    // This call does more than answer: with no flag it goes by the live cookie, then writes the
    // flag and backs the cookie up, so that the next start can rely on the keychain.
    EXPECT_TRUE(awaitTask(gate.hasLoggedInBefore()));
    EXPECT_EQ(stored(keychain, kLoggedInFlagKey), QStringLiteral("1"));
    EXPECT_EQ(stored(keychain, kSessionCookieKey), QStringLiteral("legacysessionvalue"));
}

TEST_F(AuthGateTest, afterASignOutNothingReadsTheKeychainUntilTheNextSignIn)
{
    MemorySecureStorage memory;
    AuthGate gate = gateOn(memory);
    signedIn(gate);
    awaitTask(gate.clearLoggedIn());
    // From here on a read would end in an exception, as
    // anUnreadableKeychainIsNeverTakenForNothingSaved shows. Three plain false answers therefore
    // prove that the storage is not asked. clearLoggedIn has to come first, while the storage
    // still accepts writes.
    memory.setUnavailable(true);

    EXPECT_FALSE(awaitTask(gate.hasLoggedInBefore()));
    EXPECT_FALSE(awaitTask(gate.restoreSessionCookie()));
    EXPECT_FALSE(awaitTask(gate.backupSessionCookie()));
}

TEST_F(AuthGateTest, aCookieTheStoreRefusesFailsTheRestore)
{
    signedIn(gate);
    store(keychain, kSessionCookieKey, QStringLiteral("foreigndomaincookie"));
    // This domain does not match the platform's, so the cookie store will not take the cookie.
    store(keychain, kDomain, QStringLiteral(".elsewhere.example"));
    EXPECT_THROW(awaitTask(gate.restoreSessionCookie(), 10s), AuthSessionRecoveryException);
    // The backup is left as it was, so a failed restore does not cost the user the saved session.
    EXPECT_EQ(stored(keychain, kSessionCookieKey), QStringLiteral("foreigndomaincookie"));
}

TEST_F(AuthGateTest, anUnreadableKeychainIsNeverTakenForNothingSaved)
{
    MemorySecureStorage memory;
    AuthGate gate = gateOn(memory);
    signedIn(gate);
    store(memory, kSessionCookieKey, QStringLiteral("savedcookievalue12"));
    memory.setUnavailable(true);

    // A false here would look just like a signed-out user, although a session is still saved. The
    // gate throws, so a caller can tell the two apart.
    EXPECT_THROW(awaitTask(gate.hasLoggedInBefore(), 10s), AuthSessionRecoveryException);
    EXPECT_THROW(awaitTask(gate.restoreSessionCookie(), 10s), AuthSessionRecoveryException);
    // entries() still shows the contents while reads fail, which proves that neither call removed
    // or changed anything.
    EXPECT_EQ(memory.entries().value(kSessionCookieKey), QStringLiteral("savedcookievalue12"));
    EXPECT_EQ(memory.entries().value(kLoggedInFlagKey), QStringLiteral("1"));
}

TEST_F(AuthGateTest, aSignOutWhileARestoreWaitsLeavesNoCookieBehind)
{
    signedIn(gate);
    store(keychain, kSessionCookieKey, QStringLiteral("savedcookievalue12"));

    // Both calls are made before either is awaited, so the sign-out arrives while the restore is
    // still under way. The later request wins: the restore reports false, and neither cookie nor
    // backup is left.
    auto restore = gate.restoreSessionCookie();
    auto signOut = gate.clearSessionCookie();
    EXPECT_FALSE(awaitTask(std::move(restore)));
    awaitTask(std::move(signOut));
    EXPECT_EQ(cookies.session(), std::nullopt);
    EXPECT_EQ(stored(keychain, kSessionCookieKey), std::nullopt);
}

TEST_F(AuthGateTest, aSignOutWhileTheRestoreSetsTheCookieRestoresNothing)
{
    signedIn(gate);
    store(keychain, kSessionCookieKey, QStringLiteral("savedcookievalue12"));

    // Keeps the sign-out started inside the signal handler so that it can be awaited later. It is
    // declared before watch, so at the end of the test the connection is cut before this variable
    // goes.
    std::optional<QCoro::Task<>> signOut;
    QObject watch;
    // After the store's own mirror, which was connected first.
    QObject::connect(cookies.engineStore(), &QWebEngineCookieStore::cookieAdded, &watch,
                     [&](const QNetworkCookie &cookie) {
                         // Acts on the first session cookie only, since a second event must not
                         // replace a sign-out that is still running.
                         if (cookie.name() == "sessionid" && !signOut)
                             signOut.emplace(gate.clearSessionCookie());
                     });
    // The cookie had already reached the engine's store when the sign-out began. The restore must
    // still notice it and report false, not claim a session that is being removed.
    EXPECT_FALSE(awaitTask(gate.restoreSessionCookie(), 10s));
    // Stops before the optional is dereferenced below if the handler never ran.
    ASSERT_TRUE(signOut) << "the cookie was never set";
    awaitTask(std::move(*signOut));
    EXPECT_EQ(cookies.session(), std::nullopt);
    EXPECT_EQ(stored(keychain, kSessionCookieKey), std::nullopt);
}

TEST_F(AuthGateTest, aFailingSignOutStillClearsEverythingElse)
{
    MemorySecureStorage memory;
    AuthGate gate = gateOn(memory);
    signedIn(gate);
    ASSERT_TRUE(cookies.put(sessionCookie(QStringLiteral("livesessionvalue12"), std::nullopt)));
    memory.setUnavailable(true);

    // The storage error reaches the caller, yet the live cookie goes all the same. The sign-out is
    // also remembered outside the storage: the last check gets a plain false although nothing can
    // be read, where a signed-in gate would throw.
    EXPECT_THROW(awaitTask(gate.clearSessionCookie()), SecureStorageException);
    EXPECT_EQ(cookies.session(), std::nullopt);
    EXPECT_FALSE(awaitTask(gate.hasLoggedInBefore()));
}

TEST_F(AuthGateTest, backupsRequestedBackToBackNeverInterleave)
{
    RecordingStorage recording;
    AuthGate gate = gateOn(recording);
    signedIn(gate);
    ASSERT_TRUE(cookies.put(sessionCookie(QStringLiteral("livesessionvalue12"), nowMs() + kDayMs)));
    // Drops the calls made by signedIn, so that the list holds the two backups alone.
    recording.calls.clear();

    auto first = gate.backupSessionCookie();
    // Made through a temporary copy of the gate, so the queue has to be shared between copies. The
    // copy is gone at the end of this line, and the backup must be able to finish without it.
    auto second = AuthGate(gate).backupSessionCookie();
    EXPECT_TRUE(awaitTask(std::move(first)));
    EXPECT_TRUE(awaitTask(std::move(second)));
    // Backing up a host-only cookie takes three calls: write the value, remove a domain left from
    // before, write the expiry. Interleaved backups could pair the value of one cookie with the
    // expiry of another.
    const QStringList one
        = {QStringLiteral("write ") + kSessionCookieKey, QStringLiteral("remove ") + kDomain,
           QStringLiteral("write ") + kExpires};
    EXPECT_EQ(recording.calls, one + one);
}

TEST_F(AuthGateTest, replacingTheSessionSwapsOnlyTheLiveValueForAValidOne)
{
    signedIn(gate);
    const QString previous = QStringLiteral("previoussession123");
    ASSERT_TRUE(cookies.put(sessionCookie(previous, nowMs() + kDayMs)));

    // 15 characters are too few and 65 too many. The other two, 16 and 17 characters long, contain
    // a ! and a space.
    for (const QString &invalid :
         {QString(15, u'a'), QString(65, u'a'), QStringLiteral("abcdefghijklmno!"),
          QStringLiteral("abcdefghij klmnop")}) {
        SCOPED_TRACE(invalid.toStdString());
        EXPECT_FALSE(awaitTask(gate.replaceSessionCookie(previous, invalid)));
    }
    // The new value is well formed here, but the first argument is not the live session. The swap
    // is refused, so a caller holding an outdated value cannot overwrite a newer session.
    EXPECT_FALSE(awaitTask(gate.replaceSessionCookie(QStringLiteral("notthelivevalue123"),
                                                     QStringLiteral("replacementvalue12"))));
    EXPECT_EQ(cookies.session()->value(), previous.toUtf8());

    EXPECT_TRUE(
        awaitTask(gate.replaceSessionCookie(previous, QStringLiteral("replacementvalue12"))));
    EXPECT_EQ(awaitTask(gate.readSessionCookie()), QStringLiteral("replacementvalue12"));
    // The swap renews the backup as well, though none was requested here. An old backup would
    // bring the replaced session back at the next restore.
    EXPECT_EQ(stored(keychain, kSessionCookieKey), QStringLiteral("replacementvalue12"));
}

TEST_F(AuthGateTest, webviewCredentialsNeedBothCookies)
{
    ASSERT_TRUE(cookies.put(sessionCookie(QStringLiteral("livesessionvalue12"), std::nullopt)));
    // The session cookie alone gives nothing at all, rather than a result with an empty token in
    // it.
    EXPECT_EQ(awaitTask(gate.readWebviewCredentials()), std::nullopt);

    QNetworkCookie csrf(QByteArrayLiteral("csrftoken"), QByteArrayLiteral("csrfvalue"));
    csrf.setPath(QStringLiteral("/"));
    ASSERT_TRUE(cookies.put(csrf));
    const auto credentials = awaitTask(gate.readWebviewCredentials());
    ASSERT_TRUE(credentials);
    EXPECT_EQ(credentials->sessionId, QStringLiteral("livesessionvalue12"));
    EXPECT_EQ(credentials->csrfToken, QStringLiteral("csrfvalue"));
}

namespace {

// A case without a token expects the callback to be rejected. The name becomes part of the test's
// name, so it has to be unique and made of characters GoogleTest allows there, such as letters and
// digits.
struct CallbackCase
{
    const char *name;
    QString callback;
    std::optional<QString> token;
};

class StartLoginTest : public ::testing::TestWithParam<CallbackCase>
{
};

} // namespace

TEST_P(StartLoginTest, takesTheTokenOfTheCallback)
{
    ScriptedWebAuthSession session {QUrl(GetParam().callback)};
    // startLogin gets by with the configuration and the web session; storage, local authentication
    // and cookie store stay null.
    AuthGate gate({CorvessenConfig::fromBuild(), nullptr, nullptr, &session, nullptr, {}});
    auto login = gate.startLogin();
    if (GetParam().token) {
        EXPECT_EQ(awaitTask(std::move(login)), *GetParam().token);
    } else {
        try {
            awaitTask(std::move(login));
            // Reached only when no exception came; without this line a callback that was wrongly
            // accepted would pass unnoticed.
            FAIL() << "a callback without a token was accepted";
        } catch (const AuthCallbackException &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Auth callback missing token"));
        }
    }
    // Checked for rejected callbacks too, since the sign-in page is opened before the callback can
    // be judged.
    EXPECT_EQ(session.openedUrl, CorvessenConfig::fromBuild().loginUrl());
    EXPECT_EQ(session.openedScheme, QStringLiteral("corvessen-auth"));
}

// In the encoded case %2B stands for + and %26 for &. The query has to be split before it is
// decoded: the other way round, the & would end the token at a+b. An empty token is refused in the
// same way as a missing one.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, StartLoginTest,
    ::testing::Values(
        CallbackCase {"plain", QStringLiteral("corvessen-auth://auth?token=abc123"),
                      QStringLiteral("abc123")},
        CallbackCase {"encoded", QStringLiteral("corvessen-auth://auth?token=a%2Bb%26c"),
                      QStringLiteral("a+b&c")},
        CallbackCase {"missing", QStringLiteral("corvessen-auth://auth?other=1"), std::nullopt},
        CallbackCase {"empty", QStringLiteral("corvessen-auth://auth?token="), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

class UnlockTest : public ::testing::Test
{
protected:
    // The mirror image of gateOn: only the local authentication is supplied, so an unlock has to
    // work without storage or cookies.
    AuthGate gateWith(PamLocalAuthentication &authentication)
    {
        return AuthGate(
            {CorvessenConfig::fromBuild(), nullptr, &authentication, nullptr, nullptr, {}});
    }

    PamServices pam;
};

} // namespace

TEST_F(UnlockTest, aProvenUserUnlocksAndACancelledPromptDoesNot)
{
    PamLocalAuthentication permit(nullptr, pam.checker(PamServices::permit));
    answerPrompts(permit, true);
    // A temporary gate is enough here, because it lives until the end of the statement, when
    // awaitTask has returned.
    EXPECT_TRUE(awaitTask(gateWith(permit).unlockWithBiometric(), 15s));

    // Uses the same permitting service as above, so the cancelled prompt alone accounts for the
    // false.
    PamLocalAuthentication cancelled(nullptr, pam.checker(PamServices::permit));
    answerPrompts(cancelled, false);
    EXPECT_FALSE(awaitTask(gateWith(cancelled).unlockWithBiometric(), 15s));
}

TEST_F(UnlockTest, aMachineThatCannotAskNeverOpensTheSavedSignIn)
{
    // No PAM service has this name, so there is nothing to check a password against.
    PamLocalAuthentication unavailable(nullptr, pam.checker(QStringLiteral("no-such-service")));
    bool prompted = false;
    QObject::connect(&unavailable, &PamLocalAuthentication::promptShown,
                     [&](PasswordPromptDialog *) { prompted = true; });
    AuthGate gate = gateWith(unavailable);
    EXPECT_FALSE(gate.canUnlockLocally());
    // With no way to ask, the answer is false and never true. No dialog may appear either, since
    // nothing typed into it could be verified.
    EXPECT_FALSE(awaitTask(gate.unlockWithBiometric()));
    EXPECT_FALSE(prompted);
}
