#pragma once

#include "app/map_preferences/native_preference_entry.h"
#include "app/storage/account_json_file.h"
#include "app/storage/account_scope.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class NativePreferencesDocument;
struct NativePreferencesResponse;

enum class NativePreferencesSyncState { Local, Syncing, Synced, Pending, Unavailable };

struct NativePreferencesStatus
{
    NativePreferencesSyncState state = NativePreferencesSyncState::Local;
    // Changes in the outbox when the status was made.
    qsizetype pending = 0;
    // Changes of this device the platform ever refused because another
    // device changed the item first.
    qint64 conflicts = 0;
    std::optional<QString> message;
};

// The account-level sync of favourites, history bookmarks, saved map views
// and tab sets with the platform. The item stores queue their changes
// (applyChanges, importLegacyBatch) and read the merged items (entries);
// refresh() runs a round: pull every page, then push the outbox in batches.
//
// The local sync document lives in one per-account file under
// "native_map_sync"; every action reads it afresh and writes it whole in the
// file's serial chain, so sync objects of one account share one state. The
// reads, parses, encodes and fsyncs run on one thread of their own, while the
// turn waits for them, so the UI thread never waits on the file; a change is
// on disk before the status says so, and a batch is marked sent on disk
// before it leaves. A
// file that no longer reads stays where it is: every action fails with the
// reason and a round ends unavailable, so that changes queued on this device
// are there when the file is repaired.
class NativePreferencesSync : public QObject
{
    Q_OBJECT

public:
    // Pulls with no operations; pushes with them. Returns the decoded reply.
    using Fetcher = std::function<QCoro::Task<QJsonObject>(QString cursor,
                                                           std::optional<QJsonArray> operations)>;

    // Throws NativePreferencesFormatException "Invalid map sync account."
    // unless `origin` is the https `platformOrigin` (scheme, host and port)
    // without user information, and `websiteUserId` is at least 1.
    NativePreferencesSync(const QUrl &origin, qint64 websiteUserId, const QUrl &platformOrigin,
                          Fetcher fetcher, SupportDirectoryProvider directory,
                          QObject *parent = nullptr);
    ~NativePreferencesSync() override;

    const AccountScope &scope() const { return m_scope; }
    QString accountNamespace() const { return m_scope.accountNamespace(); }
    bool isClosed() const { return m_closedFlag->load(); }
    const NativePreferencesStatus &status() const { return m_status; }

    // The current items of `kind`, local changes laid over them; no
    // deletions, no unavailable items. Empty once closed.
    QCoro::Task<QList<NativePreferenceEntry>> entries(QString kind);
    // Queues each change (a deletion when it has no value) and completes
    // once they are on disk. Nothing is sent; start a refresh afterwards.
    QCoro::Task<void> applyChanges(QList<NativePreferenceEntry> changes);
    // Queues the device-local items the account has never seen, each once
    // across every call and device (its op id derives from its content).
    QCoro::Task<void> importLegacyBatch(QList<NativePreferenceEntry> items);
    // One round; a call during a round joins it. Never fails: failures show
    // in the status.
    QCoro::Task<void> refresh();
    // Closes the sync; a round under way stops at its next step and nothing
    // is published or written after this.
    void dispose();

    // The op id a legacy import of this item gets on every device.
    static QString legacyOperationId(const QString &accountNamespace, const QString &kind,
                                     const QString &key, const QJsonObject &value);

Q_SIGNALS:
    void statusChanged();

private:
    QCoro::Task<QString> filePath();
    AccountJsonFile file() const;
    // On the sync files' thread, inside the caller's turn on the file's
    // serial chain. With `forChange`, the caller will change and write the
    // document. The caller checks that the sync is still there afterwards.
    QCoro::Task<NativePreferencesDocument> read(AccountJsonFile file, bool forChange = false) const;
    // Fails with "Map sync account is closed." once closed, also when it
    // closes while the bytes go to disk (the old file stays).
    QCoro::Task<void> write(AccountJsonFile file, NativePreferencesDocument document) const;
    void checkOpen() const;

    QCoro::Task<void> batch(QList<NativePreferenceEntry> changes, bool legacy);
    bool queue(NativePreferencesDocument &document, const NativePreferenceEntry &change,
               bool legacy) const;

    QCoro::Task<void> round();
    QCoro::Task<void> startRound();
    QCoro::Task<void> pullPages();
    QCoro::Task<bool> pullOnce();
    QCoro::Task<QList<NativePreferenceOperation>> takeBatch();
    QCoro::Task<QString> readCursor();
    QCoro::Task<bool> accept(QJsonObject reply, QList<NativePreferenceOperation> pushed);
    void merge(NativePreferencesDocument &document, const NativePreferencesResponse &response,
               const QList<NativePreferenceOperation> &pushed) const;
    QCoro::Task<void> publishEnd();

    void publish(NativePreferencesSyncState state, const NativePreferencesDocument &document,
                 std::optional<QString> message = std::nullopt);
    void unavailable();

    AccountScope m_scope;
    Fetcher m_fetcher;
    SupportDirectoryProvider m_directory;
    std::optional<QString> m_supportDirectory;
    // Shared with the writes on the file thread, which may outlive the sync.
    std::shared_ptr<std::atomic<bool>> m_closedFlag = std::make_shared<std::atomic<bool>>(false);
    NativePreferencesStatus m_status;
};
