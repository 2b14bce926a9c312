#pragma once

#include "app/prestart/checklist/prestart_draft.h"
#include "toolkit/foundation/latch.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QThreadPool;

// Drafts on this device: "prestart_drafts/<asset key>/<guide version>/" in
// the application-support folder, each a "draft.json" with copies of its
// photos beside it (folders 0700, files 0600). A save by saveInBackground
// runs on the store's one file thread (a write, its fdatasync and the copy
// of a new photo take longer than a frame); every other call runs on the
// calling thread once the saves asked before it are done, so the calls on
// one asset key happen one at a time in the order made. Claims are
// process-wide: one screen edits a draft at a time. Failures are
// PrestartDraftError (format, limits) or std::runtime_error (the file
// system).
class PrestartDraftStore
{
public:
    static constexpr qint64 kMaxFileBytes = 2'097'152;
    static constexpr qint64 kMaxPhotoBytes = 67'108'864;
    static constexpr int kMaxAnswers = 1000;
    static constexpr int kMaxPhotos = 1000;
    static constexpr int kMaxMeterText = 100;
    static constexpr int kMaxKey = 100;
    static constexpr int kMaxDescription = 65'536;

    explicit PrestartDraftStore(QString supportDirectory);

    void save(const PrestartDraftScope &scope, const PrestartDraft &draft) const;
    // save() on the file thread; completes, or fails as it would, on the
    // caller's thread.
    QCoro::Task<> saveInBackground(PrestartDraftScope scope, PrestartDraft draft) const;
    // None when nothing is stored; a file that fails any check is refused
    // whole.
    std::optional<PrestartDraft> load(const PrestartDraftScope &scope) const;
    bool claim(const PrestartDraftScope &scope, const void *owner) const;
    void release(const PrestartDraftScope &scope, const void *owner) const;
    // The owner closes: it still writes its last answers, and `released`
    // is done once its claim is given up.
    void handOver(const PrestartDraftScope &scope, const void *owner,
                  std::shared_ptr<Latch<void>> released) const;
    // The `released` of a closing holder of the scope; none while it is
    // free or held by a checklist still open.
    std::shared_ptr<Latch<void>> handingOver(const PrestartDraftScope &scope) const;
    // Every guide version's draft of the scope's asset key.
    void discard(const PrestartDraftScope &scope) const;

    QString assetDirectory(const PrestartDraftScope &scope) const;
    QString versionDirectory(const PrestartDraftScope &scope) const;

    // The draft's text as `save` writes it, without touching any file;
    // photo objects name the files `fileNames` gives, in photo order.
    static QByteArray encode(const PrestartDraftScope &scope, const PrestartDraft &draft,
                             const QList<QStringList> &fileNames);
    // Throws PrestartDraftError("Pre-start draft is too large.").
    static void checkLimits(const PrestartDraft &draft);

private:
    // Waits for the saves asked before.
    void settle() const;

    QString m_root;
    // The process's draft file thread; none in the copy its jobs run.
    QThreadPool *m_files = nullptr;
};
