#include "app/webview/webview_page_p.h"

#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/config/config.h"
#include "app/saved_tabs/records/saveable_tab_url.h"
#include "app/webview/notifications_account_probe.h"
#include "app/webview/webview_log.h"

#include <qcoro/qcorotimer.h>

#include <QDesktopServices>

using namespace std::chrono_literals;

NavigationPageState WebviewPage::Private::pageState() const
{
    NavigationPageState state;
    state.kind = o.singleDocument ? WebPageKind::singleDocument
        : o.workspaceTab          ? WebPageKind::workspaceTab
                                  : WebPageKind::other;
    state.primaryProfile = primary();
    state.popup = popup;
    state.committed = committed;
    state.initialNavigationMethod = o.initialNavigationMethod;
    state.awaitingTokenExchange = waitingForExchange();
    if (state.awaitingTokenExchange)
        state.ownExchange = o.options.config.exchangeUrlFor(*o.options.loginToken);
    state.hasPrestartOpener = hasPrestartOpener;
    state.webFallback = webFallback;
    if (linkTakeOverAllowed())
        state.nativeLinkRequest = o.nativeLinkRequest;
    state.notificationsTakeOverAllowed = notificationsTakeOverAllowed();
    return state;
}

bool WebviewPage::Private::linkTakeOverAllowed() const
{
    return primary() && !waitingForExchange() && !exchangeFailed && !sessionEnded() && !statusError
        && !errorText && o.nativeLinkRequest && o.onOpenNativeTab;
}

bool WebviewPage::Private::notificationsTakeOverAllowed() const
{
    return primary() && !o.singleDocument && o.options.nativeFeatures && !loading && committed
        && !waitingForExchange() && !exchangeFailed && !sessionEnded() && !statusError && !errorText
        && currentUrl && o.options.config.isPlatformUrl(*currentUrl)
        && isSaveableTabUrl(*currentUrl, QUrl(o.options.config.platformOrigin()))
        && o.onOpenNativeNotifications && o.options.websiteUserId.value_or(0) >= 1;
}

NavigationFacts WebviewPage::Private::factsOf(const QUrl &url, QWebEnginePage::NavigationType type,
                                              bool isMainFrame)
{
    NavigationFacts facts;
    if (!url.isEmpty())
        facts.url = url;
    // The engine does not say which method a navigation uses; only a
    // form submission can be a POST, and it is never taken over.
    if (type == QWebEnginePage::NavigationTypeFormSubmitted)
        facts.method = QStringLiteral("POST");
    facts.mainFrame = isMainFrame;
    facts.hasTargetFrame = !isMainFrame;
    return facts;
}

bool WebviewPage::Private::decide(const QUrl &url, QWebEnginePage::NavigationType type,
                                  bool isMainFrame)
{
    const NavigationFacts facts = factsOf(url, type, isMainFrame);
    NavigationPageState state = pageState();
    if (notificationsDeclined && url == *notificationsDeclined) {
        notificationsDeclined.reset();
        state.notificationsTakeOverAllowed = false;
    }
    const bool allowed = decideNow(facts, state);
    if (isMainFrame && allowed) {
        refusedUrl.reset();
        refusedAddress.reset();
        announced.reset();
    } else if (isMainFrame) {
        refused(url);
    }
    return allowed;
}

bool WebviewPage::Private::decideNow(const NavigationFacts &facts, const NavigationPageState &state)
{
    const NavigationDecision decision = policy.decide(facts, state);
    if (decision.action != NavigationAction::tryNativeTakeOver)
        return execute(decision, facts);
    if (decision.notificationsEntry) {
        takeOverNotifications(QPointer<WebviewPage>(q), facts);
        return false;
    }
    if (decision.nativeRequest && o.onOpenNativeTab && o.onOpenNativeTab(*decision.nativeRequest)) {
        discardUnusedPopup();
        return false;
    }
    return execute(policy.decideWithoutTakeOver(facts, pageState()), facts);
}

// The engine announced `url`, now refused, as the page's address before it
// asked: the page keeps the address it had.
void WebviewPage::Private::restoreAnnouncedAddress(const QUrl &url)
{
    if (!announced || announced->url != url || currentUrl != url)
        return;
    currentUrl = announced->replaced;
    announced.reset();
    afterFrame([this] { publish(); });
}

// Undoes the start of a load this page refused, or keeps it from being
// taken for one when the engine announces it later.
void WebviewPage::Private::refused(const QUrl &url)
{
    refusedAddress = url;
    if (!before || before->startedUrl != url) {
        refusedUrl = url;
        restoreAnnouncedAddress(url);
        return;
    }
    currentUrl = before->currentUrl;
    documentToken = before->documentToken;
    loading = before->loading;
    statusError = before->statusError;
    chromeInstalled = before->chromeInstalled;
    errorText = before->errorText;
    before.reset();
    afterFrame([this] {
        QPointer<WebviewPage> self(q);
        publish();
        // The load start cleared the chrome of the document that stays:
        // its script reports again once configured.
        if (self && chromeInstalled)
            installDesktopChrome();
    });
}

// Carries a decision out; true to let the navigation through. Anything
// that may close or rebuild the page runs after the engine's call.
bool WebviewPage::Private::execute(const NavigationDecision &decision, const NavigationFacts &facts)
{
    const QUrl url = facts.url.value_or(QUrl());
    if (decision.discardPopup)
        discardUnusedPopup();
    switch (decision.action) {
    case NavigationAction::allow:
        if (decision.pageMethod)
            pageMethod = *decision.pageMethod;
        if (decision.forgetWebFallback)
            webFallback.reset();
        return true;
    case NavigationAction::cancel:
    case NavigationAction::tryNativeTakeOver:
        return false;
    case NavigationAction::raiseAuthExpired:
        afterFrame([this] { fireAuthExpired(); });
        return false;
    case NavigationAction::openIsolatedUser:
        afterFrame([this, url] {
            if (o.onOpenIsolatedUser)
                o.onOpenIsolatedUser(url, std::nullopt);
        });
        return false;
    case NavigationAction::openExternally:
        afterFrame([url] {
            if (!QDesktopServices::openUrl(url))
                debugPrint(lcWebView(),
                           QStringLiteral("[CV-WEB] external link failed: no application "
                                          "opens ")
                               + redactedUrlForLog(url));
        });
        return false;
    case NavigationAction::openAppHome:
        afterFrame([this] {
            if (o.options.onAppHome)
                o.options.onAppHome();
        });
        return false;
    case NavigationAction::openOfflinePrestarts:
        afterFrame([this] {
            if (o.options.openOfflinePrestarts)
                o.options.openOfflinePrestarts();
        });
        return false;
    case NavigationAction::raiseAccountDeleted:
        afterFrame([this] { fireAccountDeleted(); });
        return false;
    case NavigationAction::raiseLoginReached:
        // Each way to the login page is refused; the session ends once.
        if (!sessionEnded()) {
            debugPrint(lcWebView(), QStringLiteral("[CV-WEB] authExpired <- login url ")
                                        + redactedUrlForLog(url));
            dumpCookies();
        }
        afterFrame([this] { fireAuthExpired(); });
        return false;
    case NavigationAction::offerPrestart:
        if (router->offer(url))
            return false;
        if (decision.pageMethod)
            pageMethod = *decision.pageMethod;
        return true;
    }
    return false;
}

// Names and domains only: cookie values never reach the log.
void WebviewPage::Private::dumpCookies() const
{
    if (!primary())
        return;
    QStringList shown;
    const QList<QNetworkCookie> cookies = primaryCookieStore().cookiesFor(
        QUrl(o.options.config.platformOrigin() + QLatin1Char('/')));
    for (const QNetworkCookie &cookie : cookies) {
        shown.append(QString::fromUtf8(cookie.name()) + QStringLiteral("(domain=") + cookie.domain()
                     + QLatin1Char(')'));
    }
    debugPrint(lcWebView(),
               QStringLiteral("[CV-COOKIE] at authExpired: %1 -> ").arg(cookies.size())
                   + shown.join(QStringLiteral(", ")));
}

// The decision waits for the account probe; the engine cannot, so the
// navigation is cancelled and loaded again when the probe says no.
QCoro::Task<> WebviewPage::Private::takeOverNotifications(QPointer<WebviewPage> self,
                                                          NavigationFacts facts)
{
    Private *d = self->d.get();
    const QUrl url = *facts.url;
    const QPointer<WebviewEnginePage> controller = d->controller;
    const std::optional<QUrl> pageUrl = d->currentUrl;
    const QString token = d->documentToken;
    const qint64 userId = d->o.options.websiteUserId.value_or(0);

    bool opened = false;
    co_await QCoro::sleepFor(0ms);
    const std::function<bool()> current
        = [self, token] { return self && self->d->documentToken == token; };
    QCoro::Task<std::optional<QVariant>> probing
        = probeNotificationsAccount(controller.data(), current);
    const std::optional<QVariant> answer = co_await std::move(probing);
    if (!self)
        co_return;
    d = self->d.get();
    const bool unchanged = d->controller == controller && d->currentUrl == pageUrl
        && d->documentToken == token && d->o.options.websiteUserId.value_or(0) == userId;
    if (unchanged && d->notificationsTakeOverAllowed() && answer && pageUrl
        && NavigationPolicy::acceptsNotificationsProbeAnswer(*answer, pageUrl->toString(),
                                                             userId)) {
        opened = d->o.onOpenNativeNotifications();
        if (!self)
            co_return;
        d = self->d.get();
    }
    if (opened) {
        d->discardUnusedPopup();
        co_return;
    }
    if (!d->controller)
        co_return;
    const NavigationDecision decision = d->policy.decideWithoutTakeOver(facts, d->pageState());
    if (!d->execute(decision, facts) || !self)
        co_return;
    self->d->notificationsDeclined = url;
    self->d->controller->load(url);
}
