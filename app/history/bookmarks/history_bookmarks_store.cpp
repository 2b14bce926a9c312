#include "app/history/bookmarks/history_bookmarks_store.h"

#include "app/map_preferences/native_preference_entry.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/storage/ordered_json.h"
#include "app/storage/serial_file_chain.h"
#include "toolkit/foundation/background_task.h"
#include "toolkit/foundation/private_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kKind = u"bookmark"_s;
const QString kUnverified = u"Your account could not be verified for bookmarks."_s;
const QString kSyncUnverified = u"Your bookmark sync account could not be verified."_s;
const QString kUnreadable
    = u"Local history bookmarks could not be read. The existing file has been kept."_s;
const QString kTooMany
    = u"This account has too many local bookmarks. Remove an old bookmark first."_s;
const QString kFull = u"Local bookmarks are full. Remove an old bookmark before saving another."_s;
const QString kClosed = u"This bookmark account is closed."_s;
const QString kStorage
    = u"Could not save local history bookmarks. Check that this app can access its storage."_s;

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool isLowerUuid(const QString &id)
{
    static const QRegularExpression uuid(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
    return uuid.match(id).hasMatch();
}

QList<HistoryBookmark> sortedByTime(QList<HistoryBookmark> bookmarks)
{
    std::stable_sort(
        bookmarks.begin(), bookmarks.end(),
        [](const HistoryBookmark &a, const HistoryBookmark &b) { return a.time() < b.time(); });
    return bookmarks;
}

QList<HistoryBookmark> withoutId(const QList<HistoryBookmark> &bookmarks, const QString &id)
{
    QList<HistoryBookmark> kept;
    for (const HistoryBookmark &bookmark : bookmarks) {
        if (bookmark.id() != id)
            kept.append(bookmark);
    }
    return kept;
}

QList<HistoryBookmark> readGroup(const QJsonValue &value)
{
    if (!value.isArray() || value.toArray().size() > HistoryBookmarksStore::kGroupCap)
        throw HistoryBookmarksStorageException(kUnreadable);
    QList<HistoryBookmark> bookmarks;
    QSet<QString> ids;
    for (const QJsonValue &item : value.toArray()) {
        try {
            bookmarks.append(HistoryBookmark::fromJson(item));
        } catch (const AccountFormatException &) {
            throw HistoryBookmarksStorageException(kUnreadable);
        }
        if (ids.contains(bookmarks.last().id()))
            throw HistoryBookmarksStorageException(kUnreadable);
        ids.insert(bookmarks.last().id());
    }
    return bookmarks;
}

} // namespace

HistoryBookmarksStore::HistoryBookmarksStore(SyncResolver resolver,
                                             SupportDirectoryProvider directory)
    : m_resolver(std::move(resolver))
    , m_directory(std::move(directory))
{ }

QString HistoryBookmarksStore::_group(const std::optional<QString> &clientId)
{
    return clientId ? u"client:"_s + sha256Hex(*clientId) : u"own"_s;
}

QString HistoryBookmarksStore::_bookmarkId(const QString &accountNamespace,
                                           const std::optional<QString> &clientId,
                                           const QString &assetId, const QString &id)
{
    if (isLowerUuid(id))
        return id;
    static const QUuid urlNamespace(u"6ba7b811-9dad-11d1-80b4-00c04fd430c8"_s);
    const QString name = accountNamespace + u"|legacy-bookmark|"_s + clientId.value_or(u"null"_s)
        + u'|' + assetId + u'|' + id;
    return QUuid::createUuidV5(urlNamespace, name.toUtf8())
        .toString(QUuid::WithoutBraces)
        .toLower();
}

QString HistoryBookmarksStore::_key(const std::optional<QString> &clientId, const QString &assetId,
                                    const QString &syncId)
{
    const QString scope = clientId ? u"client:"_s + *clientId : u"account"_s;
    return scope + u':' + assetId + u':' + syncId;
}

NativePreferenceEntry HistoryBookmarksStore::_entry(const QString &accountNamespace,
                                                    const std::optional<QString> &clientId,
                                                    const HistoryBookmark &bookmark)
{
    const QString syncId
        = _bookmarkId(accountNamespace, clientId, bookmark.assetId(), bookmark.id());
    QJsonObject value = bookmark.toJson();
    value.insert(u"id"_s, syncId);
    value.insert(u"client_id"_s, clientId ? QJsonValue(*clientId) : QJsonValue(QJsonValue::Null));
    NativePreferenceEntry entry {kKind, _key(clientId, bookmark.assetId(), syncId)};
    entry.value = value;
    return entry;
}

QCoro::Task<HistoryBookmarksStore::File>
HistoryBookmarksStore::_file(const QString &accountNamespace)
{
    if (!HistoryBookmark::isValidText(accountNamespace, 1024))
        throw HistoryBookmarksStorageException(kUnverified);
    if (!m_supportDirectory) {
        QString found = co_await m_directory();
        m_supportDirectory = found;
    }
    const QString folder = QDir(*m_supportDirectory).filePath(u"history_bookmarks"_s);
    if (!makePrivateFolder(folder))
        throw HistoryBookmarksStorageException(kStorage);
    const QString account = sha256Hex(accountNamespace);
    co_return File {QDir(folder).filePath(account + u".json"_s), account};
}

QPointer<NativePreferencesSync> HistoryBookmarksStore::_sync(const QString &accountNamespace) const
{
    QPointer<NativePreferencesSync> sync = m_resolver ? m_resolver(accountNamespace) : nullptr;
    if (sync && (sync->isClosed() || sync->accountNamespace() != accountNamespace))
        throw HistoryBookmarksStorageException(kSyncUnverified);
    return sync;
}

HistoryBookmarksStore::Groups HistoryBookmarksStore::_read(const File &file)
{
    QFile source(file.path);
    if (!source.exists())
        return {};
    if (source.size() > kSizeCap)
        throw HistoryBookmarksStorageException(kUnreadable);
    if (!source.open(QIODevice::ReadOnly))
        throw HistoryBookmarksStorageException(kStorage);
    const QByteArray bytes = source.read(kSizeCap + 1);
    if (source.error() != QFileDevice::NoError)
        throw HistoryBookmarksStorageException(kStorage);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (bytes.size() > kSizeCap || error.error != QJsonParseError::NoError || !document.isObject())
        throw HistoryBookmarksStorageException(kUnreadable);
    const QJsonObject object = document.object();
    if (object.value(u"version") != QJsonValue(1)
        || object.value(u"account") != QJsonValue(file.account)
        || !object.value(u"groups").isObject())
        throw HistoryBookmarksStorageException(kUnreadable);
    Groups groups;
    const QJsonObject stored = object.value(u"groups").toObject();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        groups.insert(it.key(), readGroup(it.value()));
    return groups;
}

QByteArray HistoryBookmarksStore::_encode(const File &file, const Groups &groups)
{
    OrderedJsonMembers members;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        QList<QByteArray> items;
        for (const HistoryBookmark &bookmark : it.value())
            items.append(bookmark.toJsonText());
        members.append({it.key(), jsonArrayOf(items)});
    }
    const QByteArray text = orderedJsonObject({
        {u"version"_s, "1"},
        {u"account"_s, jsonString(file.account)},
        {u"groups"_s, orderedJsonObject(members)},
    });
    if (text.size() > kSizeCap)
        throw HistoryBookmarksStorageException(kFull);
    return text;
}

QCoro::Task<HistoryBookmarksStore::Groups> HistoryBookmarksStore::_readInBackground(File file)
{
    return runInBackground(backgroundWorkers(), [file = std::move(file)] { return _read(file); });
}

QCoro::Task<QByteArray> HistoryBookmarksStore::_encodeInBackground(File file, Groups groups)
{
    return runInBackground(
        backgroundWorkers(),
        [file = std::move(file), groups = std::move(groups)] { return _encode(file, groups); });
}

QCoro::Task<void> HistoryBookmarksStore::_write(File file, QByteArray text,
                                                QPointer<NativePreferencesSync> sync, bool withSync)
{
    if (withSync && (!sync || sync->isClosed()))
        throw HistoryBookmarksStorageException(kClosed);
    // The new text goes to a private file beside the old one and replaces it
    // in one rename, so that a failure leaves the old file as it was.
    QCoro::Task<void> writing
        = runInBackground(backgroundWorkers(), [path = file.path, text = std::move(text)] {
              if (!writePrivateFile(path, text))
                  throw HistoryBookmarksStorageException(kStorage);
          });
    co_await std::move(writing);
}

QCoro::Task<QList<HistoryBookmark>> HistoryBookmarksStore::load(QString accountNamespace,
                                                                QString assetId,
                                                                std::optional<QString> clientId)
{
    const File file = co_await _file(accountNamespace);
    const QString group = _group(clientId);
    QList<HistoryBookmark> local;
    {
        const auto turn = co_await SerialFileChain::turn(file.path);
        const Groups groups = co_await _readInBackground(file);
        for (const HistoryBookmark &bookmark : groups.value(group)) {
            if (bookmark.assetId() == assetId)
                local.append(bookmark);
        }
    }
    local = sortedByTime(local);
    const QPointer<NativePreferencesSync> sync = _sync(accountNamespace);
    if (!sync)
        co_return local;
    QList<NativePreferenceEntry> legacy;
    for (const HistoryBookmark &bookmark : std::as_const(local))
        legacy.append(_entry(accountNamespace, clientId, bookmark));
    co_await sync->importLegacyBatch(legacy);
    if (sync)
        co_await sync->refresh();
    if (!sync || sync->isClosed())
        throw HistoryBookmarksStorageException(kClosed);
    const QList<NativePreferenceEntry> entries = co_await sync->entries(kKind);
    const QJsonValue client = clientId ? QJsonValue(*clientId) : QJsonValue(QJsonValue::Null);
    QList<HistoryBookmark> synced;
    for (const NativePreferenceEntry &entry : entries) {
        if (!entry.value || entry.value->value(u"asset_id") != QJsonValue(assetId)
            || entry.value->value(u"client_id") != client)
            continue;
        synced.append(HistoryBookmark::fromJson(*entry.value));
    }
    synced = sortedByTime(synced);
    const auto turn = co_await SerialFileChain::turn(file.path);
    Groups groups = co_await _readInBackground(file);
    if (!sync || sync->isClosed())
        throw HistoryBookmarksStorageException(kClosed);
    QList<HistoryBookmark> mirrored;
    for (const HistoryBookmark &bookmark : groups.value(group)) {
        if (bookmark.assetId() != assetId)
            mirrored.append(bookmark);
    }
    mirrored.append(synced);
    groups.insert(group, mirrored);
    const QByteArray text = co_await _encodeInBackground(file, groups);
    co_await _write(file, text, sync, true);
    co_return synced;
}

QCoro::Task<void> HistoryBookmarksStore::put(QString accountNamespace, HistoryBookmark bookmark,
                                             std::optional<QString> clientId)
{
    const File file = co_await _file(accountNamespace);
    const QPointer<NativePreferencesSync> sync = _sync(accountNamespace);
    const bool withSync = !sync.isNull();
    {
        const auto turn = co_await SerialFileChain::turn(file.path);
        Groups groups = co_await _readInBackground(file);
        QList<HistoryBookmark> list = withoutId(groups.value(_group(clientId)), bookmark.id());
        if (list.size() >= kGroupCap)
            throw HistoryBookmarksStorageException(kTooMany);
        list.append(bookmark);
        groups.insert(_group(clientId), list);
        // Known to fit before the sync hears of it.
        const QByteArray text = co_await _encodeInBackground(file, groups);
        if (withSync) {
            if (!sync)
                throw HistoryBookmarksStorageException(kClosed);
            const QList<NativePreferenceEntry> changes {
                _entry(accountNamespace, clientId, bookmark)};
            co_await sync->applyChanges(changes);
        }
        co_await _write(file, text, sync, withSync);
    }
    if (sync)
        sync->refresh();
}

QCoro::Task<void> HistoryBookmarksStore::remove(QString accountNamespace, QString id,
                                                QString assetId, std::optional<QString> clientId)
{
    const File file = co_await _file(accountNamespace);
    const QPointer<NativePreferencesSync> sync = _sync(accountNamespace);
    const bool withSync = !sync.isNull();
    bool queued = false;
    {
        const auto turn = co_await SerialFileChain::turn(file.path);
        Groups groups = co_await _readInBackground(file);
        const QList<HistoryBookmark> list = groups.value(_group(clientId));
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const HistoryBookmark &b) { return b.id() == id; });
        groups.insert(_group(clientId), withoutId(list, id));
        const QByteArray text = co_await _encodeInBackground(file, groups);
        if (withSync) {
            const QString key = found != list.end() ? _entry(accountNamespace, clientId, *found).key
                                                    : _key(clientId, assetId, id);
            if (!sync)
                throw HistoryBookmarksStorageException(kClosed);
            const QList<NativePreferenceEntry> changes {NativePreferenceEntry {kKind, key}};
            co_await sync->applyChanges(changes);
            queued = true;
        }
        co_await _write(file, text, sync, withSync);
    }
    if (queued && sync)
        sync->refresh();
}
