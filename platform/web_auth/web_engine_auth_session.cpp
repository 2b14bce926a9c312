#include "platform/web_auth/web_engine_auth_session.h"

#include "platform/delete_later.h"
#include "platform/platform_log.h"
#include "toolkit/foundation/web_origin.h"

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

namespace {

bool isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// The host the window shows, with the port when it is not the scheme's own.
QString shownHost(const QUrl &url)
{
    const int port = url.port();
    const bool ownPort = port < 0 || (url.scheme() == u"https" && port == 443)
        || (url.scheme() == u"http" && port == 80);
    return ownPort ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(port);
}

// The user's last press of a mouse button or a key in a view (and in the
// widgets the view adds, where the page's input arrives). QtWebEngine names a
// script's navigation a link click as well, so a link counts as clicked only
// right after such an input, and one input hands off one link.
class RecentInput : public QObject
{
public:
    explicit RecentInput(QWidget *view)
        : QObject(view)
    {
        view->installEventFilter(this);
    }

    bool take()
    {
        const bool recent = m_input.isValid() && m_input.elapsed() <= kGestureWindow.count();
        m_input.invalidate();
        return recent;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (auto *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
                child->installEventFilter(this);
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::TouchEnd:
            m_input.start();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr std::chrono::milliseconds kGestureWindow {1000};
    QElapsedTimer m_input;
};

// Sees every navigation of the sign-in page. The main frame stays on the
// sign-in origin: web links elsewhere that the user clicks go to the system
// browser, anything else (a redirect, a script's own navigation) goes
// nowhere. A main-frame navigation to the callback scheme goes on
// to the scheme handler, which alone learns who started it; one from a frame
// never does.
class SignInPage : public QWebEnginePage
{
    Q_OBJECT
public:
    SignInPage(QUrl origin, QString callbackScheme, QWebEngineProfile *profile, QWidget *view)
        : QWebEnginePage(profile, view)
        , m_origin(std::move(origin))
        , m_callbackScheme(std::move(callbackScheme))
        , m_input(new RecentInput(view))
    {
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [](const QWebEngineNewWindowRequest &request) {
                    if (request.isUserInitiated() && isWebLink(request.requestedUrl()))
                        QDesktopServices::openUrl(request.requestedUrl());
                });
    }

    const QUrl &origin() const { return m_origin; }

    // Whether `url` is the callback navigation of the main frame under way;
    // asked once per navigation.
    bool takeCallbackNavigation(const QUrl &url)
    {
        const bool pending = m_callbackNavigation == url;
        m_callbackNavigation.reset();
        return pending;
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (url.scheme().compare(m_callbackScheme, Qt::CaseInsensitive) == 0) {
            if (isMainFrame)
                m_callbackNavigation = url;
            return isMainFrame;
        }
        if (!isMainFrame || isOnWebOrigin(url, m_origin))
            return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        // Only a link the user clicked leaves for the browser: a redirect or
        // a script could open it unasked, again and again.
        if (type == NavigationTypeLinkClicked && isWebLink(url) && m_input->take())
            QDesktopServices::openUrl(url);
        return false;
    }

    // Dropped: the sign-in page's console may echo what was typed or sent.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override
    { }

private:
    QUrl m_origin;
    QString m_callbackScheme;
    RecentInput *m_input;
    std::optional<QUrl> m_callbackNavigation;
};

// Every request for the callback scheme ends here, and fails: aborted, so
// that the page stays as it was. It is the sign-in's callback only when it
// is the main frame's navigation and the sign-in origin's own page started
// it, on its own or through a server redirect, never a page of another site
// (a frame on the sign-in page, or a form it posted there) handing the
// window a sign-in of its own. Without a handler on the profile,
// QtWebEngine does not show redirects to the scheme to the page at all.
class CallbackSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    explicit CallbackSchemeHandler(std::function<void(const QUrl &url, const QUrl &initiator)> seen)
        : m_seen(std::move(seen))
    { }

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const QUrl url = job->requestUrl();
        const QUrl initiator = job->initiator();
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
        m_seen(url, initiator);
    }

private:
    std::function<void(const QUrl &url, const QUrl &initiator)> m_seen;
};

class AuthWindow : public QWidget
{
    Q_OBJECT
public:
    AuthWindow()
    {
        setWindowTitle(QStringLiteral("Sign in"));
        resize(520, 720);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Where the page comes from, as a system sign-in sheet shows it: the
        // window has no address bar.
        m_host = new QLabel(this);
        m_host->setObjectName(QStringLiteral("sign-in-host"));
        m_host->setAlignment(Qt::AlignCenter);
        m_host->setContentsMargins(12, 8, 12, 8);
        m_host->setTextFormat(Qt::PlainText);
        QFont font = m_host->font();
        font.setBold(true);
        m_host->setFont(font);
        layout->addWidget(m_host);
        m_view = new QWebEngineView(this);
        layout->addWidget(m_view, 1);
    }

    QWebEngineView *view() const { return m_view; }

    void showHost(const QString &host)
    {
        m_host->setText(host);
        setWindowTitle(host.isEmpty() ? QStringLiteral("Sign in")
                                      : QStringLiteral("Sign in – ") + host);
    }

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->accept();
        Q_EMIT closeRequested();
    }

private:
    QLabel *m_host = nullptr;
    QWebEngineView *m_view = nullptr;
};

// The window the user asked from: the active one, else the one on screen.
QWidget *requestingWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto shown = std::find_if(windows.cbegin(), windows.cend(), [](const QWidget *window) {
        return window->isVisible() && window->windowType() == Qt::Window;
    });
    return shown == windows.cend() ? nullptr : *shown;
}

// Centres `window` on `reference` (the window that asked for the sign-in),
// inside the reference's screen, and keeps it above the reference.
void placeOver(QWidget &window, const QWidget &reference)
{
    QRect frame(QPoint(), window.size());
    frame.moveCenter(reference.frameGeometry().center());
    if (const QScreen *screen = reference.screen()) {
        const QRect available = screen->availableGeometry();
        frame.moveLeft(std::clamp(frame.left(), available.left(),
                                  std::max(available.left(), available.right() - frame.width())));
        frame.moveTop(std::clamp(frame.top(), available.top(),
                                 std::max(available.top(), available.bottom() - frame.height())));
    }
    window.move(frame.topLeft());
    window.winId();
    if (QWindow *handle = window.windowHandle())
        handle->setTransientParent(reference.windowHandle());
}

} // namespace

namespace detail {

// One sign-in: its window, page and private profile, and how it ended.
class AuthAttempt : public QObject
{
    Q_OBJECT
public:
    AuthAttempt(const QUrl &url, const QString &callbackScheme)
        : m_schemeHandler([this](const QUrl &callback, const QUrl &initiator) {
            callbackSeen(callback, initiator);
        })
        , m_profile(std::make_unique<QWebEngineProfile>())
        , m_window(std::make_unique<AuthWindow>())
    {
        const QByteArray scheme = callbackScheme.toLower().toLatin1();
        if (!QWebEngineUrlScheme::schemeByName(scheme).name().isEmpty())
            m_profile->installUrlSchemeHandler(scheme, &m_schemeHandler);
        else
            debugPrint(
                lcPlatform(),
                QStringLiteral("[CV-WEB] the sign-in callback scheme was not registered "
                               "before the application started; the callback cannot be seen"));

        m_page = new SignInPage(
            url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment),
            callbackScheme, m_profile.get(), m_window->view());
        m_window->view()->setPage(m_page);
        connect(m_page, &QWebEnginePage::urlChanged, m_window.get(), [this](const QUrl &shown) {
            if (isWebLink(shown))
                m_window->showHost(shownHost(shown));
        });
        m_window->showHost(shownHost(url));
        connect(m_window.get(), &AuthWindow::closeRequested, this, [this] { finish({}); });
    }

    QWebEnginePage *page() const { return m_page; }
    const std::optional<QUrl> &callback() const { return m_callback; }

    // `requester`: the window the user asked from, if any.
    void open(const QUrl &url, const QWidget *requester)
    {
        m_page->load(url);
        if (requester)
            placeOver(*m_window, *requester);
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }

    // The first ending wins; a callback is empty when the session was cancelled.
    void finish(std::optional<QUrl> callback)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_callback = std::move(callback);
        m_window->hide();
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();

private:
    void callbackSeen(const QUrl &callback, const QUrl &initiator)
    {
        if (!m_page->takeCallbackNavigation(callback))
            return;
        if (!isOnWebOrigin(initiator, m_page->origin())) {
            debugPrint(lcPlatform(),
                       QStringLiteral("[CV-WEB] sign-in callback refused: a page "
                                      "of another site sent it"));
            return;
        }
        finish(callback);
    }

    // Declared in this order so that the page goes before its profile, and
    // the profile before its scheme handler.
    CallbackSchemeHandler m_schemeHandler;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<AuthWindow> m_window;
    SignInPage *m_page = nullptr;
    std::optional<QUrl> m_callback;
    bool m_finished = false;
};

} // namespace detail

WebEngineAuthSession::WebEngineAuthSession(QObject *parent)
    : WebAuthSession(parent)
{ }

WebEngineAuthSession::~WebEngineAuthSession()
{
    cancel();
}

void WebEngineAuthSession::registerCallbackScheme(const QByteArray &scheme)
{
    if (!QWebEngineUrlScheme::schemeByName(scheme).name().isEmpty())
        return;
    QWebEngineUrlScheme callback(scheme);
    callback.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(callback);
}

void WebEngineAuthSession::cancel()
{
    if (m_current)
        m_current->finish({});
}

QCoro::Task<QUrl> WebEngineAuthSession::authenticate(QUrl url, QString callbackScheme)
{
    // Found before anything of the session shows.
    const QPointer<QWidget> requester = requestingWindow();
    cancel();
    // The attempt belongs to this coroutine, not to the session, so that it
    // outlives a session destroyed while the window is open.
    detail::DeleteLaterPtr<detail::AuthAttempt> attempt(
        new detail::AuthAttempt(url, callbackScheme));
    m_current = attempt.get();
    auto finished = qCoro(attempt.get(), &detail::AuthAttempt::finished);
    Q_EMIT pageReady(attempt->page());
    attempt->open(url, requester);
    co_await std::move(finished);

    if (!attempt->callback())
        throw WebAuthCancelledException();
    co_return *attempt->callback();
}

#include "web_engine_auth_session.moc"
