// The boot screen's side of offline pre-starts: the two local stores opened
// once for every pre-start screen, the handset credential's use and the
// enrolment for whoever signed in, the background sync with its triggers and
// log lines, the manual refresh, and the counts the native home shows.
#include "app/auth/auth_gate.h"
#include "app/boot/boot_log.h"
#include "app/boot/boot_screen.h"
#include "app/branding/brand.h"
#include "app/config/environment_storage.h"
#include "app/prestart_data/api/corvessen_api.h"
#include "app/prestart_data/api/server_capabilities.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/cache_database.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"
#include "app/prestart_data/sync/offline_coordinator.h"
#include "app/prestart_data/sync/queue_drain.h"
#include "platform/secure_storage/secure_storage.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/foundation/latch.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QDir>

namespace {

// Runs offline pre-start work as one chain of coroutines. The stores open first and bring the
// handset client with them; the credential is then classed as none, drainOnly or full, which
// decides between skipping, enrolling, draining and an ordinary coordinator run. Overlapping calls
// join through latches for opening and enrolment, while _syncRunning turns away a second
// background sync. The screen can be destroyed during a wait, so a QPointer is checked before
// members are used again. Background runs log their failures, and the manual refresh returns text
// to show.
QString errorText(const std::exception &error)
{
    if (const auto *appError = dynamic_cast<const AppException *>(&error))
        return appError->message();
    return QString::fromUtf8(error.what());
}

void syncLog(const QString &text)
{
    debugPrint(lcBoot(), QStringLiteral("[CV-SYNC] ") + text);
}

// Ends a coroutine whose screen was destroyed while it waited, where there is no value to return.
// As a std::runtime_error it reaches the same handlers as other failures.
class BootScreenGone : public std::runtime_error
{
public:
    BootScreenGone()
        : std::runtime_error("The boot screen has gone.")
    { }
};

QString brandName()
{
    return Brand::current().displayName;
}

} // namespace

// Made on the first call and kept. If there is no engine at that moment it is built on a null
// storage, and a later call doesn't rebuild it.
HandsetIdentity &BootScreen::_identity()
{
    if (!_handsetIdentity) {
        UiEngine *engine = UiEngine::instance();
        _handsetIdentity.emplace(engine ? engine->plugin<SecureStorage>() : nullptr);
    }
    return *_handsetIdentity;
}

QCoro::Task<BootScreen::OfflineStores> BootScreen::_offlineStores()
{
    if (_assetCache && _outboundQueue)
        co_return OfflineStores {_assetCache, _outboundQueue};
    // Joining an open already under way keeps the databases from being opened twice. The latch is
    // completed only after the members are set, so they are filled when this wait ends normally.
    if (const std::shared_ptr<Latch<void>> opening = _offlineStoresOpening) {
        QPointer<BootScreen> self(this);
        co_await Latch<void>::wait(opening);
        if (!self)
            throw BootScreenGone();
        co_return OfflineStores {_assetCache, _outboundQueue};
    }
    auto opened = Latch<void>::create();
    _offlineStoresOpening = opened;
    co_return co_await _openOfflineStores(opened);
}

QCoro::Task<BootScreen::OfflineStores>
BootScreen::_openOfflineStores(std::shared_ptr<Latch<void>> opened)
{
    QPointer<BootScreen> self(this);
    try {
        const std::shared_ptr<CacheDatabase> cache = co_await CacheDatabase::open();
        const std::shared_ptr<QueueDatabase> queue = co_await QueueDatabase::open();
        const QString support = co_await environmentSupportDirectory();
        if (!self)
            throw BootScreenGone();
        // All the waits come before the first member is set, so no other caller sees one store
        // without the other, and a failed database open leaves both unset.
        _assetCache = std::make_shared<AssetCache>(cache);
        _outboundQueue = std::make_shared<OutboundQueue>(queue);
        _prestartPhotosFolder = QDir(support).filePath(QStringLiteral("prestart_photos"));
        // _runEnrolment takes this client as given, which is why callers of _enrol await
        // _offlineStores first.
        if (!_handsetApi)
            _handsetApi = std::make_shared<CorvessenApi>(_identity(), m_config.platformOrigin(),
                                                         m_config.appVersion());
        onlinePrestartApi();
        opened->complete();
    } catch (...) {
        // Dropping the latch lets the next call try again; left in place, it would make later
        // callers join an attempt that has already failed. Those waiting now are given the same
        // exception.
        if (self)
            _offlineStoresOpening.reset();
        opened->fail(std::current_exception());
        throw;
    }
    co_return OfflineStores {_assetCache, _outboundQueue};
}

QCoro::Task<HandsetUse> BootScreen::_handsetUse()
{
    // Nothing touches the credential before the kiosk identity is settled.
    if (!_kioskActivated)
        co_return HandsetUse::none;
    const HandsetUse use = co_await reconcileHandsetCredential(_identity());
    co_return use;
}

// Joins an enrolment still running, so a background sync and a manual refresh at the same time
// share one request and its result. A finished one is not reused: the next call starts afresh. The
// latch is stored before _runEnrolment starts, so a call made during its first wait already finds
// it.
QCoro::Task<std::optional<ApiResult>> BootScreen::_enrol()
{
    if (_enrolmentInFlight && !_enrolmentInFlight->isDone())
        return Latch<std::optional<ApiResult>>::wait(_enrolmentInFlight);
    auto done = Latch<std::optional<ApiResult>>::create();
    _enrolmentInFlight = done;
    _runEnrolment(QPointer<BootScreen>(this), done);
    return Latch<std::optional<ApiResult>>::wait(done);
}

QCoro::Task<> BootScreen::_runEnrolment(QPointer<BootScreen> self,
                                        std::shared_ptr<Latch<std::optional<ApiResult>>> done)
{
    try {
        if (!self)
            throw BootScreenGone();
        const std::optional<WebviewCredentials> credentials
            = co_await self->gate().readWebviewCredentials();
        if (!credentials) {
            // Having no web credentials is a normal answer, not a failure: waiters get an empty
            // result, which _refreshOfflineData turns into a request to sign in.
            done->complete(std::optional<ApiResult>());
            co_return;
        }
        if (!self)
            throw BootScreenGone();
        const HandsetIdentity identity = self->_identity();
        const std::shared_ptr<CorvessenApi> api = self->_handsetApi;
        const QString handsetId = co_await identity.handsetId();
        const ApiResult result
            = co_await api->enrol(credentials->csrfToken, handsetId, credentials->sessionId);
        // Only an accepted answer clears the flag. After a refusal or an error it stays set, so a
        // later background sync can try again.
        if (self && result.outcome == UploadOutcome::accepted)
            self->_enrolmentWanted = false;
        done->complete(std::optional<ApiResult>(result));
    } catch (...) {
        done->fail(std::current_exception());
    }
}

// True means this call's enrolment was accepted, or the flag was cleared while the stores opened,
// which is taken as another caller's success. Standard exceptions are logged and become false, so
// callers only have to branch.
QCoro::Task<bool> BootScreen::_enrolForSignedInPerson()
{
    if (!_enrolmentWanted || !_webSessionReady)
        co_return false;
    try {
        co_await _offlineStores();
        // Another caller may have enrolled this person meanwhile.
        if (!_enrolmentWanted)
            co_return true;
        const std::optional<ApiResult> result = co_await _enrol();
        co_return result && result->outcome == UploadOutcome::accepted;
    } catch (const std::exception &error) {
        syncLog(QStringLiteral("enrolment after sign-in failed: ") + errorText(error));
        co_return false;
    }
}

QCoro::Task<> BootScreen::_syncInBackground(QString reason)
{
    if (!_ready || _accountDeleted || _syncRunning) {
        const QString why = !_ready ? QStringLiteral("not ready")
            : _accountDeleted       ? QStringLiteral("account deleted")
                                    : QStringLiteral("already running");
        syncLog(reason + QStringLiteral(" skipped (") + why + u')');
        co_return;
    }
    // Taken before the first wait: a second sync raised meanwhile stops at
    // the guard above.
    _syncRunning = true;
    QPointer<BootScreen> self(this);
    try {
        const HandsetUse use = co_await _handsetUse();
        if (!self)
            co_return;
        // Stops only when there is neither a credential nor a wish to enrol. With none and
        // _enrolmentWanted set it goes on to enrol; with drainOnly it goes on to sync, since
        // queued records may still be sent.
        if (use == HandsetUse::none && !_enrolmentWanted) {
            syncLog(reason + QStringLiteral(" skipped (not enrolled)"));
            // A return while the screen lives has to clear the flag first; otherwise later
            // background syncs would be skipped as already running.
            _syncRunning = false;
            co_return;
        }
        bool usable = use != HandsetUse::none;
        if (!usable)
            usable = co_await _enrolForSignedInPerson();
        if (!self)
            co_return;
        if (!usable) {
            syncLog(reason + QStringLiteral(" skipped (not enrolled)"));
            _syncRunning = false;
            _loadOfflineStatus();
            co_return;
        }
        if (!self)
            co_return;
        syncLog(reason + QStringLiteral(" running"));
        const std::optional<QString> message = co_await _syncNow(false);
        syncLog(reason + QStringLiteral(" done")
                + (message ? QStringLiteral(": ") + *message : QString()));
    } catch (const std::exception &error) {
        syncLog(reason + QStringLiteral(" failed: ") + errorText(error));
    }
    if (!self)
        co_return;
    _syncRunning = false;
    _loadOfflineStatus();
}

QCoro::Task<std::optional<QString>> BootScreen::_syncNow(bool force)
{
    QPointer<BootScreen> self(this);
    // The failure is held instead of leaving at once, so the current pre-start is configured again
    // after a failed sync as after a good one. The caller still gets the exception at the end.
    std::exception_ptr failure;
    std::optional<QString> message;
    try {
        message = co_await _runSyncNow(force);
    } catch (...) {
        failure = std::current_exception();
    }
    // The tracker follows what the sync made of the credential.
    if (self)
        _configureCurrentPrestart();
    if (failure)
        std::rethrow_exception(failure);
    co_return message;
}

// Returns text only where there is something to tell the person. No value covers an ordinary
// success, a missing credential and a drain that did not finish.
QCoro::Task<std::optional<QString>> BootScreen::_runSyncNow(bool force)
{
    QPointer<BootScreen> self(this);
    const OfflineStores stores = co_await _offlineStores();
    HandsetUse use = co_await _handsetUse();
    if (!self || use == HandsetUse::none)
        co_return std::nullopt;
    const int generation = _offlineGeneration;
    // Built once and reused by later syncs, so the generation in its callback is the one at
    // building. Built at generation 2, the callback answers false once the counter reads 3, or
    // once the screen is gone.
    if (!_offlineCoordinator) {
        if (!_reachability)
            _reachability = std::make_shared<Reachability>(m_config.platformOrigin());
        auto sync = std::make_shared<SyncService>(
            ServerCapabilities::current(), _handsetApi, stores.cache, stores.queue,
            [self, generation] { return self && self->_offlineGeneration == generation; });
        auto drain = std::make_shared<QueueDrain>(_handsetApi, stores.queue, _prestartPhotosFolder);
        _offlineCoordinator = std::make_shared<OfflineCoordinator>(_reachability, sync, drain);
    }
    // A local share keeps the coordinator alive over the waits below, even if the member is reset
    // meanwhile.
    const std::shared_ptr<OfflineCoordinator> coordinator = _offlineCoordinator;
    if (use == HandsetUse::drainOnly) {
        // Receipts first: a row the retiring credential staged online is
        // settled before the drain may give its credential up.
        if (_onlinePrestartApi) {
            const std::shared_ptr<Reachability> reachability = _reachability;
            const ReachabilityResult reach = co_await reachability->check(force);
            if (!self)
                co_return std::nullopt;
            if (reach.reachable == Reachable::yes)
                co_await _settleOnlineReceipts(stores.queue);
            if (!self)
                co_return std::nullopt;
        }
        const QString reason
            = QStringLiteral("This device can no longer send it: it was saved under an "
                             "earlier sign-in or set-up, which ")
            + brandName() + QStringLiteral(" no longer accepts.");
        const bool drained = co_await drainRetiringCredential(coordinator, reason, force,
                                                              _identity(), stores.queue);
        if (!self || !drained)
            co_return std::nullopt;
        // Draining can change what the credential is good for, so it is read again. Unless it is
        // now full, the signed-in person has to be enrolled before the ordinary run below; if that
        // doesn't succeed, this sync ends without a message.
        use = co_await _handsetUse();
        if (!self)
            co_return std::nullopt;
        if (use != HandsetUse::full) {
            const bool enrolled = co_await _enrolForSignedInPerson();
            if (!self || !enrolled)
                co_return std::nullopt;
        }
    }
    const OfflineReport report = co_await coordinator->run(force);
    if (self && report.reachable == Reachable::yes)
        co_await _settleOnlineReceipts(stores.queue);
    // Checked ahead of the sync status, so a retired device gets this text even when the report
    // also holds a sync result.
    if (report.deviceRevoked)
        co_return QStringLiteral(
            "This device has been retired. Saved records are retained on this device.");
    if (!report.sync)
        co_return std::nullopt;
    switch (report.sync->status) {
    case SyncStatus::needsEnrolment:
        co_return QStringLiteral("Sign in to ") + brandName()
            + QStringLiteral(" again, then retry.");
    case SyncStatus::offline:
        co_return QStringLiteral("No connection. Showing what is already on this device.");
    case SyncStatus::failed: {
        const std::optional<QString> message = report.sync->message;
        co_return message;
    }
    default:
        co_return std::nullopt;
    }
}

// Gets to a full credential first, then forces a sync. Full syncs at once, none enrols and then
// syncs, and drainOnly runs a sync that may drain and enrol by itself before the credential is
// read again.
QCoro::Task<std::optional<QString>> BootScreen::_refreshOfflineData()
{
    QPointer<BootScreen> self(this);
    co_await _offlineStores();
    HandsetUse use = co_await _handsetUse();
    if (!self)
        co_return std::nullopt;
    if (use == HandsetUse::drainOnly) {
        const std::optional<QString> message = co_await _syncNow(true);
        use = co_await _handsetUse();
        if (!self)
            co_return std::nullopt;
        // Still drainOnly after a forced sync means the earlier credential has not been given up,
        // so no enrolment is started here. The sync's own text is preferred to the general one. A
        // result of none falls through to the enrolment below.
        if (use == HandsetUse::drainOnly)
            co_return message.value_or(QStringLiteral(
                "Pre-starts saved on this device before you signed in are still being sent. "
                "Try again once they have gone."));
        if (use == HandsetUse::full)
            co_return co_await _syncNow(true);
    }
    if (use == HandsetUse::full)
        co_return co_await _syncNow(true);
    // An enrolment that ended while the credential was read stored this
    // person's: read it again rather than enrol twice.
    if (_enrolmentInFlight && _enrolmentInFlight->isDone()) {
        use = co_await _handsetUse();
        if (!self)
            co_return std::nullopt;
        if (use == HandsetUse::full)
            co_return co_await _syncNow(true);
    }
    const std::optional<ApiResult> enrolled = co_await _enrol();
    if (!self)
        co_return std::nullopt;
    if (!enrolled)
        co_return QStringLiteral("Sign in to ") + brandName()
            + QStringLiteral(" first, then open this again.");
    if (enrolled->outcome == UploadOutcome::accepted)
        co_return co_await _syncNow(true);
    co_return QStringLiteral("Could not set this device up for offline use. ")
        + enrolled->describe();
}

// The store reads follow the last wait and fill a local status, which replaces the shown one in a
// single setState. If a read throws, the earlier counts stay in place.
QCoro::Task<> BootScreen::_loadOfflineStatus()
{
    QPointer<BootScreen> self(this);
    try {
        const OfflineStores stores = co_await _offlineStores();
        if (!self)
            co_return;
        OfflineStatus status;
        const std::optional<SyncMetaRow> meta = stores.cache->meta();
        status.assetCount = int(stores.cache->searchAssets(QString()).size());
        status.pendingCount = stores.queue->pendingCount();
        const QueueUiSummary summary = stores.queue->uiSummary();
        status.waitingCount = summary.waiting;
        status.awaitingConfirmationCount = summary.awaitingConfirmation;
        status.notAcceptedCount = summary.notAccepted;
        if (meta)
            status.lastSyncAt = meta->lastSyncAt;
        setState([&] { _offlineStatus = status; });
    } catch (const std::exception &error) {
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-BOOT] offline status unavailable: ") + errorText(error));
    }
}

// Waits for the running enrolment to end before retiring the credential; retiring first would let
// that enrolment store one afterwards.
QCoro::Task<>
BootScreen::_retireAfterEnrolment(std::shared_ptr<Latch<std::optional<ApiResult>>> running)
{
    QPointer<BootScreen> self(this);
    try {
        co_await Latch<std::optional<ApiResult>>::wait(running);
    } catch (const std::exception &) {
        // Failed or not, the earlier person's credential still goes.
    }
    if (self)
        co_await _retirePersonalCredential();
}
