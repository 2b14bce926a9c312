// The boot screen's side of the map tabs: the account they speak for, its
// platform clients, its preference sync and the ways out of the map.
#include "app/asset_control/data/native_asset_control_api.h"
#include "app/auth/auth_gate.h"
#include "app/boot/boot_screen.h"
#include "app/config/environment_storage.h"
#include "app/history/bookmarks/history_bookmarks_store.h"
#include "app/live_map/screen/live_map_account_syncs.h"
#include "app/live_map/screen/live_map_tab_builders.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/map_preferences/native_preferences_sync_indicator.h"
#include "app/native_hub/native_hub_action.h"

// Hands a map tab the callbacks and stores it works with, in two layers. The base context carries
// the platform origin, session reader, liveness check and ways out; the full one adds the stores,
// the account check and search actions. The client factory inside _mapAccountSyncs builds from the
// base, because the full context itself asks for _mapAccountSyncs. The stores and the syncs are
// made on first use and kept. Callbacks in the context hold the screen through a QPointer, with
// the account epoch where an action must not cross accounts.
LiveMapTabContext BootScreen::_liveMapTabContext()
{
    LiveMapTabContext context = _liveMapTabContextBase();
    QPointer<BootScreen> self(this);
    if (_nativeAssetControlAvailable()) {
        context.assetControl = [self] { return _createMapAssetControl(self); };
        const int epoch = _accountEpoch;
        context.openAssetSettings = [self, epoch](QUrl settings, std::function<bool()> current) {
            return _openMapAssetSettings(self, std::move(settings), epoch, std::move(current));
        };
    }
    // The context only borrows these pointers: the boot screen keeps ownership, and each context
    // built here shares the same stores.
    context.viewStore = &_mapPreferencesStore();
    context.accountSync = &_mapAccountSyncs().current();
    context.bookmarks = &_historyBookmarksStore();
    context.verifyAccount = [self] { return _verifyMapAccountOf(self); };
    const int epoch = _accountEpoch;
    // The epoch is the one at which the context was built, not the one when the hit is chosen. A
    // hit chosen at epoch 3 in a tab built at epoch 2 is dropped by the first check in
    // _openMapSearchAction.
    context.openSearchAction = [self, epoch](const NativeHubAction &action, const QString &label) {
        if (self)
            self->_openMapSearchAction(action, label, epoch);
    };
    return context;
}

LiveMapTabContext BootScreen::_liveMapTabContextBase()
{
    LiveMapTabContext context;
    context.platformOrigin = QUrl(m_config.platformOrigin());
    context.readSession = gate().sessionReader();
    // A tab serves the account signed in when it was built, and nothing
    // after a change of account, a sign-out or a deletion.
    const int epoch = _accountEpoch;
    QPointer<BootScreen> self(this);
    // Evaluated afresh at each call, so a tab can ask again after a wait. A tab built at epoch 4
    // gets false once the counter reads 5, and also while _welcome is set, even at the same epoch.
    context.current = [self, epoch] {
        return self && self->_accountEpoch == epoch && self->_ready && !self->_welcome
            && !self->_accountDeleted;
    };
    context.onAuthExpired = [self] {
        if (self)
            self->_onAuthExpired();
    };
    context.openWeb = [self](const QUrl &url) {
        if (self)
            self->_openWeb(url);
    };
    return context;
}

MapViewPreferencesStore &BootScreen::_mapPreferencesStore()
{
    if (!_mapPreferences) {
        // The resolver holds the syncs weakly, so a lookup that arrives after they are destroyed
        // gets a null sync instead of following a dangling pointer.
        QPointer<LiveMapAccountSyncs> syncs(&_mapAccountSyncs());
        _mapPreferences = std::make_unique<MapViewPreferencesStore>(
            QUrl(m_config.platformOrigin()),
            [syncs](const MapViewScope &scope) {
                return syncs ? syncs->resolve(scope) : QPointer<NativePreferencesSync>();
            },
            [] { return environmentSupportDirectory(); });
    }
    return *_mapPreferences;
}

HistoryBookmarksStore &BootScreen::_historyBookmarksStore()
{
    if (!_mapBookmarks) {
        QPointer<LiveMapAccountSyncs> syncs(&_mapAccountSyncs());
        _mapBookmarks = std::make_unique<HistoryBookmarksStore>(
            [syncs](const QString &accountNamespace) {
                return syncs ? syncs->resolve(accountNamespace) : QPointer<NativePreferencesSync>();
            },
            [] { return environmentSupportDirectory(); });
    }
    return *_mapBookmarks;
}

LiveMapAccountSyncs &BootScreen::_mapAccountSyncs()
{
    if (!_mapSyncs) {
        // Each client is bound to the account signed in when it is made.
        _mapSyncs = new LiveMapAccountSyncs(
            QUrl(m_config.platformOrigin()),
            [this](const QString &session) {
                return createPinnedLiveMapApi(_liveMapTabContextBase(), session);
            },
            [] { return environmentSupportDirectory(); }, this);
        // The header's sync indicator names the account whose sync it shows.
        _mapSyncs->current().addListener(this, [this] { syncShellAccount(); });
    }
    return *_mapSyncs;
}

QWidget *BootScreen::_accountSyncIndicator(QWidget *workspace)
{
    return NativePreferencesSyncIndicator::forWorkspace(&_mapAccountSyncs().current(), workspace);
}
