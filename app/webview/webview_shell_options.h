#pragma once

#include "app/auth/web_sign_in.h"
#include "app/config/config.h"
#include "app/widgets/cv_confirm_dialog.h"
#include "toolkit/widgets/notifier.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class NativeTabRegistry;
class MobileWorkspaceDrawerExpansion;
class NavigationCatalog;
class PrestartLink;

// What the boot screen hands the web workspace, and the per-tab copy each
// page reads. Every member but the configuration is optional; an absent
// callback is empty.
struct WebviewShellOptions
{
    // The platform the pages belong to; every page reads its addresses here.
    CorvessenConfig config;
    // The one-time token of a fresh sign-in: the first tab exchanges it.
    std::optional<QString> loginToken;
    std::function<void()> onExchangeDone;
    std::function<void()> onSignedIn;
    // What the signed-in user's pages need of sign-in: the exchange's
    // session and the session cookie's backup after every load.
    WebSignIn signIn;
    std::optional<QUrl> targetUrl;
    // Whether the target may be taken over by a native screen.
    bool offerStartNative = false;
    std::function<void()> onAuthExpired;
    std::function<void()> onAccountDeleted;
    std::function<void()> openOfflinePrestarts;
    // Answers true when the native pre-start flow took the link.
    std::function<QCoro::Task<bool>(const PrestartLink &link)> openNativePrestart;
    // Brings the native home to the front.
    std::function<void()> onAppHome;
    std::function<void()> onLogout;
    // Offered every document the signed-in user's pages show; true once it
    // enrolled this device as a kiosk (after asking through `ask`).
    std::function<QCoro::Task<bool>(const QUrl &url, CVAsk ask)> enrolKiosk;
    std::function<void()> onKioskEnrolled;
    std::function<void()> onKioskRevoked;
    std::function<void()> onNavigationStarted;
    // Told every platform address the signed-in user's pages navigate to.
    std::function<void(const QUrl &url)> onExpressNavigation;
    // True exactly while the workspace is in front of the native home.
    bool nativeFeatures = false;
    // Saves the tab with this id (a tab's menu may name one that is not
    // selected).
    std::function<void(const QString &tabId)> onSaveTab;
    std::function<void()> onSaveTabSet;
    std::function<void()> onOpenSavedTabs;
    // The native screens the workspace can show; a kind is available while
    // its builder is set. None shows no native screens.
    std::shared_ptr<const NativeTabRegistry> nativeTabs;
    std::function<void()> onOpenNativeSearch;
    std::function<void()> onOpenNativeInbox;
    // The inbox button's count; none counts 0.
    QPointer<ValueNotifier<int>> unreadCount;
    // Given only for a brand with training videos.
    std::function<void()> onOpenTrainingVideos;
    // Opens the native My account, handed a test of whether the request is
    // still current; without it the profile opens the platform's page.
    std::function<void(std::function<bool()> isCurrent)> onOpenMyAccount;
    // The verified account's platform user, whose pages may hand their
    // notifications link to the native inbox.
    std::optional<qint64> websiteUserId;
    // The verified account's name, for the native tabs' account button.
    std::optional<QString> accountName;
    // Whose preferences the header's sync indicator shows: the verified
    // account's e-mail (else its name) while the sync is that account's.
    std::optional<QString> accountLabel;
    bool isSuperuser = false;
    bool aiSidebarAllowed = false;
    // A navigation catalogue the boot screen read itself for the native
    // home; the workspace starts its own user's catalogue from it.
    std::shared_ptr<const NavigationCatalog> primaryNavigationCatalog;
    // Which groups of that user's menu are open, shared with the home's
    // sidebar; none: the workspace keeps its own.
    std::shared_ptr<MobileWorkspaceDrawerExpansion> primarySidebarExpansion;
    std::function<void(int count)> onTabCountChanged;
    // The account sync indicator of a window's header, made by a layer the
    // workspace does not see: given the window's workspace, it attaches there
    // the scope that keeps the screens inside from showing their own, and
    // answers the indicator. The header sets its "colour" and "accountLabel"
    // properties. None: the header shows no indicator.
    std::function<QWidget *(QWidget *workspace)> accountSyncIndicator;
};
