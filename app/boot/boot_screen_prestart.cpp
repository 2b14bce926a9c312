// The boot screen's side of native pre-starts: the offline stores and the
// handset's state given to the checklist that a platform pre-start link
// opens, and the sync that sends what it stored.
#include "app/boot/boot_screen.h"
#include "app/config/environment_storage.h"
#include "app/prestart/native_prestart_entry.h"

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
