#pragma once

#include "app/webview/navigation_policy.h"
#include "app/webview/prestart_navigation_router.h"
#include "app/webview/web_session_settings.h"
#include "app/webview/webview_engine_page.h"
#include "app/webview/webview_page.h"
#include "app/webview/webview_page_scripts.h"

#include <QPointer>
#include <QTimer>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>

class BrandSplash;
class PrestartLink;
class QGridLayout;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;
class QWebEngineView;
class StandaloneAppBar;
class UnreachablePanel;

// The page host's state and handlers, shared by the files WebviewPage is
// made of: creation, addresses and popups (webview_page.cpp), the document's
// events and the session events they raise (webview_page_loading.cpp), and
// navigation decisions (webview_page_navigation.cpp).
struct WebviewPage::Private
{
    static inline const QString kGet = QStringLiteral("GET");
    static inline const QString kLoadFailedMessage
        = QStringLiteral("Could not load this page. Please try again.");
    static QString newDocumentToken();

    explicit Private(WebviewPageOptions options)
        : o(std::move(options))
        , policy(o.options.config)
    { }

    WebviewPage *q = nullptr;
    WebviewPageOptions o;
    NavigationPolicy policy;
    bool popup = false;

    // Widgets.
    QWidget *body = nullptr;
    QGridLayout *stack = nullptr;
    StandaloneAppBar *appBar = nullptr;
    BrandSplash *splash = nullptr;
    UnreachablePanel *unreachable = nullptr;
    QPointer<QWebEngineView> view;
    QPointer<WebviewEnginePage> controller;
    QPointer<WebviewPageScripts> scripts;
    PrestartNavigationRouter *router = nullptr;
    bool hasPrestartOpener = false;

    // Page state.
    std::optional<QString> userAgent;
    QString documentToken = newDocumentToken();
    std::optional<QUrl> currentUrl;
    QString title = QStringLiteral("Platform");
    QString pageMethod = kGet;
    bool loading = true;
    bool committed = false;
    std::optional<QString> errorText;
    std::optional<QColor> topColor;
    bool canGoBack = false;
    bool statusError = false;
    bool chromeInstalled = false;
    bool authExpired = false;
    bool accountDeleted = false;
    bool exchangeDone = false;
    bool exchangeFailed = false;
    bool isolatedFinished = false;
    bool isolatedFailed = false;
    bool isolatedFinishing = false;
    bool popupDiscardScheduled = false;
    bool kioskEnrolling = false;
    bool placeholder = false;
    std::optional<QUrl> webFallback;
    std::optional<QUrl> pendingUrl;
    bool pendingOfferNative = true;
    bool pendingRewriteEntry = true;
    // A notifications link whose probe said "no": its next navigation loads.
    std::optional<QUrl> notificationsDeclined;
    // The desktop chrome of this document, and whether the page is shown
    // (not kept hidden).
    DesktopWebChromeState chromeState;
    bool active = false;
    bool chromeConfigurationScheduled = false;
    // The engine's render children whose resize waits for them to show.
    QList<QPointer<QWidget>> resizeOnShow;

    // The engine may announce a load before it asks whether the navigation
    // may go ahead: a refused one must leave the document as it was.
    struct Before
    {
        QUrl startedUrl;
        std::optional<QUrl> currentUrl;
        QString documentToken;
        bool loading = false;
        bool statusError = false;
        bool chromeInstalled = false;
        std::optional<QString> errorText;
    };
    std::optional<Before> before;
    std::optional<QUrl> refusedUrl;
    // The address of the last main-frame navigation refused: the engine
    // may still announce it as the page's address after the refusal (a
    // page that never showed a document shows the address it was asked
    // for), though no document of it ever loads.
    std::optional<QUrl> refusedAddress;
    // The address the engine announced last and the one it replaced: a
    // page that never showed a document may announce the address it was
    // asked for before the navigation is put to it, and a refusal then
    // gives the page its address back.
    struct Announced
    {
        QUrl url;
        std::optional<QUrl> replaced;
    };
    std::optional<Announced> announced;
    bool waitingForExchange() const;
    bool primary() const { return o.profile.isPrimary; }

    bool isolatedPending() const;
    bool sessionEnded() const { return authExpired || accountDeleted; }

    WebviewPageStatus status() const;
    void publish();
    void followSurface();
    bool holdHiddenResize(QWidget *child, QEvent *event);
    void refreshWidgets();

    // Runs `action` after the current frame while the page lives.
    template<typename Action> void afterFrame(Action action)
    {
        QTimer::singleShot(0, q, std::move(action));
    }

    // --- Creation -----------------------------------------------------------

    void create();
    PrestartNavigationRouter::Opener prestartOpener();
    static QCoro::Task<bool> openNativePrestart(QPointer<WebviewPage> self, PrestartLink link);
    void buildScreen();
    std::function<void()> callingCurrent(const std::function<void()> &present,
                                         std::function<void()> WebviewShellOptions::*member);
    void resolveUserAgent();
    WebSessionSettings settings() const;
    void createWebView(QWebEngineProfile *profile);
    WebviewPageScriptsOptions scriptsOptions();
    void connectPage(WebviewEnginePage *page);
    void webViewCreated(bool adopted);
    QUrl startUrl() const;
    QWebEngineHttpRequest firstRequest() const;

    // --- Document events ----------------------------------------------------

    void loadingChanged(const QWebEngineLoadingInfo &info);
    void loadStart(const QUrl &url);
    void loadStopped();
    void onProgress(int progress);
    void onUrlChanged(const QUrl &url);
    void recordPageTitle(const QString &text);
    void readPopupTitle();
    void loadStop(const QUrl &url);
    static QCoro::Task<> backUpSessionCookie(std::function<QCoro::Task<bool>()> backup);
    void sessionReadyAt(const QUrl &url);
    // The end of a load that stays: the session is ready there and the
    // desktop chrome goes in, while the document is still `token`'s.
    void settleLoad(const QUrl &url, const QString &token);
    static QCoro::Task<> finishExchange(QPointer<WebviewPage> self, QString token, QUrl url);
    void loadError(const QUrl &url, const QString &type, const QString &description);
    bool httpError(const QUrl &url, int status);

    // --- Showing addresses --------------------------------------------------

    void navigateOrOffer(const QUrl &url, bool offerNative = true, bool rewriteEntry = true);
    void loadWebUrl(const QUrl &url, bool rewriteEntry = true);
    void restorePlaceholder();
    void retry();
    bool canRefresh() const;
    void refresh();
    void refreshBackAvailability();
    void discardUnusedPopup();

    // --- Navigation decisions -----------------------------------------------

    NavigationPageState pageState() const;
    bool linkTakeOverAllowed() const;
    bool notificationsTakeOverAllowed() const;
    static NavigationFacts factsOf(const QUrl &url, QWebEnginePage::NavigationType type,
                                   bool isMainFrame);
    bool decide(const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame);
    bool decideNow(const NavigationFacts &facts, const NavigationPageState &state);
    void refused(const QUrl &url);
    void restoreAnnouncedAddress(const QUrl &url);
    bool execute(const NavigationDecision &decision, const NavigationFacts &facts);
    void dumpCookies() const;
    static QCoro::Task<> takeOverNotifications(QPointer<WebviewPage> self, NavigationFacts facts);

    // --- Session events -----------------------------------------------------

    void fireAuthExpired() { fireSessionEvent(authExpired, o.options.onAuthExpired); }

    void fireAccountDeleted() { fireSessionEvent(accountDeleted, o.options.onAccountDeleted); }

    void fireSessionEvent(bool &raised, const std::function<void()> &callback);
    void onTopColour(const QColor &colour);
    static QCoro::Task<bool> confirm(QPointer<WebviewPage> self, CVConfirmation question);
    static QCoro::Task<bool> askWhileShown(QPointer<WebviewPage> self, CVConfirmation question);
    void captureKioskToken(const QUrl &url);
    static QCoro::Task<> enrolKiosk(QPointer<WebviewPage> self, QUrl url);
    static QCoro::Task<> finishIsolatedSession(QPointer<WebviewPage> self, QUrl url, QString token);

    // --- Desktop chrome (webview_page_chrome.cpp) ----------------------------

    bool canUseDesktopChrome() const;
    bool desktopChromeActive() const { return o.visible && active; }
    bool onDesktopChromeMessage(const QVariantMap &message);
    void publishDesktopChrome(const DesktopWebChromeState &state);
    void clearDesktopChrome() { publishDesktopChrome({}); }
    void configureDesktopChrome();
    void scheduleDesktopChromeConfiguration();
    void installDesktopChrome();
    void setActive(bool shown);

    // --- Popups -------------------------------------------------------------

    void openPopup(QWebEngineNewWindowRequest &request);
};
