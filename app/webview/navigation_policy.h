#pragma once

#include "app/config/config.h"
#include "app/native_request/native_tab_request.h"

#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

// What the web view says about a navigation it is about to start.
struct NavigationFacts
{
    std::optional<QUrl> url;
    std::optional<QString> method;
    bool mainFrame = true;
    bool hasTargetFrame = false;
};

enum class WebPageKind {
    // A tab of the workspace.
    workspaceTab,
    // A page that shows one document and follows no sign-in or sign-out link.
    singleDocument,
    other,
};

// What the page knows about itself when a navigation is put to it. The
// take-over flags are the page's own readiness for a native screen (mounted,
// signed in, not failed, a handler present, ...), which the page host works
// out; the policy adds the URL and request rules, and never offers a native
// screen to a page of another profile.
struct NavigationPageState
{
    WebPageKind kind = WebPageKind::workspaceTab;
    bool primaryProfile = true;
    // Opened by another page (it has a window id).
    bool popup = false;
    // Has shown content of its own.
    bool committed = false;
    // The method of the request that opened the popup.
    std::optional<QString> initialNavigationMethod;
    bool awaitingTokenExchange = false;
    // The token exchange this page was opened for, while it awaits it: the
    // one sign-in address a page of the primary profile may load.
    std::optional<QUrl> ownExchange;
    bool hasPrestartOpener = false;
    std::optional<QUrl> webFallback;
    // The native screens' request for a link; empty while the page may not
    // hand links to them.
    std::function<std::optional<NativeTabRequest>(const QUrl &url, bool committed)>
        nativeLinkRequest;
    bool notificationsTakeOverAllowed = false;
};

enum class NavigationAction {
    allow,
    // Cancel without anything else.
    cancel,
    // A non-primary page reached the primary sign-in: end the session.
    raiseAuthExpired,
    // Open the link as an isolated user session.
    openIsolatedUser,
    // Try the native notifications (when `notificationsEntry`), then the
    // native screen of `nativeRequest`; when neither takes the link, ask
    // decideWithoutTakeOver().
    tryNativeTakeOver,
    // Hand the URL to the system browser.
    openExternally,
    openAppHome,
    openOfflinePrestarts,
    raiseAccountDeleted,
    // The platform's login page: log it and end the session.
    raiseLoginReached,
    // Offer the URL to the pre-start router: cancel when it takes it, else
    // allow with `pageMethod`.
    offerPrestart,
};

struct NavigationDecision
{
    NavigationAction action = NavigationAction::allow;
    // Close the page when it is a popup that never showed content.
    bool discardPopup = false;
    bool topLevel = false;
    // Upper case.
    QString method;
    // For an allowed top-level navigation: the page's method from now on.
    std::optional<QString> pageMethod;
    // The URL was the page's web fallback: the page forgets it.
    bool forgetWebFallback = false;
    bool notificationsEntry = false;
    std::optional<NativeTabRequest> nativeRequest;
};

// "/native-hub/notifications/" on `origin` exactly, without query or
// fragment (a bare trailing "?" or "#" counts as one): the link the native
// notifications take over.
bool isNativeNotificationsEntry(const QString &text, const QUrl &origin);

// Decides, in a fixed order, what a page does with a navigation: load it,
// hand it to a native screen or the system browser, or turn it into a
// session event. Pure logic over the platform the configuration names.
class NavigationPolicy
{
public:
    explicit NavigationPolicy(CorvessenConfig config);

    NavigationDecision decide(const NavigationFacts &facts, const NavigationPageState &page) const;
    // The rules after the native take-overs, for a top-level GET that no
    // native screen took.
    NavigationDecision decideWithoutTakeOver(const NavigationFacts &facts,
                                             const NavigationPageState &page) const;

    bool isPrimaryAuthenticationUrl(const QUrl &url) const;
    bool isIsolatedSwitchUrl(const QUrl &url) const;
    bool isPlatformLoginUrl(const QUrl &url) const;
    bool isAccountDeletedUrl(const QUrl &url) const;
    bool isAppHomeUrl(const QUrl &url) const;
    bool isOfflinePrestartUrl(const QUrl &url) const;
    bool isLogoutUrl(const QUrl &url) const;

    // Whether the page's account probe says that the page still shows
    // `pageUrl` and is signed in as the workspace's own, non-isolated
    // account `websiteUserId`: only then do the native notifications open.
    static bool acceptsNotificationsProbeAnswer(const QVariant &answer, const QString &pageUrl,
                                                qint64 websiteUserId);

    // Only these go to the system browser, and only from a top-level
    // navigation: other schemes could start arbitrary local handlers.
    static bool isExternallyOpenable(const QUrl &url);

private:
    NavigationDecision base(const NavigationFacts &facts, const NavigationPageState &page) const;

    CorvessenConfig m_config;
    QUrl m_origin;
};
