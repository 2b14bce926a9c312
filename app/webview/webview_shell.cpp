/*
 * Shows one web page under a brand-coloured bar and runs the sign-in around it. The constructor
 * starts either the token exchange or a plain page load. Finished loads then pass through
 * loadingChanged into pageCompleted, which reports an expired session or backs the cookie up and,
 * while an exchange is awaited, looks for the session cookie before moving on. Two flags,
 * m_awaitingExchange and m_expired, keep the sign-in and expiry reports to one per shell. Results
 * leave through optional callbacks in the options.
 */
#include "app/webview/webview_shell.h"

#include "app/auth/auth_gate.h"
#include "app/config.h"
#include "app/webview/primary_web_profile.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "toolkit/foundation/debug_print.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

const QString kExchangePath = QStringLiteral("/app-exchange/");
const QString kLoginPath = QStringLiteral("/login/");
constexpr int kBarHeight = 44;

bool isExchange(const QUrl &url)
{
    // The whole path must match, so "/app-exchange" without the final slash is no exchange,
    // whereas isLoginPage also accepts deeper paths such as "/login/x/".
    return CorvessenConfig::isPlatformUrl(url) && url.path() == kExchangePath;
}

bool isLoginPage(const QUrl &url)
{
    return CorvessenConfig::isPlatformUrl(url) && url.path().startsWith(kLoginPath);
}

// An icon button on the brand's header: no frame, a light veil on hover.
class BarButton : public QAbstractButton
{
public:
    BarButton(const QString &icon, const QString &tooltip, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(icon)
    {
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor foreground = CV::onColour(CV::brand());
        if (underMouse() || isDown()) {
            QColor veil = foreground;
            veil.setAlphaF(isDown() ? 0.24 : 0.14);
            painter.setPen(Qt::NoPen);
            painter.setBrush(veil);
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        // Seven pixels off each side of the 36-pixel button leave 22, the icon size passed last.
        paintCVIcon(painter, QRectF(rect()).adjusted(7, 7, -7, -7), m_icon, foreground, 22);
    }

private:
    QString m_icon;
};

// The bar above the page: the brand's header, with back and home.
class ShellBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        CV::headerDecoration(this).paint(painter, rect());
    }
};

} // namespace

WebviewShell::WebviewShell(WebviewShellOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("WebviewShell"));
    auto *bar = new ShellBar(this);
    bar->setFixedHeight(kBarHeight);
    auto *back = new BarButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), bar);
    auto *home = new BarButton(QStringLiteral("home"), QStringLiteral("Home"), bar);
    m_title = new QLabel(bar);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, CV::onColour(CV::brand()));
    m_title->setPalette(titlePalette);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 12, 4);
    barLayout->setSpacing(4);
    barLayout->addWidget(back);
    barLayout->addWidget(home);
    barLayout->addSpacing(8);
    barLayout->addWidget(m_title, 1);

    m_view = new QWebEngineView(this);
    // The view is the page's parent, so both go together. The page has to be set before the
    // connections below, which attach to this page object and would not follow a later one.
    m_view->setPage(new QWebEnginePage(primaryWebProfile(), m_view));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);

    connect(back, &QAbstractButton::clicked, this, [this] { handleBack(); });
    connect(home, &QAbstractButton::clicked, this, &WebviewShell::goHome);
    connect(page(), &QWebEnginePage::titleChanged, m_title, &QLabel::setText);
    connect(page(), &QWebEnginePage::loadingChanged, this, &WebviewShell::loadingChanged);

    if (m_options.loginToken) {
        // Set before the load starts, because pageCompleted looks for the session cookie only
        // while this flag is true.
        m_awaitingExchange = true;
        page()->load(CorvessenConfig::exchangeUrlFor(*m_options.loginToken));
    } else {
        openTab(m_options.targetUrl.value_or(CorvessenConfig::homeUrl()));
    }
    reportTabCount();
}

WebviewShell::~WebviewShell() = default;

QWebEnginePage *WebviewShell::page() const
{
    return m_view->page();
}

void WebviewShell::openTab(const QUrl &url)
{
    page()->load(CorvessenConfig::nativeWebEntryUrl(url));
    reportTabCount();
}

void WebviewShell::openDeepLink(const QUrl &url)
{
    openTab(url);
}

void WebviewShell::openFromHome(const std::function<void()> &action)
{
    action();
}

QCoro::Task<> WebviewShell::handleBack()
{
    // Nothing is awaited here, so the work is done when the call returns and the Back button's
    // handler can drop the task.
    if (page()->history()->canGoBack()) {
        page()->triggerAction(QWebEnginePage::Back);
        co_return;
    }
    goHome();
}

bool WebviewShell::hasOpenTabs() const
{
    return m_tabCount > 0;
}

void WebviewShell::setActive(bool active)
{
    m_view->setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
    // The policy only governs how focus is gained later; focus already held has to be given up
    // separately.
    if (!active && m_view->hasFocus())
        m_view->clearFocus();
}

void WebviewShell::goHome()
{
    if (m_options.onAppHome)
        m_options.onAppHome();
}

void WebviewShell::reportTabCount()
{
    // One page means a count of 0 or 1. Opening a second address keeps it at 1, and the callback
    // stays silent.
    const int count = page()->requestedUrl().isEmpty() ? 0 : 1;
    if (count == m_tabCount)
        return;
    // Stored before the callback, so hasOpenTabs() already agrees with the reported count.
    m_tabCount = count;
    if (m_options.onTabCountChanged)
        m_options.onTabCountChanged(count);
}

void WebviewShell::sessionExpired(const QString &reason)
{
    // One report per shell: the boot screen replaces the shell in response.
    if (m_expired)
        return;
    m_expired = true;
    debugPrint(QStringLiteral("[CV-WEB] authExpired <- ") + reason);
    if (m_options.onAuthExpired)
        m_options.onAuthExpired();
}

void WebviewShell::loadingChanged(const QWebEngineLoadingInfo &info)
{
    const bool httpError = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
    // The error code is an HTTP status only in that domain. An exchange answered with 400 ends the
    // session here, while a 500 from it, or a 400 from another page, goes on as a completed load.
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && httpError
        && info.errorCode() == 400 && isExchange(info.url())) {
        sessionExpired(QStringLiteral("exchange 400"));
        return;
    }
    // A page that answered with an HTTP error still loaded.
    const bool completed = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
        || (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && httpError);
    if (completed)
        pageCompleted(info.url());
}

// The address is taken by value because the coroutine can outlive the loading info it came from.
QCoro::Task<> WebviewShell::pageCompleted(QUrl url)
{
    // The shell may be destroyed during either wait, so members are touched afterwards only once
    // this pointer has been tested.
    QPointer<WebviewShell> self(this);
    if (isLoginPage(url)) {
        sessionExpired(QStringLiteral("login page"));
        co_return;
    }
    AuthGate gate;
    co_await gate.backupSessionCookie();
    // The exchange address itself does not finish the sign-in; a later platform page does.
    if (!self || !m_awaitingExchange || m_expired || !CorvessenConfig::isPlatformUrl(url)
        || isExchange(url))
        co_return;
    const auto session = co_await gate.readSessionCookie();
    // Another load may have completed the sign-in during the wait, hence the second look at the
    // flag. Without a cookie the flag stays set, and the next completed load tries again.
    if (!self || !session || !m_awaitingExchange)
        co_return;
    // Cleared before the callbacks, so an overlapping load cannot report the sign-in twice.
    m_awaitingExchange = false;
    if (m_options.onSignedIn)
        m_options.onSignedIn();
    // The callback may have destroyed the shell.
    if (!self)
        co_return;
    // With a target the shell moves on by itself; onExchangeDone is called only when there is
    // none.
    if (m_options.targetUrl)
        openTab(*m_options.targetUrl);
    else if (m_options.onExchangeDone)
        m_options.onExchangeDone();
}
