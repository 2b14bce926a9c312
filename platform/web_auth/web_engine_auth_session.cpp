#include "platform/web_auth/web_engine_auth_session.h"

#include "platform/delete_later.h"
#include "platform/platform_log.h"

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Sees every navigation of the sign-in page. Navigations to the callback
// scheme are never loaded; only those of the main frame end the session.
class CallbackPage : public QWebEnginePage
{
    Q_OBJECT
public:
    CallbackPage(QString callbackScheme, QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent)
        , m_callbackScheme(std::move(callbackScheme))
    { }

Q_SIGNALS:
    void callbackReached(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (url.scheme().compare(m_callbackScheme, Qt::CaseInsensitive) != 0)
            return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        if (isMainFrame)
            Q_EMIT callbackReached(url);
        return false;
    }

private:
    QString m_callbackScheme;
};

// Requests for the callback scheme that are not navigations (images, frames
// already refused above) end here and fail. Without a handler on the profile,
// QtWebEngine does not show redirects to the scheme to the page at all.
class RefusingSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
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
        m_view = new QWebEngineView(this);
        layout->addWidget(m_view);
    }

    QWebEngineView *view() const { return m_view; }

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->accept();
        Q_EMIT closeRequested();
    }

private:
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
    explicit AuthAttempt(const QString &callbackScheme)
        : m_profile(std::make_unique<QWebEngineProfile>())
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

        m_page = new CallbackPage(callbackScheme, m_profile.get(), m_window->view());
        m_window->view()->setPage(m_page);
        connect(m_page, &CallbackPage::callbackReached, this,
                [this](const QUrl &url) { finish(url); });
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
    // Declared in this order so that the page goes before its profile, and
    // the profile before its scheme handler.
    RefusingSchemeHandler m_schemeHandler;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<AuthWindow> m_window;
    CallbackPage *m_page = nullptr;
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
    detail::DeleteLaterPtr<detail::AuthAttempt> attempt(new detail::AuthAttempt(callbackScheme));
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
