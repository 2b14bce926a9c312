/*
 * Hosts the AI assistant's web page in a panel and keeps its native cover in step with it. A load
 * starts with a fresh document token; once the document is there, the page script is run and
 * configured with that token, and the page reports snapshots back over a web channel. A report
 * counts only if it carries the current token, and a ready one ends loading and the timeout.
 * Navigations, new windows and link messages go through one policy that keeps assistant pages
 * inside and hands other links to the owner. Commands to the page are scripts whose answers are
 * dropped.
 */
#include "app/ai_sidebar/ai_sidebar_web_view.h"

#include "app/ai_sidebar/ai_sidebar_log.h"
#include "app/ai_sidebar/ai_sidebar_page_dialogs.h"
#include "app/ai_sidebar/ai_sidebar_script.h"
#include "app/ai_sidebar/ai_sidebar_status_layer.h"
#include "app/webview/web_session_profile.h"
#include "app/webview/web_session_settings.h"
#include "app/webview/webview_page_scripts.h"
#include "app/widgets/cv.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <cmath>

namespace {

// The engine's code for a navigation that was refused or replaced by another one;
// onLoadingChanged() does not treat it as a failure.
constexpr int kAbortedError = -3;
const QString kBridgeObjectName = QStringLiteral("corvessenBridge");

QString newDocumentToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Lets paths be compared whatever slashes end them: "/aichat/panel/" becomes "/aichat/panel", and
// "/" becomes empty.
QString trimmedPath(const QString &path)
{
    QString trimmed = path;
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed;
}

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// The presence of the query key decides; its value is not looked at.
bool carriesAiChat(const QUrl &url)
{
    return QUrlQuery(url).hasQueryItem(QStringLiteral("ai_chat"));
}

} // namespace

// The value hostUrl() puts into the panel's address.
QString aiSidebarAgentValue(AiSidebarAgent agent)
{
    return agent == AiSidebarAgent::maintenance ? QStringLiteral("maintenance")
                                                : QStringLiteral("fleet");
}

// The channel object the page bridge calls: every call is one handler's
// message with all its arguments.
class AiSidebarBridgeObject : public QObject
{
    Q_OBJECT

public:
    explicit AiSidebarBridgeObject(AiSidebarWebView *view)
        : QObject(view)
        , m_view(view)
    { }

    // An unknown name is answered with false, like a refused message. The id goes back unchanged,
    // so the page can match the answer to its call. A value that is not a list becomes an empty
    // one, which acceptsMessage() refuses.
    Q_INVOKABLE void call(const QString &id, const QString &name, const QVariant &arguments)
    {
        const QVariantList list = arguments.toList();
        bool accepted = false;
        if (name == u"aiSidebarChanged")
            accepted = m_view->_onBridgeChanged(list);
        else if (name == u"aiSidebarEvent")
            accepted = m_view->_onBridgeEvent(list);
        else if (name == u"aiSidebarOpenLink")
            accepted = m_view->_onBridgeOpenLink(list);
        Q_EMIT answered(id, accepted);
    }

Q_SIGNALS:
    void answered(const QString &id, const QVariant &value);

private:
    AiSidebarWebView *m_view;
};

// The panel's engine page: every navigation goes to the panel's policy, a
// window the page opens is only read for its address, and the page's
// confirm() and prompt() are asked in the app's own dialogs.
class AiSidebarEnginePage : public QWebEnginePage
{
public:
    AiSidebarEnginePage(QWebEngineProfile *profile, AiSidebarWebView *view)
        : QWebEnginePage(profile, view)
        , m_view(view)
    { }

    // Inside the engine's call for a dialog's answer: the page must outlive
    // that call.
    bool answering() const { return m_answering > 0; }
    // The panel has gone: the page goes too once the engine has its answer.
    void release() { m_released = true; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        // While the page outlives its panel, waiting for a dialog, the pointer is null and every
        // navigation is refused.
        return m_view ? m_view->_decideNavigation(url, int(type), isMainFrame) : false;
    }

    QWebEnginePage *createWindow(WebWindowType) override;

    // Dropped: the chat's console may echo what the user and the assistant
    // wrote, which stays out of the app's log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override
    { }

    bool javaScriptConfirm(const QUrl &, const QString &message) override
    {
        if (!m_view)
            return false;
        return answerModally(showAiSidebarConfirmDialog(m_view, message)).value_or(false);
    }

    bool javaScriptPrompt(const QUrl &, const QString &message, const QString &defaultValue,
                          QString *result) override
    {
        if (!m_view)
            return false;
        // Two levels of optional: the outer is empty when the question failed, the inner when the
        // dialog gave no text. Either counts as cancelled, which differs from an empty text that
        // was entered.
        const std::optional<std::optional<QString>> answer
            = answerModally(showAiSidebarPromptDialog(m_view, defaultValue, message));
        if (!answer || !*answer)
            return false;
        *result = **answer;
        return true;
    }

private:
    // The engine holds the page's script until this call returns and takes
    // no later answer, so this is the one place the panel waits in a loop
    // of its own. Whatever ends the dialog (an answer, a dismissal, the
    // panel or its window going) completes the question and ends the wait.
    template<typename T> std::optional<T> answerModally(QCoro::Task<T> question)
    {
        std::optional<T> answer;
        bool done = false;
        QEventLoop loop;
        ++m_answering;
        question.then(
            [&](T value) {
                answer = std::move(value);
                done = true;
                loop.quit();
            },
            [&](const std::exception &error) {
                qCWarning(lcAiSidebar) << "[CV-AI] page dialog failed:" << error.what();
                done = true;
                loop.quit();
            });
        // The question may be complete before then() returns. quit() on a loop that has not
        // started has no effect, so exec() would then wait with nothing left to end it.
        if (!done)
            loop.exec();
        // A counter rather than a flag, because another dialog can open while the loop runs; a
        // released page goes when the last of them has its answer.
        --m_answering;
        if (m_released && !m_answering)
            deleteLater();
        return answer;
    }

    QPointer<AiSidebarWebView> m_view;
    int m_answering = 0;
    bool m_released = false;
};

namespace {

// Stands in for a window the panel's page asked for: its first navigation
// names the address, which goes to the panel, and then it goes.
class AiSidebarWindowCatcher : public QWebEnginePage
{
public:
    AiSidebarWindowCatcher(QWebEngineProfile *profile, AiSidebarWebView *view)
        : QWebEnginePage(profile, view)
        , m_view(view)
    { }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // A window may start blank and get its address later, so blank and frame loads pass until
        // the first real address. Opening about:blank and then a chat address hands over just the
        // second. After that everything is refused.
        if (!isMainFrame || m_done || url.isEmpty() || url.toString() == u"about:blank")
            return !m_done;
        m_done = true;
        if (m_view)
            m_view->_handleNewWindow(url);
        deleteLater();
        return false;
    }

private:
    QPointer<AiSidebarWebView> m_view;
    bool m_done = false;
};

} // namespace

QWebEnginePage *AiSidebarEnginePage::createWindow(WebWindowType)
{
    if (!m_view)
        return nullptr;
    // The panel is the catcher's parent, so a window that never navigates goes away with the
    // panel.
    return new AiSidebarWindowCatcher(profile(), m_view);
}

// The order matters: the cover must exist before refreshStatus(), the user agent before
// buildView() applies it, and the view before refreshStatus() chooses between it and the cover.
// The cover's callbacks look up m_callbacks at the click, so callbacks replaced later are the ones
// used.
AiSidebarWebView::AiSidebarWebView(CorvessenConfig config, AiSidebarAgent agent,
                                   AiSidebarWebViewCallbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_callbacks(std::move(callbacks))
    , m_documentToken(newDocumentToken())
    , m_requestedAgent(agent)
{
    setObjectName(QStringLiteral("ai-sidebar-web-view"));
    auto *stack = new QStackedLayout(this);
    // Both widgets stay shown, with the current one on top, so the cover lies over a page that is
    // still loading.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    m_status = new AiSidebarStatusLayer(this);
    m_status->onRetry = [this] { reload(); };
    m_status->onClose = [this] {
        if (m_callbacks.onHide)
            m_callbacks.onHide();
    };
    m_status->onToggleMode = [this] {
        if (m_callbacks.onToggleMode)
            m_callbacks.onToggleMode();
    };
    stack->addWidget(m_status);
    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);
    // Covers more than the network: a document that arrived but whose script never reports ready
    // also ends here, since a finished load does not stop the timer.
    connect(m_loadTimer, &QTimer::timeout, this, [this] {
        if (!m_loading || m_error || m_snapshot.ready)
            return;
        m_loading = false;
        showError(QStringLiteral("Corvessen AI took too long to load. Please try again."));
    });
    armLoadTimeout();
    // The agent of the signed-in user's pages, without an older app token.
    m_userAgent = webSessionUserAgent(systemUserAgent(), WebSessionProfile::primary(),
                                      m_config.appVersion());
    // Installed on the application because the engine delivers input to child widgets of the view,
    // which a filter on this widget would not see.
    qApp->installEventFilter(this);
    buildView();
    refreshStatus();
}

// An answering page is taken out of this widget's children first; otherwise the QWidget destructor
// would delete it inside the engine's call. answerModally() then deletes it when the wait is over.
AiSidebarWebView::~AiSidebarWebView()
{
    qApp->removeEventFilter(this);
    cancelLoadTimeout();
    if (m_page) {
        // The page goes before the view that shows it, or, while the engine
        // waits in it for a dialog's answer, right after that wait.
        m_view->setPage(nullptr);
        if (m_page->answering()) {
            m_page->setParent(nullptr);
            m_page->release();
        } else {
            delete m_page;
        }
        m_page = nullptr;
    }
}

void AiSidebarWebView::setCallbacks(AiSidebarWebViewCallbacks callbacks)
{
    // Whether the dock button is offered follows from onToggleMode and is worked out at the next
    // refreshStatus().
    m_callbacks = std::move(callbacks);
}

// Scripts, channel and signal connections are in place before load(), so the first document
// already gets the bridge and no load signal is missed.
void AiSidebarWebView::buildView()
{
    QWebEngineProfile *profile = webEngineProfileFor(WebSessionProfile::primary());
    if (profile->httpUserAgent() != m_userAgent)
        profile->setHttpUserAgent(m_userAgent);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("ai-sidebar-page"));
    m_page = new AiSidebarEnginePage(profile, this);
    WebSessionSettings settings(WebSessionProfile::primary(), QString(), true, false, true,
                                m_userAgent);
    settings.applyTo(m_page, CVTokens::resolve(m_theme, m_theme == CVTheme::glass).surface);

    m_channel = new QWebChannel(m_page);
    m_channel->registerObject(kBridgeObjectName, new AiSidebarBridgeObject(this));
    m_page->setWebChannel(m_channel);
    QWebEngineScriptCollection &scripts = m_page->scripts();
    scripts.insert(
        documentStartScript(QStringLiteral("corvessen-page-bridge"), webviewPageBridgeSource()));
    scripts.insert(documentStartScript(QStringLiteral("corvessen-ai-sidebar"),
                                       aiSidebarScriptForOrigin(m_config.platformOrigin())));

    connect(m_page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) {
                onLoadingChanged(int(info.status()), info.url(), info.isErrorPage(),
                                 int(info.errorDomain()), info.errorCode());
            });
    connect(m_page, &QWebEnginePage::loadProgress, this, &AiSidebarWebView::onLoadProgress);
    m_view->setPage(m_page);
    auto *stack = static_cast<QStackedLayout *>(layout());
    stack->insertWidget(0, m_view);
    stack->setCurrentWidget(m_status);
    m_page->load(hostUrl());
    // Runs after control returns to the event loop and catches a load that is already complete;
    // while the page is loading it does nothing.
    QTimer::singleShot(0, this, [this] { probeLoaded(); });
}

// m_useAppsFallback is set after the panel address answered 404; from then on the agent no longer
// affects the address.
QUrl AiSidebarWebView::hostUrl() const
{
    if (m_useAppsFallback)
        return m_config.appsUrl();
    return m_config.aiSidebarPanelUrl(aiSidebarAgentValue(m_requestedAgent));
}

// Compared in lower case and by whole segment: "/Login/next" matches, "/loginhelp" does not.
bool AiSidebarWebView::isLoginPath(const QUrl &url) const
{
    if (!m_config.isPlatformUrl(url))
        return false;
    const QString path = url.path().toLower();
    return path == u"/login" || path.startsWith(u"/login/") || path == u"/app-login/"
        || path.startsWith(u"/app-login/");
}

// A platform address with the ai_chat key is allowed at any path. Without it, the path must be the
// current host page, the panel or the apps page, ending slashes aside.
bool AiSidebarWebView::isAllowedSidebarUrl(const QUrl &url) const
{
    if (url.toString() == u"about:blank")
        return true;
    if (!m_config.isPlatformUrl(url))
        return false;
    if (carriesAiChat(url))
        return true;
    const QString path = trimmedPath(url.path());
    return path == trimmedPath(hostUrl().path()) || path == u"/aichat/panel"
        || path == trimmedPath(m_config.appsUrl().path());
}

bool AiSidebarWebView::userActivatedRecently() const
{
    // The clock is invalid until the first input, so a page that has had none counts as not
    // activated.
    return m_lastUserInput.isValid() && m_lastUserInput.elapsed() <= kUserActivationMs;
}

bool AiSidebarWebView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
        || type == QEvent::KeyPress || type == QEvent::TouchBegin) {
        // Input counts when it lands on the engine view or a widget inside it. spontaneous() is
        // true for events from the window system, so events the app sends itself do not start the
        // clock. m_view is still null when the filter is installed.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && m_view && (widget == m_view || m_view->isAncestorOf(widget))
            && event->spontaneous())
            m_lastUserInput.start();
    }
    return QWidget::eventFilter(watched, event);
}

// The answer tells the engine whether to load the address here. Account deletion and login are
// checked before the general rules, because both are platform pages whose arrival the owner must
// hear of instead of seeing them in the panel.
bool AiSidebarWebView::_decideNavigation(const QUrl &url, int type, bool isMainFrame)
{
    if (url.isEmpty())
        return true;
    // Frames run in the signed-in profile, so they stay on the platform, as
    // in the workspace's tabs.
    if (!isMainFrame)
        return url.toString() == u"about:blank" || m_config.isPlatformUrl(url);
    if (m_config.isPlatformUrl(url) && url.path() == u"/account-deleted/") {
        if (m_callbacks.onAccountDeleted)
            m_callbacks.onAccountDeleted();
        return false;
    }
    if (isLoginPath(url)) {
        if (m_callbacks.onAuthExpired)
            m_callbacks.onAuthExpired();
        return false;
    }
    // Redirects, script loads and links with ai_chat stay in the panel if the address is allowed.
    // Any other clicked link is refused here, even one to the panel's own path, and goes to
    // onOpenLink at most.
    const bool linkClicked = type == int(QWebEnginePage::NavigationTypeLinkClicked);
    if (!linkClicked || carriesAiChat(url))
        return isAllowedSidebarUrl(url);
    // Links leave the panel only when the user activated them: a script
    // that clicks a link for itself stays where it is.
    if (isWebScheme(url) && userActivatedRecently() && m_callbacks.onOpenLink)
        m_callbacks.onOpenLink(url);
    return false;
}

// Chat addresses on the platform load in the panel without recent input, since they do not leave
// it. Other web addresses need it, and schemes such as mailto are dropped.
void AiSidebarWebView::_handleNewWindow(const QUrl &url)
{
    if (!isWebScheme(url))
        return;
    if (m_config.isPlatformUrl(url) && carriesAiChat(url)) {
        if (m_page)
            m_page->load(url);
        return;
    }
    if (userActivatedRecently() && m_callbacks.onOpenLink)
        m_callbacks.onOpenLink(url);
}

void AiSidebarWebView::armLoadTimeout()
{
    m_loadTimer->start(kLoadTimeout);
}

void AiSidebarWebView::cancelLoadTimeout()
{
    if (m_loadTimer)
        m_loadTimer->stop();
}

// The engine's own error page also starts and finishes as a load. Both are skipped, because
// onLoadStarted() would clear the error that is being shown.
void AiSidebarWebView::onLoadingChanged(int status, const QUrl &url, bool errorPage, int domain,
                                        int code)
{
    switch (QWebEngineLoadingInfo::LoadStatus(status)) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        if (!errorPage)
            onLoadStarted(url);
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        if (!errorPage)
            onLoadFinished(url);
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    }
    if (code == kAbortedError)
        return;
    if (domain == int(QWebEngineLoadingInfo::HttpStatusCodeDomain)) {
        // Happens once: a 404 for the panel address switches to the apps page and reloads. A 404
        // there finds m_useAppsFallback set and falls through to the message ending in "(404)".
        if (code == 404 && !m_useAppsFallback && url.path().startsWith(u"/aichat/panel/")) {
            m_useAppsFallback = true;
            reload();
            return;
        }
        // Statuses below 400 are not shown as errors. 403 gets the text about the account; 500,
        // for example, is shown with its number.
        if (code < 400)
            return;
        cancelLoadTimeout();
        m_loading = false;
        m_documentLoaded = false;
        showError(code == 403 ? QStringLiteral("Corvessen AI is not enabled for this account.")
                              : QStringLiteral("Could not load Corvessen AI (%1). Please try "
                                               "again.")
                                    .arg(code));
        return;
    }
    cancelLoadTimeout();
    m_loading = false;
    m_documentLoaded = false;
    showError(
        QStringLiteral("Could not connect to Corvessen AI. Check your connection and try again."));
}

// A new token for every document makes late answers and messages of the previous one fail their
// check. Clearing the snapshot brings the cover back until the new document reports ready.
void AiSidebarWebView::onLoadStarted(const QUrl &url)
{
    if (url.toString() == u"about:blank")
        return;
    m_documentLoaded = false;
    m_documentToken = newDocumentToken();
    armLoadTimeout();
    m_error.reset();
    m_loading = true;
    m_snapshot = {};
    refreshStatus();
}

void AiSidebarWebView::onLoadFinished(const QUrl &url)
{
    // An error already shown, such as the timeout, stays until the next load starts; a late finish
    // does not remove it.
    if (url.toString() == u"about:blank" || m_error)
        return;
    m_documentLoaded = true;
    installAndConfigure();
}

// A second way to the bridge beside the success signal: at 100 percent without a ready report the
// script is installed again, or the page is asked whether its document is there.
void AiSidebarWebView::onLoadProgress(int progress)
{
    if (progress != 100 || m_snapshot.ready || m_error)
        return;
    if (m_documentLoaded)
        installAndConfigure();
    else
        probeLoaded();
}

void AiSidebarWebView::probeLoaded()
{
    if (m_documentLoaded || m_snapshot.ready || m_error || !m_page)
        return;
    const QUrl url = m_page->url();
    if (m_page->isLoading() || url.isEmpty() || url.toString() == u"about:blank")
        return;
    m_documentLoaded = true;
    installAndConfigure();
}

// Can run several times for one document. The script's answer arrives later, so the token taken
// here is compared again then: if another load has begun, that load does its own installation.
void AiSidebarWebView::installAndConfigure()
{
    if (!m_documentLoaded || m_error || !m_page)
        return;
    const QString token = m_documentToken;
    QPointer<AiSidebarWebView> self(this);
    QPointer<QWebEnginePage> page = m_page;
    m_page->runJavaScript(aiSidebarScriptForOrigin(m_config.platformOrigin()),
                          QWebEngineScript::MainWorld, [self, page, token](const QVariant &) {
                              if (self && page && self->m_page == page
                                  && self->m_documentToken == token)
                                  self->configureBridge();
                          });
}

void AiSidebarWebView::configureBridge()
{
    if (!m_page)
        return;
    // The page receives the token here and must send it back with each message. wantOpen and theme
    // carry what was requested before the page could take commands.
    const QVariantMap options {
        {QStringLiteral("enabled"), true},
        {QStringLiteral("mobile"), false},
        {QStringLiteral("documentToken"), m_documentToken},
        {QStringLiteral("theme"), cvThemeName(m_theme)},
        {QStringLiteral("wantOpen"), m_wantOpen},
    };
    const QString token = m_documentToken;
    QPointer<AiSidebarWebView> self(this);
    m_page->runJavaScript(aiSidebarConfigureScript(options), QWebEngineScript::MainWorld,
                          [self, token](const QVariant &answer) {
                              if (!self || self->m_documentToken != token)
                                  return;
                              // The returned snapshot takes the same path as one the page sends,
                              // token check included. A null answer is not a map and is ignored,
                              // as is a snapshot after the page has already reported ready.
                              if (answer.typeId() == QMetaType::QVariantMap
                                  && !self->m_snapshot.ready)
                                  self->_onBridgeChanged({answer});
                              // The report may have run an owner's callback that destroyed the
                              // panel, hence the second check. A dock command sent before the page
                              // had its object was lost and is sent again.
                              if (self && self->m_dockCommandPending)
                                  self->setDocked(self->m_mode == AiSidebarMode::push);
                          });
}

void AiSidebarWebView::evaluate(const QString &script)
{
    if (m_page)
        m_page->runJavaScript(script, QWebEngineScript::MainWorld);
}

void AiSidebarWebView::openPanel()
{
    evaluate(aiSidebarCommandScript(QStringLiteral("open")));
}

void AiSidebarWebView::hidePanel()
{
    evaluate(aiSidebarCommandScript(QStringLiteral("hide")));
}

// Stays pending until the page reports a changed docked state, so a command the page could not
// take yet is repeated.
void AiSidebarWebView::setDocked(bool docked)
{
    m_dockCommandPending = true;
    evaluate(aiSidebarCommandScript(QStringLiteral("setDocked"), docked));
}

void AiSidebarWebView::setWidth(qreal width)
{
    // Limited first, then rounded to a whole number: 430.6 is sent as 431 and 1200.4 as 1100.
    const qint64 rounded = qint64(std::round(AiSidebarPreferences::clampWidth(width)));
    evaluate(aiSidebarCommandScript(QStringLiteral("setWidth"), rounded));
}

void AiSidebarWebView::syncTheme()
{
    evaluate(aiSidebarCommandScript(QStringLiteral("setTheme"), cvThemeName(m_theme)));
}

// Resets the state before loading, so the cover shows the loading message at once and reports from
// the old document no longer match the token. An address that is not valid ends in an error
// without a load, and the timer is stopped.
void AiSidebarWebView::reload()
{
    if (!m_page)
        return;
    armLoadTimeout();
    m_error.reset();
    m_loading = true;
    m_documentLoaded = false;
    m_snapshot = {};
    m_documentToken = newDocumentToken();
    refreshStatus();
    const QUrl url = hostUrl();
    if (!url.isValid()) {
        cancelLoadTimeout();
        m_loading = false;
        showError(QStringLiteral("Could not load Corvessen AI. Please try again."));
        return;
    }
    m_page->load(url);
}

// The agent is considered on opening alone; a call that leaves wantOpen unchanged does nothing,
// whatever agent it names. After a reload no open command is needed, since configureBridge()
// passes wantOpen. On the apps page a different agent causes no reload.
void AiSidebarWebView::setWantOpen(bool wantOpen, AiSidebarAgent agent)
{
    if (wantOpen == m_wantOpen)
        return;
    m_wantOpen = wantOpen;
    if (!wantOpen) {
        hidePanel();
        return;
    }
    if (!m_useAppsFallback && agent != m_requestedAgent) {
        m_requestedAgent = agent;
        reload();
        return;
    }
    openPanel();
}

void AiSidebarWebView::setMode(AiSidebarMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_status->setMode(mode);
    const bool docked = mode == AiSidebarMode::push;
    // When the page itself changed the state, the snapshot already holds it by the time the owner
    // calls back here, so no command is echoed to the page.
    if (docked != m_snapshot.docked)
        setDocked(docked);
}

void AiSidebarWebView::setTheme(CVTheme theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    m_status->setTheme(theme);
    syncTheme();
}

void AiSidebarWebView::showError(const QString &message)
{
    m_error = message;
    cancelLoadTimeout();
    refreshStatus();
}

// The page is uncovered when it is loaded without error and has reported both ready and available.
bool AiSidebarWebView::statusShown() const
{
    return m_loading || m_error || !(m_snapshot.ready && m_snapshot.available);
}

void AiSidebarWebView::refreshStatus()
{
    AiSidebarStatusLayer::Content content = AiSidebarStatusLayer::Content::loading;
    // An error wins over loading. What is neither an error nor a ready but unavailable page shows
    // as loading.
    if (m_error)
        content = AiSidebarStatusLayer::Content::error;
    else if (!m_loading && m_snapshot.ready && !m_snapshot.available)
        content = AiSidebarStatusLayer::Content::notEnabled;
    m_status->present(content, m_error.value_or(QString()), m_mode, m_theme,
                      bool(m_callbacks.onToggleMode));
    auto *stack = static_cast<QStackedLayout *>(layout());
    // Making the page current raises it but does not hide the cover, as the stack keeps all its
    // widgets shown; setVisible() does that.
    stack->setCurrentWidget(statusShown() ? static_cast<QWidget *>(m_status) : m_view);
    m_status->setVisible(statusShown());
}

// One argument, a map, with the current document's token as a string. `message` may be filled even
// when the result is false, so callers use it after true alone.
bool AiSidebarWebView::acceptsMessage(const QVariantList &arguments, QVariantMap &message) const
{
    if (arguments.size() != 1 || arguments.first().typeId() != QMetaType::QVariantMap)
        return false;
    message = arguments.first().toMap();
    const QVariant token = message.value(QStringLiteral("documentToken"));
    return token.typeId() == QMetaType::QString && token.toString() == m_documentToken;
}

bool AiSidebarWebView::_onBridgeChanged(const QVariantList &arguments)
{
    QVariantMap message;
    if (!acceptsMessage(arguments, message))
        return false;
    const AiSidebarBridgeSnapshot next = AiSidebarBridgeSnapshot::fromMessage(message);
    // Refused before any state changes, so a snapshot without a document id or from an address off
    // the platform leaves the timer and the cover alone.
    if (next.documentId.isEmpty() || !m_config.isPlatformUrl(QUrl(next.url)))
        return false;
    const AiSidebarBridgeSnapshot previous = m_snapshot;
    if (next.ready)
        cancelLoadTimeout();
    m_snapshot = next;
    if (next.ready)
        m_loading = false;
    refreshStatus();
    // A callback may destroy the panel or replace its callbacks. The copy keeps the functions
    // alive while they run, and `self` is checked before members are used again.
    QPointer<AiSidebarWebView> self(this);
    const AiSidebarWebViewCallbacks callbacks = m_callbacks;
    // The first ready report is passed on even if availability equals the default, so the owner
    // also learns that the assistant is not available.
    if ((next.ready && !previous.ready) || next.available != previous.available) {
        if (callbacks.onAvailabilityChanged)
            callbacks.onAvailabilityChanged(next.available);
        if (!self)
            return true;
    }
    if (!next.available)
        return true;
    // Once synced, a docked change is reported and settles a pending command. On the first
    // available report a pending command wins and the app's mode goes to the page; without one the
    // page's docked state goes to the owner.
    if (m_dockSynced) {
        if (next.docked != previous.docked) {
            m_dockCommandPending = false;
            if (callbacks.onDockedChanged)
                callbacks.onDockedChanged(next.docked);
        }
    } else {
        // Set before the callbacks, so a further report takes the other branch.
        m_dockSynced = true;
        // A saved width the page remembers is offered before the docked
        // state is handed over, so that the shell can still adopt it.
        if (next.savedWidth && callbacks.onSavedWidthReported)
            callbacks.onSavedWidthReported(*next.savedWidth);
        if (!self)
            return true;
        if (m_dockCommandPending)
            setDocked(m_mode == AiSidebarMode::push);
        else if (callbacks.onDockedChanged)
            callbacks.onDockedChanged(next.docked);
    }
    if (!self)
        return true;
    if (next.reviewExpanded != previous.reviewExpanded && callbacks.onReviewExpandedChanged)
        callbacks.onReviewExpandedChanged(next.reviewExpanded);
    return true;
}

// Accepts a single type, "close", and treats it like the close button of the cover; any other type
// is answered with false.
bool AiSidebarWebView::_onBridgeEvent(const QVariantList &arguments)
{
    QVariantMap message;
    if (!acceptsMessage(arguments, message))
        return false;
    if (message.value(QStringLiteral("type")) != QVariant(QStringLiteral("close")))
        return false;
    if (m_callbacks.onHide)
        m_callbacks.onHide();
    return true;
}

bool AiSidebarWebView::_onBridgeOpenLink(const QVariantList &arguments)
{
    QVariantMap message;
    if (!acceptsMessage(arguments, message))
        return false;
    const QVariant text = message.value(QStringLiteral("url"));
    if (text.typeId() != QMetaType::QString)
        return false;
    // Strict parsing refuses malformed text instead of repairing it, so the address that is
    // checked is the one that was sent.
    const QUrl url(text.toString(), QUrl::StrictMode);
    if (!url.isValid() || !isWebScheme(url))
        return false;
    if (m_config.isPlatformUrl(url) && carriesAiChat(url)) {
        if (m_page)
            m_page->load(url);
        return true;
    }
    // The page script reports clicks, but any script of the page could send
    // this: only a link the user just activated leaves the panel.
    if (!userActivatedRecently())
        return false;
    if (m_callbacks.onOpenLink)
        m_callbacks.onOpenLink(url);
    return true;
}

#include "ai_sidebar_web_view.moc"
