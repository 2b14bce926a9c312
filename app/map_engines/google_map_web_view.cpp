/*
 * Supplies the web view side of the map page: a profile, view settings, and a page with a script
 * bridge and a navigation filter. The page object registers its handlers on a web channel and
 * injects a script that exposes them to the page as one frozen object with a single call()
 * function, limited to two handler names. The view must have its page before applyTo() runs,
 * because the settings and background are written to that page. showPage() announces the one
 * document that acceptNavigationRequest() lets through regardless of its address.
 */
#include "app/map_engines/google_map_web_view.h"

#include "app/map_engines/google_map_page.h"
#include "app/platform_data/live_map_log.h"

#include <QEvent>
#include <QFile>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Inserted into the bridge script as a property name after "channel.objects.", so it must stay a
// valid JavaScript identifier.
const QString kHandlersObjectName = QStringLiteral("corvessenGoogleMap");

// The page side of the handlers: qwebchannel.js and our bridge in one
// closure, so that only window.__corvessenBridge reaches the page.
const QString kBridgeScript = QStringLiteral(R"JS(
(function (QWebChannel) {
    'use strict';
    if (window.__corvessenBridge)
        return;
    function connect(attempt) {
        if (typeof qt === 'undefined' || !qt.webChannelTransport) {
            if (attempt < 200)
                setTimeout(function () { connect(attempt + 1); }, 25);
            return;
        }
        new QWebChannel(qt.webChannelTransport, function (channel) {
            var handlers = channel.objects.%1;
            var bridge = Object.freeze({
                call: function (name) {
                    return new Promise(function (resolve, reject) {
                        if (name !== '%2' && name !== '%3') {
                            reject(new Error('unknown handler'));
                            return;
                        }
                        handlers[name](function () { resolve(null); });
                    });
                }
            });
            Object.defineProperty(window, '__corvessenBridge', {value: bridge});
            window.dispatchEvent(new Event('%4'));
        });
    }
    connect(0);
})
)JS");

// An unreadable resource gives empty text. The bridge script then stops at the undefined
// QWebChannel, no report can reach the layer, and its readiness timer ends the wait as a failure.
QString resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Assembled on the first call and kept for later pages. The outer function keeps the library's
// declarations out of the page's global scope, and the lone semicolon stops the bridge's opening
// parenthesis from being read as a call on the library's last expression.
const QString &bridgeSource()
{
    static const QString source = QStringLiteral("(function () {\n")
        + resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QStringLiteral("\n;\n")
        + kBridgeScript.arg(kHandlersObjectName, GoogleMapProtocol::kReadyHandler,
                            GoogleMapProtocol::kFailureHandler,
                            GoogleMapProtocol::kBridgeReadyEvent)
        + QStringLiteral("(QWebChannel);\n})();\n");
    return source;
}

// The web engine draws into child widgets of the view; pointers must pass
// through those as well.
class PointerPassthrough : public QObject
{
public:
    using QObject::QObject;

    // Handles the widgets that exist now and installs a filter for those added later. The filter
    // is a child of the view and is deleted with it.
    static void install(QWidget *view)
    {
        passThrough(view);
        view->installEventFilter(new PointerPassthrough(view));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // At ChildAdded the new child may not be fully constructed; ChildPolished comes later, and
        // the repeated pass then covers it. The pass starts from the view, not from the child in
        // the event, and setting the same values twice does no harm.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
            passThrough(qobject_cast<QWidget *>(watched));
        // The event is only observed; returning true would keep it from the view.
        return false;
    }

private:
    static void passThrough(QWidget *widget)
    {
        if (!widget)
            return;
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget->setFocusPolicy(Qt::NoFocus);
        // findChildren() searches recursively by default, so nested widgets are covered too.
        for (QWidget *child : widget->findChildren<QWidget *>()) {
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
            child->setFocusPolicy(Qt::NoFocus);
        }
    }
};

} // namespace

QWebEngineProfile *GoogleMapWebViewSettings::makeProfile(QObject *parent) const
{
    // No storage name: off the record, so nothing of it reaches the disk and
    // nothing of the workspace's profiles reaches it.
    auto *profile = new QWebEngineProfile(parent);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    if (!thirdPartyCookies) {
        // The filter captures nothing, so it does not depend on how long this settings object
        // lives. Returning false refuses the cookie.
        profile->cookieStore()->setCookieFilter(
            [](const QWebEngineCookieStore::FilterRequest &request) {
                return !request.thirdParty;
            });
    }
    return profile;
}

void GoogleMapWebViewSettings::applyTo(QWebEngineView *view) const
{
    QWebEngineSettings *settings = view->page()->settings();
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, scrollBars);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, defaultErrorPage);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    if (!pageZoom)
        view->setZoomFactor(1.0);
    if (!contextMenu)
        view->setContextMenuPolicy(Qt::NoContextMenu);
    // Both are needed: the page's own background and the widget behind it would each otherwise
    // hide what lies beneath.
    if (transparentBackground) {
        view->page()->setBackgroundColor(Qt::transparent);
        view->setAttribute(Qt::WA_TranslucentBackground);
    }
    if (pointerPassthrough)
        PointerPassthrough::install(view);
}

GoogleMapEnginePage::GoogleMapEnginePage(QWebEngineProfile *profile, QList<QUrl> allowedOrigins,
                                         QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_allowedOrigins(std::move(allowedOrigins))
    , m_channel(new QWebChannel(this))
    , m_handlers(new GoogleMapPageHandlers(this))
{
    m_channel->registerObject(kHandlersObjectName, m_handlers);
    // The channel's transport and the bridge script must be in the same script world. Otherwise
    // the bridge finds no transport, retries 200 times at 25 ms, about 5 seconds, and gives up.
    setWebChannel(m_channel, QWebEngineScript::MainWorld);
    QWebEngineScript bridge;
    bridge.setName(QStringLiteral("corvessen-google-map-bridge"));
    bridge.setSourceCode(bridgeSource());
    // Runs before the page's own scripts. The channel still connects asynchronously, which is why
    // the page also listens for the bridge event.
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::MainWorld);
    bridge.setRunsOnSubFrames(false);
    scripts().insert(bridge);
}

void GoogleMapEnginePage::showPage(const QString &html, const QUrl &baseUrl)
{
    // Set before setHtml(), because the load it starts passes through acceptNavigationRequest(),
    // which would otherwise refuse it.
    m_pageExpected = true;
    setHtml(html, baseUrl);
}

bool GoogleMapEnginePage::isAllowedOrigin(const QUrl &url) const
{
    for (const QUrl &origin : m_allowedOrigins) {
        // Scheme, host and port must match exactly, so a subdomain does not count. A missing port
        // is read as 443 on both sides, which makes "host" and "host:443" equal under https. An
        // address with user info is refused even on a matching host.
        if (url.scheme() == origin.scheme() && url.host() == origin.host()
            && url.port(443) == origin.port(443) && url.userInfo().isEmpty())
            return true;
    }
    return false;
}

bool GoogleMapEnginePage::acceptNavigationRequest(const QUrl &url, NavigationType type,
                                                  bool isMainFrame)
{
    // The page text we load ourselves is the one main-frame document.
    if (isMainFrame && m_pageExpected) {
        // The permission is used up by the first main-frame request; a later one must match an
        // allowed origin. Subframe requests do not consume it.
        m_pageExpected = false;
        return true;
    }
    if (isAllowedOrigin(url))
        return true;
    ++m_refusedNavigations;
    // The query is cut off because the loader address carries the key there.
    qCDebug(lcLiveMap) << "[CV-MAP] Google map page navigation refused" << type
                       << url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment
                                       | QUrl::RemoveUserInfo);
    return false;
}

// The empty override replaces the default handling, which writes to the application's log. The
// page script silences its own console functions, but messages the browser engine creates itself
// do not pass through those.
void GoogleMapEnginePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &,
                                                   int, const QString &)
{
    // The page's console may echo the loader address and with it the key.
}
