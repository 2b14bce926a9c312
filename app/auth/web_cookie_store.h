#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QWebEngineCookieStore;
class QWebEnginePage;
class QWebEngineProfile;

// The cookie store of a web profile, readable by address.
//
// QtWebEngine's store cannot be queried: it only reports each cookie as it is
// added or removed. So this keeps a mirror of every cookie the store reported
// since the profile started, in the order they were added. The mirror is the
// whole store only for a profile that keeps no cookies on disk (the primary
// profile does not), because QtWebEngine never reports cookies loaded from
// disk.
//
// Cookies are given and returned with the usual QNetworkCookie meaning: an
// empty domain is a host-only cookie. (QtWebEngine itself reports a host-only
// cookie with its host as domain and a domain cookie with a leading dot.)
class WebCookieStore : public QObject
{
    Q_OBJECT
public:
    // The store starts working once the profile has loaded a page; this
    // loads an empty one at once so that it does not wait for the first real
    // page. `profile` must outlive the store.
    explicit WebCookieStore(QWebEngineProfile *profile, QObject *parent = nullptr);
    ~WebCookieStore() override;

    // The cookies a request to `url` would carry, in the order they were added.
    QList<QNetworkCookie> cookiesFor(const QUrl &url) const;

    // Whether the store took `cookie` for `origin`. QtWebEngine does not say
    // when it refuses a cookie, so a cookie that has not appeared within
    // `limit` counts as refused.
    QCoro::Task<bool> setCookie(QNetworkCookie cookie, QUrl origin,
                                std::chrono::milliseconds limit = std::chrono::seconds(3));

    // Deletes every cookie named like `cookie` that a request to `origin`
    // would carry, and waits (briefly) until the mirror has seen them go.
    QCoro::Task<> deleteCookie(QNetworkCookie cookie, QUrl origin);

    // The profile's network was started anew, which forgets its cookies
    // (kept in memory only) without reporting a single removal. The mirror
    // forgets them too, and `handedBack` (cookies of `origin`, as
    // cookiesFor() gives them) goes back at once, so that what loads next
    // still carries it.
    void networkStartedAnew(const QList<QNetworkCookie> &handedBack, const QUrl &origin);

private:
    struct Entry
    {
        QNetworkCookie cookie;
        // The host a host-only cookie belongs to; empty for a domain cookie.
        QString host;
    };

    using Condition = std::function<bool(const WebCookieStore &)>;

    // Whether `condition` came to hold for the store within `limit`.
    static QCoro::Task<bool> waitUntil(QPointer<WebCookieStore> store,
                                       std::chrono::milliseconds limit, Condition condition);
    void cookieAdded(const QNetworkCookie &reported);
    void cookieRemoved(const QNetworkCookie &reported);
    static Entry entryOf(const QNetworkCookie &reported);
    static bool matches(const Entry &entry, const QUrl &url);
    static bool sameIdentity(const Entry &a, const Entry &b);

    QPointer<QWebEngineCookieStore> m_store;
    QPointer<QWebEnginePage> m_starter;
    QList<Entry> m_entries;
};
