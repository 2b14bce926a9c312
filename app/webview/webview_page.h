#pragma once

#include "app/native_request/native_tab_request.h"
#include "app/webview/desktop_web_chrome_state.h"
#include "app/webview/web_session_profile.h"
#include "app/webview/webview_page_status.h"
#include "app/webview/webview_shell_options.h"
#include "app/widgets/cv_confirm_dialog.h"
#include "app/widgets/cv_theme.h"

#include <QUrl>
#include <QWebEngineHttpRequest>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWebEnginePage;

// A page asked for a new window. The window already exists (bound to
// `windowId`); the popup tab's page adopts it.
struct WebviewPopupRequest
{
    std::optional<QUrl> url;
    std::optional<QString> method;
    int windowId = 0;
};

// How the workspace configures one embedded platform page.
struct WebviewPageOptions
{
    WebviewShellOptions options;
    // A tab or popup of the web workspace: workspace scripts, popups,
    // desktop chrome, isolated-user links.
    bool workspaceTab = false;
    bool hideSidebar = false;
    // Workspace pages: the source of the navigation catalogue page script,
    // injected at document start and evaluated again after each load, after
    // the chrome script. Empty: none. Kept from the page's creation.
    QString navigationCatalogScript;
    // One platform document: no app bar, back goes to the caller.
    bool singleDocument = false;
    // The target passes through the configuration's nativeWebEntryUrl.
    bool nativeEntry = true;
    bool noCache = false;
    // Shown in its pane, and its profile's session has not ended.
    bool visible = true;
    // A popup bound to the window the opener created.
    std::optional<int> windowId;
    WebSessionProfile profile = WebSessionProfile::primary();
    std::optional<CVTheme> profileTheme;
    std::optional<QWebEngineHttpRequest> initialRequest;
    std::optional<QString> initialNavigationMethod;

    // The user gave the page the keyboard focus (not its window's coming
    // back to the front).
    std::function<void()> onFocused;
    // The page's desktop chrome reported a new state (the empty state when
    // it was cleared).
    std::function<void(const DesktopWebChromeState &state)> onDesktopChromeChanged;
    // A page that installs its chrome itself (a hidden reader page) instead
    // of the chrome and navigation scripts.
    std::function<void()> onInstallChrome;
    std::function<void(const WebviewPageStatus &status)> onPageChanged;
    // Answers whether the workspace handled the request.
    std::function<bool(const WebviewPopupRequest &request)> onOpenPopup;
    // The request of the native screen that takes a platform link over, or
    // none; `committed` says whether the page has shown content of its own.
    // Absent, the page keeps every link.
    std::function<std::optional<NativeTabRequest>(const QUrl &url, bool committed)>
        nativeLinkRequest;
    // Answers whether the native tab opened beside the page.
    std::function<bool(const NativeTabRequest &request)> onOpenNativeTab;
    // Answers whether the native notifications opened.
    std::function<bool()> onOpenNativeNotifications;
    std::function<void()> onCloseTab;
    std::function<void()> onBackExhausted;
    std::function<void(CVTheme theme)> onThemeChanged;
    std::function<void(const QUrl &url, const std::optional<QString> &label)> onOpenIsolatedUser;
    std::function<void(const QString &message)> onSessionError;
    std::function<void()> onSessionReady;
    // Asks the user; true to go ahead. When absent a CV dialog asks, and a
    // page with no navigator above it cannot ask and answers false.
    std::function<QCoro::Task<bool>(const CVConfirmation &question)> confirm;
};

// An address as log lines may show it: query values and the kiosk token
// segment replaced by "…", without user name, password or fragment.
QString redactedUrlForLog(const QUrl &url);

// One embedded platform page and its host: resolves the user agent, picks
// the first request, puts every navigation to the navigation policy, follows
// the document through its load events and reports a WebviewPageStatus after
// every change; completes the sign-in token exchange and raises the session
// events.
class WebviewPage : public QWidget
{
    Q_OBJECT
public:
    explicit WebviewPage(WebviewPageOptions options, QWidget *parent = nullptr);
    ~WebviewPage() override;

    // The workspace rebuilt the page with new options (visibility, theme,
    // callbacks). The page's identity (profile, window, first request) stays.
    void setOptions(WebviewPageOptions options);
    const WebviewPageOptions &options() const;

    void openDeepLink(const QUrl &url, bool offerNative = true, bool rewriteEntry = true);
    void refresh();
    bool canRefresh() const;
    // The workspace's back step inside this page: back in its history, or
    // onBackExhausted (else onAppHome).
    QCoro::Task<> handlePop();
    void dismissKeyboard();
    bool waitingForExchange() const;
    // Whether a native screen took `url` (used for popups the page opened).
    bool openNativeLink(const QUrl &url);

    WebviewPageStatus status() const;
    // The embedded page; null until the user agent is known.
    QWebEnginePage *webPage() const;
    // The token of the document shown now; a new one for every load.
    QString documentToken() const;
    std::optional<QUrl> currentUrl() const;
    // The sign-in of this page's session expired.
    bool authExpired() const;
    // A theme the platform confirmed for this page's user: the app theme
    // (the signed-in user's page) or the page's theme callback, and the
    // background watcher started afresh.
    void applyConfirmedTheme(const QString &theme);

    // --- Desktop chrome -----------------------------------------------------
    // The state the page's chrome script last reported for this document.
    const DesktopWebChromeState &desktopChromeState() const;
    // A workspace page whose document finished loading without an error or
    // a session event, on an address a tab may be saved with.
    bool canUseDesktopChrome() const;
    // Asks the document's chrome script to open the part of the bar behind
    // `action` (a header button was pressed). Nothing happens unless the
    // chrome is usable and active and the state offers the action; `done`,
    // when given, hears whether the script acted (false for every failure).
    void performDesktopChromeAction(DesktopWebChromeAction action,
                                    std::function<void(bool acted)> done = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
