/*
 * Turns the engine's load events into the page's state and decides what a finished load means.
 * loadingChanged sorts the events; loadStart gives the new document its token, and loadStop leads
 * to the isolated sign-in check, the token exchange or settleLoad, which hands the page to the
 * workspace. Coroutines hold the page by QPointer and compare the token they began with, because
 * the page can be deleted or move to another document while they wait. Calls to the workspace can
 * delete the page as well, so members are read again only after self has been tested. Failures end
 * in errorText for a load that broke, or statusError for a reply with an error status, and either
 * keeps the desktop chrome off.
 */
#include "app/webview/webview_page_p.h"

#include "app/branding/brand.h"
#include "app/config/config.h"
#include "app/saved_tabs/records/saveable_tab_url.h"
#include "app/webview/webview_log.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/widgets/navigator.h"

namespace {

// Compared with the whole path, so the closing slash counts.
const QString kExchangePath = QStringLiteral("/app-exchange/");
const QString kSessionLoadError
    = QStringLiteral("Your account page could not finish loading. Check your connection and open "
                     "the saved set again.");
const QString kSessionHttpError
    = QStringLiteral("Your account page could not finish loading. Open your account page and try "
                     "this set again.");
const QString kIsolatedLoadError
    = QStringLiteral("Could not finish signing in. Check your connection and try opening this "
                     "user again.");
const QString kIsolatedNotEstablished
    = QStringLiteral("The platform did not establish this user session. Close these user tabs and "
                     "try again.");

// The name serves only the log line of loadError. HTTP status failures do not get that far from
// loadingChanged, which hands them to httpError first.
QString domainName(QWebEngineLoadingInfo::ErrorDomain domain)
{
    switch (domain) {
    case QWebEngineLoadingInfo::NoErrorDomain:
        return QStringLiteral("none");
    case QWebEngineLoadingInfo::InternalErrorDomain:
        return QStringLiteral("internal");
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
        return QStringLiteral("connection");
    case QWebEngineLoadingInfo::CertificateErrorDomain:
        return QStringLiteral("certificate");
    case QWebEngineLoadingInfo::HttpErrorDomain:
        return QStringLiteral("http");
    case QWebEngineLoadingInfo::FtpErrorDomain:
        return QStringLiteral("ftp");
    case QWebEngineLoadingInfo::DnsErrorDomain:
        return QStringLiteral("dns");
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
        return QStringLiteral("http-status");
    }
    return QStringLiteral("unknown");
}

// The engine titles a document that names none with its address (host,
// port and path): never a tab title.
bool isAddressTitle(const QString &title, const QUrl &url)
{
    // Without a valid address there is nothing to compare, and the title stands.
    if (!url.isValid())
        return false;
    const QString full = url.toString();
    const QString display = url.toDisplayString();
    // Without its scheme the address reads "//host/path"; mid(2) drops the two slashes and leaves
    // "host/path".
    const QString bare = url.toString(QUrl::RemoveScheme).mid(2);
    for (const QString &address : {full, display, bare}) {
        // The second test catches a root address titled without its slash: title "host" against
        // "host/".
        if (title == address || title + QLatin1Char('/') == address)
            return true;
    }
    return false;
}

// Chromium's "the navigation was cancelled": what a navigation that this page
// refused (a redirect it took elsewhere) ends with. Not a failure to show.
constexpr int kAbortedError = -3;

// Without the workspace's hook the page asks itself, when it can.
QCoro::Task<bool> askWithDialog(QPointer<QWidget> context, CVConfirmation question)
{
    // The context is a QPointer held by value, so a page that is already gone also ends here with
    // a no.
    if (!context || !Navigator::of(context))
        co_return false;
    QCoro::Task<bool> asking = showCVConfirmDialog(context, std::move(question));
    const bool answer = co_await std::move(asking);
    co_return answer;
}

} // namespace

// Start and success events of an error page are dropped: loadStart would clear the errorText and
// statusError that the failed load has just set, and loadStop would treat the error page as a
// finished document.
void WebviewPage::Private::loadingChanged(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        if (!info.isErrorPage())
            loadStart(info.url());
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        loadStopped();
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        if (!info.isErrorPage())
            loadStop(info.url());
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    }
    // A reply with an error status still brought a document. A 404, for example, is recorded by
    // httpError and then normally goes on to loadStop, while a 410 on the kiosk start address
    // stops there.
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        QPointer<WebviewPage> self(q);
        if (httpError(info.url(), info.errorCode()) && self)
            loadStop(info.url());
        return;
    }
    // Only the loading flag is taken back. Going on to loadError would show an error and mark a
    // pending exchange as failed.
    if (info.errorCode() == kAbortedError) {
        loadStopped();
        return;
    }
    loadError(info.url(), domainName(info.errorDomain()), info.errorString());
}

void WebviewPage::Private::loadStart(const QUrl &url)
{
    if (isAboutBlank(url))
        return;
    // Works once per refusal: the start event of the refused address is swallowed without touching
    // currentUrl or the token, and a later load of the same address counts as a normal one.
    if (refusedUrl == url) {
        refusedUrl.reset();
        return;
    }
    // Must come before the assignments below, which overwrite the values it saves. loadStop drops
    // the snapshot when the document has finished.
    before
        = Before {url, currentUrl, documentToken, loading, statusError, chromeInstalled, errorText};
    refreshBackAvailability();
    currentUrl = url;
    statusError = false;
    chromeInstalled = false;
    // From here on, work begun for the former document finds a different token and gives up, and
    // chrome messages carrying the old one are rejected.
    documentToken = newDocumentToken();
    // A new attempt at the exchange wipes out the failure of an earlier one; otherwise loadStop
    // would refuse to finish it.
    if (waitingForExchange() && url.path() == kExchangePath)
        exchangeFailed = false;
    QPointer<WebviewPage> self(q);
    clearDesktopChrome();
    if (!self)
        return;
    if (o.options.onNavigationStarted)
        o.options.onNavigationStarted();
    if (self && o.options.onExpressNavigation && o.options.config.isPlatformUrl(url))
        o.options.onExpressNavigation(url);
    if (!self)
        return;
    // Set together with the cleared error just before publishing, so listeners do not see a new
    // load that still carries the old failure.
    loading = true;
    errorText.reset();
    publish();
    // canUseDesktopChrome is false during a load, so this tells the script it is disabled and
    // gives it an empty token.
    if (self)
        configureDesktopChrome();
}

// A navigation this page refused after it had started: nothing failed.
void WebviewPage::Private::loadStopped()
{
    if (!loading)
        return;
    loading = false;
    publish();
}

// Publishes only when the loading state flips: with a load running, 40 and 70 change nothing and
// 100 ends it.
void WebviewPage::Private::onProgress(int progress)
{
    const bool stillLoading = progress < 100;
    if (stillLoading == loading)
        return;
    loading = stillLoading;
    QPointer<WebviewPage> self(q);
    publish();
    if (!self)
        return;
    // loadStart resets chromeInstalled and settleLoad sets it, so a fresh document normally takes
    // the other branch here and gets its scripts from settleLoad.
    if (!loading && chromeInstalled)
        installDesktopChrome();
    else
        scheduleDesktopChromeConfiguration();
}

// History updates and commits: the engine reports both as a new address.
void WebviewPage::Private::onUrlChanged(const QUrl &url)
{
    // Runs before the early return, since the history can change even when the address is one that
    // is ignored below.
    refreshBackAvailability();
    if (isBlankOrEmpty(url) || currentUrl == url || refusedAddress == url)
        return;
    // During a load it may be the address asked for, not yet decided on.
    announced = loading ? std::optional(Announced {url, currentUrl}) : std::nullopt;
    // The line above has to copy the former address before it is overwritten here.
    currentUrl = url;
    // A new address without a load is a history update of this document.
    // A popup has shown content only once it has a title.
    if (!loading && !errorText && !popup)
        committed = true;
    QPointer<WebviewPage> self(q);
    publish();
    if (!self)
        return;
    clearDesktopChrome();
    if (self)
        scheduleDesktopChromeConfiguration();
}

void WebviewPage::Private::recordPageTitle(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()
        || trimmed.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
        return;
    // The engine's own address is preferred, since currentUrl may still hold another one while a
    // load is under way.
    if (isAddressTitle(trimmed, controller ? controller->url() : currentUrl.value_or(QUrl())))
        trimmed = Brand::current().displayName;
    // A popup's first usable title counts even when it equals the stored one, because it is what
    // marks the popup as having shown content. Without this the early return below would leave it
    // uncommitted.
    const bool commits = popup && !committed;
    if (trimmed == title && !commits)
        return;
    if (popup)
        committed = true;
    title = trimmed;
    publish();
}

// Pulls address and title from the engine instead of waiting for its signals. A changed address is
// published only if recordPageTitle finds a reason to publish.
void WebviewPage::Private::readPopupTitle()
{
    if (!controller)
        return;
    const QUrl url = controller->url();
    if (!isBlankOrEmpty(url))
        currentUrl = url;
    recordPageTitle(controller->title());
}

// Order matters here: the end of loading is published first, then expired sign-ins are sorted out,
// then the document is committed, and only then may the exchange finish or the page settle.
void WebviewPage::Private::loadStop(const QUrl &url)
{
    refreshBackAvailability();
    debugPrint(lcWebView(), QStringLiteral("[CV-WEB] loadStop ") + redactedUrlForLog(url));
    if (isAboutBlank(url))
        return;
    before.reset();
    announced.reset();
    if (policy.isAccountDeletedUrl(url)) {
        fireAccountDeleted();
        return;
    }
    const QString token = documentToken;
    if (webFallback == url)
        webFallback.reset();
    captureKioskToken(url);
    // Enrolment runs at once up to its first suspension, so another document may have started by
    // now.
    if (token != documentToken)
        return;
    QPointer<WebviewPage> self(q);
    loading = false;
    followSurface();
    publish();
    if (!self || token != documentToken)
        return;
    // On the signed-in user's ordinary pages a login form is a normal place to be. For another
    // profile or a single document it means the session is gone.
    if ((!primary() || o.singleDocument)
        && (policy.isPrimaryAuthenticationUrl(url) || policy.isPlatformLoginUrl(url))) {
        fireAuthExpired();
        return;
    }
    // The sign-in counts as passed only when the load ended on another path than the first request
    // asked for: a request to /a that ends on /b is checked, one that is still on /a is not.
    if (!primary() && o.initialRequest && !isolatedFinished && !isolatedFailed && !sessionEnded()
        && !statusError && !errorText
        && isSaveableTabUrl(url, QUrl(o.options.config.platformOrigin()))
        && url.path() != o.initialRequest->url().path()) {
        finishIsolatedSession(self, url, token);
    } else if (!errorText) {
        // A reply with an error status commits too, because httpError sets statusError and leaves
        // errorText empty.
        committed = true;
        currentUrl = url;
        publish();
        if (!self)
            return;
    }
    if (scripts)
        scripts->installBgWatcher();
    if (primary())
        backUpSessionCookie(o.options.signIn.backupSessionCookie);
    // The page the exchange led to, not the exchange itself or a login form. settleLoad is skipped
    // here because finishExchange calls it when the page stays where it is.
    if (primary() && waitingForExchange() && !exchangeFailed && !sessionEnded() && !errorText
        && o.options.config.isPlatformUrl(url) && url.path() != kExchangePath
        && !policy.isPlatformLoginUrl(url)) {
        finishExchange(self, token, url);
        return;
    }
    settleLoad(url, token);
}

void WebviewPage::Private::settleLoad(const QUrl &url, const QString &token)
{
    QPointer<WebviewPage> self(q);
    // onSessionReady may delete the page or send it elsewhere, hence the three checks before any
    // script is installed.
    sessionReadyAt(url);
    if (!self || token != documentToken || currentUrl != url)
        return;
    // Must be set first: canUseDesktopChrome requires it, and installDesktopChrome would return
    // without doing anything.
    chromeInstalled = true;
    installDesktopChrome();
}

// Not awaited: a backup that fails is tried again at the next load.
QCoro::Task<> WebviewPage::Private::backUpSessionCookie(std::function<QCoro::Task<bool>()> backup)
{
    // The function was taken by value, so it lives in the coroutine while the backup runs, even if
    // the page's options are replaced.
    if (!backup)
        co_return;
    try {
        QCoro::Task<bool> saving = backup();
        co_await std::move(saving);
    } catch (const std::exception &) { }
}

// Can raise onSessionReady after many loads, not just the first, so its receiver has to cope with
// repeats. A document reached by a method other than GET does not count.
void WebviewPage::Private::sessionReadyAt(const QUrl &url)
{
    if (!primary() || waitingForExchange() || exchangeFailed || sessionEnded() || statusError
        || errorText || !isSaveableTabUrl(url, QUrl(o.options.config.platformOrigin()))
        || pageMethod != kGet)
        return;
    if (o.onSessionReady)
        o.onSessionReady();
}

QCoro::Task<> WebviewPage::Private::finishExchange(QPointer<WebviewPage> self, QString token,
                                                   QUrl url)
{
    // A copy, because the callbacks are used across suspensions in which the page's options may be
    // replaced or the page deleted.
    const WebSignIn signIn = self->d->o.options.signIn;
    if (!signIn.readSessionCookie)
        co_return;
    std::optional<QString> session;
    try {
        QCoro::Task<std::optional<QString>> reading = signIn.readSessionCookie();
        session = co_await std::move(reading);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self)
        co_return;
    Private *d = self->d.get();
    // Without a session cookie the run ends with exchangeDone still unset. That flag also stops a
    // second run started by another load while this one was reading.
    if (token != d->documentToken || !session || d->exchangeDone || d->sessionEnded())
        co_return;
    try {
        if (signIn.backupSessionCookie) {
            QCoro::Task<bool> saving = signIn.backupSessionCookie();
            co_await std::move(saving);
        }
    } catch (const std::exception &) {
        // The live cookie still signs the user in; the next load backs it up.
    }
    if (!self)
        co_return;
    d = self->d.get();
    // Checked again because the backup may have suspended and let another load or run overtake
    // this one.
    if (token != d->documentToken || d->exchangeDone || d->sessionEnded())
        co_return;
    // Set before the callbacks, so a run they trigger ends at its own check.
    d->exchangeDone = true;
    d->refreshWidgets();
    if (d->o.options.onSignedIn)
        d->o.options.onSignedIn();
    if (!self)
        co_return;
    d = self->d.get();
    d->router->sessionReady();
    // An address that came in during the exchange wins over the configured target: with /b pending
    // and /a as target, only /b is opened. It is copied and reset first, so that navigating can
    // store a new one.
    if (d->pendingUrl) {
        const QUrl pending = *d->pendingUrl;
        d->pendingUrl.reset();
        d->navigateOrOffer(pending, d->pendingOfferNative, d->pendingRewriteEntry);
        co_return;
    }
    if (d->o.options.targetUrl) {
        d->navigateOrOffer(*d->o.options.targetUrl, d->o.options.offerStartNative,
                           d->o.nativeEntry);
        co_return;
    }
    // The page stays where the exchange led: it becomes the workspace's
    // like any other load.
    if (d->o.options.onExchangeDone)
        d->o.options.onExchangeDone();
    if (self)
        self->d->settleLoad(url, token);
}

void WebviewPage::Private::loadError(const QUrl &url, const QString &type,
                                     const QString &description)
{
    debugPrint(lcWebView(),
               QStringLiteral("[CV-WEB] loadError ") + type + QLatin1Char(' ')
                   + redactedUrlForLog(url));
    webFallback.reset();
    // Keeps loadStop from finishing the exchange until loadStart sees the exchange address again.
    if (waitingForExchange())
        exchangeFailed = true;
    QPointer<WebviewPage> self(q);
    if (primary()) {
        if (o.onSessionError)
            o.onSessionError(kSessionLoadError);
    } else if (isolatedPending() && !isolatedFailed) {
        // Set before the callback and tested above, so the message for an isolated user appears
        // once, while the signed-in user's message comes with each failed load.
        isolatedFailed = true;
        if (o.onSessionError)
            o.onSessionError(kIsolatedLoadError);
    }
    if (!self || sessionEnded())
        return;
    loading = false;
    // Must hold a value even when the engine gives no description, since the rest of the page
    // tests only whether errorText is set.
    errorText = description.isEmpty() ? kLoadFailedMessage : description;
    chromeInstalled = false;
    publish();
    if (!self)
        return;
    clearDesktopChrome();
    if (self)
        configureDesktopChrome();
}

// False when the page must not go on to its load stop.
bool WebviewPage::Private::httpError(const QUrl &url, int status)
{
    debugPrint(lcWebView(),
               QStringLiteral("[CV-WEB] httpError %1 ").arg(status) + redactedUrlForLog(url));
    QPointer<WebviewPage> self(q);
    // Does not return while the page lives: the 401 is also handled as an error status below.
    if (o.singleDocument && o.options.config.isPlatformUrl(url) && status == 401) {
        fireAuthExpired();
        if (!self)
            return false;
    }
    // The platform's error document stays visible, but the desktop chrome must not work on it.
    if (status >= 400) {
        statusError = true;
        chromeInstalled = false;
        clearDesktopChrome();
        if (!self)
            return false;
        configureDesktopChrome();
    }
    if (waitingForExchange())
        exchangeFailed = true;
    if (primary() && status >= 400 && o.onSessionError) {
        o.onSessionError(kSessionHttpError);
        if (!self)
            return false;
    }
    if (isolatedPending() && status >= 400) {
        isolatedFailed = true;
        // Set directly instead of through fireAuthExpired, so the workspace hears of this through
        // onSessionError.
        authExpired = true;
        if (o.onSessionError) {
            // A 403 blames the link, a 502 the platform: below 500 a fresh link is needed, from
            // 500 on the same user can be tried again.
            o.onSessionError(status < 500
                                 ? QStringLiteral("The sign-in link for ") + o.profile.label
                                     + QStringLiteral(" expired or was rejected. Close "
                                                      "these tabs and open the user again "
                                                      "from your own Users page.")
                                 : QStringLiteral("The platform could not finish signing in "
                                                  "as ")
                                     + o.profile.label
                                     + QStringLiteral(". Close these tabs and try opening "
                                                      "the user again."));
        }
        return false;
    }
    // Only the configured start address speaks for the kiosk. A 410 from another address goes on
    // to loadStop.
    if (status == 410 && o.options.targetUrl == url) {
        debugPrint(lcWebView(), QStringLiteral("[CV-KIOSK] start URL 410 — token is dead"));
        if (o.options.onKioskRevoked)
            o.options.onKioskRevoked();
        return false;
    }
    // Only the exchange this page awaits speaks for the app's own sign-in.
    if (waitingForExchange() && url.path() == kExchangePath && status == 400) {
        debugPrint(lcWebView(), QStringLiteral("[CV-WEB] authExpired <- exchange 400"));
        fireAuthExpired();
    }
    // False when fireAuthExpired led to the page being deleted, which keeps the caller from going
    // on to loadStop.
    return self;
}

// Each session event is raised once per page and never cleared.
void WebviewPage::Private::fireSessionEvent(bool &raised, const std::function<void()> &callback)
{
    if (raised)
        return;
    // Set before calling out, so an event raised again from inside a callback ends at the check
    // above.
    raised = true;
    chromeInstalled = false;
    // Held here: the workspace may rebuild the page's options meanwhile.
    const std::function<void()> call = callback;
    QPointer<WebviewPage> self(q);
    clearDesktopChrome();
    if (!self)
        return;
    configureDesktopChrome();
    if (call)
        call();
}

void WebviewPage::Private::onTopColour(const QColor &colour)
{
    // The chrome script can report the same colour again with each message; only a change is
    // published.
    if (colour == topColor)
        return;
    topColor = colour;
    publish();
}

// The question goes to the workspace's hook when it has one (kept by
// copy here, so the page may go while the user answers).
QCoro::Task<bool> WebviewPage::Private::confirm(QPointer<WebviewPage> self, CVConfirmation question)
{
    if (!self)
        co_return false;
    const auto ask = self->d->o.confirm;
    QCoro::Task<bool> asking
        = ask ? ask(question) : askWithDialog(QPointer<QWidget>(self.data()), question);
    const bool answer = co_await std::move(asking);
    co_return answer;
}

// The user's answer while the page is still there to ask it: an answer
// that arrives after the page went counts as no.
QCoro::Task<bool> WebviewPage::Private::askWhileShown(QPointer<WebviewPage> self,
                                                      CVConfirmation question)
{
    QCoro::Task<bool> asking = confirm(self, std::move(question));
    const bool answer = co_await std::move(asking);
    co_return answer &&self;
}

// Every document of the signed-in user's own pages is offered to kiosk
// enrolment, one at a time per page.
void WebviewPage::Private::captureKioskToken(const QUrl &url)
{
    if (!primary() || o.singleDocument || kioskEnrolling || !o.options.enrolKiosk)
        return;
    // Set before the call, because enrolKiosk runs at once and may already have cleared it on
    // return. A document that finishes loading meanwhile is skipped, not queued.
    kioskEnrolling = true;
    enrolKiosk(QPointer<WebviewPage>(q), url);
}

QCoro::Task<> WebviewPage::Private::enrolKiosk(QPointer<WebviewPage> self, QUrl url)
{
    const auto enrol = self->d->o.options.enrolKiosk;
    // Captures the guarded pointer instead of the page, so enrolment may ask after the page has
    // gone and simply gets a no.
    const CVAsk ask
        = [self](const CVConfirmation &question) { return askWhileShown(self, question); };
    bool enrolled = false;
    try {
        QCoro::Task<bool> enrolling = enrol(url, ask);
        enrolled = co_await std::move(enrolling);
    } catch (const std::exception &) {
        enrolled = false;
    }
    if (!self)
        co_return;
    // Cleared after a failure too, and before the callback, so a load started from there can be
    // offered for enrolment.
    self->d->kioskEnrolling = false;
    if (enrolled && self->d->o.options.onKioskEnrolled)
        self->d->o.options.onKioskEnrolled();
}

// The platform's sign-in as another user is confirmed by the host's web
// sessions, which this build's host does not offer.
QCoro::Task<> WebviewPage::Private::finishIsolatedSession(QPointer<WebviewPage> self, QUrl url,
                                                          QString token)
{
    // Read without a check because loadStop calls this while the page is alive; after the wait
    // below it has to be tested.
    Private *d = self->d.get();
    // A second load that ends while the cookies are being read does not start another check.
    if (d->isolatedFinishing || d->isolatedFinished)
        co_return;
    d->isolatedFinishing = true;
    const QString sessionId = d->o.profile.id;
    bool established = false;
    bool failed = false;
    try {
        MethodChannel channel(QStringLiteral("corvessen/web_sessions"));
        const QVariantMap arguments {{QStringLiteral("sessionId"), sessionId},
                                     {QStringLiteral("url"), url.toString()}};
        const QVariant answer
            = co_await channel.invokeMethod(QStringLiteral("getSessionCookies"), arguments);
        // One cookie named "sessionid" with a non-empty text value is enough: "theme" plus a
        // filled "sessionid" passes, an empty "sessionid" does not. An answer that is no list
        // yields no entries and counts as not established.
        for (const QVariant &entry : answer.toList()) {
            const QVariantMap cookie = entry.toMap();
            established = established
                || (cookie.value(QStringLiteral("name")).toString() == QLatin1String("sessionid")
                    && cookie.value(QStringLiteral("value")).typeId() == QMetaType::QString
                    && !cookie.value(QStringLiteral("value")).toString().isEmpty());
        }
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    d = self->d.get();
    d->isolatedFinishing = false;
    // The page may have failed or lost its session during the wait; a late answer must not revive
    // it or report a second error.
    if (d->isolatedFailed || d->sessionEnded())
        co_return;
    if (!established || failed) {
        // Final for this page: loadStop does not start the check again once this is set.
        d->isolatedFailed = true;
        if (d->o.onSessionError)
            d->o.onSessionError(kIsolatedNotEstablished);
        co_return;
    }
    d->isolatedFinished = true;
    d->committed = true;
    d->currentUrl = url;
    // sessionReadyAt accepts only GET, so the method of the first request must not linger here.
    d->pageMethod = kGet;
    d->publish();
    // The ready event is held back when another document has started since the check began.
    if (self && token == self->d->documentToken && self->d->o.onSessionReady)
        self->d->o.onSessionReady();
}
