#pragma once

#include "app/prestart/checklist/prestart_draft.h"
#include "toolkit/foundation/latch.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PrestartChecklist;
class PrestartDraftStore;
class PrestartPhotos;

// What the draft handling of one checklist works with.
struct PrestartDraftInputs
{
    std::shared_ptr<PrestartChecklist> checklist;
    std::shared_ptr<PrestartDraftStore> store;
    std::shared_ptr<PrestartPhotos> photos;
    // The scope this checklist may keep a draft under right now, if any.
    using VerifiedScope = std::function<QCoro::Task<std::optional<PrestartDraftScope>>()>;
    VerifiedScope verifiedScope;
    // Whether the upload queue already holds this submission.
    std::function<bool(const QString &clientUuid)> alreadySubmitted;
    // The store's save unless given (benchmarks and tests slow it down).
    std::function<QCoro::Task<>(PrestartDraftScope, PrestartDraft)> write;
};

// The draft of one checklist: it claims and loads the stored draft when the
// screen opens, offers it for resuming, saves after every edit (edits made
// during a write go into one further write), stops when the pre-start
// changes underneath, and writes a last time when the screen closes. It
// outlives its screen until that last write and the claim's release end;
// then the checklist's photo copies go unless the queue took them or the
// draft failed to keep them.
class PrestartDraftController : public QObject,
                                public std::enable_shared_from_this<PrestartDraftController>
{
    Q_OBJECT

public:
    static std::shared_ptr<PrestartDraftController> create(PrestartDraftInputs inputs);

    bool loading() const { return m_loading; }
    bool writing() const { return m_writing; }
    bool savePending() const { return m_dirty; }
    bool resuming() const { return m_resuming; }
    bool stopped() const { return m_stopped; }
    bool resumed() const { return m_resumed; }
    bool readFailed() const { return m_readFailed; }
    bool claimRefused() const { return m_claimRefused; }
    const std::optional<PrestartDraft> &savedDraft() const { return m_savedDraft; }
    const std::optional<QDateTime> &savedAt() const { return m_savedAt; }
    const std::optional<QString> &message() const { return m_message; }
    const std::optional<PrestartDraftScope> &scope() const { return m_scope; }
    // Any of the notice's states is showing.
    bool noticeShown() const;
    // The submission's client UUID while a draft scope is held, else a new
    // one on each call.
    QString clientUuid() const;
    int writeCount() const { return m_writeCount; }
    // The latest write loop's end; none before the first.
    std::shared_ptr<Latch<void>> writeDone() const { return m_writeDone; }

    void load();
    // After every edit and by Retry; does nothing while saving is not armed.
    void scheduleSave();
    void resume();
    void removeSavedDraft();
    // The notice's Retry: load again, resume, or save.
    void retry();
    // A submission runs: nothing is saved meanwhile.
    void setSubmitting(bool submitting) { m_submitting = submitting; }
    // Stored in the queue: no more drafts, the stored one goes, and the
    // photos now belong to the queue.
    void submitted();
    // The operator threw the checklist away: its draft and photos go.
    void discardChecklist();
    // The asset's pre-start is no longer not-started: no more drafts, and
    // the stored one (or the one on offer) goes; the photos stay on screen.
    void prestartStarted();
    // The screen closes.
    void close();
    // Resolved once the close has written, released and cleaned up.
    std::shared_ptr<Latch<void>> closed() const { return m_closed; }

Q_SIGNALS:
    void changed();

private:
    explicit PrestartDraftController(PrestartDraftInputs inputs);

    static QCoro::Task<> loadWith(std::shared_ptr<PrestartDraftController> self);
    static QCoro::Task<bool> claimWhenFree(std::shared_ptr<PrestartDraftController> self,
                                           PrestartDraftScope scope);
    static QCoro::Task<> writeLoop(std::shared_ptr<PrestartDraftController> self,
                                   std::shared_ptr<Latch<void>> done);
    static QCoro::Task<> resumeWith(std::shared_ptr<PrestartDraftController> self);
    static QCoro::Task<> closeWith(std::shared_ptr<PrestartDraftController> self);
    void stopAutosave(const QString &message);
    void discardPhotos();
    bool sameScope(const std::optional<PrestartDraftScope> &other) const;

    PrestartDraftInputs m_inputs;
    QString m_clientUuid;
    std::optional<PrestartDraftScope> m_scope;
    std::optional<PrestartDraft> m_savedDraft;
    std::optional<QDateTime> m_savedAt;
    std::optional<QString> m_message;
    bool m_loading = true;
    bool m_writing = false;
    bool m_dirty = false;
    bool m_stopped = false;
    bool m_resuming = false;
    bool m_resumed = false;
    bool m_readFailed = false;
    bool m_claimRefused = false;
    bool m_submitting = false;
    bool m_submitted = false;
    bool m_discarded = false;
    bool m_closing = false;
    bool m_lastWriteFailed = false;
    int m_generation = 0;
    int m_writeCount = 0;
    std::shared_ptr<Latch<void>> m_writeDone;
    std::shared_ptr<Latch<void>> m_closed = Latch<void>::create();
};
