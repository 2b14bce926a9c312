#pragma once

#include "app/asset_control/records/asset_control_favourite_query.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/platform_data/map_favourite.h"
#include "toolkit/widgets/notifier.h"

#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class NativeAssetControlApi;
class NativePreferencesSync;

// An account's starred assets in asset control: the live map's favourites
// of the same account, kept by the map preference store and shared by the
// account sync. Listeners hear of every change: the stars, loading, a
// failure, a star change in flight. A session or account failure clears
// the stars and pauses it until it is started again.
class AssetControlFavourites : public ChangeNotifier
{
    Q_OBJECT

public:
    using Failure = std::function<void(const AssetControlException &)>;
    using AccountCheck = std::function<QCoro::Task<void>()>;

    AssetControlFavourites(ValueNotifier<QPointer<NativePreferencesSync>> *accountSync,
                           Failure onFailure, MapViewScope scope, MapViewPreferencesStore *store,
                           AccountCheck verifyAccount, QObject *parent = nullptr);
    ~AssetControlFavourites() override;

    const QSet<MapFavouriteRef> &refs() const { return m_refs; }
    bool loaded() const { return m_loaded; }
    bool loading() const { return m_loading; }
    const std::optional<AssetControlException> &failure() const { return m_failure; }

    QCoro::Task<void> start();
    // With `cached`, from the stored document without a sync round first.
    QCoro::Task<void> refresh(bool cached = false);
    // True when the change was stored.
    QCoro::Task<bool> toggle(AssetControlAsset asset);
    bool isFavourite(const AssetControlAsset &asset) const;
    bool isPending(const QString &assetId) const { return m_pending.contains(assetId); }
    void pause();
    void dispose();

private:
    static QCoro::Task<void> _refresh(QPointer<AssetControlFavourites> self, bool cached);
    static QCoro::Task<bool> _toggle(QPointer<AssetControlFavourites> self,
                                     AssetControlAsset asset);
    bool _loadCurrent(quint64 start, quint64 load) const;
    bool _toggleCurrent(quint64 start) const;
    bool _bindSync();
    void _accountSyncChanged();
    void _syncChanged();
    void _drainSyncedRead();
    QCoro::Task<AssetControlException> _verifiedFailure(std::exception_ptr error);
    void _reportFailure(const AssetControlException &error);

    QPointer<ValueNotifier<QPointer<NativePreferencesSync>>> m_accountSync;
    Failure m_onFailure;
    MapViewScope m_scope;
    MapViewPreferencesStore *m_store;
    AccountCheck m_verifyAccount;

    QSet<MapFavouriteRef> m_refs;
    bool m_loaded = false;
    bool m_loading = false;
    std::optional<AssetControlException> m_failure;
    QSet<QString> m_pending;
    bool m_started = false;
    bool m_disposed = false;
    bool m_refreshAfterPending = false;
    bool m_syncedReadPending = false;
    quint64 m_startGeneration = 0;
    quint64 m_loadGeneration = 0;
    QPointer<NativePreferencesSync> m_boundSync;
    QMetaObject::Connection m_syncConnection;
    QMetaObject::Connection m_holderConnection;
};

// The favourites among the assets of a scope and search, paging the
// platform's list 100 at a time until every starred asset was seen. Fails
// with "The favourite view changed. Refresh to update the list." once
// `isCurrent` answers no, and with AssetControlFormatException for pages
// that cannot be the answer.
QCoro::Task<AssetControlFavouriteQuery> loadAssetControlFavouriteQuery(
    bool categoriesSupported, bool sortingSupported, QSet<MapFavouriteRef> refs,
    std::function<bool()> isCurrent, QString search, NativeAssetControlApi &client,
    AssetControlScope scope, QString sort, AssetControlHierarchyVisibility visibility);
