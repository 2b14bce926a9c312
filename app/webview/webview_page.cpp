/*
 * Runs one embedded platform page, from building its widgets to tearing down its engine page.
 * create() builds the screen, settles the user agent, makes or adopts the engine page and starts
 * the first load; later addresses pass through navigateOrOffer(), which lets the native router
 * take a link before loadWebUrl() loads it. Fields such as loading, errorText and currentUrl are
 * the shared state, which status() turns into a snapshot and publish() hands to the widgets and
 * the host. Host callbacks may delete the page, so code that goes on after one checks a QPointer
 * first.
 */
#include "app/webview/webview_page.h"
#include "app/webview/webview_page_p.h"

#include "app/config/config.h"
#include "app/prestart/link/prestart_link.h"
#include "app/webview/standalone_app_bar.h"
#include "app/webview/unreachable_panel.h"
#include "app/webview/webview_permission_prompt.h"
#include "app/webview/webview_popup_windows.h"
#include "app/widgets/brand_splash.h"
#include "app/widgets/cv.h"

#include <qcoro/qcorotimer.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QNativeGestureEvent>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWheelEvent>

#include <chrono>

using namespace std::chrono_literals;

namespace {

const QString kRedacted = QStringLiteral("…");

} // namespace

// Keeps the shape of an address but not its values: a query of "token=abc&debug" is shown as
// "token=…&debug". An item without an equals sign is kept whole, and a kiosk path loses its key of
// 40 or more characters.
QString redactedUrlForLog(const QUrl &url)
{
    QUrl shown = url;
    // A user name says who is signed in and a fragment may carry a token
    // (OAuth's implicit flow does): neither belongs in a log.
    shown.setUserInfo(QString());
    shown.setFragment(QString());
    static const QRegularExpression kioskPath(QStringLiteral("^/kiosk/[A-Za-z0-9_-]{40,}/$"));
    if (kioskPath.match(url.path()).hasMatch())
        shown.setPath(QStringLiteral("/kiosk/") + kRedacted + QLatin1Char('/'));
    if (url.hasQuery()) {
        QStringList items;
        for (const QString &item : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            items.append(equals < 0 ? item : item.left(equals + 1) + kRedacted);
        }
        shown.setQuery(items.join(QLatin1Char('&')));
    }
    return shown.toString();
}

QString WebviewPage::Private::newDocumentToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// True from the start for a signed-in user's page that was given a login token, until exchangeDone
// is set. Meanwhile the splash stays up, deep links are parked and a refresh is refused.
bool WebviewPage::Private::waitingForExchange() const
{
    return o.profile.isPrimary && o.options.loginToken.has_value() && !exchangeDone;
}

bool WebviewPage::Private::isolatedPending() const
{
    return !primary() && o.initialRequest.has_value() && !isolatedFinished;
}

WebviewPageStatus WebviewPage::Private::status() const
{
    WebviewPageStatus status;
    status.title = title;
    status.loading = loading;
    status.topColor = errorText ? QColor(Qt::white) : topColor;
    status.hasError = errorText.has_value();
    status.url = currentUrl;
    // Restorable means that the address alone is enough to bring the document back: it has to be
    // committed, loaded without an error, inside a live session and fetched with GET. A document
    // that answered a POST can't be had again from its address.
    status.restorable = committed && !loading && !errorText && !sessionEnded() && !statusError
        && pageMethod == kGet;
    status.canGoBack = canGoBack;
    return status;
}

// Reports the state to the workspace and brings the widgets up to date.
void WebviewPage::Private::publish()
{
    // The widgets come first because the host's callback may delete this page; nothing here
    // touches the page after it.
    refreshWidgets();
    if (o.onPageChanged)
        o.onPageChanged(status());
}

// Under a document without a background of its own the theme's surface
// shows, in step with the theme around the page: set again when the theme
// changes, when the page is shown, and once each document has loaded.
void WebviewPage::Private::followSurface()
{
    // buildScreen() calls this before there is an engine page. That first colour isn't lost, since
    // createWebView() passes the surface to applyTo() itself.
    if (!controller)
        return;
    const QColor background = webPageBackground(CV::surface(q));
    if (controller->backgroundColor() != background)
        controller->setBackgroundColor(background);
    if (scripts)
        scripts->followSurface(background);
}

void WebviewPage::Private::refreshWidgets()
{
    const WebviewPageStatus current = status().inWorkspace(CV::of(q));
    QPalette palette = body->palette();
    palette.setColor(QPalette::Window, *current.topColor);
    body->setPalette(palette);
    if (appBar)
        appBar->setColour(*current.topColor, current.isDark());
    // The page a sign-in lands on stays under the splash until its exchange
    // is done: the app's home usually comes next, and the page would only
    // flash by.
    splash->setVisible((loading || (waitingForExchange() && !exchangeFailed)) && !errorText);
    unreachable->setVisible(errorText.has_value());
    unreachable->setMessage(errorText.value_or(QString()));
    // The splash, the panel and the web view share one grid cell, so the stacking order decides
    // which one is seen. An error text hides the splash, so the two never compete for the top.
    if (splash->isVisible())
        splash->raise();
    if (unreachable->isVisible())
        unreachable->raise();
}

// The order matters: the screen has to exist before the view is put into its grid, and the router
// before the engine page, whose first steps already use it.
void WebviewPage::Private::create()
{
    popup = o.windowId.has_value();
    // An explicit method wins over the one of the first request. It is put in upper case because
    // status() compares it with kGet exactly, and "get" would make the page count as not
    // restorable.
    if (o.initialNavigationMethod)
        pageMethod = o.initialNavigationMethod->toUpper();
    else if (o.initialRequest)
        pageMethod = o.initialRequest->method() == QWebEngineHttpRequest::Post
            ? QStringLiteral("POST")
            : kGet;
    if (popup) {
        loading = false;
        title = QStringLiteral("New tab");
    }
    router = new PrestartNavigationRouter(
        o.options.config.universalLinkHost(), prestartOpener(),
        [this](const QUrl &url, bool rewriteEntry) { loadWebUrl(url, rewriteEntry); },
        [this] { restorePlaceholder(); }, q);
    // An origin without a port gives 443, while one ending in ":8443" gives 8443.
    router->setLinkPort(QUrl(o.options.config.platformOrigin()).port(443));
    const WebviewShellOptions &shell = o.options;
    // A target the router accepts can start in two ways. If a native start is offered, the page
    // waits on about:blank as a placeholder until webViewCreated() has offered the target; if not,
    // the target loads as a web page and is noted in webFallback. With a login token neither
    // applies, because the exchange address is loaded first.
    const bool routerAcceptsTarget = shell.targetUrl && router->accepts(*shell.targetUrl);
    placeholder = !popup && !shell.loginToken && shell.offerStartNative && routerAcceptsTarget;
    if (!shell.loginToken && !shell.offerStartNative && routerAcceptsTarget)
        webFallback = shell.targetUrl;
    buildScreen();
    resolveUserAgent();
}

PrestartNavigationRouter::Opener WebviewPage::Private::prestartOpener()
{
    // Pages of another user, and shells without an opener, give the router an empty opener, and
    // hasPrestartOpener keeps its earlier value.
    if (!primary() || !o.options.openNativePrestart)
        return {};
    hasPrestartOpener = true;
    QPointer<WebviewPage> self(q);
    return [self](const PrestartLink &link) { return openNativePrestart(self, link); };
}

// The page and the link are taken by value so that they live in the coroutine's frame: after a
// suspension the caller's variables may be gone, and the page as well, which the QPointer then
// shows.
QCoro::Task<bool> WebviewPage::Private::openNativePrestart(QPointer<WebviewPage> self,
                                                           PrestartLink link)
{
    // Never inside the navigation decision that offered the link.
    co_await QCoro::sleepFor(0ms);
    // A page that went away meanwhile reports the link as handled, as there is nothing left to
    // load it in.
    if (!self)
        co_return true;
    // A copy, because setOptions() may replace the options while the opener is still running.
    const auto opener = self->d->o.options.openNativePrestart;
    if (!opener)
        co_return false;
    QCoro::Task<bool> opening = opener(link);
    const bool handled = co_await std::move(opening);
    // A popup that was opened just for this link has no document to show once the link is open
    // natively, so its tab is closed.
    if (handled && self)
        self->d->discardUnusedPopup();
    co_return handled;
}

void WebviewPage::Private::buildScreen()
{
    auto *layout = new QVBoxLayout(q);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!o.workspaceTab && !o.singleDocument) {
        QPointer<WebviewPage> self(q);
        appBar = new StandaloneAppBar(
            [self] {
                if (self)
                    self->handlePop();
            },
            callingCurrent(o.options.onAppHome, &WebviewShellOptions::onAppHome), q);
        layout->addWidget(appBar);
    }
    body = new QWidget(q);
    body->setAutoFillBackground(true);
    stack = new QGridLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body, 1);

    // The splash gets a fixed theme only for another user's page: the profile's own if known,
    // otherwise light or dark as the system is. The signed-in user's splash is given none.
    std::optional<CVTheme> splashTheme;
    if (!primary()) {
        splashTheme
            = o.profileTheme.value_or(platformBrightnessIsDark() ? CVTheme::dark : CVTheme::light);
    }
    splash = new BrandSplash(splashTheme, body);
    stack->addWidget(splash, 0, 0);
    QPointer<WebviewPage> self(q);
    unreachable = new UnreachablePanel(
        [self] {
            if (self)
                self->d->retry();
        },
        callingCurrent(o.options.openOfflinePrestarts, &WebviewShellOptions::openOfflinePrestarts),
        callingCurrent(o.options.onAppHome, &WebviewShellOptions::onAppHome), body);
    stack->addWidget(unreachable, 0, 0);
    new CVThemeDependency(q, [this] { followSurface(); });
    followSurface();
    refreshWidgets();
}

// A button's action: the shell callback as the page's options hold it when
// pressed (the workspace may have rebuilt them); none when it is absent now.
std::function<void()>
WebviewPage::Private::callingCurrent(const std::function<void()> &present,
                                     std::function<void()> WebviewShellOptions::*member)
{
    // Whether there is an action at all is settled while the screen is built. A callback that was
    // absent then stays absent for the button, while one that was present is looked up again at
    // each press.
    if (!present)
        return {};
    QPointer<WebviewPage> self(q);
    return [self, member] {
        if (self && (self->d->o.options.*member))
            (self->d->o.options.*member)();
    };
}

// QtWebEngine keeps the agent per profile, so every page of one profile
// resolves the same value and only the first changes it.
void WebviewPage::Private::resolveUserAgent()
{
    userAgent = webSessionUserAgent(systemUserAgent(), o.profile, o.options.config.appVersion());
    QWebEngineProfile *profile = webEngineProfileFor(o.profile);
    // This has to come before createWebView(), which starts the first load, so that the first
    // request already carries the agent.
    if (profile->httpUserAgent() != *userAgent)
        profile->setHttpUserAgent(*userAgent);
    createWebView(profile);
}

WebSessionSettings WebviewPage::Private::settings() const
{
    // Only a standalone page of the signed-in user shares cookies; workspace tabs and single
    // documents do not. Windows opened by script are allowed for workspace tabs alone, which are
    // also the pages that connectPage() gives a handler for new windows.
    WebSessionSettings settings(o.profile, QString(), o.workspaceTab,
                                o.profile.isPrimary && !o.workspaceTab && !o.singleDocument,
                                o.workspaceTab, userAgent.value_or(QString()));
    settings.cacheMode = o.noCache ? WebSessionSettings::CacheMode::noCache
                                   : WebSessionSettings::CacheMode::standard;
    settings.mediaPlaybackRequiresUserGesture = false;
    settings.allowsInlineMediaPlayback = true;
    settings.allowsBackForwardNavigationGestures = true;
    settings.iframeAllowFullscreen = true;
    return settings;
}

void WebviewPage::Private::createWebView(QWebEngineProfile *profile)
{
    view = new QWebEngineView(body);
    view->installEventFilter(q);
    WebviewEnginePage *page = nullptr;
    bool adopted = false;
    // A popup takes over the page that openPopup() registered under this window id, with whatever
    // the engine is already loading in it. If the registry has no such page, a new one keeps the
    // view usable until webViewCreated() has the tab closed.
    if (popup) {
        page
            = dynamic_cast<WebviewEnginePage *>(WebviewPopupWindows::instance().adopt(*o.windowId));
        adopted = page != nullptr;
    }
    if (!page)
        page = new WebviewEnginePage(o.options.config, profile);
    // The view owns the page from here on, adopted or new, so deleting the view in the destructor
    // deletes the page too.
    page->setParent(view);
    settings().applyTo(page, CV::surface(q));
    // The decider has to be set before the first load: without one the page falls back on its own
    // rules for popups that nobody has adopted.
    page->setDecider([this](const QUrl &url, QWebEnginePage::NavigationType type,
                            bool isMainFrame) { return decide(url, type, isMainFrame); });
    controller = page;
    scripts = new WebviewPageScripts(page, scriptsOptions(), q);
    view->setPage(page);
    stack->addWidget(view, 0, 0);
    connectPage(page);
    refreshWidgets();
    webViewCreated(adopted);
}

WebviewPageScriptsOptions WebviewPage::Private::scriptsOptions()
{
    QPointer<WebviewPage> self(q);
    WebviewPageScriptsOptions options;
    options.config = o.options.config;
    options.workspacePage = o.workspaceTab;
    options.profile = o.profile;
    options.navigationCatalogScript = o.navigationCatalogScript;
    options.currentUrl
        = [self] { return self && self->d->currentUrl ? *self->d->currentUrl : QUrl(); };
    options.onTopColour = [self](const QColor &colour) {
        if (self)
            self->d->onTopColour(colour);
    };
    // Captured by value, so the scripts keep this callback until setOptions() hands them newly
    // built options.
    const auto onTheme = o.onThemeChanged;
    if (onTheme)
        options.onTheme = [onTheme](CVTheme theme) { onTheme(theme); };
    if (o.workspaceTab && o.onOpenIsolatedUser)
        options.onOpenIsolatedUser = o.onOpenIsolatedUser;
    if (o.workspaceTab) {
        options.onDesktopChromeMessage = [self](const QVariantMap &message) {
            return self && self->d->onDesktopChromeMessage(message);
        };
    }
    options.context = q;
    return options;
}

void WebviewPage::Private::connectPage(WebviewEnginePage *page)
{
    QObject::connect(page, &QWebEnginePage::loadingChanged, q,
                     [this](const QWebEngineLoadingInfo &info) { loadingChanged(info); });
    QObject::connect(page, &QWebEnginePage::loadProgress, q,
                     [this](int progress) { onProgress(progress); });
    QObject::connect(page, &QWebEnginePage::urlChanged, q,
                     [this](const QUrl &url) { onUrlChanged(url); });
    QObject::connect(page, &QWebEnginePage::titleChanged, q,
                     [this](const QString &title) { recordPageTitle(title); });
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, q,
                     [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                         QPointer<WebviewPage> self(q);
                         answerPermissionRequest(controller.data(), origin, feature,
                                                 [self](const CVConfirmation &question) {
                                                     return confirm(self, question);
                                                 });
                     });
    // Other pages get no handlers for new windows or for a script's request to close the window.
    if (!o.workspaceTab)
        return;
    QObject::connect(page, &QWebEnginePage::newWindowRequested, q,
                     [this](QWebEngineNewWindowRequest &request) { openPopup(request); });
    QObject::connect(page, &QWebEnginePage::windowCloseRequested, q, [this] {
        // The host may delete this page when it closes the tab, so the call is left to
        // afterFrame() instead of being made inside the engine page's own signal.
        afterFrame([this] {
            if (o.onCloseTab)
                o.onCloseTab();
        });
    });
}

// A normal page starts its first request here. A popup loads nothing itself, because the engine
// fills the page it was opened with; one that couldn't be adopted will never get a document and is
// discarded.
void WebviewPage::Private::webViewCreated(bool adopted)
{
    refreshBackAvailability();
    if (popup) {
        readPopupTitle();
        if (!adopted)
            discardUnusedPopup();
    } else {
        controller->load(firstRequest());
    }
    QPointer<WebviewEnginePage> created = controller;
    afterFrame([this, created] {
        // The step is dropped if the engine page has changed since, and while a sign-in is
        // pending: a link followed now would cut off the exchange.
        if (controller != created || waitingForExchange())
            return;
        router->sessionReady();
        // A parked deep link goes before the placeholder's target, so if both are present only the
        // link is followed. It is copied and cleared first, because following it can run host
        // callbacks that park another one.
        if (pendingUrl) {
            const QUrl url = *pendingUrl;
            pendingUrl.reset();
            navigateOrOffer(url, pendingOfferNative, pendingRewriteEntry);
        } else if (placeholder && o.options.targetUrl) {
            navigateOrOffer(*o.options.targetUrl);
        }
    });
}

// The first match wins: the login token's exchange address, then about:blank for a placeholder,
// then the target, then the platform's origin. With a target, no token and no placeholder,
// nativeEntry turns the target into the native entry address.
QUrl WebviewPage::Private::startUrl() const
{
    const WebviewShellOptions &shell = o.options;
    if (shell.loginToken)
        return shell.config.exchangeUrlFor(*shell.loginToken);
    if (placeholder)
        return QUrl(QStringLiteral("about:blank"));
    const QUrl target = shell.targetUrl.value_or(QUrl(shell.config.platformOrigin()));
    return o.nativeEntry ? shell.config.nativeWebEntryUrl(target) : target;
}

QWebEngineHttpRequest WebviewPage::Private::firstRequest() const
{
    QWebEngineHttpRequest request = o.initialRequest.value_or(QWebEngineHttpRequest(startUrl()));
    // Only the first request carries this header; loadWebUrl() and retry() load plain addresses.
    if (o.noCache)
        request.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    return request;
}

void WebviewPage::Private::navigateOrOffer(const QUrl &url, bool offerNative, bool rewriteEntry)
{
    // In a workspace tab a switch link is never loaded, even when there is no callback to take it,
    // since it belongs in a session of its own.
    if (o.workspaceTab && policy.isIsolatedSwitchUrl(url)) {
        if (o.onOpenIsolatedUser)
            o.onOpenIsolatedUser(url, std::nullopt);
        return;
    }
    // Once the router has taken the link nothing is loaded here. The router comes back through the
    // callbacks given in create(): loadWebUrl() for a link that ends up on the web,
    // restorePlaceholder() to fill a page that is still blank.
    if (offerNative && router->offer(url))
        return;
    loadWebUrl(url, rewriteEntry);
}

void WebviewPage::Private::loadWebUrl(const QUrl &url, bool rewriteEntry)
{
    if (!controller)
        return;
    const QUrl target = rewriteEntry ? o.options.config.nativeWebEntryUrl(url) : url;
    // Tested on the address as it was asked for, not on the rewritten target.
    webFallback = router->accepts(url) ? std::optional(url) : std::nullopt;
    chromeInstalled = false;
    QPointer<WebviewPage> self(q);
    clearDesktopChrome();
    // Clearing the chrome and publishing both reach the host, which may delete the page in either
    // call, hence a check after each.
    if (!self || !controller)
        return;
    // The whole state is reset before publish(), so the host sees a page that is loading and not
    // the error or method of the previous document.
    pageMethod = kGet;
    placeholder = false;
    errorText.reset();
    loading = true;
    publish();
    if (!self || !controller)
        return;
    // An invalid address is turned into the error panel here, so the page doesn't stay on the
    // splash that the publish() above has just put up.
    if (!target.isValid()) {
        loading = false;
        errorText = kLoadFailedMessage;
        publish();
        return;
    }
    controller->load(target);
}

void WebviewPage::Private::restorePlaceholder()
{
    // Once a real document has replaced the placeholder it is left alone. A page still waiting
    // gets the platform's start page instead of staying blank.
    if (placeholder)
        loadWebUrl(QUrl(o.options.config.platformOrigin()));
}

void WebviewPage::Private::retry()
{
    if (!controller)
        return;
    errorText.reset();
    loading = true;
    QPointer<WebviewPage> self(q);
    publish();
    if (!self || !controller)
        return;
    // The address that failed is tried again if it is known, otherwise the one the page started
    // from.
    controller->load(currentUrl.value_or(startUrl()));
}

bool WebviewPage::Private::canRefresh() const
{
    if (!controller || !currentUrl || placeholder || waitingForExchange() || exchangeFailed
        || sessionEnded())
        return false;
    const QString scheme = currentUrl->scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    // The same condition as !isolatedPending(): another user's page that began with a request of
    // its own can't be reloaded until that sign-in has finished.
    return primary() || !o.initialRequest || isolatedFinished;
}

void WebviewPage::Private::refresh()
{
    if (!canRefresh())
        return;
    // currentUrl is known to be set here because canRefresh() returns false without it.
    webFallback = router->accepts(*currentUrl) ? currentUrl : std::nullopt;
    chromeInstalled = false;
    // The reload gets a new token, so whoever kept the old one can tell that it belonged to the
    // document before.
    documentToken = newDocumentToken();
    QPointer<WebviewPage> self(q);
    clearDesktopChrome();
    if (!self)
        return;
    errorText.reset();
    loading = true;
    publish();
    if (!self || !controller)
        return;
    configureDesktopChrome();
    controller->triggerAction(QWebEnginePage::Reload);
}

void WebviewPage::Private::refreshBackAvailability()
{
    if (!controller)
        return;
    const bool back = controller->history()->canGoBack();
    // Publishes only on a change, so this can be called after any navigation step without waking
    // the host each time.
    if (back == canGoBack)
        return;
    canGoBack = back;
    publish();
}

void WebviewPage::Private::discardUnusedPopup()
{
    if (!popup || committed || popupDiscardScheduled)
        return;
    // The flag keeps a popup from being closed twice. Whether it has committed is checked again in
    // the deferred step, because a document may arrive in between, and then the tab stays.
    popupDiscardScheduled = true;
    afterFrame([this] {
        if (!committed && o.onCloseTab)
            o.onCloseTab();
    });
}

// The engine needs the new window's page inside this call; it waits in
// the registry until the popup tab's page adopts it.
void WebviewPage::Private::openPopup(QWebEngineNewWindowRequest &request)
{
    // The new page uses the opener's profile, so both windows see the same cookies and session.
    auto *page = new WebviewEnginePage(
        o.options.config, controller ? controller->profile() : webEngineProfileFor(o.profile));
    request.openIn(page);
    WebviewPopupWindows &windows = WebviewPopupWindows::instance();
    const int windowId = windows.add(page);
    WebviewPopupRequest popupRequest;
    // A window opened without an address leaves the url unset, so the host can tell it from one
    // that has a target.
    if (!request.requestedUrl().isEmpty())
        popupRequest.url = request.requestedUrl();
    popupRequest.windowId = windowId;
    // A sign-in link opened as a window signs in no more than a tab does.
    const bool signIn
        = primary() && popupRequest.url && policy.isPrimaryAuthenticationUrl(*popupRequest.url);
    const bool handled = !signIn && o.onOpenPopup && o.onOpenPopup(popupRequest);
    // An unclaimed page is discarded only on the next turn of the event loop, as the engine is
    // still using it inside this call. The timer hangs on the registry and holds just the id, so
    // it still fires if this page is deleted first.
    if (!handled)
        QTimer::singleShot(0, &windows,
                           [windowId] { WebviewPopupWindows::instance().discard(windowId); });
}

WebviewPage::WebviewPage(WebviewPageOptions options, QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>(std::move(options)))
{
    setObjectName(QStringLiteral("WebviewPage"));
    // create() parents its widgets and connections to q, so q has to be set before it runs.
    d->q = this;
    d->create();
}

WebviewPage::~WebviewPage()
{
    // The engine's page may still report while it goes: it goes first, while
    // the state its handlers use is still here.
    d->router->dispose();
    if (d->controller)
        d->controller->disconnect(this);
    // What the engine's page runs as it goes finds no page to use.
    d->controller = nullptr;
    // The scripts go before the view, because the engine page they work on is the view's child and
    // is deleted with it.
    delete d->scripts.data();
    delete d->view.data();
}

void WebviewPage::setOptions(WebviewPageOptions options)
{
    // The page's identity stays: it was made for one profile, window and
    // first request.
    options.profile = d->o.profile;
    options.windowId = d->o.windowId;
    options.initialRequest = d->o.initialRequest;
    options.initialNavigationMethod = d->o.initialNavigationMethod;
    options.workspaceTab = d->o.workspaceTab;
    options.singleDocument = d->o.singleDocument;
    options.navigationCatalogScript = d->o.navigationCatalogScript;
    options.options.config = d->o.options.config;
    // Compared before the move below, which overwrites the old values.
    const bool chromeChanged
        = options.visible != d->o.visible || options.hideSidebar != d->o.hideSidebar;
    d->o = std::move(options);
    // scriptsOptions() reads d->o, so this has to follow the move or the scripts would get the old
    // callbacks again.
    if (d->scripts)
        d->scripts->setOptions(d->scriptsOptions());
    if (chromeChanged)
        d->scheduleDesktopChromeConfiguration();
}

const WebviewPageOptions &WebviewPage::options() const
{
    return d->o;
}

// There is one slot for a parked link: a second call before the page is ready replaces the first,
// its two flags included.
void WebviewPage::openDeepLink(const QUrl &url, bool offerNative, bool rewriteEntry)
{
    if (d->controller && !d->waitingForExchange()) {
        d->navigateOrOffer(url, offerNative, rewriteEntry);
        return;
    }
    d->pendingUrl = url;
    d->pendingOfferNative = offerNative;
    d->pendingRewriteEntry = rewriteEntry;
}

void WebviewPage::refresh()
{
    d->refresh();
}

bool WebviewPage::canRefresh() const
{
    return d->canRefresh();
}

QCoro::Task<> WebviewPage::handlePop()
{
    // The coroutine may outlive the page, so members are reached through self after the wait.
    // Without an engine page there is no wait, and the code goes straight to the fallback at the
    // end.
    QPointer<WebviewPage> self(this);
    const QPointer<WebviewEnginePage> controller = d->controller;
    if (controller) {
        // The engine answers at once; the step after it stays asynchronous.
        co_await QCoro::sleepFor(0ms);
        // The back step is dropped if the page is gone or shows another engine page by now. A
        // workspace tab hidden in the meantime ignores it too, so that it doesn't move unseen.
        if (!self || !controller || self->d->controller != controller)
            co_return;
        if (self->d->o.workspaceTab && !self->d->o.visible)
            co_return;
        if (controller->history()->canGoBack()) {
            controller->triggerAction(QWebEnginePage::Back);
            self->d->refreshBackAvailability();
            co_return;
        }
    }
    // With no history left the page's own host is asked first; the shell's home action is used
    // only when there is no such callback.
    if (self->d->o.onBackExhausted)
        self->d->o.onBackExhausted();
    else if (self->d->o.options.onAppHome)
        self->d->o.options.onAppHome();
}

void WebviewPage::dismissKeyboard()
{
    if (d->scripts)
        d->scripts->dismissKeyboard();
}

bool WebviewPage::waitingForExchange() const
{
    return d->waitingForExchange();
}

// Returns true only when a native tab has really opened, so on false the caller still has the link
// to deal with.
bool WebviewPage::openNativeLink(const QUrl &url)
{
    if (!d->linkTakeOverAllowed())
        return false;
    const auto request = d->o.nativeLinkRequest(url, d->committed);
    return request && d->o.onOpenNativeTab(*request);
}

WebviewPageStatus WebviewPage::status() const
{
    return d->status();
}

QWebEnginePage *WebviewPage::webPage() const
{
    return d->controller;
}

QString WebviewPage::documentToken() const
{
    return d->documentToken;
}

std::optional<QUrl> WebviewPage::currentUrl() const
{
    return d->currentUrl;
}

bool WebviewPage::authExpired() const
{
    return d->authExpired;
}

void WebviewPage::applyConfirmedTheme(const QString &theme)
{
    if (!d->scripts)
        return;
    d->scripts->applyThemeMessage(theme);
    d->scripts->installBgWatcher();
}

// Painting any widget of the window into an image (a blurred backdrop, a
// graphics effect) first hands every widget of the window its pending
// resize, those of hidden tabs too. The engine's render child would then
// make a frame of the tab's size, and have the page draw one, while nobody
// sees it. Like any hidden widget, it gets its size as it is shown instead.
bool WebviewPage::Private::holdHiddenResize(QWidget *child, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        // Only a child whose resize was held back gets one now. It is taken off the list first, so
        // a later show doesn't send it again. Returning false lets the show event itself go on to
        // the child.
        if (resizeOnShow.removeAll(child) == 0)
            return false;
        // The child already has its new size and only the event was withheld, so the current size
        // is sent, with an invalid size as the old one.
        QResizeEvent resize(child->size(), QSize());
        QCoreApplication::sendEvent(child, &resize);
        return false;
    }
    // While it is being shown its parent is visible already.
    const QWidget *parent = child->parentWidget();
    if (event->type() != QEvent::Resize || child->isVisible() || !parent || parent->isVisible())
        return false;
    // Children deleted while hidden leave null entries behind; they are dropped here so the list
    // doesn't grow.
    resizeOnShow.removeAll(nullptr);
    // Several resizes while hidden leave one entry: after 800 and then 600 pixels wide, the child
    // hears only of 600 when it is shown.
    if (!resizeOnShow.contains(child))
        resizeOnShow.append(child);
    return true;
}

// Watches the view and the child widgets the engine adds to it. Returning true swallows an event,
// which happens only for a held resize and for zoom input; the rest goes on to its widget.
bool WebviewPage::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: while the view is destroyed it is no longer a web
    // view to compare with.
    if (event->type() == QEvent::ChildAdded && watched == d->view) {
        // The engine renders into a child it makes later: watch it as well.
        if (auto *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
            child->installEventFilter(this);
        return false;
    }
    const bool sizing = event->type() == QEvent::Resize || event->type() == QEvent::Show;
    // Sizes are held back only for the children: the view itself gets its resizes as usual, so a
    // child's geometry is up to date when it is shown.
    if (sizing && watched != d->view && watched->isWidgetType()
        && d->holdHiddenResize(static_cast<QWidget *>(watched), event))
        return true;
    switch (event->type()) {
    case QEvent::Show:
        // The theme may have changed while the page sat in another pane.
        d->followSurface();
        return false;
    case QEvent::FocusIn:
        // A window that becomes active gives focus back to the page that had
        // it last, which says nothing of where the user works now.
        if (d->o.onFocused
            && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
            d->o.onFocused();
        return false;
    // True swallows the event, so a wheel turn with Control held does nothing, while plain
    // scrolling reaches the page.
    case QEvent::Wheel:
        // Platform pages never zoom.
        return static_cast<QWheelEvent *>(event)->modifiers().testFlag(Qt::ControlModifier);
    // Only the pinch that zooms is swallowed; other native gestures pass through.
    case QEvent::NativeGesture:
        return static_cast<QNativeGestureEvent *>(event)->gestureType() == Qt::ZoomNativeGesture;
    default:
        return false;
    }
}
