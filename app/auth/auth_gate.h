#pragma once

#include "app/auth/session_reader.h"
#include "app/auth/web_sign_in.h"
#include "app/config/config.h"
#include "toolkit/foundation/app_exception.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LocalAuthentication;
class SecureStorage;
class WebAuthSession;
class WebCookieStore;

// The session and CSRF cookies of the web view, for clients that post forms.
struct WebviewCredentials
{
    QString sessionId;
    QString csrfToken;
};

// The saved sign-in could not be read or put back; nothing was lost, so
// trying again repeats the same restore.
class AuthSessionRecoveryException : public AppException
{
public:
    AuthSessionRecoveryException()
        : AppException(QStringLiteral("Could not access your saved sign-in. Please try again."))
    { }
};

// The sign-in callback did not carry what the platform promises.
class AuthCallbackException : public AppException
{
public:
    using AppException::AppException;
};

// The one place that knows whether somebody signed in on this device, and
// that keeps the platform session alive across restarts: the logged-in flag
// and a backup of the "sessionid" cookie in the keychain, the live cookie in
// the web view's cookie store (the primary web profile's).
//
// Gates are cheap and several parts of the app make their own, so what they
// must agree on is shared by all of them: a generation that every sign-in,
// sign-out and clear raises (work that began before is stale and writes
// nothing more), whether a sign-out happened since the last sign-in, and one
// queue in which the operations that touch the keychain run one at a time, in
// call order, whichever gate they were called on.
//
// Every operation copies the gate's services when it is called, so a gate
// may go away while its operations run.
class AuthGate
{
public:
    struct Services
    {
        // The platform whose session this is.
        CorvessenConfig config;
        QPointer<SecureStorage> storage;
        QPointer<LocalAuthentication> localAuthentication;
        QPointer<WebAuthSession> webAuthentication;
        QPointer<WebCookieStore> cookies;
        // Milliseconds since the epoch.
        std::function<qint64()> clock;
    };

    // The platform services of the running engine and the primary web
    // profile's cookies, for the platform `config` names.
    explicit AuthGate(CorvessenConfig config);
    explicit AuthGate(Services services);

    // Not queued. The value of the web view's live "sessionid" cookie.
    QCoro::Task<std::optional<QString>> readSessionCookie() const;
    // readSessionCookie() as the reader every platform client is given.
    SessionReader sessionReader() const;
    // readSessionCookie() and backupSessionCookie() as the hooks a platform
    // page is given.
    WebSignIn webSignIn() const;
    // Not queued. Both cookies with non-empty values, expiry aside; none
    // when either is missing.
    QCoro::Task<std::optional<WebviewCredentials>> readWebviewCredentials() const;

    // Whether somebody signed in on this device. A session cookie from before
    // the flag existed counts (and is backed up). Throws
    // AuthSessionRecoveryException when the keychain cannot answer.
    QCoro::Task<bool> hasLoggedInBefore();
    QCoro::Task<> markLoggedIn();
    // Puts the saved session cookie back into the web view when it lost it.
    // False when signed out, nothing usable is saved, or the saved cookie has
    // expired. Throws AuthSessionRecoveryException when the keychain or the
    // cookie store fails.
    QCoro::Task<bool> restoreSessionCookie();
    // Saves the live session cookie; false when there is none.
    QCoro::Task<bool> backupSessionCookie();
    // Swaps the live session cookie `previousValue` for `newValue` (16 to 64
    // letters and digits) and saves it.
    QCoro::Task<bool> replaceSessionCookie(QString previousValue, QString newValue);
    // Signs out: clears the flag, the backup and the web view's session
    // cookies. Every step is tried even when an earlier one fails; the first
    // failure is thrown afterwards.
    QCoro::Task<> clearSessionCookie();
    QCoro::Task<> clearLoggedIn();

    // Not queued. Opens the sign-in window on the platform and yields the
    // one-time token the platform hands back. Throws the session's own errors
    // (WebAuthCancelledException) and AuthCallbackException for a callback
    // without a token.
    QCoro::Task<QString> startLogin();
    // Not queued. Asks the person at the machine to prove they are its user.
    // False when they do not, or when this machine cannot ask at all: a saved
    // sign-in is never opened unchecked.
    QCoro::Task<bool> unlockWithBiometric();
    // Whether unlockWithBiometric() can ask at all.
    bool canUnlockLocally() const;

private:
    Services m_services;
};
