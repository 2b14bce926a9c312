/*
 * Keeps one account's map preferences in step between a local JSON file and the platform. Local
 * changes go through batch() and queue() into the file's outbox; refresh() runs a round that pulls
 * pages, pushes batches of the outbox and merges the replies back. Actions on the file await
 * filePath(), take the SerialFileChain turn and then read, so they follow one another. File work
 * runs on one background thread, while the document cache and the table of rounds are shared by
 * the sync objects of the process. After an await the object may be gone, hence the QPointer
 * checks.
 */
#include "app/map_preferences/native_preferences_sync.h"

#include "app/map_preferences/native_preference_rules.h"
#include "app/map_preferences/native_preferences_document.h"
#include "app/map_preferences/native_preferences_exception.h"
#include "app/map_preferences/native_preferences_response.h"
#include "app/platform_data/live_map_log.h"
#include "app/storage/account_store_exception.h"
#include "app/storage/serial_file_chain.h"
#include "toolkit/foundation/background_task.h"
#include "toolkit/foundation/latch.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QUuid>

namespace {

const QString kClosed = QStringLiteral("Map sync account is closed.");
const QString kConflictMessage
    = QStringLiteral("Another device changed a saved item. Its latest version was kept.");
const QString kUnavailableMessage
    = QStringLiteral("Account sync is unavailable. Saved local changes will retry.");

constexpr int kMaxBatchOperations = 100;
// Larger than kMaxOperationBytes (2097152), so the largest operation that queue() admits still
// fits in a batch.
constexpr qsizetype kMaxBatchBytes = 2359296;
// Bounds one round even if local changes keep arriving while it runs; what is left stays in the
// outbox.
constexpr int kMaxBatchesPerRound = 1000;

// The round running for each account file, shared by every sync object.
QHash<QString, std::shared_ptr<Latch<void>>> &networkTails()
{
    static QHash<QString, std::shared_ptr<Latch<void>>> table;
    return table;
}

// The document each account file held when this process last read or
// wrote it. Every read still looks at the file: a copy is used only while
// the file is the very version it was taken from.
struct CachedDocument
{
    AccountJsonFile::Version version;
    NativePreferencesDocument document;
};

QHash<QString, CachedDocument> &documentCache()
{
    // No lock guards this table, so it must not be touched from the lambdas that run on the file
    // thread. They get a version passed in and hand their result back instead.
    static QHash<QString, CachedDocument> cache;
    return cache;
}

// Every read, parse, encode and fsync of the sync files, one after another:
// a file of up to 32 MiB takes longer than a frame to go through, and the
// serial chain already orders the actions on each file.
QThreadPool &fileThread()
{
    // Never deleted: the destructor of a QThreadPool waits for its tasks, and this way none runs
    // at exit.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setObjectName(QStringLiteral("native-map-sync-files"));
        return made;
    }();
    return *pool;
}

AccountScope accountScope(const QUrl &origin, qint64 websiteUserId, const QUrl &platformOrigin)
{
    // Called from the constructor's initializer list, so an account that gives no scope throws
    // before a sync object exists.
    const std::optional<AccountScope> scope
        = AccountScope::make(origin, websiteUserId, platformOrigin);
    if (!scope)
        throw NativePreferencesFormatException(QStringLiteral("Invalid map sync account."));
    return *scope;
}

// Why a file that is there could not be taken; only asked once reading it
// failed, so the common path reads the file once.
QString unreadableReason(const QString &path)
{
    // The order gives the reason: size first, so that an oversized file is not read, then whether
    // it holds a JSON object. If both are in order, the account is what is left to name.
    QFile file(path);
    if (file.size() > NativePreferencesDocument::kMaxFileBytes)
        return QStringLiteral("Saved map sync data is too large.");
    if (!file.open(QIODevice::ReadOnly)
        || !QJsonDocument::fromJson(file.read(NativePreferencesDocument::kMaxFileBytes + 1))
                .isObject())
        return QStringLiteral("Invalid saved map sync data.");
    return QStringLiteral("Saved map sync account could not be verified.");
}

// What the file thread found: nothing new when `cached` is still the file's
// version, else the document the file holds (an empty one without a file).
struct FileRead
{
    std::optional<AccountJsonFile::Version> version;
    std::optional<NativePreferencesDocument> document;
    // The file did not change while it was read: the copy may be cached.
    bool stable = false;
};

// Runs on the file thread and touches neither the sync object nor the cache. Throws when the file
// is there but cannot be taken.
FileRead readOnFileThread(const AccountJsonFile &file, const AccountScope &scope,
                          std::optional<AccountJsonFile::Version> cached)
{
    FileRead result;
    // Taken before the read and compared again after it. If the file is replaced in between, the
    // versions differ and the copy is not marked stable, so old contents are never cached under a
    // newer version.
    result.version = file.version(scope);
    if (result.version && cached && *result.version == *cached)
        return result;
    std::optional<QJsonObject> object;
    try {
        object = file.read(scope);
    } catch (const AccountFileUnreadableException &) {
        // The file stays as it is: its queued changes (deletions, renames)
        // exist nowhere else, so every action fails until it is repaired.
        throw NativePreferencesFormatException(unreadableReason(file.path(scope)));
    }
    if (!object) {
        // No file means an empty document, the state of an account that has not synced yet. It
        // stays unstable and so is not cached.
        result.document.emplace();
        return result;
    }
    result.document = NativePreferencesDocument::fromJson(*object, scope.origin());
    result.stable = result.version && file.version(scope) == result.version;
    return result;
}

} // namespace

NativePreferencesSync::NativePreferencesSync(const QUrl &origin, qint64 websiteUserId,
                                             const QUrl &platformOrigin, Fetcher fetcher,
                                             SupportDirectoryProvider directory, QObject *parent)
    : QObject(parent)
    , m_scope(accountScope(origin, websiteUserId, platformOrigin))
    , m_fetcher(std::move(fetcher))
    , m_directory(std::move(directory))
{ }

NativePreferencesSync::~NativePreferencesSync() = default;

// Gives the same id for the same account, kind, key and value, so an import that is repeated names
// the same operation instead of a new one. The hashed name is "account|legacy|kind|key|" followed
// by the 64 hex digits of the value's SHA-256. Changing any part of this form changes the ids.
QString NativePreferencesSync::legacyOperationId(const QString &accountNamespace,
                                                 const QString &kind, const QString &key,
                                                 const QJsonObject &value)
{
    // QJsonObject keeps its keys sorted by code unit at every depth, which
    // is the canonical form; lists keep their order.
    const QByteArray canonicalText = QJsonDocument(value).toJson(QJsonDocument::Compact);
    const QByteArray digest
        = QCryptographicHash::hash(canonicalText, QCryptographicHash::Sha256).toHex();
    const QByteArray name = (accountNamespace + QStringLiteral("|legacy|") + kind + QLatin1Char('|')
                             + key + QLatin1Char('|'))
                                .toUtf8()
        + digest;
    static const QUuid urlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
    return QUuid::createUuidV5(urlNamespace, name).toString(QUuid::WithoutBraces).toLower();
}

QCoro::Task<QString> NativePreferencesSync::filePath()
{
    // The directory is asked for until one answer is stored; after that no provider call is made.
    if (!m_supportDirectory) {
        QPointer<NativePreferencesSync> self(this);
        // Copied into the coroutine, because the object and its member may be destroyed while the
        // provider is still running.
        SupportDirectoryProvider directory = m_directory;
        QString found = co_await directory();
        if (!self)
            throw NativePreferencesStateException(kClosed);
        m_supportDirectory = found;
    }
    QString path = file().path(m_scope);
    co_return path;
}

// Without a known support directory this builds on an empty one, so filePath() has to be awaited
// first; the methods here all do that.
AccountJsonFile NativePreferencesSync::file() const
{
    return AccountJsonFile({QStringLiteral("native_map_sync"),
                            NativePreferencesDocument::kMaxFileBytes,
                            QStringLiteral("Saved map sync data could not be verified."),
                            QStringLiteral("Saved map sync data could not be read."),
                            QStringLiteral("Saved map sync data is full."),
                            QStringLiteral("Saved map sync data could not be saved.")},
                           m_supportDirectory.value_or(QString()));
}

// Gives the current document, from the cache if the file is unchanged. The caller must hold the
// turn on this path. With `forChange` the cached copy is moved out, and until write() stores a new
// one the next read goes to the file.
QCoro::Task<NativePreferencesDocument> NativePreferencesSync::read(AccountJsonFile file,
                                                                   bool forChange) const
{
    // Only statics and locals after the await, but for the re-read, which
    // looks again that the sync is there: the caller checks it too.
    const QPointer<const NativePreferencesSync> self(this);
    const AccountScope scope = m_scope;
    const QString path = file.path(scope);
    const auto cached = documentCache().constFind(path);
    // The version is copied out now because the iterator may not be used after the await, when the
    // table can have changed.
    const std::optional<AccountJsonFile::Version> cachedVersion
        = cached != documentCache().cend() ? std::optional(cached->version) : std::nullopt;
    QCoro::Task<FileRead> reading = runInBackground(fileThread(), [file, scope, cachedVersion] {
        return readOnFileThread(file, scope, cachedVersion);
    });
    FileRead found = co_await std::move(reading);
    // No document means that the file still has the cached version.
    if (!found.document) {
        // The turn on this path is the caller's, so the copy is still
        // there; were it not, the file is read after all rather than taken
        // for empty.
        if (!documentCache().contains(path)) {
            if (!self)
                throw NativePreferencesStateException(kClosed);
            NativePreferencesDocument fresh = co_await self->read(file, forChange);
            co_return fresh;
        }
        // An action that changes the document takes it over, so that it
        // changes it in place; its write puts the new one back.
        if (forChange)
            co_return documentCache().take(path).document;
        // The caller's copy and the cached one share their data until one of them is changed.
        NativePreferencesDocument current = documentCache().value(path).document;
        co_return current;
    }
    // The file differs from the cached copy, or is gone, so that copy is dropped in any case. A
    // new one is kept only for a stable read that is not about to be changed.
    documentCache().remove(path);
    if (!forChange && found.stable)
        documentCache().insert(path, {*found.version, *found.document});
    NativePreferencesDocument document = std::move(*found.document);
    co_return document;
}

// Writes the whole document and caches it under its new version. The document is taken by value,
// so trimming it to the limits does not alter the caller's. Must be called with the turn on the
// path held.
QCoro::Task<void> NativePreferencesSync::write(AccountJsonFile file,
                                               NativePreferencesDocument document) const
{
    checkOpen();
    // Comes before the cache or the file is touched: a document that cannot be made to fit throws
    // here and leaves both as they were.
    document.fitLimits();
    const AccountScope scope = m_scope;
    // Shared ownership lets the file thread ask the flag even after the sync object is destroyed.
    const std::shared_ptr<const std::atomic<bool>> closed = m_closedFlag;
    const QString path = file.path(scope);
    // Dropped before the write, so that a write that fails leaves no copy behind and the next read
    // goes to the file.
    documentCache().remove(path);
    // The document's entries are shared with the caller's copy: nothing
    // else touches them while the turn on this path is the caller's.
    QCoro::Task<std::optional<AccountJsonFile::Version>> writing
        = runInBackground(fileThread(), [file, scope, document, closed] {
              // Encoding the scope with no members gives a complete object; its closing brace is
              // cut off because encodeAfter() continues that same object.
              QByteArray head = AccountJsonFile::encode(scope, {});
              head.chop(1);
              // Kept from one write to the next: a round writes a document
              // of up to megabytes after every page, and a fresh buffer
              // each time is mapped and faulted in afresh.
              thread_local QByteArray text;
              document.encodeAfter(head, text);
              try {
                  // A sync closed while its bytes went to disk leaves the
                  // old file.
                  file.write(scope, text, [closed] { return !closed->load(); });
              } catch (const AccountStoreException &) {
                  // When the sync was closed, the failure is reported as closed rather than as a
                  // storage error.
                  if (closed->load())
                      throw NativePreferencesStateException(kClosed);
                  throw;
              }
              // Asked right after the write on the same thread, so the cached document is paired
              // with the version just written.
              return file.version(scope);
          });
    // From here on only locals and the static cache are used, as the object may have been
    // destroyed during the write.
    const std::optional<AccountJsonFile::Version> version = co_await std::move(writing);
    if (version)
        documentCache().insert(path, {*version, std::move(document)});
}

void NativePreferencesSync::checkOpen() const
{
    if (m_closedFlag->load())
        throw NativePreferencesStateException(kClosed);
}

// Shows the items of one kind as the user should see them: the stored entries with the outbox laid
// over them. A closed sync gives an empty list, even for an unknown kind, since that check comes
// first.
QCoro::Task<QList<NativePreferenceEntry>> NativePreferencesSync::entries(QString kind)
{
    if (isClosed())
        co_return QList<NativePreferenceEntry> {};
    if (!NativePreferenceRules::kinds().contains(kind))
        failPreferencesFormat(u"Invalid map preference kind.");
    QPointer<NativePreferencesSync> self(this);
    const QString path = co_await filePath();
    // Held until the coroutine ends, so no other action on this file runs between the read and the
    // result.
    const auto turn = co_await SerialFileChain::turn(path);
    if (!self || isClosed())
        co_return QList<NativePreferenceEntry> {};
    const AccountJsonFile source = file();
    const NativePreferencesDocument document = co_await read(source);
    if (!self || isClosed())
        co_return QList<NativePreferenceEntry> {};
    QList<NativePreferenceEntry> merged = document.entries();
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < merged.size(); ++i)
        index.insert(merged[i].itemKey(), i);
    // The outbox is walked in order, so the latest change of an item wins. With a stored entry, a
    // sent edit and a second one waiting, the second ends up in the stored entry's place and the
    // item appears once.
    for (const NativePreferencePending &pending : document.outbox) {
        const NativePreferenceOperation &operation = pending.operation;
        NativePreferenceEntry local {operation.kind, operation.key, operation.baseRevision,
                                     operation.deleted, operation.value};
        const auto found = index.constFind(operation.itemKey());
        if (found != index.cend()) {
            merged[found.value()] = std::move(local);
            continue;
        }
        // The size before the append is the index the new entry will get: with three entries it is
        // 3.
        index.insert(operation.itemKey(), merged.size());
        merged.append(std::move(local));
    }
    QList<NativePreferenceEntry> result;
    // Filtered after the overlay, so that a local deletion hides a stored item and a local edit
    // brings back one stored as deleted.
    for (NativePreferenceEntry &entry : merged) {
        if (entry.kind == kind && !entry.deleted && !document.unavailable.contains(entry.itemKey()))
            result.append(std::move(entry));
    }
    co_return result;
}

// An entry without a value deletes its item. Its revision and deleted members are not read:
// queue() works out both.
QCoro::Task<void> NativePreferencesSync::applyChanges(QList<NativePreferenceEntry> changes)
{
    co_await batch(std::move(changes), false);
}

// Adds items from older local storage, skipping those the document already knows in some form.
QCoro::Task<void> NativePreferencesSync::importLegacyBatch(QList<NativePreferenceEntry> items)
{
    co_await batch(std::move(items), true);
}

// Checks all changes before any file work, then queues them into one document and writes it once.
// If a check or queue() throws, nothing is written, so a batch is stored whole or not at all.
QCoro::Task<void> NativePreferencesSync::batch(QList<NativePreferenceEntry> changes, bool legacy)
{
    checkOpen();
    if (changes.size() > NativePreferencesDocument::kMaxItems)
        failPreferencesFormat(u"Too many legacy map preferences.");
    QSet<QString> seen;
    for (const NativePreferenceEntry &change : changes) {
        NativePreferenceRules::identity(change.kind, change.key);
        if (seen.contains(change.itemKey()))
            failPreferencesFormat(u"Duplicate local map change.");
        seen.insert(change.itemKey());
        const bool deleted = !change.value.has_value();
        if (legacy && deleted)
            failPreferencesFormat(u"Legacy imports cannot contain deletions.");
        NativePreferenceRules::validateValue(change.kind, change.key, deleted,
                                             deleted ? QJsonValue() : QJsonValue(*change.value),
                                             m_scope.origin());
    }
    QPointer<NativePreferencesSync> self(this);
    const QString path = co_await filePath();
    const auto turn = co_await SerialFileChain::turn(path);
    if (!self)
        throw NativePreferencesStateException(kClosed);
    // Looked at again, as the sync may have been closed while this waited for its turn.
    checkOpen();
    const AccountJsonFile target = file();
    NativePreferencesDocument document = co_await read(target);
    if (!self)
        throw NativePreferencesStateException(kClosed);
    bool queued = false;
    // queue() stands on the left of the || so that it runs for every change; the other way round,
    // the first queued change would end the queuing.
    for (const NativePreferenceEntry &change : changes)
        queued = queue(document, change, legacy) || queued;
    // An import of known items alone leaves the file and the status untouched.
    if (!queued)
        co_return;
    co_await write(target, document);
    if (self)
        publish(NativePreferencesSyncState::Pending, document);
}

// Adds one change to the outbox and returns false if an import is skipped. It alters the document
// before its last check, so after a throw the document must be dropped, as batch() does.
bool NativePreferencesSync::queue(NativePreferencesDocument &document,
                                  const NativePreferenceEntry &change, bool legacy) const
{
    const QString itemKey = change.itemKey();
    if (legacy) {
        // An import must not override anything newer: a stored entry counts even when it is a
        // deletion, and the marker remembers items imported or withdrawn before.
        const bool known = document.imported.contains(itemKey) || document.entry(itemKey)
            || document.unavailable.contains(itemKey)
            || std::any_of(document.outbox.cbegin(), document.outbox.cend(),
                           [&](const NativePreferencePending &p) {
                               return p.itemKey() == itemKey;
                           });
        if (known)
            return false;
    }
    if (document.outbox.size() >= NativePreferencesDocument::kMaxItems)
        failPreferencesFormat(u"Too many pending map changes.");
    if (legacy)
        document.imported.add(itemKey);
    NativePreferencePending pending;
    const NativePreferenceEntry *stored = document.entry(itemKey);
    // The revision the edit builds on, "0" for an item the platform has not sent.
    pending.operation.baseRevision = stored ? stored->revision : QStringLiteral("0");
    // Searched from the end to meet the item's latest change. Say the stored revision is 5. After
    // a sent change A, the new one waits for A, and merge() later gives it A's revision as its
    // base. An unsent change is replaced: the new one takes over its base 5 and whatever it was
    // waiting for.
    for (qsizetype i = document.outbox.size() - 1; i >= 0; --i) {
        const NativePreferencePending &last = document.outbox[i];
        if (last.itemKey() != itemKey)
            continue;
        if (last.sent) {
            pending.after = last.operation.opId;
        } else {
            // Both members are copied before removeAt(), since `last` refers into the list and is
            // invalid afterwards.
            pending.operation.baseRevision = last.operation.baseRevision;
            pending.after = last.after;
            document.outbox.removeAt(i);
        }
        break;
    }
    // Reading the value without a check is allowed for an import, because batch() refuses imports
    // that have none.
    pending.operation.opId = legacy
        ? legacyOperationId(accountNamespace(), change.kind, change.key, *change.value)
        : QUuid::createUuid().toString(QUuid::WithoutBraces);
    pending.operation.kind = change.kind;
    pending.operation.key = change.key;
    pending.operation.deleted = !change.value.has_value();
    pending.operation.value = change.value;
    if (pending.operation.toJsonText().size() > NativePreferencesDocument::kMaxOperationBytes)
        throw NativePreferencesFormatException(
            QStringLiteral("This saved map preference is too large to sync."));
    document.outbox.append(std::move(pending));
    // With a new local change the item counts as available again, so entries() shows it until the
    // platform says otherwise.
    document.unavailable.remove(itemKey);
    return true;
}

// Runs a round, or waits for the one already running on this file, even if another sync object
// started it. Failures end in the status, not in an exception.
QCoro::Task<void> NativePreferencesSync::refresh()
{
    if (isClosed())
        co_return;
    QPointer<NativePreferencesSync> self(this);
    QString path;
    try {
        path = co_await filePath();
    } catch (const std::exception &) {
        if (self)
            unavailable();
        co_return;
    }
    if (!self)
        co_return;
    // There is no await between this lookup and the insert below, so two callers cannot both find
    // the table empty and start a round.
    if (const std::shared_ptr<Latch<void>> running = networkTails().value(path)) {
        co_await Latch<void>::wait(running);
        co_return;
    }
    const std::shared_ptr<Latch<void>> mine = Latch<void>::create();
    networkTails().insert(path, mine);
    // round() turns a std::exception into the status, so the latch is completed after a failed
    // round too. The lines after it use locals and the static table alone, and release the waiting
    // callers even if this object is gone.
    co_await round();
    mine->complete();
    if (networkTails().value(path) == mine)
        networkTails().remove(path);
}

// Pulls until the platform has no more, then pushes the outbox batch by batch, pulling again
// whenever a reply announces more. No turn is held during a fetch, so local changes can be queued
// meanwhile; the next takeBatch() picks them up.
QCoro::Task<void> NativePreferencesSync::round()
{
    QPointer<NativePreferencesSync> self(this);
    try {
        co_await startRound();
        if (!self)
            co_return;
        co_await pullPages();
        for (int batches = 0; self && !isClosed() && batches < kMaxBatchesPerRound; ++batches) {
            const QList<NativePreferenceOperation> pushed = co_await takeBatch();
            // An empty batch means that nothing is ready to send, which is the normal end of the
            // loop.
            if (!self || pushed.isEmpty())
                break;
            // Read afresh for each batch, as the previous reply has moved the cursor.
            const QString cursor = co_await readCursor();
            if (!self)
                co_return;
            QJsonArray operations;
            for (const NativePreferenceOperation &operation : pushed)
                operations.append(operation.toJson());
            // A local copy keeps the function alive while its coroutine runs, even if the sync is
            // destroyed.
            Fetcher fetcher = m_fetcher;
            QJsonObject reply = co_await fetcher(cursor, operations);
            if (!self)
                co_return;
            const bool more = co_await accept(reply, pushed);
            if (self && more)
                co_await pullPages();
        }
        if (self)
            co_await publishEnd();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        debugPrint(
            lcLiveMap(),
            QStringLiteral("[CV-SYNC] Round failed: %1").arg(QString::fromUtf8(error.what())));
        // What was not answered stays in the outbox, and a later round sends it again.
        unavailable();
    }
}

// Announces the round with the counts from the file, which may have been changed through another
// sync object.
QCoro::Task<void> NativePreferencesSync::startRound()
{
    QPointer<NativePreferencesSync> self(this);
    const QString path = co_await filePath();
    const auto turn = co_await SerialFileChain::turn(path);
    if (!self || isClosed())
        co_return;
    const AccountJsonFile source = file();
    const NativePreferencesDocument document = co_await read(source);
    if (self)
        publish(NativePreferencesSyncState::Syncing, document);
}

QCoro::Task<void> NativePreferencesSync::pullPages()
{
    QPointer<NativePreferencesSync> self(this);
    bool more = true;
    // Cannot spin on one page: merge() throws when a reply announces more without moving the
    // cursor.
    while (more && self && !isClosed())
        more = co_await pullOnce();
}

QCoro::Task<bool> NativePreferencesSync::pullOnce()
{
    QPointer<NativePreferencesSync> self(this);
    const QString cursor = co_await readCursor();
    if (!self || isClosed())
        co_return false;
    Fetcher fetcher = m_fetcher;
    // No operations at all, rather than an empty array, marks the request as a pull.
    QJsonObject reply = co_await fetcher(cursor, std::nullopt);
    if (!self)
        co_return false;
    const QList<NativePreferenceOperation> nothingPushed;
    const bool more = co_await accept(reply, nothingPushed);
    co_return more;
}

QCoro::Task<QString> NativePreferencesSync::readCursor()
{
    QPointer<NativePreferencesSync> self(this);
    const QString path = co_await filePath();
    const auto turn = co_await SerialFileChain::turn(path);
    // Throws instead of returning some text, which the caller could not tell from a real cursor.
    if (!self)
        throw NativePreferencesStateException(kClosed);
    const AccountJsonFile source = file();
    const NativePreferencesDocument document = co_await read(source);
    QString cursor = document.cursor;
    co_return cursor;
}

// Picks the next operations to send, in outbox order, and marks them as sent in the file. A change
// marked earlier and still unanswered is picked again with its old op id.
QCoro::Task<QList<NativePreferenceOperation>> NativePreferencesSync::takeBatch()
{
    QPointer<NativePreferencesSync> self(this);
    const QString path = co_await filePath();
    const auto turn = co_await SerialFileChain::turn(path);
    if (!self || isClosed())
        co_return QList<NativePreferenceOperation> {};
    const AccountJsonFile target = file();
    NativePreferencesDocument document = co_await read(target);
    if (!self || isClosed())
        co_return QList<NativePreferenceOperation> {};
    QList<NativePreferenceOperation> pushed;
    qsizetype estimate = 512;
    for (NativePreferencePending &pending : document.outbox) {
        // Held back until merge() clears `after`; its base revision is not known before the
        // earlier change is answered.
        if (pending.after)
            continue;
        if (pushed.size() == kMaxBatchOperations)
            break;
        const qsizetype size = pending.operation.toJsonText().size() + 1;
        // The first operation is taken whatever its size, so a large one cannot block the outbox.
        // Example: one of 2097152 bytes brings the estimate to 2097665; a next one of 300000 would
        // make it 2397666, over 2359296, and waits for the following batch.
        if (!pushed.isEmpty() && estimate + size > kMaxBatchBytes)
            break;
        estimate += size;
        pending.sent = true;
        pushed.append(pending.operation);
    }
    // Marked sent and on disk before anything leaves, so that a crash after
    // the push sends the same op ids again rather than new ones.
    if (!pushed.isEmpty())
        co_await write(target, document);
    co_return pushed;
}

// Applies one reply to the file and returns whether more pages follow. The reply is parsed before
// the turn is taken, so an invalid one fails without touching the document.
QCoro::Task<bool> NativePreferencesSync::accept(QJsonObject reply,
                                                QList<NativePreferenceOperation> pushed)
{
    const NativePreferencesResponse response = NativePreferencesResponse::parse(
        reply, m_scope.websiteUserId(), pushed, m_scope.origin());
    if (isClosed())
        co_return false;
    QPointer<NativePreferencesSync> self(this);
    const QString path = co_await filePath();
    const auto turn = co_await SerialFileChain::turn(path);
    if (!self || isClosed())
        co_return false;
    const AccountJsonFile target = file();
    // Takes the document out of the cache to change it in place. If merge() throws, the
    // half-changed copy is lost with this coroutine and the next read starts from the file.
    NativePreferencesDocument document = co_await read(target, true);
    if (!self || isClosed())
        co_return false;
    merge(document, response, pushed);
    co_await write(target, document);
    co_return response.hasMore;
}

// Applies a checked reply in a fixed order: entries, unavailable items, conflicts, rejections,
// then the outbox and last the cursor. It can throw midway, so the document may be written only
// after it returns.
void NativePreferencesSync::merge(NativePreferencesDocument &document,
                                  const NativePreferencesResponse &response,
                                  const QList<NativePreferenceOperation> &pushed) const
{
    if (NativePreferenceRules::compareRevisions(response.cursor, document.cursor) < 0)
        failPreferencesFormat(u"Map sync cursor moved backwards.");
    for (const NativePreferenceEntry &entry : response.entries) {
        const NativePreferenceEntry *stored = document.entry(entry.itemKey());
        // An older revision does not replace a newer one: if a conflict stored revision 9, a page
        // that still brings revision 7 leaves it alone. An equal revision is written again.
        if (!stored
            || NativePreferenceRules::compareRevisions(entry.revision, stored->revision) >= 0)
            document.putEntry(entry);
        document.unavailable.remove(entry.itemKey());
    }
    // The item's entry and its queued changes are dropped, and the import marker keeps an old
    // local copy from being queued again later.
    for (const QString &itemKey : response.unavailable) {
        document.unavailable.add(itemKey);
        document.removeEntry(itemKey);
        document.outbox.removeIf(
            [&](const NativePreferencePending &p) { return p.itemKey() == itemKey; });
        document.imported.add(itemKey);
    }
    QSet<QString> changed;
    QSet<QString> conflicted;
    for (const auto &[opId, entry] : response.conflicts) {
        // The platform's entry wins without comparing revisions. Through `changed`, a later edit
        // waiting on the losing one is dropped too.
        document.putEntry(entry);
        changed.insert(entry.itemKey());
        conflicted.insert(opId);
        ++document.conflicts;
    }
    // Walks the pushed operations because a rejection holds just an op id, and the item key is
    // needed here.
    for (const NativePreferenceOperation &operation : pushed) {
        if (!response.rejected.contains(operation.opId))
            continue;
        changed.insert(operation.itemKey());
        document.removeEntry(operation.itemKey());
        document.unavailable.add(operation.itemKey());
        document.imported.add(operation.itemKey());
    }
    const QSet<QString> acknowledged(response.acknowledged.cbegin(), response.acknowledged.cend());
    // Acknowledged and conflicting changes go by op id; for items in `changed` all queued changes
    // go. An acknowledged edit's item is not in `changed` by itself, so an edit waiting for it
    // survives and is handled next.
    document.outbox.removeIf([&](const NativePreferencePending &p) {
        return acknowledged.contains(p.operation.opId) || conflicted.contains(p.operation.opId)
            || changed.contains(p.itemKey());
    });
    for (NativePreferencePending &pending : document.outbox) {
        if (!pending.after || !acknowledged.contains(*pending.after))
            continue;
        // If A was acknowledged at revision 12, the edit waiting for A gets base 12 and may be
        // sent in the next batch. A rejected A has no revision, but its followers were removed
        // above. A waiting edit cannot have been sent, as takeBatch() skips it.
        const auto revision = response.revisions.constFind(*pending.after);
        if (revision == response.revisions.cend() || pending.sent)
            failPreferencesFormat(u"Invalid dependent map edit.");
        pending.operation.baseRevision = revision.value();
        pending.after.reset();
    }
    // Kept for the check below, which needs the old cursor after the new one is set.
    const QString before = document.cursor;
    document.cursor = response.cursor;
    if (response.hasMore && response.cursor == before)
        failPreferencesFormat(u"Map sync page did not advance.");
}

QCoro::Task<void> NativePreferencesSync::publishEnd()
{
    QPointer<NativePreferencesSync> self(this);
    const QString path = co_await filePath();
    const auto turn = co_await SerialFileChain::turn(path);
    if (!self || isClosed())
        co_return;
    const AccountJsonFile source = file();
    const NativePreferencesDocument document = co_await read(source);
    if (!self || isClosed())
        co_return;
    // Changes made during the round can still be in the outbox, in which case the end state is
    // Pending and not Synced.
    const auto state = document.outbox.isEmpty() ? NativePreferencesSyncState::Synced
                                                 : NativePreferencesSyncState::Pending;
    publish(state, document,
            document.conflicts > 0 ? std::optional(kConflictMessage) : std::nullopt);
}

void NativePreferencesSync::publish(NativePreferencesSyncState state,
                                    const NativePreferencesDocument &document,
                                    std::optional<QString> message)
{
    if (isClosed())
        return;
    // Replaced as a whole before the signal, so that a slot reading the status sees matching
    // values.
    m_status = {state, document.outbox.size(), document.conflicts, std::move(message)};
    Q_EMIT statusChanged();
}

void NativePreferencesSync::unavailable()
{
    if (isClosed())
        return;
    // Keeps the last known counts instead of reading the file, since reading it may be just what
    // failed.
    m_status = {NativePreferencesSyncState::Unavailable, m_status.pending, m_status.conflicts,
                kUnavailableMessage};
    Q_EMIT statusChanged();
}

void NativePreferencesSync::dispose()
{
    // Sets the flag and waits for nothing: running actions notice it at their next check, and a
    // write in progress asks it through the callback given to the file.
    m_closedFlag->store(true);
}
