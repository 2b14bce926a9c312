// My account: the native account screens of the signed-in user, over the
// window in use. Only the application's mobile form opens them; the desktop
// keeps My account as the platform's "/profile/" page.
#include "app/auth/auth_gate.h"
#include "app/boot/boot_log.h"
#include "app/boot/boot_screen.h"
#include "app/branding/brand.h"
#include "app/native_account/native_account_api.h"
#include "app/native_account/native_account_transport.h"
#include "app/native_account/screens/native_account_document_screen.h"
#include "app/native_account/screens/native_account_screen.h"
#include "app/native_account/screens/native_account_screen_rules.h"
#include "app/native_hub/native_device_alerts.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_sheet.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QLabel>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

namespace {

const QString kRouteName = QStringLiteral("/native-account/");

const QString kDevicesUnavailable = QStringLiteral(
    "Device alerts are unavailable on this computer: it has no push notification service.");

} // namespace

// One opening of My account: what its callbacks check and share.
struct BootScreen::NativeAccountOpening
{
    // Copy of _accountEpoch taken when the opening starts. Once the two differ, the opening
    // belongs to an earlier account state and its callbacks stop acting.
    int epoch = 0;
    QString accountNamespace;
    // The route and the screen are guarded pointers, since either can be destroyed while a
    // callback still holds the opening. A null route makes the opening no longer current.
    QPointer<Route> route;
    QPointer<NativeAccountScreen> screen;
    // Null until _openMyAccount has checked the account and the session, as is api.
    std::shared_ptr<NativeAccountTransport> transport;
    std::shared_ptr<NativeAccountApi> api;
    // The platform rotated the session since My account opened; the
    // device binding and the workspace's access follow it.
    bool sessionRotated = false;
    bool closed = false;

    // Can be called more than once: the exchange lets only the first call reach the api. A failed
    // opening gets here before api exists, hence the null check.
    void close()
    {
        if (std::exchange(closed, true))
            return;
        if (api)
            api->close();
    }
};

bool BootScreen::_corvessenMobile() const
{
    return _mobileFormForced;
}

// Stored only. _openMyAccount reads it at its next call, so a My account already on show stays as
// it is.
void BootScreen::forceMobileForm(bool forced)
{
    _mobileFormForced = forced;
}

// The gate the callbacks pass before they act. It needs the same opening, epoch and verified
// account namespace, and a route that still sits in a navigator. A null opening, as from an
// expired weak pointer, gives false. It is also false while _openMyAccount is still verifying,
// because _nativeAccount is set only after that.
bool BootScreen::_nativeAccountCurrent(const std::shared_ptr<NativeAccountOpening> &opening) const
{
    return opening && !opening->closed && _nativeAccount == opening
        && _accountEpoch == opening->epoch && _savedTabsAvailable() && _verifiedWorkspaceAccount
        && _verifiedWorkspaceAccount->accountNamespace() == opening->accountNamespace
        && opening->route && opening->route->navigator();
}

QCoro::Task<> BootScreen::_openMyAccount(NativeAccountSection initialSection,
                                         std::function<bool()> isOriginCurrent)
{
    if (!_corvessenMobile())
        co_return;
    // My account is already on show: routes above it are popped and the existing screen switches
    // section, so a second one is never stacked.
    if (_nativeAccount && _nativeAccount->route && _nativeAccount->route->navigator()) {
        const QPointer<Route> route = _nativeAccount->route;
        route->navigator()->popUntil(
            [shown = route.data()](const Route *top) { return top == shown; });
        if (_nativeAccount->screen)
            _nativeAccount->screen->setInitialSection(initialSection);
        co_return;
    }
    // The widget can be destroyed during any co_await below, so self is tested before members are
    // used after the session reads.
    QPointer<BootScreen> self(this);
    auto opening = std::make_shared<NativeAccountOpening>();
    opening->epoch = _accountEpoch;
    try {
        const SavedTabsAccount account = co_await _verifySavedTabsAccount(opening->epoch);
        const SessionReader readSession = gate().sessionReader();
        // The session is read twice with a turn of the event loop between. If the first read gives
        // A and the second B, a change is under way and the opening is refused, rather than
        // building a transport on a session about to be replaced.
        const std::optional<QString> first = co_await readSession();
        co_await QCoro::sleepFor(0ms);
        const std::optional<QString> session = co_await readSession();
        if (!self || !session || session->isEmpty() || session != first
            || _accountEpoch != opening->epoch || (isOriginCurrent && !isOriginCurrent()))
            throw NativeAccountException(QStringLiteral("Your account changed. Reopen My account."),
                                         std::nullopt, true);
        opening->accountNamespace = account.accountNamespace();
        // The opening owns the transport and the transport holds these callbacks. A shared pointer
        // in them would form a cycle that keeps all of them alive for good.
        const std::weak_ptr<NativeAccountOpening> weak = opening;
        const NativeAccountIsCurrent current
            = [self, weak] { return self && self->_nativeAccountCurrent(weak.lock()); };
        // The lambda is not itself a coroutine: it hands copies to one, whose frame then owns
        // them. The call can therefore outlive the lambda's captures.
        const NativeAccountSessionRotated rotated = [self, weak](QString before, QString after) {
            return _acceptRotatedSession(self, weak.lock(), std::move(before), std::move(after));
        };
        opening->transport = std::make_shared<NativeAccountTransport>(account, *session, current,
                                                                      readSession, rotated);
        opening->api = std::make_shared<NativeAccountApi>(
            opening->transport, m_config.trainingSiteUrl(QStringLiteral("/training/")));
    } catch (const std::exception &error) {
        // The reason goes to the log only; the user sees one fixed text whatever failed.
        opening->close();
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-ACCOUNT] My account not opened: ")
                       + QString::fromUtf8(error.what()));
        if (self)
            if (SnackBarMessenger *messenger = SnackBarMessenger::of(self))
                messenger->showSnackBar(
                    {.message = QStringLiteral("Could not open My account. Please try again.")});
        co_return;
    }
    // Nothing has suspended since self was last tested, so this is still valid here.
    Navigator *navigator = Navigator::of(this, true);
    if (!navigator || (isOriginCurrent && !isOriginCurrent())) {
        opening->close();
        co_return;
    }
    _noteUserNavigation();
    // Another call may have opened My account while this one was awaiting, for example after two
    // quick taps. That opening is closed first; after the assignment below, this call would close
    // the new one instead.
    _closeNativeAccount();
    _nativeAccount = opening;
    auto *host = new CVThemeHost(nullptr, true);
    opening->route = new Route(kRouteName, host);
    // QCoro tasks start at once, so the push is under way here although its result is awaited
    // last. The route goes in before the screen is built because _nativeAccountCurrent requires a
    // route with a navigator; until then the host is empty.
    QCoro::Task<QVariant> shown = navigator->push(opening->route);
    opening->screen = new NativeAccountScreen(_nativeAccountInputs(opening, initialSection));
    host->setChild(opening->screen);
    navigator->window()->raise();
    co_await _nativeAccountShown(self, opening, std::move(shown));
}

// Runs the clean-up once the route's result arrives, whichever way it was closed. It works through
// self, as the boot screen may be gone by then.
QCoro::Task<> BootScreen::_nativeAccountShown(QPointer<BootScreen> self,
                                              std::shared_ptr<NativeAccountOpening> opening,
                                              QCoro::Task<QVariant> shown)
{
    co_await std::move(shown);
    opening->close();
    if (!self)
        co_return;
    // A newer opening may already have taken the place, and that one must not be cleared.
    if (self->_nativeAccount == opening)
        self->_nativeAccount.reset();
    // The workspace's own clients still hold the session the platform
    // rotated away.
    if (opening->sessionRotated && self->_accountEpoch == opening->epoch)
        co_await self->_refreshNativeWorkspaceAccess();
}

// Clears _nativeAccount before touching the navigator, so callbacks that fire during the pops
// already find the opening out of date. _nativeAccountShown later calls close() again, which then
// does nothing.
void BootScreen::_closeNativeAccount()
{
    const std::shared_ptr<NativeAccountOpening> opening = std::exchange(_nativeAccount, nullptr);
    if (!opening)
        return;
    opening->close();
    Navigator *navigator = opening->route ? opening->route->navigator() : nullptr;
    if (!navigator)
        return;
    // A document screen may lie on top. Without this step, pop() would remove that one and leave
    // My account standing.
    navigator->popUntil([shown = opening->route.data()](const Route *top) { return top == shown; });
    navigator->pop();
}

// Gathers what the screen needs. Its callbacks hold a guarded boot screen and a weak opening, and
// the functions they call check both before acting.
NativeAccountScreenInputs
BootScreen::_nativeAccountInputs(const std::shared_ptr<NativeAccountOpening> &opening,
                                 NativeAccountSection initialSection)
{
    const QPointer<BootScreen> self(this);
    const std::weak_ptr<NativeAccountOpening> weak = opening;
    NativeAccountScreenInputs inputs;
    inputs.api = opening->api;
    // A borrowed pointer: the enrolment stays with the device alerts object.
    inputs.deviceAlertEnrollment = &_nativeDeviceAlerts().enrollment();
    inputs.deviceAlertsUnavailable = kDevicesUnavailable;
    inputs.privacyPolicyUrl = m_config.privacyPolicyUrl();
    // Brands are compared by address, so only the first entry of Brand::values() gets the training
    // site, and only with a training path configured. Otherwise the field keeps its default.
    if (&Brand::current() == &Brand::values().first() && m_config.trainingPath())
        inputs.trainingSite = m_config.trainingSiteUrl(QStringLiteral("/training/"));
    inputs.initialSection = initialSection;
    inputs.onSetUpDeviceAlerts
        = [self, weak] { return _setUpNativeDeviceAlerts(self, weak.lock()); };
    inputs.onTestPush = [self, weak] { return _testNativePush(self, weak.lock()); };
    inputs.onDevicesChanged = [self, weak] { return _refreshDeviceBinding(self, weak.lock()); };
    inputs.onOpenLink = [self, weak](QUrl url) {
        return _openNativeAccountLink(self, weak.lock(), std::move(url));
    };
    inputs.onAccountDeleted = [self, weak] { return _nativeAccountDeleted(self, weak.lock()); };
    inputs.beforeDelete = [self, weak] { return _beforeNativeAccountDeletion(self, weak.lock()); };
    return inputs;
}

// Swaps the stored cookie from before to after and tells the transport whether that worked. The
// flag is set only on success, and even if the screen closed meanwhile, since
// _expiryFollowsPasswordChange may still be holding the opening to read it.
QCoro::Task<bool> BootScreen::_acceptRotatedSession(QPointer<BootScreen> self,
                                                    std::shared_ptr<NativeAccountOpening> opening,
                                                    QString before, QString after)
{
    if (!self || !self->_nativeAccountCurrent(opening))
        co_return false;
    const bool replaced = co_await self->gate().replaceSessionCookie(before, after);
    if (replaced && opening)
        opening->sessionRotated = true;
    co_return replaced;
}

// The platform ends the old session the moment a password change lands, so
// a request the workspace still sent with it comes back refused: that is not
// the end of the sign-in. Once the change settled, the session now live is
// checked with the platform, which also binds the workspace to it.
QCoro::Task<bool> BootScreen::_expiryFollowsPasswordChange()
{
    // A shared copy, so the flag and the transport survive the user closing the screen during the
    // wait.
    const std::shared_ptr<NativeAccountOpening> opening = _nativeAccount;
    // With no rotation done or pending, the refusal has nothing to do with a password change and
    // the answer is false.
    if (!opening || !opening->transport
        || (!opening->sessionRotated && !opening->transport->rotationPending()))
        co_return false;
    QPointer<BootScreen> self(this);
    const std::shared_ptr<NativeAccountTransport> transport = opening->transport;
    // Bounded by the transport's own time limits.
    while (transport->rotationPending() && self && self->_nativeAccountCurrent(opening))
        co_await QCoro::sleepFor(20ms);
    // The wait can also end because the screen closed or the rotation failed; only a completed
    // rotation goes on to the check.
    if (!self || !opening->sessionRotated)
        co_return false;
    // sessionRotated stays set here, so a later device refresh or the closing of the screen still
    // does its own update.
    const bool verified = co_await self->_refreshNativeWorkspaceAccess();
    if (verified)
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-ACCOUNT] a refusal of the session a password change ended "
                                  "was not a sign-out"));
    co_return verified;
}

// Reports failure by throwing: one message for a changed account, another for a refresh worth
// trying again. Without a rotation it only checks that the opening is current.
QCoro::Task<> BootScreen::_refreshDeviceBinding(QPointer<BootScreen> self,
                                                std::shared_ptr<NativeAccountOpening> opening)
{
    const QString failed = QStringLiteral("Could not refresh device alerts. Please try again.");
    if (!self || !self->_nativeAccountCurrent(opening))
        throw NativeAccountException(QStringLiteral("Your account changed. Reopen My account."),
                                     std::nullopt, true);
    // This computer has no push enrolment to refresh: after a rotation the
    // workspace and the hub follow the new session.
    if (opening->sessionRotated) {
        const bool refreshed = co_await self->_refreshNativeWorkspaceAccess();
        if (!refreshed || !self)
            throw NativeAccountException(failed);
        try {
            co_await self->_verifySavedTabsAccount(opening->epoch);
        } catch (const std::exception &) {
            throw NativeAccountException(failed);
        }
        if (!self || !self->_nativeAccountCurrent(opening))
            throw NativeAccountException(failed);
        // Cleared last. If a step above throws, the flag remains and the next attempt, or closing
        // the screen, repeats the refresh.
        opening->sessionRotated = false;
    }
    if (!self || !self->_nativeAccountCurrent(opening))
        throw NativeAccountException(failed);
}

QCoro::Task<> BootScreen::_setUpNativeDeviceAlerts(QPointer<BootScreen> self,
                                                   std::shared_ptr<NativeAccountOpening> opening)
{
    co_await _refreshDeviceBinding(self, opening);
    // No set-up screen opens without this device's enrolment, and this
    // computer has none to open it for.
}

QCoro::Task<QString> BootScreen::_testNativePush(QPointer<BootScreen> self,
                                                 std::shared_ptr<NativeAccountOpening> opening)
{
    co_await _refreshDeviceBinding(self, opening);
    // Checked again after the await, before the boot screen is used.
    if (!self || !self->_nativeAccountCurrent(opening))
        throw NativeAccountException(QStringLiteral("Your account changed. Reopen My account."),
                                     std::nullopt, true);
    const QString message = co_await self->_nativeDeviceAlerts().testPush();
    co_return message;
}

QCoro::Task<> BootScreen::_openNativeAccountLink(QPointer<BootScreen> self,
                                                 std::shared_ptr<NativeAccountOpening> opening,
                                                 QUrl url)
{
    if (!self || !self->_nativeAccountCurrent(opening))
        co_return;
    const QUrl origin = opening->transport->account().origin;
    const QUrl resolved = origin.resolved(url);
    // Anchored at both ends, so "/connect-google/" matches but "/connect-google/more" does not.
    static const QRegularExpression connect(
        QStringLiteral("^/connect-(?:google|microsoft|apple)/$"));
    const bool sameOrigin = resolved.scheme() == origin.scheme() && resolved.host() == origin.host()
        && resolved.port(443) == origin.port(443) && resolved.userInfo().isEmpty();
    if (sameOrigin && connect.match(resolved.path()).hasMatch()) {
        QUrl page = resolved;
        QUrlQuery next;
        next.addQueryItem(QStringLiteral("next"), QStringLiteral("/profile/?tab=security"));
        // Replaces whatever query the link had, so after sign-in the next address is the security
        // tab of the profile page.
        page.setQuery(next);
        page.setFragment({});
        self->_noteUserNavigation();
        // The native screens go first, so the web page does not open underneath them. The opening
        // parameter keeps the transport alive through this.
        self->_closeNativeAccount();
        self->_openWeb(page);
        co_return;
    }
    Navigator *navigator = Navigator::of(self, true);
    if (!navigator)
        co_return;
    // Every other link opens above My account over the same transport.
    auto *document = new NativeAccountDocumentScreen(opening->transport, resolved);
    QCoro::Task<QVariant> shown = navigator->push(
        new Route(QStringLiteral("/native-account/document"), new CVThemeHost(document, true)));
    co_await std::move(shown);
}

QCoro::Task<> BootScreen::_nativeAccountDeleted(QPointer<BootScreen> self,
                                                std::shared_ptr<NativeAccountOpening> opening)
{
    // A late callback from a replaced opening must not sign out the account now in use.
    if (!self || !self->_nativeAccountCurrent(opening))
        co_return;
    co_await self->_onAccountDeleted();
}

// Returns true only if the upload queue could be read and holds nothing unsent; every other
// outcome stops the deletion. A missing queue counts as empty.
QCoro::Task<bool>
BootScreen::_beforeNativeAccountDeletion(QPointer<BootScreen> self,
                                         std::shared_ptr<NativeAccountOpening> opening)
{
    if (!self || !self->_nativeAccountCurrent(opening))
        co_return false;
    const int epoch = opening->epoch;
    std::shared_ptr<OutboundQueue> queue;
    int pending = 0;
    bool unsent = false;
    bool readable = true;
    try {
        const OfflineStores stores = co_await self->_offlineStores();
        queue = stores.queue;
        pending = queue ? queue->pendingCount() : 0;
        unsent = queue && queue->hasUnsentWork();
    } catch (const std::exception &error) {
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-ACCOUNT] upload queue not read: ")
                       + QString::fromUtf8(error.what()));
        // Only noted here, so that the epoch check below comes before any message.
        readable = false;
    }
    if (!self || self->_accountEpoch != epoch)
        co_return false;
    // Null once the screen is gone. The snack bar then falls back to the boot screen, while the
    // dialog is skipped.
    QWidget *context = opening->screen ? opening->screen->navigator() : nullptr;
    if (!readable) {
        if (SnackBarMessenger *messenger = SnackBarMessenger::of(context ? context : self.data()))
            messenger->showSnackBar(
                {.message = QStringLiteral("Could not check saved pre-starts on this device. Open "
                                           "Pre-starts and finish syncing before deleting your "
                                           "account.")});
        co_return false;
    }
    // Both signs must be clear: a count of 0 with unsent work still refuses, as does a count of 2.
    if (pending == 0 && !unsent)
        co_return true;
    const QString text = NativeAccountScreenRules::prestartsWaiting(pending);
    const CVBuilder alert = [text](QWidget *parent) {
        auto *content = new QWidget(parent);
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        CVTextStyle title = CV::heading(parent);
        title.size = 20;
        layout->addWidget(
            title.label(QStringLiteral("Upload your saved pre-starts first"), content));
        layout->addWidget(CV::body(parent).label(text, content));
        auto *ok = new CVButton(QStringLiteral("OK"), [content] { Navigator::of(content)->pop(); });
        ok->setObjectName(QStringLiteral("native-account-prestarts-ok"));
        layout->addWidget(ok);
        return content;
    };
    // The dialog only informs. Its result is ignored, and the deletion is refused even after OK.
    if (context) {
        QCoro::Task<QVariant> shown = showCVDialog(context, alert);
        co_await std::move(shown);
    }
    co_return false;
}
