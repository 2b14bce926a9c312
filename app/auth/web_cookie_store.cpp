#include "app/auth/web_cookie_store.h"

#include <qcoro/qcorotimer.h>

#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

using namespace std::chrono_literals;

// Removals come right after the deletion was handed over; a mirror that has
// not seen them by then is left as it is rather than waited for longer.
constexpr auto kDeletionLimit = 1s;
constexpr auto kPollInterval = 5ms;

bool domainMatches(const QString &host, const QString &domain)
{
    const QString bare = domain.startsWith(QLatin1Char('.')) ? domain.mid(1) : domain;
    return host.compare(bare, Qt::CaseInsensitive) == 0
        || host.endsWith(QLatin1Char('.') + bare, Qt::CaseInsensitive);
}

bool pathMatches(const QString &requestPath, const QString &cookiePath)
{
    if (cookiePath.isEmpty() || cookiePath == u"/" || requestPath == cookiePath)
        return true;
    if (!requestPath.startsWith(cookiePath))
        return false;
    return cookiePath.endsWith(QLatin1Char('/')) || requestPath.at(cookiePath.size()) == u'/';
}

} // namespace

WebCookieStore::WebCookieStore(QWebEngineProfile *profile, QObject *parent)
    : QObject(parent)
    , m_store(profile->cookieStore())
    , m_starter(new QWebEnginePage(profile, this))
{
    connect(m_store, &QWebEngineCookieStore::cookieAdded, this, &WebCookieStore::cookieAdded);
    connect(m_store, &QWebEngineCookieStore::cookieRemoved, this, &WebCookieStore::cookieRemoved);
    // Once loaded, the page has done its work: the store keeps working
    // without it, and the page would hold a renderer process for good.
    connect(m_starter, &QWebEnginePage::loadFinished, m_starter, &QObject::deleteLater);
    m_starter->load(QUrl(QStringLiteral("about:blank")));
}

WebCookieStore::~WebCookieStore() = default;

WebCookieStore::Entry WebCookieStore::entryOf(const QNetworkCookie &reported)
{
    Entry entry {reported, {}};
    if (!reported.domain().startsWith(QLatin1Char('.'))) {
        entry.host = reported.domain();
        entry.cookie.setDomain(QString());
    }
    return entry;
}

bool WebCookieStore::sameIdentity(const Entry &a, const Entry &b)
{
    return a.cookie.name() == b.cookie.name() && a.cookie.domain() == b.cookie.domain()
        && a.host == b.host && a.cookie.path() == b.cookie.path();
}

bool WebCookieStore::matches(const Entry &entry, const QUrl &url)
{
    const QString host = url.host();
    const bool hostMatches = entry.host.isEmpty()
        ? domainMatches(host, entry.cookie.domain())
        : host.compare(entry.host, Qt::CaseInsensitive) == 0;
    if (!hostMatches)
        return false;
    if (entry.cookie.isSecure() && url.scheme() != u"https")
        return false;
    const QString path = url.path().isEmpty() ? QStringLiteral("/") : url.path();
    return pathMatches(path, entry.cookie.path());
}

void WebCookieStore::cookieAdded(const QNetworkCookie &reported)
{
    const Entry entry = entryOf(reported);
    m_entries.removeIf([&](const Entry &known) { return sameIdentity(known, entry); });
    m_entries.append(entry);
}

void WebCookieStore::cookieRemoved(const QNetworkCookie &reported)
{
    // An overwrite reports the old cookie's removal; only that exact cookie goes.
    const Entry entry = entryOf(reported);
    m_entries.removeIf([&](const Entry &known) {
        return sameIdentity(known, entry) && known.cookie.value() == entry.cookie.value();
    });
}

QList<QNetworkCookie> WebCookieStore::cookiesFor(const QUrl &url) const
{
    QList<QNetworkCookie> cookies;
    for (const Entry &entry : m_entries) {
        if (matches(entry, url))
            cookies.append(entry.cookie);
    }
    return cookies;
}

void WebCookieStore::networkStartedAnew(const QList<QNetworkCookie> &handedBack, const QUrl &origin)
{
    m_entries.clear();
    if (!m_store)
        return;
    // Each comes back reported as added, in the order it is handed back.
    for (const QNetworkCookie &cookie : handedBack)
        m_store->setCookie(cookie, origin);
}

// The conditions are made before they are awaited: g++ 12 destroys a lambda
// with captures twice when it is made inside a co_await expression.

QCoro::Task<bool> WebCookieStore::setCookie(QNetworkCookie cookie, QUrl origin,
                                            std::chrono::milliseconds limit)
{
    QPointer<WebCookieStore> self(this);
    if (!m_store)
        co_return false;
    m_store->setCookie(cookie, origin);
    Condition taken = [cookie, origin](const WebCookieStore &store) {
        return std::any_of(
            store.m_entries.cbegin(), store.m_entries.cend(), [&](const Entry &entry) {
                return entry.cookie.name() == cookie.name()
                    && entry.cookie.value() == cookie.value()
                    && entry.cookie.path() == cookie.path() && matches(entry, origin);
            });
    };
    QCoro::Task<bool> waiting = waitUntil(self, limit, std::move(taken));
    co_return co_await std::move(waiting);
}

QCoro::Task<> WebCookieStore::deleteCookie(QNetworkCookie cookie, QUrl origin)
{
    QPointer<WebCookieStore> self(this);
    if (!m_store)
        co_return;
    m_store->deleteCookie(cookie, origin);
    Condition gone = [cookie, origin](const WebCookieStore &store) {
        return std::none_of(
            store.m_entries.cbegin(), store.m_entries.cend(), [&](const Entry &entry) {
                return entry.cookie.name() == cookie.name() && matches(entry, origin);
            });
    };
    QCoro::Task<bool> waiting = waitUntil(self, kDeletionLimit, std::move(gone));
    co_await std::move(waiting);
}

QCoro::Task<bool> WebCookieStore::waitUntil(QPointer<WebCookieStore> store,
                                            std::chrono::milliseconds limit, Condition condition)
{
    // The mirror changes in bursts (a page sets several cookies at once), so
    // this looks again at short intervals rather than waking per change.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (store && !condition(*store)) {
        if (std::chrono::steady_clock::now() >= deadline)
            co_return false;
        co_await QCoro::sleepFor(kPollInterval);
    }
    co_return bool(store);
}
