#include "app/webview/webview_page.h"

#include "app/auth/auth_gate.h"
#include "app/branding/brand.h"
#include "app/branding/brand_splash.h"
#include "app/config.h"
#include "app/workspace/workspace_tab_snapshot.h"
#include "app/kiosk/kiosk_identity.h"
#include "app/prestart/prestart_link.h"
#include "app/live_map/native_link_takeover.h"
#include "app/webview/navigation_policy.h"
#include "app/webview/prestart_navigation_router.h"
#include "app/webview/primary_web_profile.h"
#include "app/webview/web_cookie_store.h"
#include "app/webview/web_session_settings.h"
#include "app/webview/webview_page_scripts.h"
#include "app/webview/webview_popup_windows.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/foundation/debug_print.h"
#include "toolkit/widgets/navigator.h"

#include <qcoro/qcorotimer.h>

#include <QAbstractButton>
#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWheelEvent>

#include <chrono>

using namespace std::chrono_literals;

namespace {

const QString kGet = QStringLiteral("GET");
const QString kExchangePath = QStringLiteral("/app-exchange/");
const QString kRedacted = QStringLiteral("…");
constexpr auto kProbeLimit = 5s;
constexpr auto kScriptPoll = 25ms;

const QString kLoadFailedMessage = QStringLiteral("Could not load this page. Please try again.");
const QString kRefreshFailedMessage
    = QStringLiteral("Could not refresh this page. Please try again.");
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

bool isAboutBlank(const QUrl &url)
{
    return url.scheme() == QLatin1String("about") && url.path() == QLatin1String("blank");
}

bool isBlankOrEmpty(const QUrl &url)
{
    return url.isEmpty() || isAboutBlank(url);
}

QString newDocumentToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString describeError(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->message();
    return QString::fromUtf8(error.what());
}

QString methodOf(const QWebEngineHttpRequest &request)
{
    return request.method() == QWebEngineHttpRequest::Post ? QStringLiteral("POST") : kGet;
}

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

// Chromium's "the navigation was cancelled": what a navigation that this page
// refused (a redirect it took elsewhere) ends with. Not a failure to show.
constexpr int kAbortedError = -3;

bool isMediaCapture(QWebEnginePage::Feature feature)
{
    return feature == QWebEnginePage::MediaAudioCapture
        || feature == QWebEnginePage::MediaVideoCapture
        || feature == QWebEnginePage::MediaAudioVideoCapture;
}

QString featureQuestion(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
        return QStringLiteral("use your microphone");
    case QWebEnginePage::MediaVideoCapture:
        return QStringLiteral("use your camera");
    default:
        return QStringLiteral("use your camera and microphone");
    }
}

// The CV dialog behind a WebviewConfirmation.
QCoro::Task<bool> askWithDialog(QPointer<QWidget> context, WebviewConfirmation question)
{
    if (!context || !Navigator::of(context))
        co_return false;
    const CVBuilder build = [question](QWidget *parent) {
        auto *content = new QWidget(parent);
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        CVTextStyle title = CV::heading(parent);
        title.size = 20;
        layout->addWidget(title.label(question.title, content));
        layout->addWidget(CV::body(parent).label(question.message, content));
        layout->addSpacing(8);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        auto *cancel = new CVButton(QStringLiteral("Cancel"),
                                    [content] { Navigator::of(content)->pop(false); });
        cancel->setColour(CV::field(parent));
        auto *confirm
            = new CVButton(question.confirmLabel, [content] { Navigator::of(content)->pop(true); });
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        layout->addLayout(buttons);
        return content;
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    const QVariant answer = co_await std::move(dialog);
    co_return answer.toBool();
}

// The answer of a script run in the page's own script world; none when the
// page went away or gave no answer within `limit`.
QCoro::Task<std::optional<QVariant>> evaluate(QPointer<QWebEnginePage> page, QString script,
                                              std::chrono::milliseconds limit)
{
    if (!page)
        co_return std::nullopt;
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                        [answer](const QVariant &value) { *answer = value; });
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!*answer) {
        if (!page || std::chrono::steady_clock::now() >= deadline)
            co_return std::nullopt;
        co_await QCoro::sleepFor(kScriptPoll);
    }
    const std::optional<QVariant> result = *answer;
    co_return result;
}

// The account probe of a notifications link: asks the platform, with the
// page's own cookies, whose session the page shows. The answer is kept in a
// page global under `id` (a promise cannot be handed back directly).
QString accountProbeScript(const QString &id)
{
    return QStringLiteral(
               "// corvessen-native-notifications-account: use this profile's live cookies.\n"
               "(function () {\n"
               "  const slots = window.__corvessenAccountProbe = "
               "window.__corvessenAccountProbe || {};\n"
               "  const id = %1;\n"
               "  slots[id] = { done: false };\n"
               "  (async function () {\n"
               "    try {\n"
               "      const response = await fetch('/app-session/', { credentials: "
               "'same-origin', cache: 'no-store', redirect: 'error', headers: { 'Accept': "
               "'application/json' } });\n"
               "      if (!response.ok || response.redirected) return null;\n"
               "      if (new URL(response.url).origin !== window.location.origin) return null;\n"
               "      const body = await response.json();\n"
               "      return { url: window.location.href, website_user_id: body.website_user_id, "
               "is_isolated: body.is_isolated };\n"
               "    } catch (error) {\n"
               "      return null;\n"
               "    }\n"
               "  })().then(function (value) { slots[id] = { done: true, value: value }; });\n"
               "  return true;\n"
               "})();")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray {id}).toJson(QJsonDocument::Compact))
                 .mid(1)
                 .chopped(1));
}

QString accountProbeReadScript(const QString &id)
{
    return QStringLiteral("(function () {\n"
                          "  const slot = (window.__corvessenAccountProbe || {})[%1];\n"
                          "  return slot && slot.done ? { value: slot.value } : false;\n"
                          "})();")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray {id}).toJson(QJsonDocument::Compact))
                 .mid(1)
                 .chopped(1));
}

} // namespace

QString redactedUrlForLog(const QUrl &url)
{
    QUrl shown = url;
    shown.setPassword(QString());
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

namespace detail {

// The engine's page of one embedded platform page. Every navigation is put to
// its host; a popup's page that no host has adopted yet lets only platform
// addresses through and hands other web links to the system browser.
class WebviewEnginePage : public QWebEnginePage
{
public:
    using Decider = std::function<bool(const QUrl &url, NavigationType type, bool isMainFrame)>;

    WebviewEnginePage(QWebEngineProfile *profile, QObject *parent = nullptr)
        : QWebEnginePage(profile, parent)
    { }

    void setDecider(Decider decider) { m_decider = std::move(decider); }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (m_decider)
            return m_decider(url, type, isMainFrame);
        // A window the workspace turned down must not go on to a page of its
        // own (a switch-login link would sign the account in as another).
        if (WebviewPopupWindows::instance().isDiscarded(this))
            return false;
        if (isBlankOrEmpty(url) || CorvessenConfig::isPlatformUrl(url))
            return true;
        if (isMainFrame && NavigationPolicy::isExternallyOpenable(url))
            QDesktopServices::openUrl(url);
        return false;
    }

private:
    Decider m_decider;
};

} // namespace detail

using detail::WebviewEnginePage;

namespace {

// The bar of a page shown on its own: back, the title and the way home, in
// the page's top colour.
class StandaloneAppBar : public QWidget
{
public:
    StandaloneAppBar(std::function<void()> onBack, std::function<void()> onHome, QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(44);
        setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 4, 12, 4);
        layout->setSpacing(8);
        m_back = new CVButton(QStringLiteral("Back"), std::move(onBack), this);
        m_back->setIconName(QStringLiteral("arrow_back"));
        m_back->setToolTip(QStringLiteral("Back"));
        layout->addWidget(m_back);
        m_title = new QLabel(QStringLiteral("Platform"), this);
        QFont font = m_title->font();
        font.setPixelSize(15);
        font.setWeight(QFont::DemiBold);
        m_title->setFont(font);
        layout->addWidget(m_title, 1);
        if (onHome) {
            m_home = new CVButton(QStringLiteral("App home"), std::move(onHome), this);
            m_home->setIconName(QStringLiteral("home"));
            layout->addWidget(m_home);
        }
    }

    void setColour(const QColor &background, bool dark)
    {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        setPalette(palette);
        m_title->setPalette(palette);
    }

private:
    CVButton *m_back = nullptr;
    CVButton *m_home = nullptr;
    QLabel *m_title = nullptr;
};

// What a page shows instead of a document it could not load.
class UnreachablePanel : public QWidget
{
public:
    UnreachablePanel(std::function<void()> onRetry, std::function<void()> openOfflinePrestarts,
                     std::function<void()> onAppHome, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("WebviewUnreachablePanel"));
        setAutoFillBackground(true);
        auto *outer = new QVBoxLayout(this);
        outer->addStretch(1);
        auto *column = new QVBoxLayout;
        column->setSpacing(12);
        auto *icon = new QLabel(this);
        icon->setFixedSize(48, 48);
        m_icon = icon;
        column->addWidget(icon, 0, Qt::AlignHCenter);
        CVTextStyle heading = CV::heading(this);
        heading.size = 20;
        m_title
            = heading.label(QStringLiteral("Can't reach ") + Brand::current().displayName, this);
        m_title->setAlignment(Qt::AlignHCenter);
        column->addWidget(m_title);
        m_message = CV::body(this).label(QString(), this);
        m_message->setAlignment(Qt::AlignHCenter);
        column->addWidget(m_message);
        auto *retry = new CVButton(QStringLiteral("Try again"), std::move(onRetry), this);
        retry->setObjectName(QStringLiteral("retry"));
        column->addWidget(retry);
        if (openOfflinePrestarts) {
            auto *offline = new CVButton(QStringLiteral("Offline pre-starts"),
                                         std::move(openOfflinePrestarts), this);
            offline->setColour(CV::field(this));
            column->addWidget(offline);
        }
        if (onAppHome) {
            auto *home = new CVButton(QStringLiteral("App home"), std::move(onAppHome), this);
            home->setColour(CV::field(this));
            column->addWidget(home);
        }
        auto *centred = new QHBoxLayout;
        centred->addStretch(1);
        centred->addLayout(column, 4);
        centred->addStretch(1);
        outer->addLayout(centred);
        outer->addStretch(1);
    }

    void setMessage(const QString &message) { m_message->setText(message); }
    QString message() const { return m_message->text(); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintCVIcon(painter, QRectF(m_icon->geometry()), QStringLiteral("cloud_off"),
                    CV::muted(this), 48);
    }

private:
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace

struct WebviewPage::Private
{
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
    QColor topColor = Qt::black;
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
    bool kioskCapturing = false;
    bool placeholder = false;
    std::optional<QUrl> webFallback;
    std::optional<QUrl> pendingUrl;
    bool pendingOfferNative = true;
    bool pendingRewriteEntry = true;
    // A notifications link whose probe said "no": its next navigation loads.
    std::optional<QUrl> notificationsDeclined;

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

    bool waitingForExchange() const
    {
        return o.profile.isPrimary && o.options.loginToken.has_value() && !exchangeDone;
    }

    bool primary() const { return o.profile.isPrimary; }

    bool isolatedPending() const
    {
        return !primary() && o.initialRequest.has_value() && !isolatedFinished;
    }

    bool sessionEnded() const { return authExpired || accountDeleted; }

    WebviewPageStatus status() const
    {
        WebviewPageStatus status;
        status.title = title;
        status.loading = loading;
        status.topColor = errorText ? QColor(Qt::white) : topColor;
        status.hasError = errorText.has_value();
        status.url = currentUrl;
        status.restorable = committed && !loading && !errorText && !sessionEnded() && !statusError
            && pageMethod == kGet;
        status.canGoBack = canGoBack;
        return status;
    }

    // Reports the state to the workspace and brings the widgets up to date.
    void publish()
    {
        refreshWidgets();
        if (o.onPageChanged)
            o.onPageChanged(status());
    }

    void refreshWidgets()
    {
        const WebviewPageStatus current = status();
        QPalette palette = body->palette();
        palette.setColor(QPalette::Window, current.topColor);
        body->setPalette(palette);
        if (appBar)
            appBar->setColour(current.topColor, current.isDark());
        splash->setVisible(loading && !errorText);
        unreachable->setVisible(errorText.has_value());
        unreachable->setMessage(errorText.value_or(QString()));
        if (splash->isVisible())
            splash->raise();
        if (unreachable->isVisible())
            unreachable->raise();
    }

    // Runs `action` after the current frame while the page lives.
    template<typename Action> void afterFrame(Action action)
    {
        QTimer::singleShot(0, q, std::move(action));
    }

    // --- Creation -----------------------------------------------------------

    void create()
    {
        popup = o.windowId.has_value();
        if (o.initialNavigationMethod)
            pageMethod = o.initialNavigationMethod->toUpper();
        else if (o.initialRequest)
            pageMethod = methodOf(*o.initialRequest);
        if (popup) {
            loading = false;
            title = QStringLiteral("New tab");
        }
        router = new PrestartNavigationRouter(
            CorvessenConfig::universalLinkHost(), prestartOpener(),
            [this](const QUrl &url, bool rewriteEntry) { loadWebUrl(url, rewriteEntry); },
            [this] { restorePlaceholder(); }, q);
        const WebviewShellOptions &shell = o.options;
        const bool routerAcceptsTarget = shell.targetUrl && router->accepts(*shell.targetUrl);
        placeholder = !popup && !shell.loginToken && shell.offerStartNative && routerAcceptsTarget;
        if (!shell.loginToken && !shell.offerStartNative && routerAcceptsTarget)
            webFallback = shell.targetUrl;
        buildScreen();
        resolveUserAgent();
    }

    PrestartNavigationRouter::Opener prestartOpener()
    {
        if (!primary() || !o.options.openNativePrestart)
            return {};
        hasPrestartOpener = true;
        QPointer<WebviewPage> self(q);
        return [self](const PrestartLink &link) { return openNativePrestart(self, link); };
    }

    static QCoro::Task<bool> openNativePrestart(QPointer<WebviewPage> self, PrestartLink link)
    {
        // Never inside the navigation decision that offered the link.
        co_await QCoro::sleepFor(0ms);
        if (!self)
            co_return true;
        const auto opener = self->d->o.options.openNativePrestart;
        if (!opener)
            co_return false;
        QCoro::Task<bool> opening = opener(link);
        const bool handled = co_await std::move(opening);
        if (handled && self)
            self->d->discardUnusedPopup();
        co_return handled;
    }

    void buildScreen()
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

        std::optional<CVTheme> splashTheme;
        if (!primary()) {
            splashTheme = o.profileTheme.value_or(platformBrightnessIsDark() ? CVTheme::dark
                                                                             : CVTheme::light);
        }
        splash = new BrandSplash(splashTheme, body);
        stack->addWidget(splash, 0, 0);
        QPointer<WebviewPage> self(q);
        unreachable = new UnreachablePanel(
            [self] {
                if (self)
                    self->d->retry();
            },
            callingCurrent(o.options.openOfflinePrestarts,
                           &WebviewShellOptions::openOfflinePrestarts),
            callingCurrent(o.options.onAppHome, &WebviewShellOptions::onAppHome), body);
        stack->addWidget(unreachable, 0, 0);
        refreshWidgets();
    }

    // A button's action: the shell callback as the page's options hold it when
    // pressed (the workspace may have rebuilt them); none when it is absent now.
    std::function<void()> callingCurrent(const std::function<void()> &present,
                                         std::function<void()> WebviewShellOptions::*member)
    {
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
    void resolveUserAgent()
    {
        userAgent = webSessionUserAgent(systemUserAgent(), o.profile, o.options.appVersion);
        QWebEngineProfile *profile = webEngineProfileFor(o.profile);
        if (profile->httpUserAgent() != *userAgent)
            profile->setHttpUserAgent(*userAgent);
        createWebView(profile);
    }

    WebSessionSettings settings() const
    {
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

    void createWebView(QWebEngineProfile *profile)
    {
        view = new QWebEngineView(body);
        view->installEventFilter(q);
        WebviewEnginePage *page = nullptr;
        bool adopted = false;
        if (popup) {
            page = dynamic_cast<WebviewEnginePage *>(
                WebviewPopupWindows::instance().adopt(*o.windowId));
            adopted = page != nullptr;
        }
        if (!page)
            page = new WebviewEnginePage(profile);
        page->setParent(view);
        settings().applyTo(page);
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

    WebviewPageScriptsOptions scriptsOptions()
    {
        QPointer<WebviewPage> self(q);
        WebviewPageScriptsOptions options;
        options.workspacePage = o.workspaceTab;
        options.profile = o.profile;
        options.currentUrl
            = [self] { return self && self->d->currentUrl ? *self->d->currentUrl : QUrl(); };
        options.onTopColour = [self](const QColor &colour) {
            if (self)
                self->d->onTopColour(colour);
        };
        const auto onTheme = o.onThemeChanged;
        if (onTheme)
            options.onTheme = [onTheme](CVTheme theme) { onTheme(theme); };
        if (o.workspaceTab && o.onOpenIsolatedUser)
            options.onOpenIsolatedUser = o.onOpenIsolatedUser;
        options.context = q;
        return options;
    }

    void connectPage(WebviewEnginePage *page)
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
                             askPermission(QPointer<WebviewPage>(q), controller, origin, feature);
                         });
        if (!o.workspaceTab)
            return;
        QObject::connect(page, &QWebEnginePage::newWindowRequested, q,
                         [this](QWebEngineNewWindowRequest &request) { openPopup(request); });
        QObject::connect(page, &QWebEnginePage::windowCloseRequested, q, [this] {
            afterFrame([this] {
                if (o.onCloseTab)
                    o.onCloseTab();
            });
        });
    }

    void webViewCreated(bool adopted)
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
            if (controller != created || waitingForExchange())
                return;
            router->sessionReady();
            if (pendingUrl) {
                const QUrl url = *pendingUrl;
                pendingUrl.reset();
                navigateOrOffer(url, pendingOfferNative, pendingRewriteEntry);
            } else if (placeholder && o.options.targetUrl) {
                navigateOrOffer(*o.options.targetUrl);
            }
        });
    }

    QUrl startUrl() const
    {
        const WebviewShellOptions &shell = o.options;
        if (shell.loginToken)
            return CorvessenConfig::exchangeUrlFor(*shell.loginToken);
        if (placeholder)
            return QUrl(QStringLiteral("about:blank"));
        const QUrl target = shell.targetUrl.value_or(QUrl(CorvessenConfig::platformOrigin()));
        return o.nativeEntry ? CorvessenConfig::nativeWebEntryUrl(target) : target;
    }

    QWebEngineHttpRequest firstRequest() const
    {
        QWebEngineHttpRequest request
            = o.initialRequest.value_or(QWebEngineHttpRequest(startUrl()));
        if (o.noCache)
            request.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
        return request;
    }

    // --- Document events ----------------------------------------------------

    void loadingChanged(const QWebEngineLoadingInfo &info)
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
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            QPointer<WebviewPage> self(q);
            if (httpError(info.url(), info.errorCode()) && self)
                loadStop(info.url());
            return;
        }
        if (info.errorCode() == kAbortedError) {
            loadStopped();
            return;
        }
        loadError(info.url(), domainName(info.errorDomain()), info.errorString());
    }

    void loadStart(const QUrl &url)
    {
        if (isAboutBlank(url))
            return;
        if (refusedUrl == url) {
            refusedUrl.reset();
            return;
        }
        before = Before {url,         currentUrl,      documentToken, loading,
                         statusError, chromeInstalled, errorText};
        refreshBackAvailability();
        currentUrl = url;
        statusError = false;
        chromeInstalled = false;
        documentToken = newDocumentToken();
        if (waitingForExchange() && url.path() == kExchangePath)
            exchangeFailed = false;
        QPointer<WebviewPage> self(q);
        if (o.options.onNavigationStarted)
            o.options.onNavigationStarted();
        if (!self)
            return;
        loading = true;
        errorText.reset();
        publish();
    }

    // A navigation this page refused after it had started: nothing failed.
    void loadStopped()
    {
        if (!loading)
            return;
        loading = false;
        publish();
    }

    void onProgress(int progress)
    {
        const bool stillLoading = progress < 100;
        if (stillLoading == loading)
            return;
        loading = stillLoading;
        publish();
    }

    // History updates and commits: the engine reports both as a new address.
    void onUrlChanged(const QUrl &url)
    {
        refreshBackAvailability();
        if (isBlankOrEmpty(url) || currentUrl == url)
            return;
        currentUrl = url;
        // A new address without a load is a history update of this document.
        // A popup has shown content only once it has a title.
        if (!loading && !errorText && !popup)
            committed = true;
        publish();
    }

    void recordPageTitle(const QString &text)
    {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty()
            || trimmed.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
            return;
        const bool commits = popup && !committed;
        if (trimmed == title && !commits)
            return;
        if (popup)
            committed = true;
        title = trimmed;
        publish();
    }

    void readPopupTitle()
    {
        if (!controller)
            return;
        const QUrl url = controller->url();
        if (!isBlankOrEmpty(url))
            currentUrl = url;
        recordPageTitle(controller->title());
    }

    void loadStop(const QUrl &url)
    {
        refreshBackAvailability();
        debugPrint(QStringLiteral("[CV-WEB] loadStop ") + redactedUrlForLog(url));
        if (isAboutBlank(url))
            return;
        before.reset();
        if (policy.isAccountDeletedUrl(url)) {
            fireAccountDeleted();
            return;
        }
        const QString token = documentToken;
        if (webFallback == url)
            webFallback.reset();
        captureKioskToken(url);
        if (token != documentToken)
            return;
        QPointer<WebviewPage> self(q);
        loading = false;
        publish();
        if (!self || token != documentToken)
            return;
        if ((!primary() || o.singleDocument)
            && (policy.isPrimaryAuthenticationUrl(url) || policy.isPlatformLoginUrl(url))) {
            fireAuthExpired();
            return;
        }
        if (!primary() && o.initialRequest && !isolatedFinished && !isolatedFailed
            && !sessionEnded() && !statusError && !errorText && isSaveableTabUrl(url)
            && url.path() != o.initialRequest->url().path()) {
            finishIsolatedSession(self, url, token);
        } else if (!errorText) {
            committed = true;
            currentUrl = url;
            publish();
            if (!self)
                return;
        }
        if (scripts)
            scripts->installBgWatcher();
        if (primary())
            backUpSessionCookie();
        if (primary() && waitingForExchange() && !exchangeFailed && !sessionEnded() && !errorText
            && CorvessenConfig::isPlatformUrl(url) && url.path() != kExchangePath
            && !policy.isPlatformLoginUrl(url)) {
            finishExchange(self, token);
            return;
        }
        sessionReadyAt(url);
        if (token == documentToken && currentUrl == url)
            chromeInstalled = true;
    }

    // Not awaited: a backup that fails is tried again at the next load.
    static QCoro::Task<> backUpSessionCookie()
    {
        try {
            AuthGate gate;
            co_await gate.backupSessionCookie();
        } catch (const std::exception &) { }
    }

    void sessionReadyAt(const QUrl &url)
    {
        if (!primary() || waitingForExchange() || exchangeFailed || sessionEnded() || statusError
            || errorText || !isSaveableTabUrl(url) || pageMethod != kGet)
            return;
        if (o.onSessionReady)
            o.onSessionReady();
    }

    static QCoro::Task<> finishExchange(QPointer<WebviewPage> self, QString token)
    {
        std::optional<QString> session;
        try {
            const AuthGate reader;
            session = co_await reader.readSessionCookie();
        } catch (const std::exception &) {
            co_return;
        }
        if (!self)
            co_return;
        Private *d = self->d.get();
        if (token != d->documentToken || !session || d->exchangeDone || d->sessionEnded())
            co_return;
        try {
            AuthGate backup;
            co_await backup.backupSessionCookie();
        } catch (const std::exception &) {
            // The live cookie still signs the user in; the next load backs it up.
        }
        if (!self)
            co_return;
        d = self->d.get();
        if (token != d->documentToken || d->exchangeDone || d->sessionEnded())
            co_return;
        d->exchangeDone = true;
        if (d->o.options.onSignedIn)
            d->o.options.onSignedIn();
        if (!self)
            co_return;
        d = self->d.get();
        d->router->sessionReady();
        if (d->pendingUrl) {
            const QUrl url = *d->pendingUrl;
            d->pendingUrl.reset();
            d->navigateOrOffer(url, d->pendingOfferNative, d->pendingRewriteEntry);
        } else if (d->o.options.targetUrl) {
            d->navigateOrOffer(*d->o.options.targetUrl, d->o.options.offerStartNative,
                               d->o.nativeEntry);
        } else if (d->o.options.onExchangeDone) {
            d->o.options.onExchangeDone();
        }
    }

    void loadError(const QUrl &url, const QString &type, const QString &description)
    {
        debugPrint(QStringLiteral("[CV-WEB] loadError ") + type + QLatin1Char(' ')
                   + redactedUrlForLog(url));
        webFallback.reset();
        if (waitingForExchange())
            exchangeFailed = true;
        QPointer<WebviewPage> self(q);
        if (primary()) {
            if (o.onSessionError)
                o.onSessionError(kSessionLoadError);
        } else if (isolatedPending() && !isolatedFailed) {
            isolatedFailed = true;
            if (o.onSessionError)
                o.onSessionError(kIsolatedLoadError);
        }
        if (!self || sessionEnded())
            return;
        loading = false;
        errorText = description.isEmpty() ? kLoadFailedMessage : description;
        chromeInstalled = false;
        publish();
    }

    // False when the page must not go on to its load stop.
    bool httpError(const QUrl &url, int status)
    {
        debugPrint(QStringLiteral("[CV-WEB] httpError %1 ").arg(status) + redactedUrlForLog(url));
        QPointer<WebviewPage> self(q);
        if (o.singleDocument && CorvessenConfig::isPlatformUrl(url) && status == 401) {
            fireAuthExpired();
            if (!self)
                return false;
        }
        if (status >= 400) {
            statusError = true;
            chromeInstalled = false;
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
            authExpired = true;
            if (o.onSessionError) {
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
        if (status == 410 && o.options.targetUrl == url) {
            debugPrint(QStringLiteral("[CV-KIOSK] start URL 410 — token is dead"));
            if (o.options.onKioskRevoked)
                o.options.onKioskRevoked();
            return false;
        }
        if (url.path() == kExchangePath && status == 400) {
            debugPrint(QStringLiteral("[CV-WEB] authExpired <- exchange 400"));
            fireAuthExpired();
        }
        return self;
    }

    // --- Showing addresses --------------------------------------------------

    void navigateOrOffer(const QUrl &url, bool offerNative = true, bool rewriteEntry = true)
    {
        if (o.workspaceTab && policy.isIsolatedSwitchUrl(url)) {
            if (o.onOpenIsolatedUser)
                o.onOpenIsolatedUser(url, std::nullopt);
            return;
        }
        if (offerNative && router->offer(url))
            return;
        loadWebUrl(url, rewriteEntry);
    }

    void loadWebUrl(const QUrl &url, bool rewriteEntry = true)
    {
        if (!controller)
            return;
        const QUrl target = rewriteEntry ? CorvessenConfig::nativeWebEntryUrl(url) : url;
        webFallback = router->accepts(url) ? std::optional(url) : std::nullopt;
        chromeInstalled = false;
        pageMethod = kGet;
        placeholder = false;
        errorText.reset();
        loading = true;
        QPointer<WebviewPage> self(q);
        publish();
        if (!self || !controller)
            return;
        if (!target.isValid()) {
            loading = false;
            errorText = kLoadFailedMessage;
            publish();
            return;
        }
        controller->load(target);
    }

    void restorePlaceholder()
    {
        if (placeholder)
            loadWebUrl(QUrl(CorvessenConfig::platformOrigin()));
    }

    void retry()
    {
        if (!controller)
            return;
        errorText.reset();
        loading = true;
        QPointer<WebviewPage> self(q);
        publish();
        if (!self || !controller)
            return;
        controller->load(currentUrl.value_or(startUrl()));
    }

    bool canRefresh() const
    {
        if (!controller || !currentUrl || placeholder || waitingForExchange() || exchangeFailed
            || sessionEnded())
            return false;
        const QString scheme = currentUrl->scheme();
        if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
            return false;
        return primary() || !o.initialRequest || isolatedFinished;
    }

    void refresh()
    {
        if (!canRefresh())
            return;
        webFallback = router->accepts(*currentUrl) ? currentUrl : std::nullopt;
        chromeInstalled = false;
        documentToken = newDocumentToken();
        errorText.reset();
        loading = true;
        QPointer<WebviewPage> self(q);
        publish();
        if (self && controller)
            controller->triggerAction(QWebEnginePage::Reload);
    }

    void refreshBackAvailability()
    {
        if (!controller)
            return;
        const bool back = controller->history()->canGoBack();
        if (back == canGoBack)
            return;
        canGoBack = back;
        publish();
    }

    void discardUnusedPopup()
    {
        if (!popup || committed || popupDiscardScheduled)
            return;
        popupDiscardScheduled = true;
        afterFrame([this] {
            if (!committed && o.onCloseTab)
                o.onCloseTab();
        });
    }

    // --- Navigation decisions -----------------------------------------------

    NavigationPageState pageState() const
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
        state.hasPrestartOpener = hasPrestartOpener;
        state.webFallback = webFallback;
        state.mapTakeOverAllowed = mapTakeOverAllowed();
        state.notificationsTakeOverAllowed = notificationsTakeOverAllowed();
        return state;
    }

    bool mapTakeOverAllowed() const
    {
        return primary() && !waitingForExchange() && !exchangeFailed && !sessionEnded()
            && !statusError && !errorText && o.onOpenNativeMap;
    }

    bool notificationsTakeOverAllowed() const
    {
        return primary() && !o.singleDocument && o.options.nativeFeatures && !loading && committed
            && !waitingForExchange() && !exchangeFailed && !sessionEnded() && !statusError
            && !errorText && currentUrl && CorvessenConfig::isPlatformUrl(*currentUrl)
            && isSaveableTabUrl(*currentUrl) && o.onOpenNativeNotifications
            && o.options.websiteUserId.value_or(0) >= 1;
    }

    static NavigationFacts factsOf(const QUrl &url, QWebEnginePage::NavigationType type,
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

    bool decide(const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame)
    {
        const NavigationFacts facts = factsOf(url, type, isMainFrame);
        NavigationPageState state = pageState();
        if (notificationsDeclined && url == *notificationsDeclined) {
            notificationsDeclined.reset();
            state.notificationsTakeOverAllowed = false;
        }
        const bool allowed = decideNow(facts, state);
        if (isMainFrame && allowed)
            refusedUrl.reset();
        else if (isMainFrame)
            refused(url);
        return allowed;
    }

    bool decideNow(const NavigationFacts &facts, const NavigationPageState &state)
    {
        const NavigationDecision decision = policy.decide(facts, state);
        if (decision.action != NavigationAction::tryNativeTakeOver)
            return execute(decision, facts);
        if (decision.notificationsEntry) {
            takeOverNotifications(QPointer<WebviewPage>(q), facts);
            return false;
        }
        if (decision.mapRequest && o.onOpenNativeMap && o.onOpenNativeMap(*decision.mapRequest)) {
            discardUnusedPopup();
            return false;
        }
        return execute(policy.decideWithoutTakeOver(facts, pageState()), facts);
    }

    // Undoes the start of a load this page refused, or keeps it from being
    // taken for one when the engine announces it later.
    void refused(const QUrl &url)
    {
        if (!before || before->startedUrl != url) {
            refusedUrl = url;
            return;
        }
        currentUrl = before->currentUrl;
        documentToken = before->documentToken;
        loading = before->loading;
        statusError = before->statusError;
        chromeInstalled = before->chromeInstalled;
        errorText = before->errorText;
        before.reset();
        afterFrame([this] { publish(); });
    }

    // Carries a decision out; true to let the navigation through. Anything
    // that may close or rebuild the page runs after the engine's call.
    bool execute(const NavigationDecision &decision, const NavigationFacts &facts)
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
                    debugPrint(QStringLiteral("[CV-WEB] external link failed: no application "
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
            debugPrint(QStringLiteral("[CV-WEB] authExpired <- login url ")
                       + redactedUrlForLog(url));
            dumpCookies();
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
    void dumpCookies() const
    {
        if (!primary())
            return;
        QStringList shown;
        const QList<QNetworkCookie> cookies
            = primaryCookieStore().cookiesFor(QUrl(CorvessenConfig::platformOrigin() + "/"));
        for (const QNetworkCookie &cookie : cookies) {
            shown.append(QString::fromUtf8(cookie.name()) + QStringLiteral("(domain=")
                         + cookie.domain() + QLatin1Char(')'));
        }
        debugPrint(QStringLiteral("[CV-COOKIE] at authExpired: %1 -> ").arg(cookies.size())
                   + shown.join(QStringLiteral(", ")));
    }

    // The decision waits for the account probe; the engine cannot, so the
    // navigation is cancelled and loaded again when the probe says no.
    static QCoro::Task<> takeOverNotifications(QPointer<WebviewPage> self, NavigationFacts facts)
    {
        Private *d = self->d.get();
        const QUrl url = *facts.url;
        const QPointer<WebviewEnginePage> controller = d->controller;
        const std::optional<QUrl> pageUrl = d->currentUrl;
        const QString token = d->documentToken;
        const qint64 userId = d->o.options.websiteUserId.value_or(0);
        const QString probeId = QUuid::createUuid().toString(QUuid::WithoutBraces);

        bool opened = false;
        co_await QCoro::sleepFor(0ms);
        const auto start = std::chrono::steady_clock::now();
        std::optional<QVariant> answer;
        if (self && controller) {
            const QPointer<QWebEnginePage> page = controller.data();
            answer = co_await evaluate(page, accountProbeScript(probeId), kProbeLimit);
        }
        while (self && answer && answer->typeId() != QMetaType::QVariantMap
               && std::chrono::steady_clock::now() - start < kProbeLimit
               && self->d->documentToken == token) {
            co_await QCoro::sleepFor(50ms);
            if (!self || !controller)
                break;
            const QPointer<QWebEnginePage> page = controller.data();
            answer = co_await evaluate(page, accountProbeReadScript(probeId), kProbeLimit);
        }
        if (!self)
            co_return;
        d = self->d.get();
        const bool unchanged = d->controller == controller && d->currentUrl == pageUrl
            && d->documentToken == token && d->o.options.websiteUserId.value_or(0) == userId;
        if (unchanged && d->notificationsTakeOverAllowed() && answer
            && answer->typeId() == QMetaType::QVariantMap && pageUrl
            && NavigationPolicy::acceptsNotificationsProbeAnswer(
                answer->toMap().value(QStringLiteral("value")), pageUrl->toString(), userId)) {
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

    // --- Session events -----------------------------------------------------

    void fireAuthExpired() { fireSessionEvent(authExpired, o.options.onAuthExpired); }

    void fireAccountDeleted() { fireSessionEvent(accountDeleted, o.options.onAccountDeleted); }

    // Each session event is raised once per page and never cleared.
    void fireSessionEvent(bool &raised, const std::function<void()> &callback)
    {
        if (raised)
            return;
        raised = true;
        chromeInstalled = false;
        if (callback)
            callback();
    }

    void onTopColour(const QColor &colour)
    {
        if (colour == topColor)
            return;
        topColor = colour;
        publish();
    }

    // The question goes to the workspace's hook when it has one (kept by
    // copy here, so the page may go while the user answers).
    static QCoro::Task<bool> confirm(QPointer<WebviewPage> self, WebviewConfirmation question)
    {
        if (!self)
            co_return false;
        const auto ask = self->d->o.confirm;
        QCoro::Task<bool> asking
            = ask ? ask(question) : askWithDialog(QPointer<QWidget>(self.data()), question);
        const bool answer = co_await std::move(asking);
        co_return answer;
    }

    // A platform page that enrols this device as a kiosk: once the user
    // agrees, the device keeps the kiosk token and nobody stays signed in.
    void captureKioskToken(const QUrl &url)
    {
        if (!primary() || o.singleDocument || kioskCapturing)
            return;
        const auto token = KioskIdentity::tokenFromNavigation(url);
        if (!token || KioskIdentity().isActive())
            return;
        kioskCapturing = true;
        enrolKiosk(QPointer<WebviewPage>(q), *token);
    }

    static QCoro::Task<> enrolKiosk(QPointer<WebviewPage> self, QString token)
    {
        const WebviewConfirmation question {
            .title = QStringLiteral("Use this device as a kiosk?"),
            .message = QStringLiteral("This page wants to turn this device into a shared kiosk. "
                                      "You will be signed out, and people will sign in here "
                                      "with their kiosk PIN."),
            .confirmLabel = QStringLiteral("Use as kiosk"),
        };
        bool agreed = false;
        try {
            QCoro::Task<bool> asking = confirm(self, question);
            agreed = co_await std::move(asking);
        } catch (const std::exception &) {
            agreed = false;
        }
        if (!self)
            co_return;
        if (!agreed || KioskIdentity().isActive()) {
            self->d->kioskCapturing = false;
            co_return;
        }
        try {
            KioskIdentity identity;
            co_await identity.store(token);
            AuthGate gate;
            co_await gate.clearSessionCookie();
            co_await gate.clearLoggedIn();
        } catch (const std::exception &error) {
            debugPrint(QStringLiteral("[CV-KIOSK] enrolment failed: ") + describeError(error));
            if (self)
                self->d->kioskCapturing = false;
            co_return;
        }
        debugPrint(QStringLiteral("[CV-KIOSK] enrolled; human session cleared"));
        if (!self)
            co_return;
        self->d->kioskCapturing = false;
        if (self->d->o.options.onKioskEnrolled)
            self->d->o.options.onKioskEnrolled();
    }

    // Exactly the capture the site asked for, and only when the user agrees.
    static QCoro::Task<> askPermission(QPointer<WebviewPage> self, QPointer<WebviewEnginePage> page,
                                       QUrl origin, QWebEnginePage::Feature feature)
    {
        if (!self || !page)
            co_return;
        if (!isMediaCapture(feature)) {
            page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            co_return;
        }
        const WebviewConfirmation question {
            .title = QStringLiteral("Allow access?"),
            .message = origin.host() + QStringLiteral(" wants to ") + featureQuestion(feature)
                + QLatin1Char('.'),
            .confirmLabel = QStringLiteral("Allow"),
        };
        bool granted = false;
        try {
            QCoro::Task<bool> asking = confirm(self, question);
            granted = co_await std::move(asking);
        } catch (const std::exception &) {
            granted = false;
        }
        if (!self || !page || self->d->controller != page)
            co_return;
        page->setFeaturePermission(origin, feature,
                                   granted ? QWebEnginePage::PermissionGrantedByUser
                                           : QWebEnginePage::PermissionDeniedByUser);
    }

    // The platform's sign-in as another user is confirmed by the host's web
    // sessions, which this build's host does not offer.
    static QCoro::Task<> finishIsolatedSession(QPointer<WebviewPage> self, QUrl url, QString token)
    {
        Private *d = self->d.get();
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
            for (const QVariant &entry : answer.toList()) {
                const QVariantMap cookie = entry.toMap();
                established = established
                    || (cookie.value(QStringLiteral("name")).toString()
                            == QLatin1String("sessionid")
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
        if (d->isolatedFailed || d->sessionEnded())
            co_return;
        if (!established || failed) {
            d->isolatedFailed = true;
            if (d->o.onSessionError)
                d->o.onSessionError(kIsolatedNotEstablished);
            co_return;
        }
        d->isolatedFinished = true;
        d->committed = true;
        d->currentUrl = url;
        d->pageMethod = kGet;
        d->publish();
        if (self && token == self->d->documentToken && self->d->o.onSessionReady)
            self->d->o.onSessionReady();
    }

    // --- Popups -------------------------------------------------------------

    // The engine needs the new window's page inside this call; it waits in
    // the registry until the popup tab's page adopts it.
    void openPopup(QWebEngineNewWindowRequest &request)
    {
        auto *page = new WebviewEnginePage(controller ? controller->profile()
                                                      : webEngineProfileFor(o.profile));
        request.openIn(page);
        WebviewPopupWindows &windows = WebviewPopupWindows::instance();
        const int windowId = windows.add(page);
        WebviewPopupRequest popupRequest;
        if (!request.requestedUrl().isEmpty())
            popupRequest.url = request.requestedUrl();
        popupRequest.windowId = windowId;
        const bool handled = o.onOpenPopup && o.onOpenPopup(popupRequest);
        if (!handled)
            QTimer::singleShot(0, &windows,
                               [windowId] { WebviewPopupWindows::instance().discard(windowId); });
    }
};

WebviewPage::WebviewPage(WebviewPageOptions options, QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("WebviewPage"));
    d->q = this;
    d->o = std::move(options);
    d->create();
}

WebviewPage::~WebviewPage()
{
    // The engine's page may still report while it goes: it goes first, while
    // the state its handlers use is still here.
    d->router->dispose();
    if (d->controller)
        d->controller->disconnect(this);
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
    d->o = std::move(options);
    if (d->scripts)
        d->scripts->setOptions(d->scriptsOptions());
}

const WebviewPageOptions &WebviewPage::options() const
{
    return d->o;
}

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
    QPointer<WebviewPage> self(this);
    const QPointer<WebviewEnginePage> controller = d->controller;
    if (controller) {
        // The engine answers at once; the step after it stays asynchronous.
        co_await QCoro::sleepFor(0ms);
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

bool WebviewPage::openNativeMapUrl(const QUrl &url)
{
    if (!d->mapTakeOverAllowed())
        return false;
    const auto request
        = nativeMapRequestFromWebUrl(url, QUrl(CorvessenConfig::platformOrigin()), d->committed);
    return request && d->o.onOpenNativeMap(*request);
}

WebviewPageStatus WebviewPage::status() const
{
    return d->status();
}

QWebEnginePage *WebviewPage::webPage() const
{
    return d->controller;
}

bool WebviewPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->view && event->type() == QEvent::ChildAdded) {
        // The engine renders into a child it makes later: watch it as well.
        if (auto *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
            child->installEventFilter(this);
        return false;
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        if (d->o.onFocused)
            d->o.onFocused();
        return false;
    case QEvent::Wheel:
        // Platform pages never zoom.
        return static_cast<QWheelEvent *>(event)->modifiers().testFlag(Qt::ControlModifier);
    case QEvent::NativeGesture:
        return static_cast<QNativeGestureEvent *>(event)->gestureType() == Qt::ZoomNativeGesture;
    default:
        return false;
    }
}
