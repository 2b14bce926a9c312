#pragma once

#include "app/auth/auth_gate.h"
#include "app/auth/web_cookie_store.h"
#include "app/config/config.h"
#include "platform/directories/app_directories.h"
#include "platform/local_auth/pam_password_checker.h"
#include "platform/secure_storage/secure_storage.h"
#include "platform/web_auth/web_auth_session.h"
#include "tests/support/async.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <chrono>
#include <memory>

class PamLocalAuthentication;

namespace auth_test {

// Every directory of the app inside one temporary folder of the test.
class TemporaryDirectories : public AppDirectories
{
public:
    explicit TemporaryDirectories(QString root)
        : m_root(std::move(root))
    { }
    QString applicationSupport() const override { return m_root; }
    QString documents() const override { return m_root; }
    QString temporary() const override { return m_root; }

private:
    QString m_root;
};

inline QUrl platformRoot()
{
    return QUrl(CorvessenConfig::fromBuild().platformOrigin() + QLatin1Char('/'));
}

inline QNetworkCookie sessionCookie(const QString &value, std::optional<qint64> expiresMs)
{
    QNetworkCookie cookie(QByteArrayLiteral("sessionid"), value.toUtf8());
    cookie.setPath(QStringLiteral("/"));
    cookie.setHttpOnly(true);
    cookie.setSecure(true);
    if (expiresMs)
        cookie.setExpirationDate(QDateTime::fromMSecsSinceEpoch(*expiresMs, Qt::UTC));
    return cookie;
}

inline qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A page of the platform at `path` in the primary web profile, once loaded
// (none when it did not load).
std::unique_ptr<QWebEnginePage> loadedPrimaryPage(const QString &path);
// What `script` evaluates to in `page`, once the engine answers.
QVariant evaluateIn(QWebEnginePage &page, const QString &script);

// The cookie store of a profile of the test's own: off the record, so every
// test starts with an empty store and leaves nothing behind.
class PrivateCookies
{
public:
    WebCookieStore &store() { return *m_store; }
    QWebEngineCookieStore *engineStore() { return m_profile.cookieStore(); }

    // Sets a cookie as the platform would, and waits until the store has it.
    bool put(const QNetworkCookie &cookie)
    {
        return awaitTask(m_store->setCookie(cookie, platformRoot()));
    }

    std::optional<QNetworkCookie> session()
    {
        for (const QNetworkCookie &cookie : m_store->cookiesFor(platformRoot())) {
            if (cookie.name() == "sessionid")
                return cookie;
        }
        return std::nullopt;
    }

private:
    // Declared first, destroyed last: the store's page belongs to it.
    QWebEngineProfile m_profile;
    std::unique_ptr<WebCookieStore> m_store {std::make_unique<WebCookieStore>(&m_profile)};
};

// A keychain that answers through the event loop after a short delay and
// records every call in order.
class RecordingStorage : public SecureStorage
{
    Q_OBJECT
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    QHash<QString, QString> entries;
    QStringList calls;
};

// The sign-in window as the gate sees it: completes with a given callback.
class ScriptedWebAuthSession : public WebAuthSession
{
    Q_OBJECT
public:
    explicit ScriptedWebAuthSession(QUrl callback)
        : m_callback(std::move(callback))
    { }

    QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) override;
    void cancel() override { }

    QUrl openedUrl;
    QString openedScheme;

private:
    QUrl m_callback;
};

// A private PAM configuration: services that always allow or always deny.
// Both still prompt for a password, as a real service would. The account
// counts as having a usable password, whoever runs the tests (often root
// with a locked one).
class PamServices
{
public:
    PamServices();
    PamPasswordChecker checker(const QString &service) const
    {
        return PamPasswordChecker(service, m_dir.path(),
                                  [](const QString &) { return AccountPassword::Usable; });
    }

    static inline const QString permit = QStringLiteral("corvessen-permit");
    static inline const QString deny = QStringLiteral("corvessen-deny");

private:
    QTemporaryDir m_dir;
};

// Answers every password prompt of `authentication`, `delay` after it shows:
// enters a password and submits it, or cancels the prompt.
void answerPrompts(PamLocalAuthentication &authentication, bool submit,
                   std::chrono::milliseconds delay = std::chrono::milliseconds(0));

} // namespace auth_test
