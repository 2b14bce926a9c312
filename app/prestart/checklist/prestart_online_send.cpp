/*
 * Sends one completed online checklist and sees it through lost replies, refusals, PIN requests
 * and expired preparations. The answers are frozen into one text under one client identity, staged
 * in the queue before the first request, and then sent, checked or matched to a receipt already
 * held. Failures end in a timed retry, a wait for the controller to change, a message the user can
 * act on, or a block. The busy, waiting, sending and blocked flags keep a single send running at a
 * time. Since the screen can close during a wait, the coroutines hold a guarded pointer and test
 * it after each suspension.
 */
#include "app/prestart/checklist/prestart_online_send.h"

#include "app/desktop/windows_update_lifecycle.h"
#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_offline_save.h"
#include "app/prestart/checklist/prestart_payload.h"
#include "app/prestart/online/online_receipts.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/signature/signature_controller.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {

const QString kFullDue = QStringLiteral(
    "The full pre-start is now due, so this checklist can't be sent. Close it and open the asset "
    "again.");
const QString kPinNeeded = QStringLiteral("Your PIN is needed to send this pre-start.");
const QString kNotCompletable = QStringLiteral("This pre-start can't be completed now. Try again.");
const QString kAcceptedNotSaved = QStringLiteral(
    "The platform accepted this pre-start, but its confirmation could not be saved on this "
    "device. Retry to save the confirmation; the pre-start will not be sent again.");
const QString kNotCompleted
    = QStringLiteral("Could not complete the pre-start. Your answers are saved. Try again.");
const QString kLostReply = QStringLiteral("The answer didn't come back. Checking with Corvessen…");
const QString kUnreachable = QStringLiteral("Couldn't reach Corvessen. Trying again shortly…");
const QString kSendingAgain = QStringLiteral("Sending again…");
const QString kResending = QStringLiteral("Sending your pre-start again…");

bool sameGuide(const CachedGuide &a, const CachedGuide &b)
{
    // The id is left to the caller, which has already matched it. A difference in one of these
    // settings is enough to count as another guide.
    return a.signatureRequired == b.signatureRequired && a.nominateObserver == b.nominateObserver
        && a.allowHoursUpdate == b.allowHoursUpdate && a.requireHoursUpdate == b.requireHoursUpdate
        && a.requireKilometersUpdate == b.requireKilometersUpdate
        && a.meterTypeToUpdateKms == b.meterTypeToUpdateKms
        && a.isOnHireChecklist == b.isOnHireChecklist;
}

bool sameQuestion(const CachedQuestion &a, const CachedQuestion &b)
{
    // The update time counts too, so a question saved again with the same wording is still a
    // different one.
    return a.id == b.id && a.order == b.order && a.title == b.title && a.context == b.context
        && a.imageUrl == b.imageUrl && a.requiredToBeYes == b.requiredToBeYes
        && a.noStillOperates == b.noStillOperates
        && a.imageRequiredForYesResponse == b.imageRequiredForYesResponse
        && a.generateWorkOrderOnFailure == b.generateWorkOrderOnFailure
        && a.updatedAt == b.updatedAt;
}

bool sameDocument(const CachedDocument &a, const CachedDocument &b)
{
    return a.id == b.id && a.title == b.title && a.context == b.context && a.url == b.url
        && a.requiredToBeYes == b.requiredToBeYes;
}

// Rethrowing is the way to learn the type behind an exception pointer. The pointer must not be
// null; an exception of another type gives none.
std::optional<OnlinePrestartException> prestartErrorOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OnlinePrestartException &prestart) {
        return prestart;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

bool onlinePreparationAsksTheSame(const OnlinePrestartPreparation &preparation,
                                  const std::optional<GuideBundle> &bundle)
{
    if (!preparation.captureToken)
        return false;
    // Without a guide here, the platform must not have selected one either. If it requires full
    // questions, each guide it offers must be an on-hire checklist, which an empty list also
    // satisfies.
    if (!bundle)
        return !preparation.selectedTemplateId
            && (!preparation.requiresFullQuestions
                || std::all_of(preparation.guides.begin(), preparation.guides.end(),
                               [](const GuideBundle &g) { return g.guide.isOnHireChecklist; }));
    // No selected template is unequal to any id, so it is refused here as well.
    if (preparation.selectedTemplateId != bundle->guide.id)
        return false;
    // Listed twice, the last one counts.
    const auto offered
        = std::find_if(preparation.guides.rbegin(), preparation.guides.rend(),
                       [&](const GuideBundle &g) { return g.guide.id == bundle->guide.id; });
    if (offered == preparation.guides.rend() || !sameGuide(offered->guide, bundle->guide))
        return false;
    // Order and length both count: the same questions in another order, or one more at the end,
    // make the guide differ.
    return std::equal(offered->questions.begin(), offered->questions.end(),
                      bundle->questions.begin(), bundle->questions.end(), sameQuestion)
        && std::equal(offered->documents.begin(), offered->documents.end(),
                      bundle->documents.begin(), bundle->documents.end(), sameDocument);
}

bool onlinePrestartStarted(const OnlinePrestartController &controller)
{
    const std::optional<OnlinePrestartState> &state = controller.state();
    // An unknown state or a missing status counts as not started.
    return state && state->preStartStatus && *state->preStartStatus != u"0";
}

QCoro::Task<std::optional<PrestartDraftScope>> onlineDraftScope(
    std::shared_ptr<AssetCache> cache, std::shared_ptr<const PrestartChecklist> checklist,
    QPointer<OnlinePrestartController> controller, QString platformOrigin, bool takingOver)
{
    if (takingOver || !controller || !cache)
        co_return std::nullopt;
    const std::optional<SyncMetaRow> before = cache->meta();
    std::optional<qint64> account = before ? before->websiteUserId : std::nullopt;
    const std::optional<OnlinePrestartPreparation> &preparation = controller->preparation();
    if (!preparation)
        co_return std::nullopt;
    // The account named by the preparation fills in for a missing cached one, but two that
    // disagree give no scope, so a draft is not filed under the wrong account.
    if (const std::optional<qint64> prepared = preparation->accountWebsiteUserId) {
        if (account && *account != *prepared)
            co_return std::nullopt;
        account = prepared;
    }
    // A missing status is read as "0" here. The controller's current state is asked as well, since
    // the preparation may be older than it.
    if (preparation->asset.id != checklist->asset().id
        || preparation->phase != OnlinePrestartPhase::checklist || !preparation->canSubmit
        || preparation->state.preStartStatus.value_or(QStringLiteral("0")) != u"0"
        || onlinePrestartStarted(*controller)
        || !onlinePreparationAsksTheSame(*preparation, checklist->bundle()))
        co_return std::nullopt;
    if (!account || *account <= 0)
        co_return std::nullopt;
    // The account is read again before the scope is handed out. A different id refuses, and so
    // does one that was there before and is now gone; a cache that named none both times passes
    // with the prepared account.
    const std::optional<SyncMetaRow> after = cache->meta();
    const std::optional<qint64> now = after ? after->websiteUserId : std::nullopt;
    if ((now && *now != *account) || (before && before->websiteUserId && !now))
        co_return std::nullopt;
    co_return PrestartDraftScope(platformOriginOf(platformOrigin), *account, *account,
                                 checklist->asset().id, false, checklist->guideVersion());
}

PrestartOnlineSend::PrestartOnlineSend(PrestartOnlineSendInputs inputs, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
{
    // A send held back by an update's preparation goes on once it ends.
    connect(&WindowsUpdateLifecycle::instance(), &ChangeNotifier::changed, this, [this] {
        if (!WindowsUpdateLifecycle::instance().preparing())
            controllerChanged();
    });
}

PrestartOnlineSend::~PrestartOnlineSend()
{
    m_retryTimer.reset();
    // A staged row whose reply is still outstanding is the reconciler's now.
    if (m_payload && !m_closedUuid)
        OnlineChecklists::closed(m_payload->clientUuid);
}

std::optional<QString> PrestartOnlineSend::clientUuid() const
{
    return m_payload ? std::optional(m_payload->clientUuid) : std::nullopt;
}

bool PrestartOnlineSend::allowsSubmit() const
{
    const OnlinePrestartController *controller = m_inputs.controller;
    if (m_blocked || !controller)
        return false;
    // With a frozen payload, a submission still unconfirmed or a receipt in hand allows another
    // try even when the controller would accept no new one, because that try checks or stores and
    // need not send.
    if (m_payload && (controller->unconfirmedUuid() || controller->receipt()))
        return true;
    if (controller->canSubmit() || controller->canSubmitAfterRefresh())
        return true;
    return m_messageIsError && m_payload && controller->canPrepareAgain();
}

bool PrestartOnlineSend::checksSubmission() const
{
    return m_inputs.controller && m_inputs.controller->unconfirmedUuid().has_value();
}

void PrestartOnlineSend::block(const QString &message)
{
    // Set before settle, whose signal lets listeners ask allowsSubmit at once.
    m_blocked = true;
    settle(false, message);
}

void PrestartOnlineSend::settle(bool busy, std::optional<QString> message, bool isError)
{
    // The three fields change together before the signal, so a listener never sees the new message
    // with the old busy flag.
    m_busy = busy;
    m_message = std::move(message);
    m_messageIsError = isError;
    Q_EMIT changed();
}

// Builds the text that later tries reuse unchanged, so a resend carries the same identity,
// completion time and answers. An identity already queued and an exception while building both
// answer false, and m_payload is then left as it was.
bool PrestartOnlineSend::freeze(const QString &clientUuid, bool draftKept)
{
    const PrestartChecklist &checklist = *m_inputs.checklist;
    try {
        if (draftKept && m_inputs.queue->containsSubmission(clientUuid))
            return false;
        std::optional<QByteArray> signature;
        if (checklist.signatureRequired())
            signature = checklist.signature().toPngBytes();
        PrestartPayload payload
            = checklist.payload({clientUuid, QDateTime::currentDateTime(), m_inputs.guideSyncedAt,
                                 m_inputs.operatorId, signature});
        payload.submittedOffline = false;
        payload.captureToken = m_inputs.captureToken;
        payload.takingOver = m_inputs.takingOver;
        Payload frozen;
        frozen.text = prestartPayloadJson(payload);
        frozen.clientUuid = clientUuid;
        frozen.completedAt = payload.completedAt;
        frozen.guideSyncedAt = payload.guideSyncedAt;
        m_payload = std::move(frozen);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void PrestartOnlineSend::submit(const QString &clientUuid, bool draftKept)
{
    if (m_busy || m_blocked)
        return;
    // Busy is set before the first suspension, so a second press during the draft check returns
    // above.
    settle(true, std::nullopt);
    // Once frozen, the arguments are ignored and the existing payload goes out again.
    if (m_payload) {
        send(QPointer<PrestartOnlineSend>(this));
        return;
    }
    firstSubmit(QPointer<PrestartOnlineSend>(this), clientUuid, draftKept);
}

QCoro::Task<> PrestartOnlineSend::firstSubmit(QPointer<PrestartOnlineSend> self, QString clientUuid,
                                              bool draftKept)
{
    // Without a draft check the draft counts as holding. A check that answers no and one that
    // throws are kept apart: the first reports an invalid draft, the second that nothing could be
    // stored.
    bool holds = true;
    bool unanswered = false;
    if (self->m_inputs.draftHolds) {
        try {
            holds = co_await self->m_inputs.draftHolds();
        } catch (const std::exception &) {
            unanswered = true;
        }
    }
    if (!self)
        co_return;
    if (!unanswered && !holds) {
        self->settle(false, kDraftInvalid);
        co_return;
    }
    if (unanswered || !self->freeze(clientUuid, draftKept)) {
        self->settle(false, kNotStored);
        co_return;
    }
    co_await send(self);
}

void PrestartOnlineSend::controllerChanged()
{
    const OnlinePrestartController *controller = m_inputs.controller;
    // While a send runs it handles its own outcome; reacting here as well would start a second one
    // or report a refusal twice.
    if (!m_waiting || !m_payload || !controller || m_sending)
        return;
    if (const std::optional<OnlinePrestartException> &refusal = controller->refusal()) {
        m_waiting = false;
        settle(false, refusal->message(), true);
        return;
    }
    // A reply still outstanding can be checked once the connection is up, current and idle, even
    // though the controller accepts no new submission.
    const bool awaitingReply = controller->connected() && !controller->stale()
        && !controller->busy() && controller->unconfirmedUuid();
    if (controller->canSubmit() || controller->canSubmitAfterRefresh() || awaitingReply) {
        // Cleared first, so another change arriving meanwhile does not start the same send again.
        m_waiting = false;
        send(QPointer<PrestartOnlineSend>(this));
    }
}

void PrestartOnlineSend::stage()
{
    m_inputs.queue->stageOnlineSubmission(m_inputs.checklist->asset().id, m_payload->clientUuid,
                                          m_payload->completedAt.toUTC(), m_payload->guideSyncedAt,
                                          m_inputs.historyOrigin, m_inputs.historyOperatorId,
                                          m_payload->text, m_inputs.checklist->photoRecords());
    // Reached only when the queue took the row; if it throws, the next try stages again and the
    // failure is reported as not stored.
    m_staged = true;
    OnlineChecklists::opened(m_payload->clientUuid);
}

void PrestartOnlineSend::rejectStaged(const QString &reason)
{
    if (m_staged) {
        try {
            m_inputs.queue->markOnlineRejected(m_payload->clientUuid, reason);
        } catch (const std::exception &) {
            // Still awaiting: the reconciliation gives it up in time.
        }
    }
    // Closed whether or not the row could be marked, and remembered so that the destructor does
    // not close it a second time.
    OnlineChecklists::closed(m_payload->clientUuid);
    m_closedUuid = true;
}

QCoro::Task<> PrestartOnlineSend::send(QPointer<PrestartOnlineSend> self)
{
    if (!self || self->m_sending || !self->m_payload)
        co_return;
    // Nothing is staged or sent while an update is being prepared. The waiting flag lets the
    // lifecycle's change signal resume this send through controllerChanged.
    if (WindowsUpdateLifecycle::instance().preparing()) {
        self->m_waiting = true;
        Q_EMIT self->changed();
        co_return;
    }
    const QPointer<OnlinePrestartController> controller = self->m_inputs.controller;
    if (!controller)
        co_return;
    // Identity, text and queue are held locally because this object may be destroyed while the
    // request is out, and the receipt must still be stored then.
    const QString uuid = self->m_payload->clientUuid;
    const QByteArray body = self->m_payload->text;
    const std::shared_ptr<OutboundQueue> queue = self->m_inputs.queue;
    self->m_retryTimer.reset();
    self->m_sending = true;
    self->m_waiting = false;

    // A receipt for this identity only needs storing, and an unconfirmed submission is asked about
    // rather than sent again. The checks before sending are run for a fresh send alone, as the
    // other two cases concern something already sent.
    Mode mode = Mode::send;
    if (controller->receipt() && controller->receipt()->clientUuid == uuid)
        mode = Mode::reuse;
    else if (controller->unconfirmedUuid())
        mode = Mode::check;
    // Kept for later because a handler cannot suspend, and because the object must be found alive
    // before the failure is reported on it.
    std::exception_ptr failure;
    bool goOn = true;
    if (mode == Mode::send) {
        try {
            goOn = co_await checksBeforeSending(self);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    // The checks have already set the message or the waiting flag, so only the sending flag is
    // left to clear.
    if (!goOn && !failure) {
        self->m_sending = false;
        co_return;
    }
    std::optional<OnlinePrestartSubmission> receipt;
    if (!failure) {
        try {
            // The row is written before the request, so an answer lost on the way leaves a record
            // to reconcile. Retries find it staged and skip this.
            if (!self->m_staged)
                self->stage();
            if (mode == Mode::reuse)
                receipt = *controller->receipt();
            else if (mode == Mode::check)
                receipt = co_await controller->reconcile(uuid);
            else
                receipt = co_await controller->submit(body);
            // Stored even when the screen went meanwhile: the receipt is in hand.
            storeOnlineReceipt(*queue, *receipt);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    if (receipt) {
        // A stored or held receipt ends the run of failures, so a later failure starts again from
        // the shortest delay.
        self->m_retryCount = 0;
        self->m_lastRetryImmediate = false;
    }
    if (failure) {
        // Reported while the sending flag is still set: the change signal it raises may reach
        // controllerChanged, which must not start another send from inside this one.
        self->failed(failure, mode == Mode::check);
        self->m_sending = false;
        co_return;
    }
    OnlineChecklists::closed(uuid);
    self->m_closedUuid = true;
    self->m_sending = false;
    Q_EMIT self->done();
}

QCoro::Task<bool> PrestartOnlineSend::checksBeforeSending(QPointer<PrestartOnlineSend> self)
{
    const QPointer<OnlinePrestartController> controller = self->m_inputs.controller;
    // A kiosk operator's PIN request is theirs to answer, not a reason to
    // prepare again.
    const std::function<QCoro::Task<bool>()> askForPin = self->m_inputs.askForPin;
    const auto pinForOperator
        = [&] { return askForPin && controller->refusal() && controller->refusal()->pinNeeded(); };
    // A refusal may be out of date, so the controller is asked again first, except when an
    // operator can answer it with a PIN.
    if (controller->refusal() && !pinForOperator())
        co_await controller->askAgain();
    if (!self || !controller)
        co_return false;
    // A copy, since the controller's own refusal may change while the PIN is being asked for.
    if (const std::optional<OnlinePrestartException> refusal = controller->refusal()) {
        bool accepted = false;
        if (pinForOperator()) {
            accepted = co_await askForPin();
            if (!self || !controller)
                co_return false;
        }
        if (!accepted) {
            self->settle(false, refusal->pinNeeded() ? kPinNeeded : refusal->message(), true);
            co_return false;
        }
    }
    const std::optional<OnlinePrestartPreparation> &before = controller->preparation();
    // Renewed when the capture has expired, with the controller idle, or when the preparation is
    // missing, closed to submission or without a token.
    const bool renew = (!controller->busy() && controller->captureExpired()) || !before
        || !before->canSubmit || !before->captureToken;
    if (renew) {
        co_await controller->refresh();
        if (!self || !controller)
            co_return false;
    }
    const std::optional<OnlinePrestartPreparation> &preparation = controller->preparation();
    const std::optional<GuideBundle> &bundle = self->m_inputs.checklist->bundle();
    // A new token alone is no obstacle. Only when it comes with different questions are the frozen
    // answers useless, so the staged row is rejected and this checklist blocked for good.
    if (preparation && preparation->captureToken != self->m_inputs.captureToken
        && preparation->canSubmit && !onlinePreparationAsksTheSame(*preparation, bundle)) {
        const QString text
            = !bundle && self->m_inputs.checklist->repeatUse() && preparation->requiresFullQuestions
            ? kFullDue
            : kGuideChanged;
        self->rejectStaged(text);
        self->m_blocked = true;
        self->settle(false, text);
        co_return false;
    }
    if (preparation && !preparation->canSubmit) {
        self->settle(false, preparation->blockReason.value_or(kNotCompletable), true);
        co_return false;
    }
    // Not an error: the spinner stays, and controllerChanged sends once the controller is ready.
    if (!controller->canSubmit()) {
        self->m_waiting = true;
        self->settle(true, kWaiting);
        co_return false;
    }
    // Asked last, after the waits above, so that a draft which lapsed during a PIN request or
    // refresh is still caught.
    if (self->m_inputs.draftLapsed) {
        const bool lapsed = co_await self->m_inputs.draftLapsed();
        if (!self)
            co_return false;
        if (lapsed) {
            self->block(kDraftLapsed);
            co_return false;
        }
    }
    co_return true;
}

void PrestartOnlineSend::failed(std::exception_ptr error, bool checking)
{
    const OnlinePrestartController *controller = m_inputs.controller;
    // The platform has accepted, so whatever failed came after that. The next try finds the
    // receipt and stores it without sending.
    if (controller && controller->receipt() && controller->receipt()->clientUuid == clientUuid()) {
        settle(false, kAcceptedNotSaved);
        return;
    }
    const std::optional<OnlinePrestartException> prestart = prestartErrorOf(error);
    // Errors of other types come from this device, such as the queue. The staged flag tells
    // whether the answers were already stored.
    if (!prestart) {
        settle(false, m_staged ? kNotCompleted : kNotStored);
        return;
    }
    if (prestart->pinNeeded() && m_inputs.askForPin) {
        askForPinThenRetry(QPointer<PrestartOnlineSend>(this));
        return;
    }
    const std::optional<int> status = prestart->statusCode;
    // The platform does not know the submission, so a check that ends in 404 leads to a retry
    // without delay instead of a refusal.
    if (checking && status == 404) {
        retrySoon(kResending, true);
        return;
    }
    // Tried again with growing delays, since the answers themselves were not turned down: 503 and
    // 429 land here, while a plain 400 goes on to the cases below.
    if (prestart->mutation || prestart->connectionLost || status == 408 || status == 429
        || (status && *status >= 500)) {
        retrySoon(prestart->mutation ? kLostReply : kUnreachable);
        return;
    }
    // Without a status there is no platform answer to judge, so the send waits for the controller
    // to change. The comparisons below this point have a status.
    if (!status) {
        m_waiting = true;
        settle(true, kWaiting);
        return;
    }
    // The text stays the same, but the preparation is refreshed before it is sent again.
    if (prestart->captureExpired()) {
        retrySoon(kSendingAgain, true, true);
        return;
    }
    if (prestart->notYetCompletable() || prestart->webSessionRefused()) {
        settle(false,
               prestart->message()
                   + QStringLiteral(" Your answers are kept: put it right, then try again."),
               true);
        return;
    }
    // A refused check says nothing certain about the submission itself, so the row stays staged
    // and the user may check again.
    if (checking) {
        settle(false,
               prestart->message()
                   + QStringLiteral(
                       " Your answers are saved. Try again to check whether it was received."),
               true);
        return;
    }
    // What remains is a definite refusal of a send. The row is marked rejected and the checklist
    // blocked, because the frozen text would meet the same answer.
    rejectStaged(prestart->message());
    m_blocked = true;
    settle(
        false,
        prestart->rulesChanged() ? kGuideChanged
                                 : prestart->message()
                + QStringLiteral(" Close this checklist and reopen the asset to load its current "
                                 "pre-start."));
}

QCoro::Task<> PrestartOnlineSend::askForPinThenRetry(QPointer<PrestartOnlineSend> self)
{
    // Copied so that the callable outlives this object if the screen closes while the PIN is being
    // entered.
    const std::function<QCoro::Task<bool>()> askForPin = self->m_inputs.askForPin;
    const bool accepted = co_await askForPin();
    if (!self)
        co_return;
    if (accepted)
        self->retrySoon(kSendingAgain, true);
    else
        self->settle(false, kPinNeeded, true);
}

void PrestartOnlineSend::retrySoon(const QString &message, bool now, bool refresh)
{
    // Two immediate retries never follow each other without a receipt between them: the second
    // request is delayed, which keeps a repeating 404 or expiry from looping without pause.
    const bool immediate = now && !m_lastRetryImmediate;
    m_lastRetryImmediate = immediate;
    const int n = m_retryCount++;
    std::chrono::milliseconds delay {0};
    if (!immediate) {
        // Doubles from 2 seconds and stops at 60: the first failure gives 2000 ms, the third 8000,
        // and from the sixth 64000 is cut to 60000. The factor then spreads it, so a random value
        // of 0.5 keeps 2000 and 0 gives 1600. Immediate retries count towards the number too.
        const double base = std::min(2000.0 * std::pow(2.0, std::min(n, 5)), 60000.0);
        delay = std::chrono::milliseconds(qint64(base * (0.8 + 0.4 * m_inputs.random())));
    }
    m_waiting = false;
    settle(true, message);
    QPointer<PrestartOnlineSend> self(this);
    // The callback holds a guarded pointer, and assigning the new timer replaces an earlier one.
    m_retryTimer = m_inputs.clock->start(delay, [self, refresh] { retry(self, refresh); });
}

QCoro::Task<> PrestartOnlineSend::retry(QPointer<PrestartOnlineSend> self, bool refresh)
{
    if (!self)
        co_return;
    self->m_retryTimer.reset();
    const QPointer<OnlinePrestartController> controller = self->m_inputs.controller;
    if (!controller)
        co_return;
    // No request is made while the controller is suspended; the waiting flag leaves the send to
    // controllerChanged.
    if (controller->isSuspended()) {
        self->m_waiting = true;
        co_return;
    }
    if (refresh) {
        std::exception_ptr failure;
        try {
            co_await controller->refresh();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // A failed refresh goes through the same sorting as a failed send, so a lost connection
        // here also leads to a later retry.
        if (failure) {
            self->failed(failure, false);
            co_return;
        }
    }
    co_await send(self);
}
