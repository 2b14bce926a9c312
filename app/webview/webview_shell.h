#pragma once

#include "app/webview/webview_shell_options.h"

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
