#pragma once

#include "platform/web_auth/web_auth_session.h"

#include <QByteArray>
#include <QPointer>

class QWebEnginePage;

namespace detail {
class AuthAttempt;
}

// The web-authentication session as a separate top-level window with a web
// view on an off-the-record profile of its own: no cookies, storage or cache
// are shared with any other web view, and all of it is gone when the window
// closes. Above the page the window shows the page's host, as a system
// sign-in sheet does, since it has no address bar. The callback is seen as a
// request of the window's main frame, server redirects included, that the
// profile's handler of the scheme fails; so the callback URL is never loaded
// or handed to another application, and the handler learns which site
// started it.
//
// One session at a time: authenticate() while a session is open cancels the
// open one (it fails with WebAuthCancelledException) and starts the new one,
// because the newer request is the one the user is looking at.
class WebEngineAuthSession : public WebAuthSession
{
    Q_OBJECT
public:
    explicit WebEngineAuthSession(QObject *parent = nullptr);
    ~WebEngineAuthSession() override;

    QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) override;
    void cancel() override;

    // QtWebEngine shows a navigation or redirect to a custom scheme to the page
    // only when the scheme was registered before the web engine started (its
    // first profile or page).
    static void registerCallbackScheme(const QByteArray &scheme);

Q_SIGNALS:
    // The sign-in page of a new session, before its first load.
    void pageReady(QWebEnginePage *page);

private:
    QPointer<detail::AuthAttempt> m_current;
};
