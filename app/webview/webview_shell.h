#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineView;

// What the boot screen hands the web workspace.
struct WebviewShellOptions
{
    // The one-time sign-in token; the workspace opens the token exchange
    // with it and waits for the session it establishes.
    std::optional<QString> initialToken;
    // Where the workspace opens (after the exchange, when there is one).
    std::optional<QUrl> initialUrl;

    // The first platform page after the exchange loaded with a session cookie.
    std::function<void()> onSessionEstablished;
    // The exchange ended and there was nowhere else to go.
    std::function<void()> onExchangeFinishedWithoutTarget;
    // The user left the web workspace for the native home.
    std::function<void()> onGoHome;
    // A page reached the platform's login page, or the exchange was refused.
    std::function<void()> onSessionExpired;
    // The number of open web tabs changed.
    std::function<void(int)> onTabCountChanged;
};

// The web workspace: platform pages of the signed-in user in the primary web
// profile. After every page load it backs the session cookie up; it reports
// the end of the token exchange and an expired session to the boot screen.
class WebviewShell : public QWidget
{
    Q_OBJECT
public:
    explicit WebviewShell(WebviewShellOptions options, QWidget *parent = nullptr);
    ~WebviewShell() override;

    // Shows `url` (an isolated-session address is not told apart yet).
    void openTab(const QUrl &url);
    // A link that opened the app: shown like openTab().
    void openDeepLink(const QUrl &url);
    // Runs `action` as a navigation started from the native home.
    void openFromHome(const std::function<void()> &action);
    // Back in the page's history; at its start, back to the native home.
    QCoro::Task<> handleBack();

    bool hasOpenTabs() const;
    // Whether a workspace layout lives in a window other than the main one.
    bool hasDetachedWindows() const { return false; }
    // While inactive (the native home is in front) the page takes no focus.
    void setActive(bool active);

    QWebEnginePage *page() const;

private:
    void loadingChanged(const QWebEngineLoadingInfo &info);
    QCoro::Task<> pageCompleted(QUrl url);
    void sessionExpired(const QString &reason);
    void goHome();
    void reportTabCount();

    WebviewShellOptions m_options;
    QWebEngineView *m_view = nullptr;
    QLabel *m_title = nullptr;
    bool m_awaitingExchange = false;
    bool m_expired = false;
    int m_tabCount = 0;
};
