#pragma once

#include "app/history/bookmarks/history_bookmark.h"
#include "app/storage/account_json_file.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class NativePreferencesSync;
struct NativePreferenceEntry;

// The history bookmarks of every account on this computer: one file per
// account, "history_bookmarks/<H>.json" under the support directory, where H
// is the SHA-256 hex of the account namespace. The file holds {"version": 1,
// "account": H, "groups": {...}}: the account's own bookmarks under "own",
// those made in the scope of a client under "client:" and the SHA-256 hex of
// its id; at most 5,000 a group and 4 MiB a file.
//
// With the account's preference sync each bookmark is also an item of kind
// "bookmark", so that it follows the user to other devices; a load mirrors
// the synced set of the asset back into the file. Every operation reads the
// file afresh in the file's serial chain; nothing is kept in memory. The
// reads, encodes and writes (up to 4 MiB, flushed to disk) run on a worker
// while the turn waits for them.
class HistoryBookmarksStore
{
public:
    using SyncResolver
        = std::function<QPointer<NativePreferencesSync>(const QString &accountNamespace)>;

    static constexpr qint64 kSizeCap = 4194304;
    static constexpr qsizetype kGroupCap = 5000;

    HistoryBookmarksStore(SyncResolver resolver, SupportDirectoryProvider directory);

    // The asset's bookmarks of the group, earliest first. Throws
    // HistoryBookmarksStorageException, or what the sync fails with.
    QCoro::Task<QList<HistoryBookmark>> load(QString accountNamespace, QString assetId,
                                             std::optional<QString> clientId);
    // Adds the bookmark, or replaces the one with its id (which then moves to
    // the end of its group).
    QCoro::Task<void> put(QString accountNamespace, HistoryBookmark bookmark,
                          std::optional<QString> clientId);
    // Removes the bookmark with `id`; the file is written even when there was
    // none.
    QCoro::Task<void> remove(QString accountNamespace, QString id, QString assetId,
                             std::optional<QString> clientId);

    // "own", or "client:" and the SHA-256 hex of the client id.
    static QString _group(const std::optional<QString> &clientId);
    // The bookmark's id when it is a lowercase UUID, else the same UUID v5 on
    // every device for the namespace, client, asset and local id.
    static QString _bookmarkId(const QString &accountNamespace,
                               const std::optional<QString> &clientId, const QString &assetId,
                               const QString &id);
    // The sync item's key: "account" or "client:<id>", the asset id and the
    // sync id, joined by ":".
    static QString _key(const std::optional<QString> &clientId, const QString &assetId,
                        const QString &syncId);

private:
    using Groups = QMap<QString, QList<HistoryBookmark>>;
    struct File
    {
        QString path;
        QString account;
    };

    QCoro::Task<File> _file(const QString &accountNamespace);
    QPointer<NativePreferencesSync> _sync(const QString &accountNamespace) const;
    static Groups _read(const File &file);
    static QCoro::Task<Groups> _readInBackground(File file);
    static QByteArray _encode(const File &file, const Groups &groups);
    static QCoro::Task<QByteArray> _encodeInBackground(File file, Groups groups);
    // Throws kClosed when the write belongs with a sync that is gone.
    static QCoro::Task<void> _write(File file, QByteArray text,
                                    QPointer<NativePreferencesSync> sync, bool withSync);
    static NativePreferenceEntry _entry(const QString &accountNamespace,
                                        const std::optional<QString> &clientId,
                                        const HistoryBookmark &bookmark);

    SyncResolver m_resolver;
    SupportDirectoryProvider m_directory;
    std::optional<QString> m_supportDirectory;
};
