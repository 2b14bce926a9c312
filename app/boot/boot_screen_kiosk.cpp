// The boot screen's side of kiosk mode. This host never makes the device a
// kiosk: no boot route, set-up page, binding or monitor. At every boot it
// clears what an earlier kiosk binding left on the device, and it keeps the
// current pre-start in step with the PIN-signed-in operator.
#include "app/boot/boot_log.h"
#include "app/boot/boot_screen.h"
#include "app/kiosk/kiosk_identity.h"
#include "app/kiosk/kiosk_monitor.h"
#include "app/kiosk/pin/online_operator_store.h"
#include "app/kiosk/pin/pin_vault.h"
#include "app/prestart_data/store/asset_cache.h"

#include <QTimer>

namespace {

void kioskLog(const QString &text)
{
    debugPrint(lcBoot(), QStringLiteral("[CV-KIOSK] ") + text);
}

QString errorText(const std::exception &error)
{
    if (const auto *appError = dynamic_cast<const AppException *>(&error))
        return appError->message();
    return QString::fromUtf8(error.what());
}

} // namespace

QCoro::Task<> BootScreen::_forgetKioskLeftovers()
{
    QPointer<BootScreen> self(this);
    // No operator of an earlier binding may sign in here. The vault keeps
    // its wrong PINs: a restart must not lift a lockout. Both stores are
    // the running engine's keychain, as the process's own are.
    try {
        co_await PinVault().clear();
        co_await OnlineOperatorStore().clear();
    } catch (const std::exception &) {
        kioskLog(QStringLiteral("could not clear the PIN vault"));
    }
    if (!self)
        co_return;
    // A kiosk screen's snapshot belongs to its asset, not to whoever signs
    // in next. Its token stays: it may only drain what it queued, and syncs
    // drop it once nothing is left unsent.
    try {
        const HandsetIdentity identity = _identity();
        const std::optional<QString> token = co_await identity.token();
        if (!self || !token)
            co_return;
        const bool kiosk = co_await identity.isKioskToken();
        if (!self || !kiosk)
            co_return;
        const OfflineStores stores = co_await _offlineStores();
        if (!self)
            co_return;
        stores.cache->clear();
    } catch (const std::exception &error) {
        kioskLog(QStringLiteral("could not clear a kiosk screen's snapshot: ") + errorText(error));
    }
}

// Nothing is bound here, so there is nothing to ask the platform about.
QCoro::Task<> BootScreen::_checkKioskStatus()
{
    co_return;
}

// The kiosk's start page is never known on this host.
void BootScreen::_openKioskLockScreen()
{
    if (_kioskStartUrl)
        _openWeb(*_kioskStartUrl);
}

void BootScreen::_onBannerOperatorChanged()
{
    _configureCurrentPrestart();
}

void BootScreen::_stopKioskMonitoring()
{
    if (_kioskTimer)
        _kioskTimer->stop();
    if (_kioskMonitor)
        _kioskMonitor->dispose();
    delete _kioskTimer;
    _kioskMonitor.reset();
}
