#pragma once

#include "app/fleet_panel/map_category_assignment.h"
#include "app/fleet_panel/map_fleet_scope.h"
#include "app/live_map/map_tab.h"
#include "app/live_map/view/map_asset_selection.h"
#include "app/map_preferences/map_view_preferences.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/platform_data/live_map_controller.h"
#include "app/platform_data/live_map_immobilisation.h"
#include "app/platform_data/map_favourite.h"
#include "toolkit/widgets/notifier.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class LiveMapApi;
class MapFavouritesController;
class MapKeepAwake;
class NativePreferencesSync;
class QTimer;

// Resolves the signed-in platform account; fails when it cannot be verified.
using MapAccountVerifier = std::function<QCoro::Task<MapViewScope>()>;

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
    // Opens an asset's settings page (its settings action's path) while the
    // test holds; none where native asset control is not available.
    std::function<QCoro::Task<>(QUrl settings, std::function<bool()> isCurrent)> openAssetSettings;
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
    // What a way back to the fleet captures of the view.
    std::function<std::optional<MapViewCaptureInput>()> viewInput;
    // The visible fleet in the order the fleet panel shows it now.
    std::function<QList<LiveMapAsset>()> shownOrder;

    // The screen's whole back chain (its menu, search and map tools before
    // the details and the fleet): the label of the step the next back
    // action takes, and taking a step other than the details' and the way
    // back to the assets. None: only the details and the fleet list.
    std::function<std::optional<QString>()> localBackLabel;
    std::function<QCoro::Task<>(QString label)> takeLocalBack;
    // The fleet is reloaded (a refresh of the screen).
    std::function<void()> refreshing;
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
    static const QString kBackToAssets;
    static const QString kBackToMap;
    static constexpr double kDefaultSheetExtent = 0.54;

    explicit LiveMapScreenState(LiveMapScreenInputs inputs, LiveMapScreenTimings timings = {},
                                MapKeepAwake *keepAwake = nullptr, QObject *parent = nullptr);
    // Disposes.
    ~LiveMapScreenState() override;

    void setHooks(LiveMapScreenHooks hooks) { m_hooks = std::move(hooks); }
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
    bool appResumed() const { return m_appResumed; }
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
    const QObject *keepAwakeToken() const { return &m_keepAwakeToken; }
    QCoro::Task<> _toggleKeepAwake();

    // --- Fleet and session ---
    // Reloads the fleet and clears the tile failure notice.
    void _refresh();
    // The map tools (or any other part) saw the session expire; the
    // auth-expiry callback runs once per screen, after the current event.
    void reportSessionExpiry();
    bool sessionExpiryReported() const { return m_sessionExpiryReported; }
    bool tilesFailed() const { return m_tilesFailed; }
    // A tile exchange failed: one notice until the basemap changes or a refresh.
    void _reportTileFailure();
    void clearTileFailure();

    // --- Views (live_map_screen_views.cpp) ---
    // The view changed: saved as the remembered view after a quiet interval.
    void _viewChanged();
    // Applies a view the user chose (a saved one) the way a restored view
    // is applied, waiting for the fleet's configuration if need be; it is
    // then the view to remember.
    void applyChosenView(const MapViewPreferences &view);
    bool launchedFocused() const { return _launchedFocused; }
    const std::optional<MapViewScope> &accountScope() const { return m_accountScope; }
    bool preferencesLoading() const { return m_preferencesLoading; }
    const std::optional<QString> &preferencesMessage() const { return m_preferencesMessage; }
    // The restore has settled, so the remembered view may be saved.
    bool rememberedMaySave() const { return m_rememberedMaySave; }
    bool applyingView() const { return m_applyingView; }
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
    // The fleet header's favourites switch.
    QCoro::Task<> _setFavouritesOnly(bool value);
    // The star of an asset: in the favourites of every client, any of its
    // references; elsewhere a reference of its own client or of the
    // account.
    bool isFavourite(const LiveMapAsset &asset) const;
    // The account's favourites are known and no change of this asset waits.
    bool canEditFavourite(const LiveMapAsset &asset) const;
    // Stars or unstars the asset: in the favourites of every client, every
    // reference of it goes; elsewhere its references go, or one of its own
    // client (of the account when it has none) comes. The star changes once
    // every write succeeded; a failure says so and reads them all again.
    QCoro::Task<> _toggleFavourite(LiveMapAsset asset);
    // Changes whenever a star may have changed.
    quint64 starsRevision() const { return m_starsRevision; }
    // "Could not load your favourites." until a read of them succeeds.
    const std::optional<QString> &favouritesError() const { return m_favouritesError; }
    // A read of the account's favourites is in flight.
    bool favouriteRefsLoading() const { return m_favouriteRefsLoading; }
    // "Retry favourites": clears the error and reads them all again; in the
    // favourites of every client their refresh pauses until then.
    void _retryFavourites();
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

    // Final: stops all work and closes the platform client; later results
    // are dropped. Called by the destructor if not before.
    void dispose();
    bool disposed() const { return m_disposed; }

Q_SIGNALS:
    // Anything shown changed.
    void changed();
    // A short message for the user.
    void message(const QString &text);

private:
    void _changed();
    void _syncActivity();
    void startActivity();
    void stopActivity();
    QCoro::Task<> _syncKeepAwakeActivity(bool reportError = true);
    void _keepAwakeError(const std::exception &error);
    QCoro::Task<> _loadPreferences();
    void _restorePendingView();
    bool mayWriteRemembered() const;
    void _saveRemembered();
    QCoro::Task<> writeRemembered(MapViewScope scope, MapViewPreferences view);
    bool mayPublish() const;
    void _allFavouritesChanged();
    QCoro::Task<> _loadAllFavouriteRefs();
    void _selectFocusedAsset();
    void _afterSelectFrame(QString assetId, std::optional<LatLng> receiverFix);
    void _cameraStep();
    void _dropVanishedSelection();
    QCoro::Task<> _runFleetOrigin(MapFleetOrigin origin);
    void afterFrame(std::function<void()> step);
    QTimer *startPeriodic(std::chrono::milliseconds interval, std::function<void()> tick);
    static void stopPeriodic(QPointer<QTimer> &timer);

    LiveMapScreenInputs m_inputs;
    LiveMapScreenTimings m_timings;
    LiveMapScreenHooks m_hooks;
    QPointer<MapKeepAwake> m_keepAwakeClaims;

    std::unique_ptr<LiveMapController> _data;
    std::unique_ptr<MapFavouritesController> _allFavourites;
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
    bool m_fleetReadySeen = false;

    std::optional<MapViewScope> m_accountScope;
    std::optional<MapViewPreferences> m_pendingView;
    bool m_preferencesLoading = false;
    std::optional<QString> m_preferencesMessage;
    bool m_rememberedMaySave = false;
    bool m_applyingView = false;
    quint64 m_viewChangeGeneration = 0;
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
};
