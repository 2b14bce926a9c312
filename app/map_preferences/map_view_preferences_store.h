#pragma once

#include "app/map_preferences/map_view_document.h"
#include "app/map_preferences/native_preference_entry.h"
#include "app/platform_data/map_favourite.h"
#include "app/storage/account_json_file.h"
#include "app/storage/account_scope.h"
#include "app/storage/account_store_exception.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class NativePreferencesSync;
class QThreadPool;

// The account of every map view store operation.
using MapViewScope = AccountScope;

// The store's failures, with the sentence a screen shows.
class MapViewStorageException : public AccountStoreException
{
public:
    using AccountStoreException::AccountStoreException;
};

// Saved map views, favourites and the remembered view of each platform
// account, in one file under "map_views" (the per-account JSON store). With
// an account sync, saved views and favourites are shared with the account's
// other devices: each load offers the file's items once, refreshes and takes
// views and favourites back from the sync; each change reaches the sync just
// before the file takes it, so that a change the sync refuses is not saved.
// The file is read and written on `fileThreads` (the app's background
// workers without): a pan of the map saves the remembered view, and the
// write's fsync must not hold up the window.
class MapViewPreferencesStore
{
public:
    using SyncResolver = std::function<QPointer<NativePreferencesSync>(const MapViewScope &)>;

    static constexpr qint64 kSizeCap = 524288;

    // `platformOrigin` is the origin every scope must name.
    MapViewPreferencesStore(QUrl platformOrigin, SyncResolver resolver,
                            SupportDirectoryProvider directory, QThreadPool *fileThreads = nullptr);
    ~MapViewPreferencesStore();
    MapViewPreferencesStore(const MapViewPreferencesStore &) = delete;
    MapViewPreferencesStore &operator=(const MapViewPreferencesStore &) = delete;

    // Throws MapViewFormatException "Invalid map preferences account.".
    MapViewScope scope(const QUrl &origin, qint64 websiteUserId) const;

    QCoro::Task<MapViewDocument> load(MapViewScope scope);
    QCoro::Task<MapViewDocument> loadCached(MapViewScope scope);
    QCoro::Task<QStringList> loadFavourites(MapViewScope scope, std::optional<QString> clientId);
    QCoro::Task<QList<MapFavouriteRef>> loadAllFavourites(MapViewScope scope);
    QCoro::Task<QList<MapFavouriteRef>> loadCachedAllFavourites(MapViewScope scope);
    QCoro::Task<void> setFavourite(MapViewScope scope, QString assetId,
                                   std::optional<QString> clientId, bool favourite);
    QCoro::Task<MapViewDocument> create(MapViewScope scope, QString name,
                                        MapViewPreferences preferences);
    QCoro::Task<MapViewDocument> rename(MapViewScope scope, QString viewId, QString name);
    QCoro::Task<MapViewDocument> remove(MapViewScope scope, QString viewId);
    QCoro::Task<void> saveRemembered(MapViewScope scope, MapViewPreferences preferences);

    // The sync's key of a view id: a lowercase UUID stays, any other id
    // becomes the UUID v5 of the namespace, "|legacy-view|" and the id.
    static QString syncViewId(const MapViewScope &scope, const QString &id);

private:
    using Change = std::function<MapViewDocument(const MapViewDocument &)>;

    QCoro::Task<AccountJsonFile> file();
    // On one of `threads`; the caller holds the path's turn. Static: a
    // change in flight may outlive the store.
    static QCoro::Task<MapViewDocument> read(QThreadPool *threads, AccountJsonFile file,
                                             MapViewScope scope);
    static QCoro::Task<void> write(QThreadPool *threads, AccountJsonFile file, MapViewScope scope,
                                   QByteArray text);
    static MapViewDocument readNow(const AccountJsonFile &file, const MapViewScope &scope);
    QPointer<NativePreferencesSync> checkedSync(const MapViewScope &scope) const;
    static void checkSync(const QPointer<NativePreferencesSync> &sync, const MapViewScope &scope);
    // A change or load still running when the store goes ends with a
    // failure at its next step, rather than reading the store.
    static void requireOpen(const std::shared_ptr<const bool> &open);
    QCoro::Task<MapViewDocument> mutate(MapViewScope scope, Change change,
                                        QList<NativePreferenceEntry> forced = {},
                                        bool syncChanges = true);
    QCoro::Task<MapViewDocument> loadDocument(MapViewScope scope, bool refresh);
    static QList<NativePreferenceEntry>
    syncChangesBetween(const MapViewScope &scope, const MapViewDocument &before,
                       const MapViewDocument &after, const QList<NativePreferenceEntry> &forced);
    static QJsonObject wireView(const MapViewScope &scope, const MapSavedView &view);
    static QList<MapFavouriteRef> referencesOf(const MapViewDocument &document);

    QUrl m_platformOrigin;
    SyncResolver m_resolver;
    SupportDirectoryProvider m_directory;
    QThreadPool *m_fileThreads;
    std::optional<QString> m_supportDirectory;
    std::shared_ptr<bool> m_open = std::make_shared<bool>(true);
};
