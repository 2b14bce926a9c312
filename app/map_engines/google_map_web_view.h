#pragma once

#include <QList>
#include <QObject>
#include <QUrl>
#include <QWebEnginePage>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

// How the Google page's web view is set up: no page zoom, no scrolling or
// scroll bars, no context menu, no built-in error page, its own cookies only,
// a transparent background, and pointers passed through to the map view
// beneath.
struct GoogleMapWebViewSettings
{
    bool pageZoom = false;
    bool scrolling = false;
    bool scrollBars = false;
    bool contextMenu = false;
    bool defaultErrorPage = false;
    bool sharedCookies = false;
    bool thirdPartyCookies = false;
    bool transparentBackground = true;
    bool pointerPassthrough = true;

    // A fresh off-the-record profile: no cookies, scripts or handlers of any
    // other page, and none of other sites' cookies.
    QWebEngineProfile *makeProfile(QObject *parent) const;
    void applyTo(QWebEngineView *view) const;
};

// The two handlers the Google page may call through its web channel, and
// nothing else.
class GoogleMapPageHandlers : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void corvessenGoogleMapReady() { Q_EMIT readyReported(); }
    Q_INVOKABLE void corvessenGoogleMapFailure() { Q_EMIT failureReported(); }

Q_SIGNALS:
    void readyReported();
    void failureReported();
};

// The engine page of one Google page. It shows the page text it is given and
// lets frames navigate only to `allowedOrigins` (the Maps script's); it opens
// no windows (a refused navigation leaves the page as it was, though the
// engine reports it as a failed load) and keeps the page's console to itself. Its web channel
// publishes the handlers alone, with the page side
// window.__corvessenBridge.call(name), a promise, defined once the channel is
// up (the page hears "corvessenbridgeready" then).
class GoogleMapEnginePage : public QWebEnginePage
{
    Q_OBJECT

public:
    GoogleMapEnginePage(QWebEngineProfile *profile, QList<QUrl> allowedOrigins,
                        QObject *parent = nullptr);

    GoogleMapPageHandlers *handlers() const { return m_handlers; }
    int refusedNavigations() const { return m_refusedNavigations; }

    // Loads `html` as if it came from `baseUrl`; the one navigation let
    // through besides the allowed origins.
    void showPage(const QString &html, const QUrl &baseUrl);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceId) override;

private:
    bool isAllowedOrigin(const QUrl &url) const;

    QList<QUrl> m_allowedOrigins;
    QWebChannel *m_channel = nullptr;
    GoogleMapPageHandlers *m_handlers = nullptr;
    bool m_pageExpected = false;
    int m_refusedNavigations = 0;
};
