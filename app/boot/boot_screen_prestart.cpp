// The boot screen's side of native pre-starts: the offline stores and the
// handset's state given to the checklist that a platform pre-start link
// opens, the sync that sends what it stored, and the online pre-start: its
// client, the receipts settled after a sync, and the current pre-start the
// banner shows.
#include "app/auth/auth_gate.h"
#include "app/boot/boot_log.h"
#include "app/boot/boot_screen.h"
#include "app/config/environment_storage.h"
#include "app/desktop/app_lifecycle.h"
#include "app/prestart/live/current_prestart_route_observer.h"
#include "app/prestart/live/online_prestart_entry_screen.h"
#include "app/prestart/native_prestart_entry.h"
#include "app/prestart/online/current_prestart_session.h"
#include "app/prestart/online/online_receipts.h"
#include "toolkit/widgets/navigator.h"

QCoro::Task<bool> BootScreen::_prestartHandsetReady(QPointer<BootScreen> self)
{
    if (!self)
        co_return false;
    HandsetUse use = co_await self->_handsetUse();
    if (!self || use == HandsetUse::drainOnly)
        co_return false;
    if (use == HandsetUse::none) {
        co_await self->_refreshOfflineData();
        if (!self)
            co_return false;
        use = co_await self->_handsetUse();
    }
    co_return use == HandsetUse::full;
}

QCoro::Task<> BootScreen::_syncForPrestartLink(QPointer<BootScreen> self)
{
    if (self)
        co_await self->_syncNow(true);
}

QCoro::Task<bool> BootScreen::_openNativePrestart(PrestartLink link)
{
    QPointer<BootScreen> self(this);
    const int generation = _offlineGeneration;
    const int epoch = _accountEpoch;
    const OfflineStores stores = co_await _offlineStores();
    const QString support = co_await environmentSupportDirectory();
    if (!self)
        co_return true;
    NativePrestartEntryInputs inputs;
    inputs.context = self.data();
    inputs.cache = stores.cache;
    inputs.queue = stores.queue;
    inputs.supportDirectory = support;
    inputs.platformOrigin = m_config.platformOrigin();
    inputs.handsetReady = [self] { return _prestartHandsetReady(self); };
    inputs.sync = [self] { return _syncForPrestartLink(self); };
    inputs.onRecorded = [self] {
        if (self)
            self->_syncInBackground(QStringLiteral("prestart-queued"));
    };
    inputs.current = [self, generation, epoch] {
        return self && self->_offlineGeneration == generation && self->_accountEpoch == epoch
            && !self->_accountDeleted;
    };
    const bool handled = co_await openNativePrestart(std::move(inputs), std::move(link));
    co_return handled;
}

void BootScreen::setCurrentPrestart(CurrentPrestartSession *session,
                                    CurrentPrestartRouteObserver *routeObserver)
{
    _currentPrestart = session;
    _prestartRoutes = routeObserver;
    // Resumed is a visible, unminimised window: focus moving to another
    // application suspends nothing.
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this, [this](bool resumed) {
        if (!_currentPrestart)
            return;
        if (resumed)
            _currentPrestart->resume();
        else
            _currentPrestart->suspend();
    });
}

std::shared_ptr<OnlinePrestartApi> BootScreen::onlinePrestartApi()
{
    if (_onlinePrestartApi)
        return _onlinePrestartApi;
    try {
        _onlinePrestartApi = std::make_shared<OnlinePrestartApi>(
            QUrl(m_config.platformOrigin()), _identity(), gate().sessionReader());
    } catch (const std::invalid_argument &) {
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-BOOT] no online pre-starts: the platform "
                                  "origin is not https"));
    }
    return _onlinePrestartApi;
}

OnlinePrestartEntryContext BootScreen::onlinePrestartContext()
{
    OnlinePrestartEntryContext context;
    context.api = onlinePrestartApi();
    context.routeObserver = _prestartRoutes;
    return context;
}

// After every sync: the staged online submissions whose receipt never came
// are settled, and the tracker follows this sign-in's handset.
QCoro::Task<> BootScreen::_afterPrestartSync()
{
    QPointer<BootScreen> self(this);
    const std::shared_ptr<OnlinePrestartApi> api = onlinePrestartApi();
    if (!api || !_signedIn)
        co_return;
    const OfflineStores stores = co_await _offlineStores();
    if (!self)
        co_return;
    try {
        co_await OnlineReceiptReconciler(api, stores.queue).run();
    } catch (const std::exception &error) {
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-BOOT] online receipts not settled: ")
                       + QString::fromUtf8(error.what()));
    }
    if (!self || !_currentPrestart || !_signedIn)
        co_return;
    const QVariant scope = QVariantList {_accountEpoch, _offlineGeneration};
    _currentPrestart->configure(api, scope, {{QStringLiteral("mode"), QStringLiteral("user")}});
}

QCoro::Task<> BootScreen::viewCurrentPrestart()
{
    if (!_currentPrestart || !_currentPrestart->current())
        co_return;
    Navigator *navigator = Navigator::of(this, true);
    const OnlinePrestartEntryContext context = onlinePrestartContext();
    if (!navigator || !context.api)
        co_return;
    const OnlinePrestartCurrentSession &session = *_currentPrestart->current();
    CachedAsset asset;
    asset.id = session.assetId;
    asset.reference = session.assetReference;
    asset.name = session.assetName;
    asset.offlineEligible = !session.requiresLiveConfirmation;
    OnlinePrestartEntryOptions options;
    options.reviewing = true;
    QPointer<BootScreen> self(this);
    co_await openOnlinePrestartEntry(*navigator, context, asset, options);
    if (self && _currentPrestart)
        co_await _currentPrestart->refresh();
}

QCoro::Task<> BootScreen::signOutCurrentPrestart()
{
    if (_currentPrestart)
        co_await _currentPrestart->signOut();
}
