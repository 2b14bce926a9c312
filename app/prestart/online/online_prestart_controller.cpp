/*
 * Drives one asset's pre-start from preparation through submission to sign-out, over requests to
 * the platform and a live status socket. prepare() fetches the preparation and then opens the
 * socket; onMessage() stores the states it accepts as live, while a state from a reply is stored
 * as stale. submit(), signOut() and resendStart() need a live state before they send, and a
 * pending submit or sign-out usually ends when a later live state confirms it. m_generation,
 * raised by prepare(), suspend() and dispose(), tells a resumed coroutine or a callback whether
 * its result still counts. A lost connection and one that falls silent both lead back to
 * reconnect().
 */
#include "app/prestart/online/online_prestart_controller.h"
#include "app/prestart/online/online_prestart_api_p.h"
#include "app/storage/ordered_json.h"
#include "toolkit/foundation/live_stream_rules.h"

#include <QJsonDocument>

#include <QPointer>

namespace {

const QString kInactive = QStringLiteral("This pre-start is no longer active.");
const QString kPending = QStringLiteral("A pre-start request is still pending.");
const QString kAnotherAsset = QStringLiteral("Pre-start returned another asset.");
const QString kFallback = QStringLiteral("Could not complete the live pre-start request.");
const QString kUnreadable
    = QStringLiteral("The platform sent an unreadable live pre-start status.");

// A 4xx other than 408 and 429: asking again the same way would not help.
bool isRefusal(const OnlinePrestartException &error)
{
    // An error without a status counts as 0, hence as no refusal. 403 gives true and ends the
    // automatic attempts in reconnect(); 408, 429, 503 or a lost connection give false and lead to
    // another one.
    const int status = error.statusCode.value_or(0);
    return status >= 400 && status <= 499 && status != 408 && status != 429;
}

// Null for an exception of any other type. `error` must hold an exception, since rethrowing an
// empty exception_ptr is undefined; callers test for a failure first.
const OnlinePrestartException *prestartError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OnlinePrestartException &prestart) {
        return &prestart;
    } catch (...) {
        return nullptr;
    }
}

QString messageOf(const std::exception_ptr &error)
{
    const OnlinePrestartException *prestart = prestartError(error);
    return prestart ? prestart->message() : kFallback;
}

} // namespace

OnlinePrestartController::OnlinePrestartController(std::shared_ptr<OnlinePrestartApi> api,
                                                   qint64 assetId, QJsonObject identity,
                                                   Options options)
    : m_api(std::move(api))
    , m_assetId(assetId)
    , m_identity(std::move(identity))
    , m_options(std::move(options))
{
    // Connector, clock and random source are filled in here so that the methods can call them
    // untested. The two PIN session callbacks may stay empty and are tested where they are used.
    if (!m_options.connect)
        m_options.connect = clientConnector(m_api);
    if (!m_options.clock)
        m_options.clock = OnlinePrestartClock::system();
    if (!m_options.random)
        m_options.random = systemRandom();
}

OnlinePrestartController::~OnlinePrestartController()
{
    dispose();
}

// --- Getters ---

bool OnlinePrestartController::live() const
{
    // An open socket is not enough: m_stale stays set until onMessage() accepts a state on it.
    return !m_disposed && !m_suspended && m_connected && !m_stale && !m_sessionChanged;
}

bool OnlinePrestartController::current(int generation) const
{
    // suspend() raises the generation too, so work begun before it stays outdated after resume(),
    // when m_suspended is false again.
    return !m_disposed && !m_suspended && generation == m_generation;
}

bool OnlinePrestartController::submitReady() const
{
    return live() && !m_busy && !m_pendingCommand && !m_unconfirmedUuid && !m_receipt
        && m_preparation && m_preparation->canSubmit;
}

bool OnlinePrestartController::readyToUse() const
{
    if (!live() || m_pendingCommand || !m_state || m_state->status != u"READY_TO_USE"
        || m_state->signedOut)
        return false;
    // A failed receipt, or a ready state that belongs to another client_uuid, does not make this
    // pre-start ready.
    if (m_receipt && (m_receipt->failed() || m_receipt->clientUuid != m_state->clientUuid))
        return false;
    // Without a receipt, the asset being ready counts only if the preparation found it in use;
    // otherwise the state says nothing about a pre-start made here.
    return m_receipt || (m_preparation && m_preparation->phase == OnlinePrestartPhase::inUse);
}

bool OnlinePrestartController::canSubmit() const
{
    return submitReady() && m_preparation->captureToken && !m_preparation->captureToken->isEmpty()
        && m_captureDeadline && m_options.clock->now() < *m_captureDeadline;
}

bool OnlinePrestartController::canSubmitAfterRefresh() const
{
    return submitReady() && captureExpired();
}

bool OnlinePrestartController::captureExpired() const
{
    return m_captureDeadline && m_options.clock->now() >= *m_captureDeadline;
}

bool OnlinePrestartController::canPrepareAgain() const
{
    return !m_disposed && !m_suspended && !m_busy && !m_commandInFlight && !m_pendingCommand
        && !m_unconfirmedUuid && !m_receipt;
}

bool OnlinePrestartController::canTakeOver() const
{
    return live() && !m_busy && !m_pendingCommand && m_state && m_state->canTakeOver;
}

bool OnlinePrestartController::canSignOut() const
{
    if (!live() || m_busy || m_pendingCommand || m_signOutUnconfirmed || !m_state)
        return false;
    // A guarded sign-out names the history id it expects, so it needs an id of at least 1.
    // Abandoning goes by asset and therefore requires it; an ordinary sign-out can do without when
    // the receipt's UUID identifies the pre-start.
    const bool guarded = m_state->supportsGuardedSignout && m_state->historyId.value_or(0) >= 1;
    if (m_state->canAbandon)
        return guarded;
    return m_state->canSignOut && (signOutReceiptUuid() || guarded);
}

bool OnlinePrestartController::canResendStart() const
{
    return live() && !m_busy && m_state && m_state->canResendStart && m_state->clientUuid
        && !m_state->clientUuid->isEmpty();
}

std::optional<QString> OnlinePrestartController::signOutReceiptUuid() const
{
    if (m_receipt && m_state && m_state->clientUuid == m_receipt->clientUuid)
        return m_receipt->clientUuid;
    return std::nullopt;
}

// --- Rules ---

QJsonObject OnlinePrestartController::identityFor(const std::optional<QString> &pin) const
{
    if (online_prestart_api::userMode(m_identity))
        return m_identity;
    QJsonObject identity = m_identity;
    // A PIN just entered wins over the stored session, so the identity gains at most one secret.
    // The session is read anew for each call, because any preparation may have stored another.
    if (pin) {
        identity.insert(QStringLiteral("pin"), *pin);
        return identity;
    }
    if (m_options.readPinSession) {
        const std::optional<QString> session = m_options.readPinSession();
        if (session && !session->isEmpty())
            identity.insert(QStringLiteral("pin_session"), *session);
    }
    return identity;
}

bool OnlinePrestartController::matchesSession(const OnlinePrestartState &state) const
{
    // The most specific expectation wins: the session of a running sign-out, then a receipt still
    // awaiting live confirmation, then the session bound by prepare(). With none of them every
    // state matches. A session without a positive history id matches nothing; one bound to history
    // 7 rejects a state of history 8 even if the UUIDs agree.
    std::optional<Session> expected = m_commandSession;
    if (!expected && m_receipt && m_receipt->state.requiresLiveConfirmation)
        expected = Session {m_receipt->clientUuid, m_receipt->id};
    if (!expected)
        expected = m_boundSession;
    if (!expected)
        return true;
    return expected->historyId.value_or(0) > 0 && expected->historyId == state.historyId
        && expected->clientUuid == state.clientUuid;
}

void OnlinePrestartController::checkSession(const OnlinePrestartState &state)
{
    // This only ever sets the flag, so one foreign state keeps live() false even if a matching
    // state follows. A successful prepare() clears it.
    if (!matchesSession(state))
        m_sessionChanged = true;
}

void OnlinePrestartController::storeInformationalState(const OnlinePrestartState &state)
{
    if (state.assetId != m_assetId)
        throw OnlinePrestartException(kAnotherAsset);
    // A reply can arrive after a newer live state. With 10:00:05 already seen, a reply observed at
    // 10:00:03, or one without a moment, is dropped and leaves m_state and m_stale untouched.
    if (m_lastObservedAt && (!state.observedAt || *state.observedAt < *m_lastObservedAt))
        return;
    m_state = state;
    checkSession(state);
    if (state.observedAt)
        m_lastObservedAt = state.observedAt;
    // Keeps live() false until onMessage() accepts a state, so no command can start on the
    // strength of a reply.
    m_stale = true;
}

bool OnlinePrestartController::hasConfirmedSignOut(const Session &session) const
{
    if (!live() || !m_state)
        return false;
    return m_state->historyId == session.historyId && m_state->clientUuid == session.clientUuid
        && m_state->signedOut
        && (m_state->preStartStatus == u"3" || m_state->status == u"IMMOBILISED_PRE_START_DONE"
            || !m_state->requiresLiveConfirmation);
}

void OnlinePrestartController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void OnlinePrestartController::inactive() const
{
    throw OnlinePrestartException(kInactive);
}

// --- Preparing ---

QCoro::Task<OnlinePrestartPreparation>
OnlinePrestartController::prepare(bool takingOver, std::optional<qint64> templateId,
                                  std::optional<QString> pin)
{
    if (m_disposed || m_suspended)
        inactive();
    if (m_busy || m_commandInFlight)
        throw OnlinePrestartException(kPending);
    // Raising the generation makes results of earlier requests and connections count as outdated
    // when they arrive.
    const int generation = ++m_generation;
    m_templateId = templateId;
    m_takingOver = takingOver;
    m_busy = true;
    m_statusMessage.reset();
    invalidateConnection();
    notify();

    // The controller may be destroyed while the request runs. What is needed after the co_await
    // whatever happened is therefore copied into locals, and members are touched only once `self`
    // has been tested.
    QPointer<OnlinePrestartController> self(this);
    const std::shared_ptr<OnlinePrestartApi> api = m_api;
    const PinSessionStore store = m_options.storePinSession;
    const bool pinMode = !online_prestart_api::userMode(m_identity);
    const QJsonObject identity = identityFor(pin);
    std::exception_ptr failure;
    try {
        OnlinePrestartPreparation prepared
            = co_await api->prepare(m_assetId, identity, takingOver, templateId);
        // Comes before the currency test: the PIN session in the reply is worth keeping even if
        // this preparation has been overtaken or the controller has gone.
        if (prepared.pinSession && pinMode && store)
            store(*prepared.pinSession);
        if (!self || !current(generation))
            co_return prepared;
        if (prepared.asset.id != m_assetId || prepared.state.assetId != m_assetId)
            throw OnlinePrestartException(kAnotherAsset);
        m_preparation = prepared;
        // An asset already in use ties later states to that session. In other phases no session
        // exists yet to compare with, so a binding from an earlier preparation must go.
        if (prepared.phase == OnlinePrestartPhase::inUse)
            m_boundSession = Session {prepared.state.clientUuid, prepared.state.historyId};
        else
            m_boundSession.reset();
        m_sessionChanged = false;
        checkSession(prepared.state);
        m_preparedAt = m_options.clock->elapsed();
        m_refusal.reset();
        m_credentialsRefused = false;
        if (prepared.selectedTemplateId)
            m_templateId = prepared.selectedTemplateId;
        storeInformationalState(prepared.state);
        m_captureDeadline.reset();
        // The server's remaining time is carried over to the local clock, so a wrong handset clock
        // does not shift it. Server time 10:00 and expiry 10:05 leave five minutes; a handset
        // reading 10:03 gets the deadline 10:08.
        if (prepared.expiresAt)
            m_captureDeadline
                = m_options.clock->now().addMSecs(prepared.serverTime.msecsTo(*prepared.expiresAt));
        m_busy = false;
        notify();
        // connectLive() turns a failed connection into status and a scheduled retry, so the
        // preparation is still returned. The caller gets it after the connection attempt has
        // ended.
        co_await connectLive(generation);
        co_return prepared;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && current(generation)) {
        m_busy = false;
        m_statusMessage = messageOf(failure);
        notify();
    }
    std::rethrow_exception(failure);
}

QCoro::Task<OnlinePrestartPreparation> OnlinePrestartController::refresh(std::optional<QString> pin)
{
    return prepare(m_takingOver, m_templateId, std::move(pin));
}

QCoro::Task<> OnlinePrestartController::reconnect()
{
    if (m_disposed || m_suspended)
        co_return;
    // A running request owns the state, so this attempt is put off instead of dropped.
    if (m_busy || m_commandInFlight) {
        scheduleReconnect();
        co_return;
    }
    QPointer<OnlinePrestartController> self(this);
    // Without a preparation there is nothing to attach a live status to. prepare() fetches one and
    // opens the socket itself, so success needs no further step here.
    if (!m_preparation) {
        m_credentialsRefused = false;
        std::exception_ptr failure;
        try {
            co_await prepare(m_takingOver, m_templateId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure || !self || m_disposed || m_suspended)
            co_return;
        const OnlinePrestartException *error = prestartError(failure);
        if (error && isRefusal(*error)) {
            m_refusal = *error;
            notify();
            co_return;
        }
        scheduleReconnect();
        co_return;
    }
    if (m_credentialsRefused) {
        m_credentialsRefused = false;
        m_busy = true;
        notify();
        const int generation = m_generation;
        const std::shared_ptr<OnlinePrestartApi> api = m_api;
        const PinSessionStore store = m_options.storePinSession;
        const bool pinMode = !online_prestart_api::userMode(m_identity);
        std::exception_ptr failure;
        try {
            // Asks the API directly instead of through prepare(): the call serves to have the
            // credentials accepted again and to obtain a new PIN session. The rest of the reply is
            // dropped, so the generation, m_preparation and the capture deadline stay as they are.
            const OnlinePrestartPreparation prepared
                = co_await api->prepare(m_assetId, identityFor({}), m_takingOver, m_templateId);
            if (prepared.pinSession && pinMode && store)
                store(*prepared.pinSession);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !current(generation))
            co_return;
        m_busy = false;
        if (failure) {
            const OnlinePrestartException *error = prestartError(failure);
            if (error && isRefusal(*error)) {
                m_refusal = *error;
                m_statusMessage = error->message();
                notify();
                co_return;
            }
            // m_credentialsRefused is already false, so the next attempt goes straight to the
            // socket; another 401 or 403 there sets it again.
            scheduleReconnect();
            notify();
            co_return;
        }
        m_refusal.reset();
    }
    invalidateConnection();
    notify();
    co_await connectLive(m_generation);
}

QCoro::Task<> OnlinePrestartController::askAgain()
{
    if (m_disposed)
        co_return;
    m_suspended = false;
    m_refusal.reset();
    // With a preparation at hand, this makes reconnect() check the credentials before it opens the
    // socket. Without one it calls prepare() in any case.
    m_credentialsRefused = m_preparation.has_value();
    co_await reconnect();
}

// --- The live status ---

QCoro::Task<> OnlinePrestartController::connectLive(int generation)
{
    if (!current(generation))
        co_return;
    const int connection = m_live.begin();
    QPointer<OnlinePrestartController> self(this);
    const Connector connect = m_options.connect;
    std::unique_ptr<OnlinePrestartSocket> socket;
    std::exception_ptr failure;
    try {
        socket = co_await connect(m_assetId, m_identity);
    } catch (...) {
        failure = std::current_exception();
    }
    // `self` has to come first, because both current() calls read members of the controller.
    const bool stillCurrent = self && current(generation) && m_live.current(connection);
    if (!failure) {
        if (!stillCurrent) {
            socket->close();
            co_return;
        }
        m_connected = true;
        m_live.watch(
            std::move(socket),
            [this, generation, connection](const QJsonObject &message) {
                onMessage(message, generation, connection);
            },
            [this, generation, connection] { onDisconnected(generation, connection); });
        // Armed on opening as well, so that a socket which never delivers a state is replaced too.
        armFreshness();
        notify();
        co_return;
    }
    if (!stillCurrent)
        co_return;
    m_connected = false;
    m_stale = true;
    m_statusMessage = messageOf(failure);
    const OnlinePrestartException *error = prestartError(failure);
    // Opening the socket again with refused credentials would fail the same way; the flag sends
    // reconnect() through a preparation request first.
    if (error && (error->statusCode == 401 || error->statusCode == 403))
        m_credentialsRefused = true;
    scheduleReconnect();
    notify();
}

void OnlinePrestartController::onMessage(const QJsonObject &message, int generation, int connection)
{
    if (!current(generation) || !m_live.current(connection))
        return;
    try {
        const std::optional<OnlinePrestartState> read = liveStateFrom(message);
        if (!read)
            return;
        const OnlinePrestartState &state = *read;
        if (state.assetId != m_assetId || !state.observedAt)
            throw OnlinePrestartFormatException(kUnreadable);
        // Ordered among live states only: a reply's state of the same
        // moment, read first, must not hide the live confirmation of it.
        if (m_lastLiveAt && *state.observedAt < *m_lastLiveAt)
            return;
        if (m_preparation && m_preparedAt) {
            // Estimates the server's present time from the preparation and the monotonic time
            // since. After 90 s, a preparation of 10:00:00 gives 10:01:30; a state observed more
            // than kFreshness before that is ignored and does not restart the freshness timer.
            const QDateTime expected = m_preparation->serverTime.addMSecs(
                (m_options.clock->elapsed() - *m_preparedAt).count());
            if (*state.observedAt < expected.addSecs(-kFreshness.count()))
                return;
        }
        m_state = state;
        m_lastObservedAt = state.observedAt;
        m_lastLiveAt = state.observedAt;
        // Must precede completeCommandIfConfirmed() and readyToUse() below, as both require
        // live().
        m_stale = false;
        m_statusMessage.reset();
        m_reconnectAttempts = 0;
        checkSession(state);
        const bool sameSession = matchesSession(state);
        if (sameSession) {
            if (m_signOutUnconfirmed && state.signedOut)
                m_signOutUnconfirmed = false;
            const bool waiting
                = m_pendingCommand == PendingCommand::signOut || m_signOutUnconfirmed;
            // While the request is still in flight its outcome is left to the reply. Afterwards
            // signOutWaitOver() decides from the state and the start time whether to stop waiting,
            // which lets canSignOut() become true again.
            if (!m_commandInFlight && waiting
                && signOutWaitOver(state, m_commandStartedAt, m_options.clock->now())) {
                m_signOutUnconfirmed = false;
                if (m_pendingCommand == PendingCommand::signOut)
                    endCommand();
            }
        }
        m_refusal.reset();
        // A state that offers abandoning or resending, or reports a failed command, will not
        // confirm the submission by itself. Ending the wait matters because canSignOut() refuses
        // while a command is pending.
        if (sameSession && !m_commandInFlight && m_pendingCommand == PendingCommand::submit
            && m_receipt && m_receipt->clientUuid == state.clientUuid
            && (state.canAbandon || state.canResendStart || state.status == u"COMMAND_FAILED"))
            endCommand();
        armFreshness();
        completeCommandIfConfirmed();
        if (readyToUse())
            m_wasReadyToUse = true;
        notify();
    } catch (const OnlinePrestartFormatException &) {
        // The socket stays open. A readable state can make the status live again; failing that,
        // the freshness timer already running brings a reconnect.
        m_stale = true;
        m_statusMessage = kUnreadable;
        notify();
    }
}

void OnlinePrestartController::onDisconnected(int generation, int connection)
{
    if (!current(generation) || !m_live.current(connection))
        return;
    const OnlinePrestartSocket *socket = m_live.socket();
    // Read before invalidateConnection() drops the socket that holds the code.
    const std::optional<int> code = socket ? socket->closeCode() : std::nullopt;
    invalidateConnection();
    m_statusMessage = QStringLiteral("Live status disconnected. Reconnecting\u2026");
    if (code == 4403)
        m_credentialsRefused = true;
    scheduleReconnect();
    notify();
}

// Clears the reconnect timer as well, so a caller that wants a retry must call scheduleReconnect()
// afterwards.
void OnlinePrestartController::invalidateConnection()
{
    m_connected = false;
    m_stale = true;
    m_freshnessTimer.reset();
    m_reconnectTimer.reset();
    m_live.drop();
}

void OnlinePrestartController::armFreshness()
{
    const int generation = m_generation;
    const int connection = m_live.generation();
    // Replacing the timer cancels the previous one, so each accepted state starts the silence
    // period anew.
    m_freshnessTimer = m_options.clock->start(kFreshness, [this, generation, connection] {
        if (!current(generation) || !m_live.current(connection))
            return;
        m_stale = true;
        notify();
        reconnect();
    });
}

void OnlinePrestartController::scheduleReconnect()
{
    if (m_disposed || m_suspended || m_reconnectTimer)
        return;
    // The count returns to 0 when a live state is accepted, not when a socket opens. A connection
    // that keeps opening and closing without a state therefore keeps raising the attempt number.
    const auto delay = liveStreamReconnectDelay(m_reconnectAttempts++, m_options.random);
    m_reconnectTimer = m_options.clock->start(delay, [this] {
        // Cleared first: scheduleReconnect() does nothing while a timer is set, and reconnect()
        // may need to schedule the next attempt.
        m_reconnectTimer.reset();
        reconnect();
    });
}

// --- Commands ---

void OnlinePrestartController::startCommand(PendingCommand command)
{
    m_pendingCommand = command;
    m_commandSlow = false;
    // Running out of patience only marks the command as slow. It stays pending, since the platform
    // may still carry it out.
    m_patienceTimer = m_options.clock->start(kCommandPatience, [this, command] {
        if (m_disposed || m_pendingCommand != command)
            return;
        m_commandSlow = true;
        notify();
    });
}

// Sets three marks with different ends: m_busy and m_commandInFlight end with the reply, whereas
// the pending command may outlast it until a live state confirms the result.
void OnlinePrestartController::beginRequest(std::optional<PendingCommand> command)
{
    m_busy = true;
    m_commandInFlight = true;
    m_statusMessage.reset();
    if (command)
        startCommand(*command);
    notify();
}

void OnlinePrestartController::endRequest(int generation)
{
    // Cleared even for an outdated generation, because suspend() leaves it set and prepare() would
    // otherwise be refused from then on. m_busy is left alone in that case: suspend() has cleared
    // it and a newer request may have set it since.
    m_commandInFlight = false;
    if (!current(generation))
        return;
    m_busy = false;
    notify();
}

void OnlinePrestartController::endCommand()
{
    m_pendingCommand.reset();
    m_commandSession.reset();
    m_commandSlow = false;
    m_patienceTimer.reset();
}

void OnlinePrestartController::completeCommandIfConfirmed()
{
    if (!live() || !m_state)
        return;
    const OnlinePrestartState &state = *m_state;
    // Tested before isError(), so this confirmation ends the sign-out even when the same state
    // also reports an error.
    if (m_pendingCommand == PendingCommand::signOut && state.signedOut
        && state.preStartStatus == u"3") {
        m_signOutUnconfirmed = false;
        endCommand();
        return;
    }
    if (state.isError())
        return;
    if (m_pendingCommand == PendingCommand::submit && m_receipt
        && m_receipt->clientUuid == state.clientUuid) {
        const bool ended = state.signedOut
            && (state.status == u"IMMOBILISED_PRE_START_DONE"
                || state.status == u"PRESTART_ABANDONED");
        // A receipt does not end the wait if it needs live confirmation; a ready state, an ended
        // session or an asset that needs no pre-start does. Other states keep the command pending.
        if (m_receipt->failed() || state.status == u"READY_TO_USE" || ended
            || (!state.requiresLiveConfirmation && state.status == u"NOT_REQUIRED"))
            endCommand();
        return;
    }
    if (m_pendingCommand == PendingCommand::signOut && state.signedOut
        && (state.status == u"IMMOBILISED_PRE_START_DONE" || !state.requiresLiveConfirmation))
        endCommand();
}

// Takes over a receipt without touching m_state, which makes it usable after suspend(). The
// mismatch error carries `mutation`, because the request was answered and may have taken effect;
// submit() then keeps the UUID as unconfirmed.
void OnlinePrestartController::keepLateReceipt(const OnlinePrestartSubmission &receipt,
                                               const QString &sent)
{
    if (receipt.clientUuid != sent || receipt.state.assetId != m_assetId)
        throw OnlinePrestartException(
            QStringLiteral("The platform returned a different pre-start receipt."), std::nullopt,
            std::nullopt, true);
    m_receipt = receipt;
    m_unconfirmedUuid.reset();
    if (receipt.failed() || !receipt.state.requiresLiveConfirmation)
        endCommand();
}

void OnlinePrestartController::acceptReceipt(const OnlinePrestartSubmission &receipt,
                                             const QString &sent)
{
    keepLateReceipt(receipt, sent);
    storeInformationalState(receipt.state);
    checkSession(m_state ? *m_state : receipt.state);
    if (m_pendingCommand)
        completeCommandIfConfirmed();
}

QCoro::Task<OnlinePrestartSubmission> OnlinePrestartController::submit(QByteArray payload)
{
    if (m_disposed || m_suspended)
        inactive();
    const QJsonObject stored = QJsonDocument::fromJson(payload).object();
    const QJsonValue uuidValue = stored.value(QStringLiteral("client_uuid"));
    if (!uuidValue.isString() || uuidValue.toString().isEmpty())
        throw OnlinePrestartException(QStringLiteral("A pre-start UUID is required."));
    const QString uuid = uuidValue.toString();
    // One attempt at a time: a second UUID while the fate of the first is unknown could record the
    // pre-start twice.
    if (m_attemptUuid && *m_attemptUuid != uuid)
        throw OnlinePrestartException(
            QStringLiteral("Check the original pre-start before starting another attempt."));
    if (!canSubmit())
        throw OnlinePrestartException(
            QStringLiteral("Fresh live status is required before completing this pre-start."));
    if (!m_preparation->captureToken || m_preparation->captureToken->isEmpty())
        throw OnlinePrestartException(QStringLiteral("The displayed pre-start has expired."));

    const int generation = m_generation;
    m_attemptUuid = uuid;
    // Remembers whether this UUID went out before. If the first send was lost and the second is
    // answered "already_received", the first one did arrive, so the error is treated below as an
    // uncertain result to be looked up and not as a refusal.
    const bool resend = m_sentUuids.contains(uuid);
    m_sentUuids.insert(uuid);
    beginRequest(PendingCommand::submit);

    OrderedJsonMembers session {
        {QStringLiteral("asset_id"), QByteArray::number(m_assetId)},
        {QStringLiteral("identity"), compactJson(m_identity)},
        {QStringLiteral("capture_token"), jsonString(*m_preparation->captureToken)},
    };
    // A payload that names its own value keeps it; m_takingOver may have changed with a later
    // preparation.
    if (!stored.contains(QStringLiteral("taking_over")))
        session.append({QStringLiteral("taking_over"), m_takingOver ? "true" : "false"});
    const QByteArray body = withJsonMembers(payload, session).value_or(QByteArray());

    QPointer<OnlinePrestartController> self(this);
    const std::shared_ptr<OnlinePrestartApi> api = m_api;
    std::exception_ptr failure;
    std::optional<OnlinePrestartSubmission> accepted;
    try {
        const OnlinePrestartSubmission receipt = co_await api->submit(body);
        // If the controller was suspended meanwhile, the receipt is still kept for the same
        // attempt, so that the pre-start is not submitted again. Its state is not stored, as it
        // belongs to an outdated generation.
        if (self && current(generation))
            acceptReceipt(receipt, uuid);
        else if (self && !m_disposed && m_attemptUuid == uuid)
            keepLateReceipt(receipt, uuid);
        accepted = receipt;
    } catch (...) {
        failure = std::current_exception();
    }
    const OnlinePrestartException *error = failure ? prestartError(failure) : nullptr;
    const bool repeatReceived = resend && error && error->alreadyReceived();
    if (failure && self && !m_disposed && m_attemptUuid == uuid) {
        // An uncertain result leaves the command pending and the UUID unconfirmed, which blocks
        // another submit until reconcile() settles it. Any other failure frees both for a new try.
        const bool uncertain = (error && error->mutation) || repeatReceived;
        if (uncertain) {
            m_unconfirmedUuid = uuid;
        } else {
            m_unconfirmedUuid.reset();
            endCommand();
        }
        if (current(generation))
            m_statusMessage = messageOf(failure);
    }
    if (self)
        endRequest(generation);
    if (repeatReceived)
        throw OnlinePrestartException(error->message(), 409, error->code, true, false);
    if (failure)
        std::rethrow_exception(failure);
    co_return *accepted;
}

QCoro::Task<OnlinePrestartSubmission> OnlinePrestartController::reconcile(QString clientUuid)
{
    if (m_disposed || m_suspended)
        inactive();
    if (m_busy)
        throw OnlinePrestartException(kPending);
    if (clientUuid.isEmpty())
        throw OnlinePrestartException(QStringLiteral("There is no pre-start to check."));
    const int generation = m_generation;
    m_busy = true;
    m_statusMessage.reset();
    // From here on submit() refuses a payload with another client_uuid.
    m_attemptUuid = clientUuid;
    notify();

    QPointer<OnlinePrestartController> self(this);
    const std::shared_ptr<OnlinePrestartApi> api = m_api;
    std::exception_ptr failure;
    std::optional<OnlinePrestartSubmission> found;
    try {
        const OnlinePrestartSubmission receipt = co_await api->lookup(clientUuid, m_identity);
        if (self && current(generation))
            acceptReceipt(receipt, clientUuid);
        else if (self && !m_disposed && m_attemptUuid == clientUuid)
            keepLateReceipt(receipt, clientUuid);
        found = receipt;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && current(generation)) {
        const OnlinePrestartException *error = prestartError(failure);
        // 404 means the platform knows no such pre-start, so the same UUID may be submitted again.
        // Any other failure proves nothing and leaves the UUID unconfirmed.
        if (error && error->statusCode == 404) {
            m_unconfirmedUuid.reset();
            endCommand();
        } else {
            m_unconfirmedUuid = clientUuid;
        }
        m_statusMessage = messageOf(failure);
    }
    if (self && current(generation)) {
        m_busy = false;
        notify();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return *found;
}

QCoro::Task<OnlinePrestartState> OnlinePrestartController::signOut(std::optional<QString> pin)
{
    if (m_disposed || m_suspended)
        inactive();
    if (!canSignOut())
        throw OnlinePrestartException(
            QStringLiteral("Fresh live status is required before signing out."));
    const int generation = m_generation;
    // Copied because a live message may replace m_state while the request runs.
    const OnlinePrestartState state = *m_state;
    const bool abandon = state.canAbandon;
    const std::optional<QString> receiptUuid = signOutReceiptUuid();
    // Kept here as well: a live state that confirms the sign-out before the
    // reply ends the command, and with it the recorded session.
    const Session recorded {state.clientUuid, state.historyId};
    m_commandSession = recorded;
    m_commandStartedAt = m_options.clock->now();
    beginRequest(PendingCommand::signOut);

    QPointer<OnlinePrestartController> self(this);
    const std::shared_ptr<OnlinePrestartApi> api = m_api;
    const QJsonObject identity = identityFor(pin);
    std::exception_ptr failure;
    std::optional<OnlinePrestartState> replied;
    try {
        OnlinePrestartState reply;
        // The receipt's UUID is used when it matches the current state. Abandoning, or signing out
        // of a session not submitted here, goes by asset with the history id displayed.
        if (abandon || !receiptUuid)
            reply = co_await api->signOutAsset(m_assetId, identity, abandon, state.historyId);
        else
            reply = co_await api->signOut(*receiptUuid, identity);
        // After a live confirmation the reply has nothing to add, and storing it would mark the
        // confirmed state as stale.
        if (self && current(generation) && !hasConfirmedSignOut(recorded))
            storeInformationalState(reply);
        replied = reply;
    } catch (...) {
        failure = std::current_exception();
    }
    // Tests m_disposed instead of the generation: a suspend() during the call must not lose the
    // fact that the sign-out may have gone through.
    if (self && !m_disposed) {
        if (failure) {
            const bool confirmed = hasConfirmedSignOut(recorded);
            const OnlinePrestartException *error = prestartError(failure);
            const bool uncertain = !confirmed && error && error->mutation;
            m_signOutUnconfirmed = uncertain;
            if (!uncertain && m_pendingCommand == PendingCommand::signOut)
                endCommand();
            if (current(generation) && !confirmed)
                m_statusMessage = messageOf(failure);
        } else {
            m_signOutUnconfirmed = false;
        }
    }
    if (self)
        endRequest(generation);
    if (failure)
        std::rethrow_exception(failure);
    co_return *replied;
}

QCoro::Task<OnlinePrestartState> OnlinePrestartController::resendStart(std::optional<QString> pin)
{
    if (m_disposed || m_suspended)
        inactive();
    if (!canResendStart())
        throw OnlinePrestartException(
            QStringLiteral("This pre-start has no mobilise to send again."));
    const int generation = m_generation;
    const QString clientUuid = *m_state->clientUuid;
    // No pending command is recorded, so nothing waits for a live confirmation once the reply is
    // in.
    beginRequest(std::nullopt);

    QPointer<OnlinePrestartController> self(this);
    const std::shared_ptr<OnlinePrestartApi> api = m_api;
    std::exception_ptr failure;
    std::optional<OnlinePrestartState> replied;
    try {
        const OnlinePrestartState reply = co_await api->resendStart(clientUuid, identityFor(pin));
        if (self && current(generation))
            storeInformationalState(reply);
        replied = reply;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        if (failure && current(generation))
            m_statusMessage = messageOf(failure);
        endRequest(generation);
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return *replied;
}

// --- Lifecycle ---

void OnlinePrestartController::suspend()
{
    if (m_disposed || m_suspended)
        return;
    m_suspended = true;
    ++m_generation;
    // Cleared here because the request that set it now belongs to an old generation and will skip
    // its own cleanup.
    m_busy = false;
    invalidateConnection();
    notify();
}

QCoro::Task<> OnlinePrestartController::resume()
{
    if (m_disposed)
        co_return;
    m_suspended = false;
    co_await reconnect();
}

void OnlinePrestartController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_generation;
    invalidateConnection();
    m_patienceTimer.reset();
    // Slots connected to changed() are cut off for good, so none of them hears from a controller
    // that is about to go.
    disconnect(this, &OnlinePrestartController::changed, nullptr, nullptr);
}
