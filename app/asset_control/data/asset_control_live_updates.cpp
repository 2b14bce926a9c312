/*
 * Turns three sources of signals, a periodic timer, a change stream and resumption, into coalesced
 * refreshes, and reopens the stream when it is lost. Signals go through one pending reason and one
 * short timer into a flush that checks the account around the refresh callback. The coroutines
 * hold only a weak pointer to the object and compare run and attempt counters after they wait, so
 * a pause, a restart or destruction makes older ones drop out. Session and account failures stop
 * the run; others leave it going.
 */
#include "app/asset_control/data/asset_control_live_updates.h"

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_socket.h"
#include "toolkit/foundation/poll_wait.h"

#include <QElapsedTimer>

#include <cmath>

namespace {

// How long a new connection waits for the old one to close, and how often
// it looks.
constexpr std::chrono::milliseconds kCloseWait {2000};
constexpr std::chrono::milliseconds kClosePoll {20};

// Accepts whole numbers however they are written: 7 and 7.0 pass, 7.5 and 0 do not, and neither
// does the string "7".
bool isRecordId(const QJsonValue &value)
{
    const double number = value.toDouble();
    return value.isDouble() && std::floor(number) == number && number >= 1
        && number <= 2147483647.0;
}

// The weak pointer is tested again after the wait because the socket may be destroyed while it
// closes.
QCoro::Task<void> closeAndDelete(QPointer<LiveMapSocket> socket)
{
    if (socket)
        co_await socket->close();
    if (socket)
        socket->deleteLater();
}

} // namespace

// One unknown ancestor key or bad id rejects the whole message, but no ancestor is required: an
// empty object passes.
bool isAssetControlStructureChange(const QJsonObject &message)
{
    static const QStringList entities {QStringLiteral("client"), QStringLiteral("customer"),
                                       QStringLiteral("site"), QStringLiteral("asset")};
    static const QStringList actions {QStringLiteral("create"), QStringLiteral("update"),
                                      QStringLiteral("move"), QStringLiteral("delete")};
    static const QStringList ancestorKeys {QStringLiteral("client"), QStringLiteral("customer"),
                                           QStringLiteral("site")};
    const QJsonValue ancestors = message.value(u"ancestors");
    if (!entities.contains(message.value(u"entity").toString())
        || !actions.contains(message.value(u"action").toString())
        || !isRecordId(message.value(u"id")) || !ancestors.isObject())
        return false;
    const QJsonObject entries = ancestors.toObject();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (!ancestorKeys.contains(entry.key()) || !isRecordId(entry.value()))
            return false;
    }
    return true;
}

// The back-off is built from m_timing, not from the parameter, which has been moved from by then.
// This relies on m_timing being declared before m_backoff.
AssetControlLiveUpdates::AssetControlLiveUpdates(LiveMapApi *api, AccountCheck verifyAccount,
                                                 Refresh refresh, Failure onFailure, Timing timing,
                                                 QObject *parent)
    : ChangeNotifier(parent)
    , m_api(api)
    , m_verifyAccount(std::move(verifyAccount))
    , m_refresh(std::move(refresh))
    , m_onFailure(std::move(onFailure))
    , m_timing(std::move(timing))
    , m_backoff(m_timing.reconnectDelay, m_timing.stableStream)
{ }

AssetControlLiveUpdates::~AssetControlLiveUpdates()
{
    dispose();
}

// True only for the run that took this number. Being running again is not enough: after a pause
// and a new start, work left from the earlier run must still stop.
bool AssetControlLiveUpdates::_runCurrent(quint64 generation) const
{
    return m_running && !m_disposed && m_generation == generation;
}

QCoro::Task<void> AssetControlLiveUpdates::start(bool resumed)
{
    if (m_running || m_disposed)
        co_return;
    m_running = true;
    m_backoff.reset();
    const quint64 generation = ++m_generation;
    // The periodic timer runs independently of the stream, so refreshes continue while the
    // connection is down or being retried.
    m_periodic = std::make_unique<QTimer>();
    m_periodic->setInterval(m_timing.feed);
    connect(m_periodic.get(), &QTimer::timeout, this,
            [this] { _queueRefresh(AssetControlLiveRefreshReason::periodic); });
    m_periodic->start();
    if (resumed)
        _queueRefresh(AssetControlLiveRefreshReason::resumed);
    co_await _open(this, generation);
}

void AssetControlLiveUpdates::pause()
{
    if (m_disposed)
        return;
    m_running = false;
    // Raising both counters makes suspended coroutines of this run give up at their next check.
    // m_refreshing stays as it is, because the flush that set it also clears it.
    ++m_generation;
    ++m_attempt;
    m_periodic.reset();
    m_coalescing.reset();
    m_reconnect.reset();
    m_pending.reset();
    _closeConnection();
    _setConnected(false);
}

void AssetControlLiveUpdates::dispose()
{
    if (m_disposed)
        return;
    // Its owner disposes of it as it goes itself (from a destructor, with
    // the screen that listens half gone): the last change reaches no one.
    QObject::disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
    // Must come before the flag is set: pause() does nothing on a disposed object and would leave
    // the timers and socket alive.
    pause();
    m_disposed = true;
}

// Static, with a weak pointer, because the frame can outlive the object; self is tested again
// after each wait that precedes its use.
QCoro::Task<void> AssetControlLiveUpdates::_open(QPointer<AssetControlLiveUpdates> self,
                                                 quint64 generation)
{
    if (!self || !self->_runCurrent(generation))
        co_return;
    const quint64 attempt = ++self->m_attempt;
    // Kept for after the try block, because a catch handler cannot co_await and the cleanup has
    // to.
    std::exception_ptr failure;
    std::unique_ptr<LiveMapSocket> socket;
    try {
        // A new connection never overlaps the close of an old one.
        while (self && !self->m_closing.isEmpty()) {
            QPointer<LiveMapSocket> closing = self->m_closing.takeFirst();
            // Polled rather than awaited on the socket's destruction: the
            // wait must also end as soon as this object goes, or a frame
            // would be left waiting when the event loop stops.
            QElapsedTimer waited;
            waited.start();
            while (self && closing && waited.elapsed() < kCloseWait.count())
                co_await waitUnlessGone(kClosePoll, self.data());
        }
        if (!self || !self->_runCurrent(generation))
            co_return;
        // A copy in this frame keeps the callback and its captures alive if the object goes while
        // the check is suspended.
        AccountCheck check = self->m_verifyAccount;
        co_await check();
        if (!self || !self->_runCurrent(generation) || !self->m_api)
            co_return;
        QPointer<LiveMapApi> api = self->m_api;
        socket = co_await api->connectAssetControlChanges();
        // The new socket is still owned by this frame, so an outdated attempt has to close it
        // here.
        if (!self || !self->_runCurrent(generation) || self->m_attempt != attempt) {
            co_await socket->close();
            co_return;
        }
        // The account may have changed while connecting, so it is checked again before the socket
        // is adopted.
        co_await check();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (socket)
            co_await socket->close();
        co_await _failed(self, generation, attempt, failure);
        co_return;
    }
    if (!self || self->m_disposed || !self->_runCurrent(generation) || self->m_attempt != attempt) {
        co_await socket->close();
        co_return;
    }
    self->m_socket = std::move(socket);
    self->_watch(generation, attempt);
    self->m_backoff.opened();
    self->_setConnected(true);
    // The first connection closes no gap and asks for no refresh. The flag survives pause(), so
    // the first connection after a restart does ask for one.
    if (self->m_connectedBefore)
        self->_queueRefresh(AssetControlLiveRefreshReason::resumed);
    self->m_connectedBefore = true;
}

void AssetControlLiveUpdates::_watch(quint64 generation, quint64 attempt)
{
    QPointer<AssetControlLiveUpdates> self(this);
    const auto current = [self, generation, attempt] {
        return self && self->_runCurrent(generation) && self->m_attempt == attempt;
    };
    m_socket->messages().listen(
        this,
        [self, current](const LiveMapMessage &message) {
            if (!current())
                return;
            // Any message shows that the connection works, even one that triggers no refresh.
            self->m_backoff.messageArrived();
            if (isAssetControlStructureChange(message.object()))
                self->_queueRefresh(AssetControlLiveRefreshReason::structureChanged);
        },
        [self, generation, attempt](std::exception_ptr error) {
            _failed(self, generation, attempt, error);
        },
        [self, generation, attempt] { _failed(self, generation, attempt, nullptr); });
}

// Handles a failed attempt, a stream error and a plain close, the last with a null error.
// Whichever arrives first raises the attempt number, so a later report about the same connection
// is ignored.
QCoro::Task<void> AssetControlLiveUpdates::_failed(QPointer<AssetControlLiveUpdates> self,
                                                   quint64 generation, quint64 attempt,
                                                   std::exception_ptr error)
{
    if (!self || !self->_runCurrent(generation) || self->m_attempt != attempt)
        co_return;
    ++self->m_attempt;
    self->_closeConnection();
    self->m_backoff.lost();
    self->_setConnected(false);
    // The lost stream alone may not tell why, so the account is checked before deciding between
    // stopping and retrying.
    const std::optional<AssetControlException> classified = co_await _verifiedFailure(self, error);
    if (!self || !self->_runCurrent(generation))
        co_return;
    if (classified && (classified->sessionExpired() || classified->accountChanged())) {
        self->_stopForAccount(*classified);
        co_return;
    }
    const std::chrono::milliseconds delay = self->m_backoff.next();
    self->m_reconnect = std::make_unique<QTimer>();
    self->m_reconnect->setSingleShot(true);
    connect(self->m_reconnect.get(), &QTimer::timeout, self.data(), [self, generation] {
        if (!self)
            return;
        // The timer is still emitting and owns the running lambda, so it is deleted later.
        // Releasing it also empties m_reconnect.
        self->m_reconnect.release()->deleteLater();
        if (self->_runCurrent(generation))
            _open(self, generation);
    });
    self->m_reconnect->start(delay);
}

// A failure of the account check replaces the given error, as it decides whether to stop. The
// result is empty only if there was no error and the check passed.
QCoro::Task<std::optional<AssetControlException>>
AssetControlLiveUpdates::_verifiedFailure(QPointer<AssetControlLiveUpdates> self,
                                          std::exception_ptr error)
{
    std::exception_ptr reported = error;
    try {
        if (self) {
            AccountCheck check = self->m_verifyAccount;
            co_await check();
        }
    } catch (...) {
        reported = std::current_exception();
    }
    if (!reported)
        co_return std::nullopt;
    try {
        std::rethrow_exception(reported);
    } catch (const AssetControlException &failure) {
        co_return failure;
    } catch (const LiveMapException &failure) {
        co_return AssetControlException(
            failure.message(),
            {.sessionExpired = failure.sessionExpired(), .statusCode = failure.statusCode()});
    } catch (...) {
        co_return AssetControlException(
            QStringLiteral("Could not refresh Asset Control. Retrying automatically."));
    }
}

void AssetControlLiveUpdates::_stopForAccount(const AssetControlException &error)
{
    // Paused first, so the callback finds the run already stopped. Pausing notifies listeners,
    // which may dispose of this object, hence the test that follows.
    pause();
    if (!m_disposed && m_onFailure)
        m_onFailure(error);
}

void AssetControlLiveUpdates::_queueRefresh(AssetControlLiveRefreshReason reason)
{
    if (!m_running || m_disposed)
        return;
    // A lower enumerator is more urgent: a pending periodic gives way to structureChanged, and a
    // later resumed leaves that in place.
    if (!m_pending || reason < *m_pending)
        m_pending = reason;
    _startCoalescing();
}

void AssetControlLiveUpdates::_startCoalescing()
{
    // Later signals do not restart the timer. With the default 300 ms, signals at 0 and 250 ms
    // both flush at 300, so a steady flow cannot postpone the refresh.
    if (m_coalescing)
        return;
    m_coalescing = std::make_unique<QTimer>();
    m_coalescing->setSingleShot(true);
    connect(m_coalescing.get(), &QTimer::timeout, this, [this] {
        m_coalescing.release()->deleteLater();
        _flush(this);
    });
    m_coalescing->start(m_timing.coalesce);
}

QCoro::Task<void> AssetControlLiveUpdates::_flush(QPointer<AssetControlLiveUpdates> self)
{
    // If a refresh is still running, the pending reason is left alone and picked up when that
    // refresh ends.
    if (!self || !self->m_running || self->m_disposed || self->m_refreshing || !self->m_pending)
        co_return;
    // Taken before the first wait, so that signals arriving during the refresh are kept for the
    // next one.
    const AssetControlLiveRefreshReason reason = *std::exchange(self->m_pending, std::nullopt);
    const quint64 generation = self->m_generation;
    self->m_refreshing = true;
    std::exception_ptr failure;
    try {
        AccountCheck check = self->m_verifyAccount;
        co_await check();
        if (self && self->_runCurrent(generation)) {
            Refresh refresh = self->m_refresh;
            co_await refresh(reason);
            if (self && self->_runCurrent(generation))
                co_await check();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && self->_runCurrent(generation)) {
        const std::optional<AssetControlException> classified
            = co_await _verifiedFailure(self, failure);
        if (classified && self && self->_runCurrent(generation)) {
            // Only a session or account failure ends the run. Others are reported, and the next
            // signal tries again.
            if (classified->sessionExpired() || classified->accountChanged())
                self->_stopForAccount(*classified);
            else if (self->m_onFailure)
                self->m_onFailure(*classified);
        }
    }
    if (!self)
        co_return;
    // Cleared even if the run has changed meanwhile. Otherwise a pause and restart during a
    // refresh would block later flushes, and a reason queued by the new run would have no timer.
    self->m_refreshing = false;
    if (self->m_running && !self->m_disposed && self->m_pending)
        self->_startCoalescing();
}

void AssetControlLiveUpdates::_closeConnection()
{
    // Ownership passes from m_socket to closeAndDelete, while m_closing only watches: its pointer
    // turns null once the socket is destroyed, which ends the wait in _open early.
    if (!m_socket)
        return;
    m_socket->messages().cancel();
    LiveMapSocket *socket = m_socket.release();
    m_closing.append(socket);
    // Deleted once closed; the next open waits for that.
    closeAndDelete(socket);
}

void AssetControlLiveUpdates::_setConnected(bool connected)
{
    if (m_disposed || m_connected == connected)
        return;
    m_connected = connected;
    notifyListeners();
}
