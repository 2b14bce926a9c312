#pragma once

#include "app/fleet_panel/fleet_search_scope.h"
#include "app/fleet_panel/map_category_assignment.h"
#include "app/fleet_panel/map_category_catalog_notifier.h"
#include "app/fleet_panel/map_fleet_scope.h"
#include "app/live_map/map_tab.h"
#include "app/live_map/view/map_asset_selection.h"
#include "app/live_map/view/map_view_session.h"
#include "app/map_preferences/map_view_application.h"
#include "app/map_preferences/map_view_preferences.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/platform_data/live_map_controller.h"
#include "app/platform_data/live_map_immobilisation.h"
#include "app/platform_data/map_favourite.h"
#include "toolkit/foundation/latch.h"
#include "toolkit/widgets/notifier.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class LiveMapApi;
class MapFavouritesController;
class NativeHubAction;
class MapKeepAwake;
class NativePreferencesSync;
class QTimer;

// Resolves the signed-in platform account; fails when it cannot be verified.
using MapAccountVerifier = std::function<QCoro::Task<MapViewScope>()>;
class NativeHistoryTabRequest;
class QWidget;
using HistoryPageBuilder
    = std::function<QWidget *(const NativeHistoryTabRequest &request, std::function<void()> back)>;
class NativePrestartTabRequest;
// A pre-start's answers as a page of its own, over whatever cannot open a
// pre-start tab: `back` closes it, `onSessionExpired` ends the sign-in.
using PrestartPageBuilder
    = std::function<QWidget *(const NativePrestartTabRequest &request, std::function<void()> back,
                              std::function<void()> onSessionExpired)>;
// Runs the action of a hit of the map's search with the hit's label, after
// checking the account, as the notifications hub runs its own.
using MapSearchActionOpener
    = std::function<void(const NativeHubAction &action, const QString &label)>;

// What the workspace hands one live map screen.
struct LiveMapScreenInputs
{
    // The tab's platform client: the screen uses it for its whole life and
    // closes it when it goes.
    QPointer<LiveMapApi> api;
    // Opens an asset's platform asset-control page in the web workspace.
    std::function<void(const QString &assetId)> openAssetControlPage;
    // Pops to the first route and signs in again; run at most once.
    std::function<void()> onAuthExpired;
    // Leaves the map tab; none outside a tab.
    std::function<void()> onExit;
    MapAccountVerifier verifyAccount;
    // The app-wide store of map views; none leaves the map without saved
    // settings.
    MapViewPreferencesStore *viewStore = nullptr;
    // The boot screen's account-sync notifier, which the toolbar's sync
    // indicator follows; none shows no indicator.
    ValueNotifier<QPointer<NativePreferencesSync>> *accountSync = nullptr;
    std::optional<MapViewPreferences> initialView;
    std::optional<QString> initialSiteId;
    std::optional<QStringList> assetIds;
    std::optional<QString> assetSetLabel;
    std::optional<MapFavouriteRef> focusedAsset;
    // Makes the asset-control client of one category or site session; none
    // where native asset control is not available to the account.
    MapCategoryRepositoryFactory assetControl;
    // The workspace's way to run a search hit's "History" or "Pre-start";
    // none outside the workspace, where the map opens history itself.
    MapSearchActionOpener openSearchAction;
    // Opens an asset's settings page (its settings action's path) while the
    // test holds; none where native asset control is not available.
    std::function<QCoro::Task<>(QUrl settings, std::function<bool()> isCurrent)> openAssetSettings;
    // Builds the history page pushed over the map where no history tab can
    // open; `back` closes it. None: the history cannot open there.
    HistoryPageBuilder historyPage;
    // The answers page pushed over the map where no pre-start tab can
    // open. None: the answers cannot open there.
    PrestartPageBuilder prestartPage;
};

// The screen's periodic work; tests shorten it.
struct LiveMapScreenTimings
{
    std::chrono::milliseconds blink = std::chrono::milliseconds(500);
    std::chrono::milliseconds ageTick = std::chrono::seconds(15);
    std::chrono::milliseconds stats = std::chrono::seconds(120);
    std::chrono::milliseconds trail = std::chrono::seconds(60);
    std::chrono::milliseconds watchlist = std::chrono::seconds(60);
    // The remembered view is saved this long after the last view change.
    std::chrono::milliseconds rememberedSave = std::chrono::milliseconds(500);
    LiveMapControllerSettings controller;
};

// What a change of the fleet's scope clears outside the screen's state: in
// the fleet panel, the map tools and the overlay layers.
struct LiveMapScopeReset
{
    // Geofences, sites and deliveries leave the client scope, switched off
    // unless `keepLayerVisibility`.
    bool layerScope = false;
    bool keepLayerVisibility = false;
    // The search field lets go of the focus; `searchText` empties it (the
    // filter stays), `searchFilter` drops the filter and its pending fit.
    bool searchText = false;
    bool searchFilter = false;
    // The cluster, bucket and category filters, the tree node and the
    // multi-selection (emptied and off).
    bool filters = false;
    // The cluster filter alone.
    bool clusterFilter = false;
    // The status filters and the power filter (back to all).
    bool statusFilters = false;
    // The watchlist's rules (their readings invalidated), the Status view,
    // and every collapsed group of the list opens.
    bool watchlist = false;
    bool statisticsMode = false;
    bool collapsedGroups = false;
    // Geofence drawing, the place found, measuring and circle selection
    // end; the layers panel closes.
    bool tools = false;
    bool layersPanel = false;
};

// The work of the screen's other parts that activity starts and stops, and
// the view they capture and apply. Each is optional: an absent one does
// nothing (or captures nothing).
struct LiveMapScreenHooks
{
    // Statistics refresh (forced or not).
    std::function<void(bool force)> refreshStats;
    // Recent trail reload (forced or not); invalidateTrail drops a load in
    // flight.
    std::function<void(bool force)> loadTrail;
    std::function<void()> invalidateTrail;
    // Watchlist readings; only while rules exist does the timer reload them.
    std::function<void(bool force)> loadWatchlistFacts;
    std::function<bool()> hasWatchlistRules;
    std::function<void()> invalidateWatchlist;
    // Asset context menu and circle selection close when the screen pauses.
    std::function<void()> closeAssetMenu;
    std::function<void()> closeCircleSelection;
    // Gives the map keyboard shortcuts the focus (after an activation).
    std::function<void()> claimMapKeys;
    // The screen's current view, and applying a restored one.
    std::function<std::optional<MapViewPreferences>()> captureView;
    std::function<void(const MapViewPreferences &view)> applyView;
    // The tab's request takes the view: whether the screen sits in a
    // workspace tab, and the request to keep.
    std::function<bool()> inWorkspaceTab;
    std::function<void(const NativeMapTabRequest &request)> publishRequest;

    // The map's camera. Ready once the map has rendered and its camera can
    // be read and moved; the camera now; a centre on one point at a zoom and
    // a fit to every visible asset, both kept clear of the panels; a plain
    // move to a camera.
    std::function<bool()> mapReady;
    std::function<std::optional<MapCamera>()> camera;
    std::function<void(const LatLng &point, double zoom)> centre;
    std::function<bool()> fitAll;
    std::function<void(const MapCamera &camera)> moveCamera;
    // The fleet list covers the map (narrow layout); the fleet list or the
    // sidebar shows (a way back to it can be captured).
    std::function<bool()> fleetCoversMap;
    std::function<bool()> fleetShown;
    // What a way back to the fleet captures of the view, and of the search
    // and the panel's filters.
    std::function<std::optional<MapViewCaptureInput>()> viewInput;
    std::function<void(MapFleetOriginInput &origin)> fleetOriginInput;
    // A way back gives them back: the search expanded or not, the panel's
    // filters, and the fleet panel in sight (out of the map's focus and
    // expanded).
    std::function<void(bool expanded)> setSearchExpanded;
    std::function<void(const MapFleetLocalFilters &filters)> restoreLocalFilters;
    std::function<void()> revealFleet;
    // The visible fleet in the order the fleet panel shows it now.
    std::function<QList<LiveMapAsset>()> shownOrder;

    // The screen's whole back chain (its menu, search and map tools before
    // the details and the fleet): the label of the step the next back
    // action takes, and taking a step other than the details' and the way
    // back to the assets. None: only the details and the fleet list.
    std::function<std::optional<QString>()> localBackLabel;
    std::function<QCoro::Task<>(QString label)> takeLocalBack;
    // A step back of the page the screen is on, which goes before all of
    // the screen's own (a camera photo shown full screen over it): its
    // label, and taking it (false without one).
    std::function<std::optional<QString>()> pageBackLabel;
    std::function<bool()> takePageBack;
    // The fleet is reloaded (a refresh of the screen).
    std::function<void()> refreshing;

    // --- Client scope, views and favourites ---
    std::function<void(const LiveMapScopeReset &reset)> resetScope;
    // The fleet panel's search filter: the one in force, and a new one
    // (none drops it) that waits for no fit.
    std::function<std::optional<MapFleetSearchFilter>()> fleetSearchFilter;
    std::function<void(const std::optional<MapFleetSearchFilter> &filter)> setFleetSearchFilter;
    // A chosen search result takes force in the fleet panel once its
    // client is loaded: the search closes and the map fits its matches.
    std::function<void(const MapFleetSearchFilter &filter)> showSearchFilter;
    // A result this map cannot show (an asset without its client, for a
    // user who chooses clients) opens through the workspace.
    std::function<void(const MapFleetSearchFilter &filter)> openSearchResult;
    // The client of an asset as the fleet metadata resolves it (through
    // its site and customer) when it names none itself.
    std::function<std::optional<QString>(const LiveMapAsset &asset)> resolvedAssetClientId;
    // The fleet panel shows the tree; it leaves its Status view.
    std::function<bool()> fleetTree;
    std::function<void()> leaveStatisticsMode;
    // "All assets" of the fleet header.
    std::function<QCoro::Task<>()> showAllAssets;
    // --- Fits, selection and the map's tools ---
    // An asset is about to be selected: the fleet's tree node and category
    // filter give way where they hide it.
    std::function<void(const LiveMapAsset &asset)> selecting;
    // Whether the fleet panel's category filter keeps the asset (true
    // without one).
    std::function<bool(const LiveMapAsset &asset)> matchesCategoryFilter;
};

// The one owner of a live map screen's state that is not drawing: the live
// fleet, whether the screen is active (its tab shown and the app in use),
// the timers and the keep-awake claim that follow that, the once-only report
// of an expired session, the remembered view and the order of tear-down.
// Plain: a widget shows it and reports visibility and the app's life cycle.
class LiveMapScreenState : public QObject
{
    Q_OBJECT

public:
    static const QString kPreferencesFailed;
    static const QString kKeepAwakeUnavailable;
    static const QString kKeepAwakeFailed;
    static const QString kBackToAssets;
    static const QString kBackToMap;
    static const QString kSearchRestoreFailed;
    static constexpr double kDefaultSheetExtent = 0.54;

    explicit LiveMapScreenState(LiveMapScreenInputs inputs, LiveMapScreenTimings timings = {},
                                MapKeepAwake *keepAwake = nullptr, QObject *parent = nullptr);
    // Disposes.
    ~LiveMapScreenState() override;

    // Each part of the screen fills in its own hooks.
    LiveMapScreenHooks &hooks() { return m_hooks; }

    LiveMapController &data() const { return *_data; }
    LiveMapApi *api() const { return m_inputs.api.data(); }
    const LiveMapScreenInputs &inputs() const { return m_inputs; }

    // --- Activity ---
    // The screen's place in the workspace is shown (tickers on).
    void didChangeDependencies(bool shown);
    // The app counts as resumed (see AppLifecycle).
    void didChangeAppLifecycleState(bool resumed);
    bool tabShown() const { return m_tabShown; }
    bool active() const { return m_active; }
    // True when something shown flashes; the blink runs only while active,
    // and never where the desktop asks for reduced motion.
    void _syncBlinkTimer(bool flashing);
    ValueNotifier<bool> &blinkOn() { return m_blinkOn; }
    ValueNotifier<int> &ageTick() { return m_ageTick; }
    // Which timers run, for those who must prove that a paused screen runs none.
    bool timersRunning() const;

    // --- Keep display awake ---
    bool keepAwake() const { return m_keepAwake; }
    bool keepAwakeBusy() const { return m_keepAwakeBusy; }
    QCoro::Task<> _toggleKeepAwake();
    // What the user reads of a failed keep-awake change: a host without the
    // channel, the host's own sentence, or a plain failure.
    static QString keepAwakeErrorText(const std::exception &error);

    // --- Fleet and session ---
    // Reloads the fleet (or the favourites of every client), the tiles and
    // the overlays' data; the selected asset's immobilisation is read again
    // once the fleet is in.
    QCoro::Task<> _refresh();
    // The map tools (or any other part) saw the session expire; the
    // auth-expiry callback runs once per screen, after the current event.
    void reportSessionExpiry();
    bool sessionExpiryReported() const { return m_sessionExpiryReported; }
    bool tilesFailed() const { return m_tilesFailed; }
    // While `changed` tells of a change of the live fleet (or of the
    // favourites that stand in for it), rather than of the screen's own.
    bool fleetChanging() const { return m_fleetChanging; }
    // A tile exchange failed: one notice until the basemap changes or a refresh.
    void _reportTileFailure();
    void clearTileFailure();
    // The user dismissed the map's notice that the assets have no GPS
    // position yet; it stays away until another client or a view is
    // chosen.
    bool noPositionDismissed() const { return m_noPositionDismissed; }
    void dismissNoPositionNotice() { m_noPositionDismissed = true; }

    // --- Views (live_map_screen_views.cpp) ---
    // The view changed: saved as the remembered view after a quiet interval.
    void _viewChanged();
    // Applies a saved, remembered or requested view: its client first (a
    // client choice, or another client found by search), then everything
    // it holds, and the fleet of its mode. The sentence of a refusal ("Wait
    // for the map to finish loading.", "This saved view's client is no
    // longer available.", "Could not open the saved view’s client."), or
    // none; a newer application or scope request makes it end silently.
    QCoro::Task<std::optional<QString>> _applyView(MapViewPreferences view,
                                                   std::optional<QString> siteId = std::nullopt);
    // The saved views sheet's open action: the account is checked again,
    // the tab's one asset let go, and the view applied; fails with the
    // sentence the sheet shows.
    QCoro::Task<> _openSavedView(MapViewPreferences view);
    // The account the saved views sheet opens for: the preferences are
    // loaded first when they are not yet, and the account is checked
    // again. None when the screen went or is not active; fails when the
    // account cannot be verified or changed.
    QCoro::Task<std::optional<MapViewScope>> _savedViewsAccount();
    bool launchedFocused() const { return _launchedFocused; }
    const std::optional<MapViewScope> &accountScope() const { return m_accountScope; }
    bool preferencesLoading() const { return m_preferencesLoading; }
    const std::optional<QString> &preferencesMessage() const { return m_preferencesMessage; }
    // The restore has settled, so the remembered view may be saved.
    bool rememberedMaySave() const { return m_session.viewReady(); }
    bool applyingView() const { return m_session.applyingView(); }
    // Completes when the last remembered-view write started has ended.
    QCoro::Task<> rememberedSaved();
    // The view as the screen shows it now, in the tab's request.
    void _publishWorkspaceView(const std::optional<MapViewPreferences> &view = std::nullopt);

    // --- Favourites across clients (live_map_screen_favourites.cpp) ---
    // A superuser or a user of several clients, on a map of no one asset
    // or asset set: the account's favourites of every client can be shown.
    bool accountFavouritesAvailable() const;
    bool favouritesOnly() const { return m_favouritesOnly; }
    // The favourites of every client are what the map shows (the live
    // fleet is paused meanwhile).
    bool allClientFavourites() const;
    // The account's favourites of every client, as resolved last.
    const QList<MapFavouriteAsset> &favouriteEntries() const;
    const MapFavouritesController &allFavourites() const { return *_allFavourites; }
    MapFavouritesController &allFavourites() { return *_allFavourites; }
    // The client view to go back to while the favourites of every client
    // are shown.
    const std::optional<MapViewPreferences> &favouritesBaseView() const
    {
        return m_favouritesBaseView;
    }
    // The favourites switch. Leaving the favourites of every client goes
    // back to the client view remembered when they were entered
    // (`restoreView`), or to every asset without a client to go back to;
    // the live fleet resumes unless `resumeFleet` is off.
    struct FavouritesSwitch
    {
        bool preserveSearchRequest = false;
        bool restoreView = true;
        bool resumeFleet = true;
    };
    QCoro::Task<> _setFavouritesOnly(bool value, FavouritesSwitch options);
    QCoro::Task<> _setFavouritesOnly(bool value) { return _setFavouritesOnly(value, {}); }
    // An asset set or every client's fleet: stars are kept under each
    // asset's own client (or the account).
    bool accountWideFavourites() const;
    // The star of an asset: in the favourites of every client, any
    // reference of it; account-wide, one of the account or of its client;
    // otherwise one of the selected client's scope (the account's without
    // a client).
    bool isFavourite(const LiveMapAsset &asset) const;
    // The favourites the star reads are loaded and no change of this asset
    // waits.
    bool canEditFavourite(const LiveMapAsset &asset) const;
    // Stars or unstars the asset. In the selected client's scope the star
    // changes at once and goes back when the save fails; account-wide and
    // in the favourites of every client it changes once every write
    // succeeded, and a failure reads them all again.
    QCoro::Task<> _toggleFavourite(LiveMapAsset asset);
    // The favourites the current mode needs: the selected client's scope,
    // or every favourite of the account.
    QCoro::Task<> _loadFavourites();
    // The favourites of the scope loaded now, and whose scope it is (none:
    // the account's).
    const QSet<QString> &favouriteIds() const { return m_favouriteIds; }
    const std::optional<QString> &favouritesClientId() const { return m_favouritesClientId; }
    // Changes whenever a star may have changed.
    quint64 starsRevision() const { return m_starsRevision; }
    // "Could not load your favourites." until a read of them succeeds.
    const std::optional<QString> &favouritesError() const { return m_favouritesError; }
    // A read of the account's favourites is in flight.
    bool favouriteRefsLoading() const { return m_favouriteRefsLoading; }
    // "Retry favourites": clears the error and reads them again; in the
    // favourites of every client their refresh pauses until then.
    QCoro::Task<> _retryFavourites();
    // The account sync reports its state synced: the stars are read again
    // from the account's store once no star waits and the screen is active.
    void _favouritesSynced();
    // The re-read, when one is due and may start now.
    QCoro::Task<> _readSyncedFavourites();
    // The assets the map and the list show now, and a number that changes
    // whenever they do. The list is its source's own, changed in place:
    // keep records, not the list.
    const QList<LiveMapAsset> &shownAssets() const;
    quint64 shownRevision() const;

    // --- Selection, following and the camera (live_map_screen_selection.cpp) ---
    const std::optional<QString> &selectedId() const { return m_selectedId; }
    const std::optional<QString> &followedId() const { return m_followedId; }
    bool fleetListOpen() const { return m_fleetListOpen; }
    void setFleetListOpen(bool open);
    // The narrow layout's details sheet, as a share of the screen's height.
    double sheetExtent() const { return m_sheetExtent; }
    // Dragged by less than a hundredth of the height, the sheet keeps its
    // size.
    void setSheetExtent(double extent);
    bool cameraPlaced() const { return m_cameraPlaced; }
    // The fleet the screen shows, made afresh from the live fleet.
    MapFleetScope fleetScope() const;
    // The visible fleet in the list's order.
    const QList<LiveMapAsset> &visibleAssets() const;
    // What the details step through: the fleet as the panel shows it
    // (its filters, groups and sort), else the visible fleet.
    QList<LiveMapAsset> navigationAssets() const;
    // The selected (or followed) asset while the fleet holds it.
    std::optional<LiveMapAsset> selectedAsset() const;
    std::optional<LiveMapAsset> followedAsset() const;

    // Opens an asset's details and moves the camera to it after the frame;
    // `fromFleet` keeps the way back to the list it was picked from.
    void _select(const LiveMapAsset &asset, bool fromFleet = false,
                 std::optional<LatLng> receiverFix = std::nullopt);
    void _stopFollowing();
    // The selected asset's immobilisation, once read and while it is still
    // the selected one; none while the user may not control it.
    std::optional<LiveMapImmobilisation> immobilisation() const;
    // A state the immobilisation sheet read or commanded; kept while its
    // asset is still the selected one.
    void _setImmobilisation(const LiveMapImmobilisation &state);
    // Reads the asset's immobilisation in its client; a result for an
    // asset no longer selected, or overtaken by a later read, is dropped.
    // Only an expired session is reported.
    QCoro::Task<> _checkImmobilisation(LiveMapAsset asset);
    // The user moved the camera: it is placed, a waiting camera or first
    // fit no longer applies, and following stops.
    void _cameraMovedByUser();
    void _toggleFollow(const LiveMapAsset &asset);
    void _closeDetails();
    // The fleet list shows the whole fleet again, not only a tapped
    // cluster's assets: opening an asset, opening or closing the search
    // leave the cluster, whichever way they come.
    void _clearClusterFilter();
    // The previous (-1) or next (+1) asset of the visible fleet; nothing
    // past either end.
    void _adjacentAsset(int delta);
    // After the frame: centre on the followed asset at the current zoom
    // unless the fleet list covers the map.
    void _recenterFollowed();
    // "Back to assets" (the way back to the fleet list), "Back to map" (the
    // details or the fleet list close), or none.
    std::optional<QString> _localBackLabel() const;
    // True when the back action was taken here.
    QCoro::Task<bool> _handleLocalBack();
    // The details were opened with a way back to the fleet list.
    bool hasFleetOrigin() const { return m_fleetOrigin.has_value(); }
    // The wide layout's fleet sidebar is hidden (part of the view).
    bool sidebarCollapsed() const { return m_sidebarCollapsed; }
    void setSidebarCollapsed(bool collapsed);
    // After the frame: a waiting camera is restored, else the first fleet
    // is fitted, else a followed asset is centred. Run on every fleet
    // change and when the map becomes ready.
    void _scheduleCameraStep();

    // --- Client scope (live_map_screen_client_scope.cpp) ---
    // A user action replaces the fleet's scope or search: scope work that
    // finds another request after a wait ends silently.
    quint64 _nextFleetRequest();
    quint64 fleetRequestGeneration() const { return m_fleetRequestGeneration; }
    // A superuser's client: filters, selection, tools and the client's
    // favourites go, and the fleet of the client loads. Nothing while a
    // client change is under way. `preserveSearchRequest` keeps the
    // search filter and the scope work that asked for the client.
    QCoro::Task<> _chooseClient(QString clientId, bool preserveSearchRequest = false);
    // Every fleet-wide action returns from the tab's one asset first; a
    // return under way is shared by all who ask.
    QCoro::Task<> _releaseFocusedAsset();
    // Leaves the tab's asset or asset set for the normal fleet, with
    // every filter and tool reset and the tab's request the plain map's.
    QCoro::Task<> _showNormalFleet();
    // "Load" of a client in the tree.
    QCoro::Task<> _openTreeClient(QString clientId);
    // A chosen search result: its client loads first when the map shows
    // another, then it becomes the fleet search filter.
    QCoro::Task<> _applyFleetSearchFilter(MapFleetSearchFilter filter);
    // The filter row's clear: back to the favourites of every client where
    // the account has several, else to the own fleet.
    QCoro::Task<> _clearFleetSearchFilter();
    // --- Fits, selection, canvas and overlays ---
    // The favourites of every client show and the account has none at all
    // (all read, nothing loading or failing): the fleet list welcomes the
    // user to them instead of saying that nothing matches.
    bool _emptyFavourites() const;

    // Final: stops all work and closes the platform client; later results
    // are dropped. Called by the destructor if not before.
    void dispose();
    bool disposed() const { return m_disposed; }

    // --- Category names (live_map_screen_categories.cpp) ---
    // The account's category names, which the favourites of every client
    // and asset sets are named with (the map tools name a client's fleet).
    const MapCategoryCatalog &categoryNames() const;

Q_SIGNALS:
    // Anything shown changed.
    void changed();
    // A short message for the user.
    void message(const QString &text);
    // One per refresh: the basemap loads its tiles again.
    void refreshed();
    // The category names changed: lists and groups are named again.
    void categoryNamesChanged();
    // A user action asked for another fleet scope or search.
    void fleetRequested();

private:
    void _changed();
    void _syncActivity();
    void startActivity();
    void stopActivity();
    QCoro::Task<> _syncKeepAwakeActivity(bool reportError = true);
    void _keepAwakeError(const std::exception &error);
    QCoro::Task<> _loadPreferences();
    QCoro::Task<> _restorePendingView();
    bool mayWriteRemembered() const;
    void _saveRemembered();
    QCoro::Task<> writeRemembered(MapViewScope scope, MapViewPreferences view);
    bool mayPublish() const;
    void _allFavouritesChanged();
    void _categoryNamesChanged();
    // The fleet shown is named by the catalogue rather than the map tools.
    bool namedByCategoryCatalog() const;
    void loadCategoryCatalog(bool force = false);
    QCoro::Task<> _loadAllFavouriteRefs(bool force = false);
    QCoro::Task<> runAllFavouriteRefsLoad(MapViewScope scope);
    void _selectFocusedAsset();
    void _afterSelectFrame(QString assetId, std::optional<LatLng> receiverFix);
    void _cameraStep();
    void _dropVanishedSelection();
    // The way back to the fleet as the screen shows it now; none unless the
    // fleet list or the sidebar shows. `restoreFilters` when the way back
    // gives the search and its filters back too (an asset opened from the
    // search).
    std::optional<MapFleetOrigin> _captureFleetOrigin(bool restoreFilters = false) const;
    bool fleetOriginCurrent(const QPointer<LiveMapScreenState> &self,
                            const MapFleetOrigin &origin) const;
    QCoro::Task<> _runFleetOrigin(MapFleetOrigin origin);
    void afterFrame(std::function<void()> step);
    QTimer *startPeriodic(std::chrono::milliseconds interval, std::function<void()> tick);
    static void stopPeriodic(QPointer<QTimer> &timer);

    // --- Client scope, views and favourites ---
    // The outcome of the client step of a view application.
    struct ViewClientStep
    {
        bool stale = false;
        std::optional<QString> refusal;
    };
    MapViewApplyContext applyContext() const;
    bool applyCurrent(quint64 request, quint64 apply) const;
    QCoro::Task<ViewClientStep> applyViewClient(MapViewPreferences view,
                                                MapViewApplyContext context, quint64 request,
                                                quint64 apply);
    QCoro::Task<> applyViewFleet(MapViewPreferences view, quint64 request, quint64 apply);
    void resetScope(const LiveMapScopeReset &reset);
    void clearSelectionAndFollowing();
    bool scopeRequestCurrent(const QPointer<LiveMapScreenState> &self, quint64 request) const;
    FleetSearchApplyContext searchApplyContext() const;
    std::optional<QString> resolvedAssetClientId(const LiveMapAsset &asset) const;
    QList<MapFavouriteRef> selectionFavouriteRefs(const LiveMapAsset &asset) const;
    // The selected client's favourites are forgotten (the client changed).
    void forgetScopeFavourites();
    QCoro::Task<> _toggleScopeFavourite(LiveMapAsset asset);
    QCoro::Task<> _toggleSelectionFavourite(LiveMapAsset asset);
    QCoro::Task<> _removeAllClientFavourite(LiveMapAsset asset);
    QCoro::Task<> saveFavouriteRefs(LiveMapAsset asset, QList<MapFavouriteRef> refs, bool adding);
    void favouriteChangeSettled(const QString &assetId);

    LiveMapScreenInputs m_inputs;
    LiveMapScreenTimings m_timings;
    LiveMapScreenHooks m_hooks;
    QPointer<MapKeepAwake> m_keepAwakeClaims;

    std::unique_ptr<LiveMapController> _data;
    std::unique_ptr<MapFavouritesController> _allFavourites;
    // Category names: none without a platform client.
    std::unique_ptr<MapCategoryCatalogNotifier> _categoryCatalog;
    bool m_favouritesOnly = false;
    bool m_bootstrapSeen = false;
    std::optional<MapViewPreferences> m_favouritesBaseView;
    quint64 m_favouritesRevision = 0;
    quint64 m_favouriteRefsGeneration = 0;
    QList<MapFavouriteRef> m_favouriteRefs;
    bool m_favouriteRefsLoaded = false;
    QSet<QString> m_pendingFavourites;
    quint64 m_starsRevision = 0;
    std::optional<QString> m_favouritesError;
    bool m_favouriteRefsLoading = false;
    // Local star changes: a synced re-read that saw one start is repeated.
    quint64 m_favouriteEdits = 0;
    bool m_syncedFavouritesDue = false;
    bool m_syncedFavouritesReading = false;
    quint64 m_syncedFavouritesGeneration = 0;
    bool _launchedFocused = false;

    bool m_tabShown = false;
    bool m_appResumed = true;
    bool m_active = false;

    bool m_keepAwake = false;
    bool m_keepAwakeBusy = false;
    QObject m_keepAwakeToken;

    bool m_flashingWanted = false;
    QPointer<QTimer> m_blinkTimer;
    ValueNotifier<bool> m_blinkOn {true};
    ValueNotifier<int> m_ageTick {0};
    QPointer<QTimer> m_ageTimer;
    QPointer<QTimer> m_statsTimer;
    QPointer<QTimer> m_trailTimer;
    QPointer<QTimer> m_watchlistTimer;

    bool m_sessionExpiryReported = false;
    bool m_tilesFailed = false;
    bool m_noPositionDismissed = false;
    bool m_fleetChanging = false;
    bool m_fleetReadySeen = false;

    std::optional<MapViewScope> m_accountScope;
    bool m_preferencesLoading = false;
    std::optional<QString> m_preferencesMessage;
    QPointer<QTimer> m_rememberedTimer;
    std::shared_ptr<Latch<>> m_rememberedWrite;

    std::optional<LiveMapImmobilisation> m_immobilisation;
    quint64 m_immobilisationGeneration = 0;
    std::optional<QString> m_selectedId;
    std::optional<QString> m_followedId;
    quint64 m_followGeneration = 0;
    std::optional<MapFleetOrigin> m_fleetOrigin;
    bool m_fleetListOpen = false;
    bool m_sidebarCollapsed = false;
    bool m_focusedAssetSelected = false;
    double m_sheetExtent = kDefaultSheetExtent;
    std::optional<MapCamera> m_pendingCamera;
    bool m_cameraPlaced = false;
    bool m_cameraStepScheduled = false;
    bool m_localBackBusy = false;
    mutable std::optional<quint64> m_visibleRevision;
    mutable QList<LiveMapAsset> m_visible;

    bool m_disposed = false;

    // --- Client scope, views and favourites ---
    quint64 m_fleetRequestGeneration = 0;
    // The return from the tab's one asset under way.
    std::shared_ptr<Latch<>> m_focusedRelease;
    // Whether the first view is decided, the view waiting for the fleet's
    // configuration (and whether it is the remembered one) and the views
    // being applied.
    MapViewSession m_session;
    bool m_pendingViewRemembered = false;
    // The selected client's favourites (the account's without a client).
    QSet<QString> m_favouriteIds;
    std::optional<QString> m_favouritesClientId;
    bool m_favouritesLoaded = false;
    bool m_favouritesLoading = false;
    quint64 m_favouritesGeneration = 0;
    // The one load of every favourite of the account in flight.
    std::shared_ptr<Latch<>> m_allFavouriteRefsLoad;
};
