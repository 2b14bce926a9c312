// The boot screen's side of an asset's settings page: who may open it, the
// checks of the account and session around opening it, and its end.
#include "app/auth/auth_gate.h"
#include "app/boot/asset_settings_url.h"
#include "app/boot/boot_screen.h"
#include "app/platform_data/live_map_exception.h"
#include "app/webview/web_settings_screen.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QScopeGuard>

#include <chrono>

namespace {

// Opens an asset's web settings page on the navigator, one at a time, and ties it to the account
// and session it was opened for. Requests from the map and from asset control meet in one opening
// routine, which repeats its checks after each wait before pushing the route. The route and
// navigator kept on the screen mark the page as open until it is popped, replaced or closed from
// here. When the page reports a lost sign-in or a deleted account, the screen acts on it if the
// account and session still match.
QString failureText(const std::exception &error)
{
    if (const auto *appError = dynamic_cast<const AppException *>(&error))
        return appError->message();
    return QString::fromUtf8(error.what());
}

} // namespace

// The map's way in: it adds the caller's own condition to the account checks and turns a failure
// into a snack bar.
QCoro::Task<> BootScreen::_openMapAssetSettings(QPointer<BootScreen> self, QUrl address, int epoch,
                                                std::function<bool()> current)
{
    if (!self || self->_accountEpoch != epoch || !self->_nativeAssetControlAvailable() || !current
        || !current())
        co_return;
    // The account can be dereferenced because the availability test above requires one; the same
    // order protects the closure below.
    const QString accountNamespace = self->_verifiedWorkspaceAccount->accountNamespace();
    const std::function<bool()> wanted = [self, epoch, accountNamespace, current] {
        return self && self->_accountEpoch == epoch && self->_nativeAssetControlAvailable()
            && self->_verifiedWorkspaceAccount->accountNamespace() == accountNamespace && current();
    };
    std::optional<QString> failure;
    try {
        co_await self->_openAssetWebSettings(address, epoch, wanted);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // A failure is dropped once the account or the caller's condition has changed, since the
    // message would reach someone who did not ask.
    if (!failure || !wanted())
        co_return;
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(self))
        messenger->showSnackBar({QStringLiteral("Could not open asset settings. ") + *failure,
                                 {},
                                 {},
                                 std::chrono::seconds(8)});
}

QCoro::Task<> BootScreen::_openAssetWebSettings(QUrl address, int epoch,
                                                std::function<bool()> wanted)
{
    address = assetSettingsUrl(m_config, address);
    // The two members cover different stretches: the opening flag the waits before a route exists,
    // the route the time the page is shown. A second request in either stretch ends quietly.
    if (_accountEpoch != epoch || !_nativeAssetControlAvailable() || _assetWebSettingsRoute
        || _assetWebSettingsOpening || !wanted())
        co_return;
    QPointer<BootScreen> self(this);
    _assetWebSettingsOpening = true;
    // Resets the flag on every way out, exceptions included. It goes through the weak pointer
    // because the screen may be destroyed before the coroutine ends.
    const auto opened = qScopeGuard([self] {
        if (self)
            self->_assetWebSettingsOpening = false;
    });
    // A failed access refresh during any wait withdraws the account, and
    // another account's page must not open for this one.
    const QString accountNamespace = _verifiedWorkspaceAccount->accountNamespace();
    const auto still = [self, epoch, accountNamespace, wanted] {
        return self && self->_accountEpoch == epoch && self->_nativeAssetControlAvailable()
            && self->_verifiedWorkspaceAccount->accountNamespace() == accountNamespace && wanted();
    };
    const SessionReader readSession = gate().sessionReader();
    const std::optional<QString> first = co_await readSession();
    if (!still())
        co_return;
    if (!first || first->isEmpty())
        throw LiveMapStateException(QStringLiteral("Sign in again to open asset settings."));
    // The result is not needed; a failed verification throws and so stops the opening.
    co_await _verifyMapAccountOf(self);
    if (!still())
        co_return;
    const std::optional<QString> second = co_await readSession();
    // The session must be the same before and after verification: "a" then "b" ends without a
    // page.
    if (!still() || second != first || _assetWebSettingsRoute)
        co_return;
    Navigator *navigator = Navigator::of(this, true);
    if (!navigator)
        co_return;

    // Kept with the callbacks so that the page's end can be compared with the session it was
    // opened in.
    const QString session = *first;
    auto *screen = new WebSettingsScreen(
        m_config, address,
        [self, epoch, accountNamespace, session] {
            _assetWebSettingsEnded(self, epoch, accountNamespace, session, false);
        },
        [self, epoch, accountNamespace, session] {
            _assetWebSettingsEnded(self, epoch, accountNamespace, session, true);
        });
    auto *route = new Route(QStringLiteral("/asset-settings"), new CVThemeHost(screen));
    _assetWebSettingsRoute = route;
    _assetWebSettingsNavigator = navigator;
    // Comes after both members are set, so that a push that finishes early still finds and clears
    // them.
    _assetWebSettingsShown(self, route, navigator->push(route));
    // A map in another window asked: the page opens in front of it.
    navigator->window()->raise();
    navigator->window()->activateWindow();
}

QCoro::Task<> BootScreen::_assetWebSettingsShown(QPointer<BootScreen> self, Route *route,
                                                 QCoro::Task<QVariant> pushed)
{
    // Resumes when the pushed route has finished, however it was closed.
    co_await std::move(pushed);
    // Another page may have taken its place meanwhile.
    if (!self || (self->_assetWebSettingsRoute && self->_assetWebSettingsRoute != route))
        co_return;
    self->_assetWebSettingsRoute = nullptr;
    self->_assetWebSettingsNavigator = nullptr;
}

QCoro::Task<> BootScreen::_assetWebSettingsEnded(QPointer<BootScreen> self, int epoch,
                                                 QString accountNamespace, QString session,
                                                 bool deleted)
{
    if (!self)
        co_return;
    const SessionReader readSession = self->gate().sessionReader();
    const std::optional<QString> now = co_await readSession();
    // The account is tested before it is dereferenced, as it may have been withdrawn during the
    // wait. An empty session passes the next check, so a page whose session has already gone still
    // leads to the sign-in or deletion handling.
    if (!self || self->_accountEpoch != epoch || !self->_verifiedWorkspaceAccount
        || self->_verifiedWorkspaceAccount->accountNamespace() != accountNamespace)
        co_return;
    // Another session by now is another sign-in, which this page must not end.
    if (now && !now->isEmpty() && *now != session)
        co_return;
    if (deleted)
        co_await self->_onAccountDeleted();
    else
        co_await self->_onAuthExpired();
}

void BootScreen::_closeAssetWebSettings()
{
    // Both members are cleared before anything is popped, so a repeated call finds nothing to
    // close.
    const QPointer<Route> route = std::exchange(_assetWebSettingsRoute, nullptr);
    const QPointer<Navigator> navigator = std::exchange(_assetWebSettingsNavigator, nullptr);
    // A route no longer on this navigator has already left; popping then would take away some
    // other page.
    if (!route || !navigator || route->navigator() != navigator)
        return;
    // Removes whatever lies above the page, then the page itself: with home, settings and a
    // dialog, popUntil takes the dialog and pop the settings.
    navigator->popUntil([shown = route.data()](const Route *top) { return top == shown; });
    navigator->pop();
}
