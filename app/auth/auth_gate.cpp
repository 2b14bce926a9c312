#include "app/auth/auth_gate.h"

#include "app/auth/auth_log.h"
#include "app/auth/primary_web_profile.h"
#include "app/auth/session_cookie.h"
#include "app/auth/web_cookie_store.h"
#include "app/config/config.h"
#include "platform/local_auth/local_authentication.h"
#include "platform/secure_storage/secure_storage.h"
#include "platform/web_auth/web_auth_session.h"
#include "toolkit/engine/ui_engine.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <QDateTime>
#include <QUrlQuery>

#include <cxxabi.h>

namespace {

using namespace std::chrono_literals;
using Services = AuthGate::Services;

const QString kLoggedInKey = QStringLiteral("corvessen.has_logged_in");
const QString kCookieKey = QStringLiteral("corvessen.session_cookie");
const QString kDomainKey = QStringLiteral("corvessen.session_cookie_domain");
const QString kExpiresKey = QStringLiteral("corvessen.session_cookie_expires");

// A keychain that is locked or still starting fails a read; that never means
// "nothing is stored", so reads are tried again before giving up.
const std::chrono::milliseconds kReadRetryDelays[] = {250ms, 1000ms};

// One queued operation: done once it finished, whichever way.
class QueueSlot : public QObject
{
    Q_OBJECT
public:
    bool finished = false;

    void finish()
    {
        finished = true;
        Q_EMIT done();
    }

Q_SIGNALS:
    void done();
};

struct SharedState
{
    int generation = 0;
    bool cleared = false;
    std::shared_ptr<QueueSlot> tail;
};

SharedState &shared()
{
    static SharedState state;
    return state;
}

bool isCurrent(int generation)
{
    return generation == shared().generation && !shared().cleared;
}

// Sign-ins, sign-outs and clears make all work that began before them stale.
int startGeneration(bool cleared)
{
    ++shared().generation;
    shared().cleared = cleared;
    return shared().generation;
}

// A place in the gates' one queue, taken at the call. It is released when it
// goes out of scope, so a failing operation lets the next one run too.
class QueueTicket
{
public:
    QueueTicket()
        : m_previous(shared().tail)
        // The next operation resumes from the slot's own event, so a slot
        // is never deleted on the spot.
        , m_own(new QueueSlot, [](QueueSlot *slot) { slot->deleteLater(); })
    {
        shared().tail = m_own;
    }
    QueueTicket(const QueueTicket &) = delete;
    QueueTicket &operator=(const QueueTicket &) = delete;

    ~QueueTicket()
    {
        if (shared().tail == m_own)
            shared().tail.reset();
        m_own->finish();
    }

    QCoro::Task<> waitTurn()
    {
        if (m_previous && !m_previous->finished)
            co_await qCoro(m_previous.get(), &QueueSlot::done);
    }

private:
    std::shared_ptr<QueueSlot> m_previous;
    std::shared_ptr<QueueSlot> m_own;
};

QString currentExceptionType()
{
    const std::type_info *type = abi::__cxa_current_exception_type();
    if (!type)
        return QStringLiteral("unknown");
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type->name());
}

// Only the error's type: messages of the layers below may quote what they
// handled, and nothing of a session may reach the log.
void logPersistenceFailure(const QString &operation)
{
    debugPrint(lcAuth(),
               QStringLiteral("[CV-COOKIE] %1 failed (%2)").arg(operation, currentExceptionType()));
}

QUrl platformRoot(const Services &services)
{
    return QUrl(services.config.platformOrigin() + QLatin1Char('/'));
}

bool platformIsSecure(const Services &services)
{
    return platformRoot(services).scheme() == u"https";
}

SecureStorage &storageOf(const Services &services)
{
    if (!services.storage)
        throw SecureStorageException(QStringLiteral("No keychain service is available."));
    return *services.storage;
}

WebCookieStore &cookiesOf(const Services &services)
{
    if (!services.cookies)
        throw AppException(QStringLiteral("The web view's cookies are not available."));
    return *services.cookies;
}

qint64 now(const Services &services)
{
    return services.clock ? services.clock() : QDateTime::currentMSecsSinceEpoch();
}

std::optional<QNetworkCookie> liveSession(const Services &services)
{
    return session_cookie::liveSession(cookiesOf(services).cookiesFor(platformRoot(services)),
                                       now(services));
}

QCoro::Task<std::optional<QString>> readKey(Services services, QString key)
{
    for (std::size_t attempt = 0;; ++attempt) {
        try {
            co_return co_await storageOf(services).read(key);
        } catch (const SecureStorageException &) {
            if (attempt == std::size(kReadRetryDelays))
                throw;
        }
        co_await QCoro::sleepFor(kReadRetryDelays[attempt]);
    }
}

QCoro::Task<> writeOrRemove(Services services, QString key, std::optional<QString> value)
{
    if (value)
        co_await storageOf(services).write(key, *value);
    else
        co_await storageOf(services).remove(key);
}

// Writes the backup only while the operation that asked is current.
QCoro::Task<bool> saveCookie(Services services, QNetworkCookie cookie, int generation)
{
    if (!isCurrent(generation))
        co_return false;
    try {
        const session_cookie::Backup backup = session_cookie::backupOf(cookie);
        co_await storageOf(services).write(kCookieKey, backup.value);
        if (!isCurrent(generation))
            co_return false;
        co_await writeOrRemove(services, kDomainKey, backup.domain);
        if (!isCurrent(generation))
            co_return false;
        co_await writeOrRemove(services, kExpiresKey, backup.expires);
        co_return isCurrent(generation);
    } catch (...) {
        logPersistenceFailure(QStringLiteral("backup"));
        co_return false;
    }
}

// Every domain the session cookie may have been stored under; a deletion
// that fails is skipped.
QCoro::Task<> deleteSessionCookies(Services services)
{
    const QString root = services.config.sessionCookieRootDomain();
    const QStringList domains
        = {QString(), services.config.universalLinkHost(), QLatin1Char('.') + root, root};
    for (const QString &domain : domains) {
        QNetworkCookie cookie(session_cookie::kName.toUtf8());
        cookie.setDomain(domain);
        cookie.setPath(QStringLiteral("/"));
        try {
            co_await cookiesOf(services).deleteCookie(cookie, platformRoot(services));
        } catch (...) {
            continue;
        }
    }
}

QCoro::Task<std::optional<QString>> readSession(Services services)
{
    const auto live = liveSession(services);
    co_return live ? std::optional(QString::fromUtf8(live->value())) : std::nullopt;
}

QCoro::Task<std::optional<WebviewCredentials>> readCredentials(Services services)
{
    try {
        const QList<QNetworkCookie> cookies
            = cookiesOf(services).cookiesFor(platformRoot(services));
        const auto session = session_cookie::lastNamed(cookies, session_cookie::kName);
        const auto csrf = session_cookie::lastNamed(cookies, session_cookie::kCsrfName);
        if (!session || !csrf) {
            debugPrint(
                lcAuth(),
                QStringLiteral("[CV-ENROL] webview credentials incomplete (session=%1, csrf=%2)")
                    .arg(session ? u"true" : u"false", csrf ? u"true" : u"false"));
            co_return std::nullopt;
        }
        co_return WebviewCredentials {QString::fromUtf8(session->value()),
                                      QString::fromUtf8(csrf->value())};
    } catch (const std::exception &error) {
        debugPrint(lcAuth(),
                   QStringLiteral("[CV-ENROL] credential read error: ")
                       + QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<bool> hasLoggedInBefore(Services services)
{
    const int generation = shared().generation;
    QueueTicket ticket;
    co_await ticket.waitTurn();
    if (!isCurrent(generation))
        co_return false;
    try {
        const auto flag = co_await readKey(services, kLoggedInKey);
        if (!isCurrent(generation))
            co_return false;
        if (flag == u"1")
            co_return true;
        if (flag == u"0")
            co_return false;
        // No co_await inside a && or || here or below: g++ 12 evaluates it
        // whichever way the other operand went.
        const auto live = liveSession(services);
        if (!live)
            co_return false;
        const bool saved = co_await saveCookie(services, *live, generation);
        if (!saved)
            co_return false;
        co_await storageOf(services).write(kLoggedInKey, QStringLiteral("1"));
        co_return isCurrent(generation);
    } catch (...) {
        logPersistenceFailure(QStringLiteral("sign-in recovery"));
        if (isCurrent(generation))
            throw AuthSessionRecoveryException();
        co_return false;
    }
}

QCoro::Task<> markLoggedIn(Services services)
{
    const int generation = startGeneration(false);
    QueueTicket ticket;
    co_await ticket.waitTurn();
    if (isCurrent(generation))
        co_await storageOf(services).write(kLoggedInKey, QStringLiteral("1"));
}

QCoro::Task<bool> restoreSessionCookie(Services services)
{
    const int generation = shared().generation;
    QueueTicket ticket;
    co_await ticket.waitTurn();
    if (!isCurrent(generation))
        co_return false;
    try {
        const auto flag = co_await readKey(services, kLoggedInKey);
        if (!isCurrent(generation) || flag == u"0")
            co_return false;
        if (const auto live = liveSession(services)) {
            co_await saveCookie(services, *live, generation);
            co_return isCurrent(generation);
        }

        session_cookie::Backup backup;
        backup.value = (co_await readKey(services, kCookieKey)).value_or(QString());
        if (!isCurrent(generation))
            co_return false;
        backup.domain = co_await readKey(services, kDomainKey);
        if (!isCurrent(generation))
            co_return false;
        backup.expires = co_await readKey(services, kExpiresKey);
        if (!isCurrent(generation))
            co_return false;
        const auto restored
            = session_cookie::restoredCookie(backup, now(services), platformIsSecure(services));
        if (!restored)
            co_return false;

        if (const auto live = liveSession(services)) {
            co_await saveCookie(services, *live, generation);
            co_return isCurrent(generation);
        }
        co_await deleteSessionCookies(services);
        if (!isCurrent(generation))
            co_return false;
        if (!co_await cookiesOf(services).setCookie(*restored, platformRoot(services)))
            throw AuthSessionRecoveryException();
        // A sign-out that came while the cookie was set removes it once this
        // turn ends: the session is not restored.
        co_return isCurrent(generation);
    } catch (...) {
        logPersistenceFailure(QStringLiteral("restore"));
        if (isCurrent(generation))
            throw AuthSessionRecoveryException();
        co_return false;
    }
}

QCoro::Task<bool> backupSessionCookie(Services services)
{
    const int generation = shared().generation;
    QueueTicket ticket;
    co_await ticket.waitTurn();
    try {
        const auto live = liveSession(services);
        if (!live)
            co_return false;
        co_return co_await saveCookie(services, *live, generation);
    } catch (...) {
        logPersistenceFailure(QStringLiteral("backup"));
        co_return false;
    }
}

// Deletes a stale duplicate where it lives: its own host and path.
QCoro::Task<> deleteDuplicate(Services services, QNetworkCookie duplicate)
{
    QUrl where = platformRoot(services);
    if (!duplicate.domain().isEmpty())
        where.setHost(duplicate.domain().startsWith(QLatin1Char('.')) ? duplicate.domain().mid(1)
                                                                      : duplicate.domain());
    where.setPath(session_cookie::effectivePath(duplicate));
    co_await cookiesOf(services).deleteCookie(duplicate, where);
}

QCoro::Task<bool> replaceSessionCookie(Services services, QString previousValue, QString newValue)
{
    if (!session_cookie::isValidSessionValue(newValue))
        co_return false;
    const int generation = shared().generation;
    QueueTicket ticket;
    co_await ticket.waitTurn();
    if (!isCurrent(generation))
        co_return false;
    try {
        const QList<QNetworkCookie> cookies
            = cookiesOf(services).cookiesFor(platformRoot(services));
        const auto live = session_cookie::liveSession(cookies, now(services));
        if (!live || QString::fromUtf8(live->value()) != previousValue)
            co_return false;

        QNetworkCookie replacement = *live;
        replacement.setValue(newValue.toUtf8());
        replacement.setPath(session_cookie::effectivePath(*live));
        replacement.setSecure(platformIsSecure(services));
        replacement.setHttpOnly(true);
        if (!co_await cookiesOf(services).setCookie(replacement, platformRoot(services)))
            co_return false;

        for (const QNetworkCookie &cookie : cookies) {
            const bool duplicate = QString::fromUtf8(cookie.name()) == session_cookie::kName
                && QString::fromUtf8(cookie.value()) == previousValue
                && (cookie.domain() != live->domain()
                    || session_cookie::effectivePath(cookie)
                        != session_cookie::effectivePath(*live));
            if (duplicate)
                co_await deleteDuplicate(services, cookie);
        }

        const auto updated = liveSession(services);
        if (!updated || QString::fromUtf8(updated->value()) != newValue)
            co_return false;
        co_await saveCookie(services, *updated, generation);
        co_return isCurrent(generation);
    } catch (...) {
        logPersistenceFailure(QStringLiteral("native session update"));
        co_return false;
    }
}

QCoro::Task<> clearSessionCookie(Services services)
{
    startGeneration(true);
    QueueTicket ticket;
    co_await ticket.waitTurn();
    // A sign-out must not stop half-way with a session left behind: every
    // item is cleared that can be, and only then is a failure reported.
    std::exception_ptr failure;
    try {
        co_await storageOf(services).write(kLoggedInKey, QStringLiteral("0"));
    } catch (...) {
        failure = std::current_exception();
    }
    for (const QString &key : {kCookieKey, kDomainKey, kExpiresKey}) {
        try {
            co_await storageOf(services).remove(key);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    co_await deleteSessionCookies(services);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> clearLoggedIn(Services services)
{
    startGeneration(true);
    QueueTicket ticket;
    co_await ticket.waitTurn();
    co_await storageOf(services).write(kLoggedInKey, QStringLiteral("0"));
}

QCoro::Task<QString> startLogin(Services services)
{
    if (!services.webAuthentication)
        throw AppException(QStringLiteral("The sign-in screen is not available on this device."));
    // The platform echoes no value of ours back with the token, so what ties
    // the callback to this sign-in is the session's rule: only the platform's
    // own page may send it.
    const QUrl callback = co_await services.webAuthentication->authenticate(
        services.config.loginUrl(), CorvessenConfig::authCallbackScheme());
    const QString token
        = QUrlQuery(callback).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    if (token.isEmpty())
        throw AuthCallbackException(QStringLiteral("Auth callback missing token"));
    co_return token;
}

QCoro::Task<bool> unlockWithBiometric(Services services)
{
    QPointer<LocalAuthentication> authentication = services.localAuthentication;
    if (!authentication || !authentication->isSupported()) {
        // The log line keeps its wording, but nothing passes: a saved sign-in
        // is never opened without a check.
        debugPrint(lcAuth(), QStringLiteral("[CV-BIO] device not supported, passthrough"));
        co_return false;
    }
    try {
        const bool unlocked = co_await authentication->authenticate(QStringLiteral("Unlock ")
                                                                    + services.config.appName());
        debugPrint(
            lcAuth(),
            QStringLiteral("[CV-BIO] authenticate returned %1").arg(unlocked ? u"true" : u"false"));
        co_return unlocked;
    } catch (...) {
        debugPrint(lcAuth(),
                   QStringLiteral("[CV-BIO] authenticate failed (%1)").arg(currentExceptionType()));
        co_return false;
    }
}

Services engineServices(CorvessenConfig config)
{
    Services services;
    services.config = std::move(config);
    if (UiEngine *engine = UiEngine::instance()) {
        services.storage = engine->plugin<SecureStorage>();
        services.localAuthentication = engine->plugin<LocalAuthentication>();
        services.webAuthentication = engine->plugin<WebAuthSession>();
    }
    services.cookies = &primaryCookieStore();
    return services;
}

} // namespace

AuthGate::AuthGate(CorvessenConfig config)
    : m_services(engineServices(std::move(config)))
{ }

AuthGate::AuthGate(Services services)
    : m_services(std::move(services))
{ }

QCoro::Task<std::optional<QString>> AuthGate::readSessionCookie() const
{
    return readSession(m_services);
}

SessionReader AuthGate::sessionReader() const
{
    return [services = m_services] { return readSession(services); };
}

WebSignIn AuthGate::webSignIn() const
{
    return {
        .readSessionCookie = sessionReader(),
        .backupSessionCookie = [services = m_services] { return ::backupSessionCookie(services); },
    };
}

QCoro::Task<std::optional<WebviewCredentials>> AuthGate::readWebviewCredentials() const
{
    return readCredentials(m_services);
}

QCoro::Task<bool> AuthGate::hasLoggedInBefore()
{
    return ::hasLoggedInBefore(m_services);
}

QCoro::Task<> AuthGate::markLoggedIn()
{
    return ::markLoggedIn(m_services);
}

QCoro::Task<bool> AuthGate::restoreSessionCookie()
{
    return ::restoreSessionCookie(m_services);
}

QCoro::Task<bool> AuthGate::backupSessionCookie()
{
    return ::backupSessionCookie(m_services);
}

QCoro::Task<bool> AuthGate::replaceSessionCookie(QString previousValue, QString newValue)
{
    return ::replaceSessionCookie(m_services, std::move(previousValue), std::move(newValue));
}

QCoro::Task<> AuthGate::clearSessionCookie()
{
    return ::clearSessionCookie(m_services);
}

QCoro::Task<> AuthGate::clearLoggedIn()
{
    return ::clearLoggedIn(m_services);
}

QCoro::Task<QString> AuthGate::startLogin()
{
    return ::startLogin(m_services);
}

QCoro::Task<bool> AuthGate::unlockWithBiometric()
{
    return ::unlockWithBiometric(m_services);
}

bool AuthGate::canUnlockLocally() const
{
    return m_services.localAuthentication && m_services.localAuthentication->isSupported();
}

#include "auth_gate.moc"
