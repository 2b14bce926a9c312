/*
 * Saves a checklist's answers as a draft while it is edited and offers a saved draft for resuming.
 * load() claims the scope in the store and reads the draft left there; until that is resumed or
 * removed, scheduleSave() writes nothing, so it is not overwritten. Later edits go through
 * scheduleSave() into one writeLoop() at a time. The controller's coroutines hold a shared pointer
 * to it and check its state again after waiting, because removal, submission or closing can come
 * in between. close() finishes a pending write, gives up the claim and completes m_closed.
 */
#include "app/prestart/checklist/prestart_draft_controller.h"

#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_draft_store.h"
#include "app/prestart/checklist/prestart_photos.h"

#include <QUuid>

namespace {

const QString kReadFailed = QStringLiteral("Could not read saved pre-start drafts.");
const QString kClaimRefused
    = QStringLiteral("This draft is open in another checklist. Close it, then retry here.");
const QString kNotSaved = QStringLiteral("Draft not saved. Keep this checklist open and retry.");
const QString kChanged = QStringLiteral(
    "Draft autosave stopped because the current pre-start changed. Close and reopen this "
    "checklist.");
const QString kMismatch = QStringLiteral(
    "This draft no longer matches the current pre-start. Discard it and start again.");
const QString kNotResumed = QStringLiteral("Could not resume this draft. Discard it or retry.");
const QString kNotDiscarded = QStringLiteral("Could not discard the saved draft. Try again.");

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Takes its arguments by value, so the coroutine's frame keeps store, scope and draft alive until
// the write is done.
QCoro::Task<> saveDraft(std::shared_ptr<PrestartDraftStore> store, PrestartDraftScope scope,
                        PrestartDraft draft)
{
    co_await store->saveInBackground(std::move(scope), std::move(draft));
}

} // namespace

std::shared_ptr<PrestartDraftController> PrestartDraftController::create(PrestartDraftInputs inputs)
{
    return std::shared_ptr<PrestartDraftController>(new PrestartDraftController(std::move(inputs)));
}

PrestartDraftController::PrestartDraftController(PrestartDraftInputs inputs)
    : m_inputs(std::move(inputs))
    , m_clientUuid(newUuid())
{
    if (!m_inputs.write) {
        std::shared_ptr<PrestartDraftStore> store = m_inputs.store;
        m_inputs.write = [store](PrestartDraftScope scope, PrestartDraft draft) {
            return saveDraft(store, std::move(scope), std::move(draft));
        };
    }
}

bool PrestartDraftController::noticeShown() const
{
    return m_loading || m_writing || m_dirty || m_savedDraft || m_savedAt || m_message;
}

// Without a scope, each call gives a different id. With one the id is the same as in the written
// drafts, which lets load() recognise a draft that was already submitted.
QString PrestartDraftController::clientUuid() const
{
    return m_scope ? m_clientUuid : newUuid();
}

// assetKey() covers everything in the scope but the guide version, so the two comparisons together
// cover it all. A missing scope on either side counts as different.
bool PrestartDraftController::sameScope(const std::optional<PrestartDraftScope> &other) const
{
    return m_scope && other && other->assetKey() == m_scope->assetKey()
        && other->guideVersion() == m_scope->guideVersion();
}

void PrestartDraftController::load()
{
    if (!m_inputs.store || m_closing)
        return;
    loadWith(shared_from_this());
}

QCoro::Task<bool>
PrestartDraftController::claimWhenFree(std::shared_ptr<PrestartDraftController> self,
                                       PrestartDraftScope scope)
{
    // A checklist of this draft that was just closed still writes its last
    // answers: the draft is taken once that is done, not refused.
    const PrestartDraftStore &store = *self->m_inputs.store;
    // Claims again after each wait, since another checklist may have taken the draft first. No
    // latch means the holder is not handing over, so the claim is refused.
    while (!store.claim(scope, self.get())) {
        const std::shared_ptr<Latch<void>> released = store.handingOver(scope);
        if (!released)
            co_return false;
        co_await Latch<void>::wait(released);
        if (self->m_closing)
            co_return false;
    }
    co_return true;
}

QCoro::Task<> PrestartDraftController::loadWith(std::shared_ptr<PrestartDraftController> self)
{
    self->m_loading = true;
    self->m_message.reset();
    Q_EMIT self->changed();
    try {
        const std::optional<PrestartDraftScope> scope = co_await self->m_inputs.verifiedScope();
        bool claimed = false;
        if (!self->m_closing && scope)
            claimed = co_await claimWhenFree(self, *scope);
        if (!self->m_closing && scope) {
            const PrestartDraftStore &store = *self->m_inputs.store;
            if (!claimed) {
                self->m_claimRefused = true;
                self->m_message = kClaimRefused;
            } else {
                self->m_claimRefused = false;
                // Set only after the claim succeeded: saving and closing take a scope in m_scope
                // to mean that this controller holds the claim.
                self->m_scope = scope;
                std::optional<PrestartDraft> draft = store.load(*scope);
                // A draft can outlive its submission when the discard in submitted() failed. Its
                // id gives it away, and it is removed instead of offered.
                if (draft && self->m_inputs.alreadySubmitted(draft->submissionUuid)) {
                    store.discard(*scope);
                    draft.reset();
                }
                self->m_savedDraft = draft;
                self->m_readFailed = false;
            }
        }
    } catch (const std::exception &) {
        // Also keeps scheduleSave() from writing over a draft that could not be read, until a
        // retry reads it or removeSavedDraft() deletes it.
        self->m_readFailed = true;
        self->m_message = kReadFailed;
    }
    self->m_loading = false;
    Q_EMIT self->changed();
}

void PrestartDraftController::scheduleSave()
{
    if (m_stopped || m_resuming || m_readFailed || m_loading || m_savedDraft || !m_scope
        || m_submitting || m_closing || !m_inputs.checklist->hasDraftInputs())
        return;
    // A flag, not a queue: three edits during one write lead to one more write, with the latest
    // answers.
    m_dirty = true;
    if (m_writing)
        return;
    m_writeDone = Latch<void>::create();
    writeLoop(shared_from_this(), m_writeDone);
}

QCoro::Task<> PrestartDraftController::writeLoop(std::shared_ptr<PrestartDraftController> self,
                                                 std::shared_ptr<Latch<void>> done)
{
    self->m_writing = true;
    Q_EMIT self->changed();
    try {
        while (self->m_dirty && !self->m_stopped) {
            // Cleared before the capture, so an edit made during the waits below sets it again and
            // brings another pass.
            self->m_dirty = false;
            const int generation = self->m_generation;
            const PrestartDraftScope scope = *self->m_scope;
            const PrestartDraft draft = self->m_inputs.checklist->captureDraft(
                QDateTime::currentDateTimeUtc(), self->m_clientUuid);
            const std::optional<PrestartDraftScope> current
                = co_await self->m_inputs.verifiedScope();
            // A changed generation means the draft was removed or ended meanwhile, so this capture
            // is dropped without a message. A scope that no longer matches stops autosave with a
            // notice.
            if (self->m_generation != generation || !self->sameScope(current)) {
                if (!self->m_closing && self->m_generation == generation)
                    self->stopAutosave(kChanged);
                break;
            }
            co_await self->m_inputs.write(scope, draft);
            ++self->m_writeCount;
            self->m_lastWriteFailed = false;
            if (!self->m_closing && self->m_generation == generation) {
                self->m_savedAt = draft.savedAt;
                self->m_message.reset();
                Q_EMIT self->changed();
            }
        }
    } catch (const std::exception &) {
        // The failed pass had already cleared m_dirty, so it is not repeated by itself; the next
        // edit or retry() brings another attempt. closeWith() reads this flag to decide about the
        // photos.
        self->m_lastWriteFailed = true;
        if (!self->m_closing)
            self->m_message = kNotSaved;
    }
    self->m_writing = false;
    // Completes the latch passed in, since scheduleSave() below may put a new one in m_writeDone.
    // m_writing has to be false by then, or scheduleSave() would leave the edit to a loop that has
    // ended.
    done->complete();
    // Picks up an edit made during a pass that ended by the break or an exception, such as an
    // answer given just after removeSavedDraft().
    if (self->m_dirty && !self->m_stopped) {
        self->m_dirty = false;
        self->scheduleSave();
    }
    Q_EMIT self->changed();
}

void PrestartDraftController::stopAutosave(const QString &message)
{
    m_stopped = true;
    ++m_generation;
    m_dirty = false;
    m_message = message;
}

void PrestartDraftController::resume()
{
    if (!m_savedDraft || !m_scope || m_resuming || m_closing)
        return;
    resumeWith(shared_from_this());
}

// Copies the draft's photos first and touches the checklist only when all copies exist, so a
// failed copy leaves the answers as they were. Copies that were not applied are discarded at the
// end.
QCoro::Task<> PrestartDraftController::resumeWith(std::shared_ptr<PrestartDraftController> self)
{
    self->m_resuming = true;
    Q_EMIT self->changed();
    // A copy, because removeSavedDraft() can empty m_savedDraft during the waits.
    const PrestartDraft draft = *self->m_savedDraft;
    QHash<QString, QList<CapturedPhoto>> copies;
    bool applied = false;
    try {
        const std::optional<PrestartDraftScope> current = co_await self->m_inputs.verifiedScope();
        if (!self->sameScope(current)) {
            self->m_message = kMismatch;
        } else {
            for (const PrestartDraftAnswer &answer : draft.answers) {
                for (const PrestartDraftPhoto &photo : answer.photos) {
                    const CapturedPhoto copy = co_await self->m_inputs.photos->store(photo.path);
                    copies[answer.key].append(copy);
                }
            }
            if (!self->m_closing) {
                const QList<CapturedPhoto> replaced
                    = self->m_inputs.checklist->applyDraft(draft, copies);
                for (const CapturedPhoto &photo : replaced)
                    PrestartPhotos::discard(photo);
                // Later saves go on under the draft's own id, so alreadySubmitted() can still
                // match them.
                self->m_clientUuid = draft.submissionUuid;
                self->m_savedDraft.reset();
                self->m_resumed = true;
                self->m_savedAt = draft.savedAt;
                self->m_message.reset();
                applied = true;
            }
        }
    } catch (const std::exception &) {
        self->m_message = kNotResumed;
    }
    if (!applied) {
        for (const QList<CapturedPhoto> &photos : std::as_const(copies)) {
            for (const CapturedPhoto &photo : photos)
                PrestartPhotos::discard(photo);
        }
    }
    self->m_resuming = false;
    Q_EMIT self->changed();
}

void PrestartDraftController::removeSavedDraft()
{
    if (!m_scope)
        return;
    // Raised before the discard so that a writeLoop() still verifying the scope drops its capture.
    // m_stopped is left alone, so the next edit can be saved again.
    ++m_generation;
    m_dirty = false;
    try {
        m_inputs.store->discard(*m_scope);
        m_savedDraft.reset();
        m_savedAt.reset();
        m_message.reset();
        m_readFailed = false;
    } catch (const std::exception &) {
        m_message = kNotDiscarded;
    }
    Q_EMIT changed();
}

void PrestartDraftController::retry()
{
    // A failed or refused load comes first, as scheduleSave() returns at once while m_readFailed
    // is set or m_scope is empty.
    if (m_readFailed || m_claimRefused) {
        load();
        return;
    }
    if (m_savedDraft) {
        resume();
        return;
    }
    scheduleSave();
}

void PrestartDraftController::submitted()
{
    m_submitted = true;
    m_stopped = true;
    ++m_generation;
    m_dirty = false;
    if (m_scope) {
        try {
            m_inputs.store->discard(*m_scope);
        } catch (const std::exception &) {
            // Found again next time: its submission is stored by then.
        }
    }
}

void PrestartDraftController::prestartStarted()
{
    // Unlike submitted(), this leaves m_submitted false, so closing may still remove the photo
    // files.
    m_stopped = true;
    ++m_generation;
    m_dirty = false;
    m_savedDraft.reset();
    m_savedAt.reset();
    if (m_scope) {
        try {
            m_inputs.store->discard(*m_scope);
        } catch (const std::exception &) {
            // Left over: its scope no longer verifies, so it is never offered.
        }
    }
    Q_EMIT changed();
}

void PrestartDraftController::discardChecklist()
{
    if (m_submitted)
        return;
    m_discarded = true;
    m_stopped = true;
    ++m_generation;
    m_dirty = false;
    if (m_scope) {
        try {
            m_inputs.store->discard(*m_scope);
        } catch (const std::exception &) {
            // The checklist is gone either way.
        }
    }
    discardPhotos();
}

void PrestartDraftController::discardPhotos()
{
    for (ChecklistQuestion &question : m_inputs.checklist->questions) {
        // The list is emptied as its files go, so a second call finds nothing to discard.
        for (const CapturedPhoto &photo : std::exchange(question.photos, {}))
            PrestartPhotos::discard(photo);
    }
}

void PrestartDraftController::close()
{
    if (m_closing)
        return;
    closeWith(shared_from_this());
}

QCoro::Task<> PrestartDraftController::closeWith(std::shared_ptr<PrestartDraftController> self)
{
    // Only an edit that no pass has captured needs a last write. It is captured before the first
    // wait, and m_generation is not raised, so a pass already running can still finish.
    const bool lastWrite = self->m_dirty && !self->m_submitting && !self->m_savedDraft
        && self->m_scope && !self->m_stopped;
    const int generation = self->m_generation;
    std::optional<PrestartDraft> draft;
    if (lastWrite)
        draft = self->m_inputs.checklist->captureDraft(QDateTime::currentDateTimeUtc(),
                                                       self->m_clientUuid);
    self->m_closing = true;
    self->m_stopped = true;
    self->m_dirty = false;
    // From here a new checklist of the same draft can wait for m_closed in claimWhenFree() instead
    // of being refused.
    if (self->m_scope)
        self->m_inputs.store->handOver(*self->m_scope, self.get(), self->m_closed);
    // The running write holds older answers, so it must land before the last one, not after it.
    if (self->m_writeDone)
        co_await Latch<void>::wait(self->m_writeDone);
    // Decides whether the photo files may go. With no last write due it is true unless the latest
    // write failed; otherwise only the write below makes it true, and that is not tried after a
    // failure.
    bool kept = !lastWrite && !self->m_lastWriteFailed;
    if (draft && !self->m_lastWriteFailed) {
        try {
            const std::optional<PrestartDraftScope> current
                = co_await self->m_inputs.verifiedScope();
            if (self->m_generation == generation && self->sameScope(current)) {
                co_await self->m_inputs.write(*self->m_scope, *draft);
                ++self->m_writeCount;
                kept = true;
            }
        } catch (const std::exception &) {
            kept = false;
        }
    }
    if (self->m_scope)
        self->m_inputs.store->release(*self->m_scope, self.get());
    // After a failed write kept is false and the photo files stay. Without a scope there is no
    // draft to wait for, so they go.
    if (!self->m_submitted && !self->m_discarded && (!self->m_scope || kept))
        self->discardPhotos();
    // Comes after the release, so the renewed claim of a waiting checklist finds the draft given
    // up.
    self->m_closed->complete();
}
