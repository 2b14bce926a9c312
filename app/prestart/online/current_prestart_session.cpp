/*
 * Finds the asset session the operator is in, follows it over a live socket and signs out of it. A
 * discovery asks the API for the session, then connectLive opens the socket whose messages replace
 * m_state; when the socket drops or goes quiet, a reconnect timer starts discovery again, and a
 * poll covers other times without live status. Results of awaited calls count only while the
 * counters they started with still match: m_generation for discovery and sockets,
 * m_scopeGeneration for the configuration, m_sessionGeneration for the followed session.
 * Refreshing does nothing until configure has supplied an API.
 */
#include "app/prestart/online/current_prestart_session.h"
#include "app/prestart/online/online_prestart_api_p.h"
#include "toolkit/foundation/live_stream_rules.h"

#include <QPointer>

#include <cmath>

namespace {

bool sameSession(const OnlinePrestartCurrentSession &a, const OnlinePrestartCurrentSession &b)
{
    return a.assetId == b.assetId && a.historyId == b.historyId && a.clientUuid == b.clientUuid;
}

} // namespace

CurrentPrestartSession::CurrentPrestartSession(std::shared_ptr<OnlinePrestartClock> clock,
                                               OnlinePrestartRandom random, Connector connect,
                                               QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_random(std::move(random))
    , m_connect(std::move(connect))
{ }

CurrentPrestartSession::~CurrentPrestartSession()
{
    dispose();
}

bool CurrentPrestartSession::finished(const OnlinePrestartState &state)
{
    return state.preStartStatus == u"3"
        || (state.signedOut
            && (state.status == u"IMMOBILISED_PRE_START_DONE" || !state.requiresLiveConfirmation));
}

// An open socket is not yet live: m_stale stays true until onMessage accepts a first status on it.
bool CurrentPrestartSession::live() const
{
    return !m_disposed && m_active && configured() && m_connected && !m_stale;
}

bool CurrentPrestartSession::matches(const OnlinePrestartState &state) const
{
    return m_current && state.assetId == m_current->assetId
        && state.historyId == m_current->historyId && state.clientUuid == m_current->clientUuid;
}

// Needs a live status of exactly the followed session, with no discovery and no earlier sign-out
// open. A sign-out that already got its reply still blocks here until m_signOutPending clears.
bool CurrentPrestartSession::canSignOut() const
{
    return live() && !m_refreshing && !m_signOutRunning && !m_signOutPending && m_state
        && matches(*m_state) && (m_state->canSignOut || m_state->canAbandon)
        && m_state->supportsGuardedSignout;
}

void CurrentPrestartSession::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void CurrentPrestartSession::configure(std::shared_ptr<OnlinePrestartApi> api, QVariant scope,
                                       QJsonObject identity, PinSessionReader readPinSession)
{
    if (m_disposed)
        return;
    m_readPinSession = std::move(readPinSession);
    if (api == m_api && scope == m_scope && identity == m_identity)
        return;
    reset();
    m_api = std::move(api);
    m_identity = std::move(identity);
    m_scope = std::move(scope);
    notify();
    if (m_active)
        startRefresh(true);
}

void CurrentPrestartSession::clear()
{
    if (m_disposed)
        return;
    reset();
    m_api.reset();
    m_identity = {};
    m_scope = {};
    notify();
}

// Raises the counters so that discoveries, sockets and sign-outs begun under the old configuration
// no longer count. m_refused is left alone; the manual refresh that configure or resume starts
// clears it.
void CurrentPrestartSession::reset()
{
    ++m_generation;
    ++m_scopeGeneration;
    m_ended.reset();
    m_refreshing.reset();
    m_pollTimer.reset();
    forgetCurrent();
    m_unsupported = false;
    m_statusMessage.reset();
    m_discoveredServerTime.reset();
    m_discoveredAt.reset();
}

void CurrentPrestartSession::forgetCurrent()
{
    closeSocket();
    m_current.reset();
    m_state.reset();
    m_lastObservedAt.reset();
    m_signOutPending = false;
    m_signOutUnconfirmed = false;
    m_signOutRunning = false;
    ++m_sessionGeneration;
}

// Also drops a waiting reconnect, so scheduleReconnect has to come after this call, not before.
void CurrentPrestartSession::closeSocket()
{
    m_connected = false;
    m_stale = true;
    m_freshnessTimer.reset();
    m_reconnectTimer.reset();
    m_live.drop();
}

// --- Discovery ---

QCoro::Task<> CurrentPrestartSession::refresh()
{
    startRefresh(true);
    if (const std::shared_ptr<Latch<>> running = m_refreshing)
        co_await Latch<>::wait(running);
}

void CurrentPrestartSession::startRefresh(bool manual)
{
    if (m_disposed || !m_active || !configured())
        return;
    // After a 404 or a refused sign-in the timers no longer ask; a manual refresh lifts the two
    // flags.
    if (!manual && (m_unsupported || m_refused))
        return;
    if (m_refreshing)
        return;
    if (manual) {
        m_unsupported = false;
        m_refused = false;
    }
    auto done = Latch<>::create();
    // Set before runDiscovery because a QCoro task starts running at the call and compares this
    // latch when it ends.
    m_refreshing = done;
    notify();
    runDiscovery(m_generation, done);
}

QCoro::Task<> CurrentPrestartSession::runDiscovery(int generation, std::shared_ptr<Latch<>> done)
{
    QPointer<CurrentPrestartSession> self(this);
    co_await discover(generation);
    // Completed before the checks below, so callers waiting in refresh are released even when this
    // run was overtaken by suspend, reset or the destruction of the object.
    done->complete();
    if (!self || generation != m_generation || !m_active || !configured() || m_refreshing != done)
        co_return;
    m_refreshing.reset();
    armPoll();
    notify();
}

QCoro::Task<> CurrentPrestartSession::discover(int generation)
{
    QPointer<CurrentPrestartSession> self(this);
    const std::shared_ptr<OnlinePrestartApi> api = m_api;
    std::optional<OnlinePrestartCurrentSessionSnapshot> snapshot;
    std::exception_ptr failure;
    try {
        snapshot = co_await api->currentSession(m_identity);
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the failure is looked at, so an outdated error cannot forget or mark the
    // session that replaced it.
    if (!self || generation != m_generation)
        co_return;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const OnlinePrestartException &error) {
            if (error.statusCode == 404) {
                m_unsupported = true;
                forgetCurrent();
            } else if (error.statusCode == 401 || error.statusCode == 403) {
                forgetCurrent();
                m_refused = true;
                m_statusMessage = QStringLiteral("Sign in again to check your current pre-start.");
            } else {
                // Other failures keep the session on show but no longer live, and a later
                // discovery may still confirm it.
                m_stale = true;
                m_statusMessage = QStringLiteral("Current pre-start status is unavailable.");
            }
        } catch (...) {
            m_stale = true;
            m_statusMessage = QStringLiteral("Current pre-start status is unavailable.");
        }
        co_return;
    }
    m_statusMessage.reset();
    m_discoveredServerTime = snapshot->serverTime;
    m_discoveredAt = m_clock->elapsed();
    if (!snapshot->session || !snapshot->session->canOpen) {
        forgetCurrent();
        co_return;
    }
    const OnlinePrestartCurrentSession &session = *snapshot->session;
    const OnlinePrestartState &state = *snapshot->state;
    const bool stateOfSession = state.assetId == session.assetId
        && state.historyId == session.historyId && state.clientUuid == session.clientUuid;
    // Should the API still list a session whose end the live status has already shown, m_ended
    // keeps it from being taken up again.
    const bool endedBefore = m_ended && m_ended->historyId == session.historyId
        && m_ended->clientUuid == session.clientUuid;
    if (endedBefore || (stateOfSession && finished(state))) {
        m_ended = Ended {session.clientUuid, session.historyId};
        forgetCurrent();
        co_return;
    }
    if (!stateOfSession) {
        m_stale = true;
        m_statusMessage = QStringLiteral("Current pre-start status is unavailable.");
        co_return;
    }
    // The old socket belongs to another asset session, so it closes before m_current changes.
    // Observation times start afresh, else an earlier time from the new session would be dropped
    // as outdated.
    if (!m_current || !sameSession(*m_current, session)) {
        closeSocket();
        m_current = session;
        m_state = state;
        m_lastObservedAt.reset();
        m_signOutPending = false;
        m_signOutUnconfirmed = false;
        ++m_sessionGeneration;
    } else {
        m_current = session;
        // A state already held is kept, as it may come from the socket and be newer than this
        // reply.
        if (!m_state)
            m_state = state;
    }
    if (!m_connected)
        co_await connectLive(generation);
}

void CurrentPrestartSession::armPoll()
{
    m_pollTimer.reset();
    // No poll while live, nor while a reconnect is waiting, since that starts a discovery itself.
    if (m_disposed || !m_active || !configured() || m_unsupported || m_refused || live()
        || m_reconnectTimer)
        return;
    m_pollTimer = m_clock->start(kPoll, [this] {
        if (!live())
            startRefresh(false);
    });
}

// --- The live status ---

QCoro::Task<> CurrentPrestartSession::connectLive(int generation)
{
    if (generation != m_generation || !m_current)
        co_return;
    const int socketGeneration = m_live.begin();
    const int session = m_sessionGeneration;
    QPointer<CurrentPrestartSession> self(this);
    const Connector connect = m_connect ? m_connect : clientConnector(m_api);
    const qint64 assetId = m_current->assetId;
    std::unique_ptr<OnlinePrestartSocket> socket;
    std::exception_ptr failure;
    try {
        socket = co_await connect(assetId, m_identity);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool stillCurrent = self && generation == m_generation && m_live.current(socketGeneration)
        && session == m_sessionGeneration;
    // A socket that opened too late has no watcher yet, so it is closed here; keeping it would
    // follow a session that was replaced or forgotten.
    if (!failure && !stillCurrent) {
        socket->close();
        co_return;
    }
    if (failure) {
        if (self && generation == m_generation && m_live.current(socketGeneration)) {
            m_connected = false;
            m_stale = true;
            scheduleReconnect();
        }
        co_return;
    }
    m_connected = true;
    m_live.watch(
        std::move(socket),
        [this, generation, socketGeneration](const QJsonObject &message) {
            onMessage(message, generation, socketGeneration);
        },
        [this, generation, socketGeneration] { disconnectLive(generation, socketGeneration); });
    // Started before the first message, so a socket that opens but sends nothing usable is given
    // up after 45 s.
    armFreshness();
}

void CurrentPrestartSession::onMessage(const QJsonObject &message, int generation, int socket)
{
    if (generation != m_generation || !m_live.current(socket))
        return;
    try {
        const std::optional<OnlinePrestartState> read = liveStateFrom(message);
        if (!read)
            return;
        const OnlinePrestartState &state = *read;
        if (!matches(state)) {
            closeSocket();
            m_statusMessage
                = QStringLiteral("Your asset session changed. Checking current status\u2026");
            startRefresh(false);
            notify();
            return;
        }
        if (!state.observedAt)
            throw OnlinePrestartFormatException(QString());
        if (m_lastObservedAt && *state.observedAt < *m_lastObservedAt)
            return;
        if (m_discoveredServerTime && m_discoveredAt) {
            // Server time found by discovery, moved on by the local elapsed time. Found at
            // 10:00:00 and read 60 s later gives 10:01:00: a status observed at 10:00:20 is 40 s
            // off and passes, one at 10:00:10 is 50 s off and is ignored. Ignored ones do not
            // restart the freshness timer, so a socket sending nothing else is dropped.
            const QDateTime expected
                = m_discoveredServerTime->addMSecs((m_clock->elapsed() - *m_discoveredAt).count());
            if (std::abs(expected.msecsTo(*state.observedAt)) > kFreshness.count() * 1000)
                return;
        }
        m_state = state;
        m_lastObservedAt = state.observedAt;
        m_stale = false;
        m_statusMessage.reset();
        m_reconnectAttempts = 0;
        if (m_signOutPending && !m_signOutRunning
            && signOutWaitOver(state, m_signOutRequestedAt, m_clock->now())) {
            m_signOutPending = false;
            m_signOutUnconfirmed = false;
        }
        armFreshness();
        if (finished(state)) {
            // m_ended is filled before forgetCurrent clears m_current. The new generation discards
            // a running discovery that could bring the session back, and the reconnect is set last
            // because forgetCurrent cancels it. That reconnect looks for the next session.
            m_ended = Ended {m_current->clientUuid, m_current->historyId};
            ++m_generation;
            m_refreshing.reset();
            forgetCurrent();
            scheduleReconnect();
        }
        notify();
    } catch (const OnlinePrestartFormatException &) {
        // The socket stays open and the next accepted status repairs this. The freshness timer was
        // not restarted, so unreadable messages alone end in a reconnect.
        m_stale = true;
        m_statusMessage
            = QStringLiteral("The platform sent an unreadable current pre-start status.");
        notify();
    }
}

void CurrentPrestartSession::armFreshness()
{
    const int generation = m_generation;
    const int socket = m_live.generation();
    m_freshnessTimer = m_clock->start(
        kFreshness, [this, generation, socket] { disconnectLive(generation, socket); });
}

void CurrentPrestartSession::disconnectLive(int generation, int socket)
{
    if (generation != m_generation || !m_live.current(socket))
        return;
    closeSocket();
    scheduleReconnect();
    notify();
}

void CurrentPrestartSession::scheduleReconnect()
{
    m_reconnectTimer.reset();
    m_pollTimer.reset();
    if (m_disposed || !m_active || !configured() || m_unsupported || m_refused)
        return;
    // The count passed is the one before the increment: 0 for the first try, then 1, 2 and so on,
    // until an accepted status sets it back to 0.
    const auto delay = liveStreamReconnectDelay(m_reconnectAttempts++, m_random);
    m_reconnectTimer = m_clock->start(delay, [this] {
        // Cleared first, as armPoll sets no poll while this pointer is held.
        m_reconnectTimer.reset();
        startRefresh(false);
    });
}

// --- Lifecycle ---

void CurrentPrestartSession::suspend()
{
    if (m_disposed || !m_active)
        return;
    m_active = false;
    // m_scopeGeneration stays as it is, so a sign-out under way still counts when its reply
    // arrives while suspended. m_current and m_state stay too, only no longer live.
    ++m_generation;
    m_refreshing.reset();
    m_pollTimer.reset();
    closeSocket();
    notify();
}

QCoro::Task<> CurrentPrestartSession::resume()
{
    if (m_disposed)
        co_return;
    m_active = true;
    co_await refresh();
}

void CurrentPrestartSession::dispose()
{
    if (m_disposed)
        return;
    reset();
    m_disposed = true;
    disconnect(this, &CurrentPrestartSession::changed, nullptr, nullptr);
}

// --- Signing out ---

QCoro::Task<OnlinePrestartState> CurrentPrestartSession::signOut(std::optional<QString> pin)
{
    if (!canSignOut())
        throw OnlinePrestartException(
            QStringLiteral("Fresh live confirmation is required before signing out."));
    const int scope = m_scopeGeneration;
    // Gives this attempt its own number; forgetting or replacing the session changes it, and the
    // reply then no longer decides whether the sign-out is pending or unconfirmed.
    const int session = ++m_sessionGeneration;
    const OnlinePrestartCurrentSession followed = *m_current;
    const bool abandon = m_state->canAbandon;
    const std::shared_ptr<OnlinePrestartApi> api = m_api;
    QJsonObject identity = m_identity;
    // Only a copy of the identity gets the secret. A typed PIN goes before the kept PIN session,
    // and user mode adds neither.
    if (!online_prestart_api::userMode(identity)) {
        if (pin) {
            identity.insert(QStringLiteral("pin"), *pin);
        } else if (m_readPinSession) {
            const std::optional<QString> kept = m_readPinSession();
            if (kept && !kept->isEmpty())
                identity.insert(QStringLiteral("pin_session"), *kept);
        }
    }
    // Running covers the request itself; pending outlasts a successful reply until a live status
    // passes signOutWaitOver.
    m_signOutRunning = true;
    m_signOutPending = true;
    m_signOutRequestedAt = m_clock->now();
    m_signOutUnconfirmed = false;
    m_statusMessage.reset();
    notify();

    QPointer<CurrentPrestartSession> self(this);
    std::exception_ptr failure;
    std::optional<OnlinePrestartState> replied;
    const auto stillCurrent = [&] {
        return self && !m_disposed && scope == m_scopeGeneration && session == m_sessionGeneration
            && m_current && sameSession(*m_current, followed);
    };
    try {
        const OnlinePrestartState reply
            = co_await api->signOutAsset(followed.assetId, identity, abandon, followed.historyId);
        if (stillCurrent() && !matches(reply))
            throw OnlinePrestartException(
                QStringLiteral("Sign-out response did not match this asset session."), std::nullopt,
                std::nullopt, true);
        replied = reply;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && stillCurrent()) {
        const OnlinePrestartException *error = nullptr;
        try {
            std::rethrow_exception(failure);
        } catch (const OnlinePrestartException &prestart) {
            error = &prestart;
        } catch (...) { }
        // An unknown exception, or one with mutation set, may mean the platform did sign out, so
        // pending stays and canSignOut blocks a second request. Other errors clear pending and
        // allow another try.
        const bool uncertain = !error || error->mutation;
        m_signOutUnconfirmed = uncertain;
        m_signOutPending = uncertain;
        m_statusMessage = error
            ? error->message()
            : QStringLiteral("Sign-out was not confirmed. Wait for live status.");
    }
    if (!failure && stillCurrent())
        m_signOutUnconfirmed = false;
    if (self && !m_disposed && scope == m_scopeGeneration && m_current
        && sameSession(*m_current, followed)) {
        m_signOutRunning = false;
        notify();
    }
    // Thrown even when the session changed meanwhile, so the caller learns how its own request
    // ended.
    if (failure)
        std::rethrow_exception(failure);
    co_return *replied;
}
