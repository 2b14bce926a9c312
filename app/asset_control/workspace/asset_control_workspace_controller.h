#pragma once

#include "app/asset_control/data/asset_control_live_updates.h"
#include "app/asset_control/hierarchy/asset_control_hierarchy_model.h"
#include "app/asset_control/records/asset_control_favourite_query.h"
#include "app/asset_control/records/asset_control_hierarchy_counts.h"
#include "app/asset_control/records/asset_control_records.h"
#include "app/asset_control/records/asset_control_view_preferences.h"
#include "app/asset_control/views/asset_control_editor_visibility.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/platform_data/live_map_immobilisation.h"
#include "app/storage/account_scope.h"
#include "toolkit/foundation/latch.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AssetControlFavourites;
class LiveMapApi;
class LiveMapAsset;
class QJsonObject;
class QWidget;
class AssetControlPreferencesStore;
class AssetControlRepository;
class NativeAssetControlApi;
class NativeAssetControlHistoryApi;
class NativePreferencesSync;

// What the host lends an asset-control workspace. Every callback may be
// empty outside a tab; the workspace then leaves the way out unoffered.
struct AssetControlWorkspaceInputs
{
    // A client for the verified account; the workspace owns and closes it.
    std::function<QCoro::Task<std::unique_ptr<AssetControlRepository>>()> createRepository;
    AssetControlScope initialScope = AssetControlScope::all();
    std::optional<QString> initialAssetId;
    std::function<void()> onBack;
    // The platform session has expired: the host signs the user in again.
    std::function<void()> onAuthExpired;
    // Stores the tab's destination so that the tab reopens there.
    std::function<void(const AssetControlScope &scope, const std::optional<QString> &assetId)>
        onDestination;
    std::function<void(const AssetControlAsset &asset)> onOpenMap;
    std::function<void(const AssetControlAsset &asset)> onOpenPrestart;
    // The map of these assets, under the title given.
    std::function<void(const QStringList &assetIds, const QString &label)> onOpenMapAssets;
    std::function<void(const AssetControlAsset &asset, const std::optional<QDateTime> &day)>
        onOpenHistory;
    std::function<void(const AssetControlAsset &asset)> onOpenBluetoothHistory;
    // A platform page by its path, relative to the platform origin.
    std::function<void(const QString &path)> onOpenWebPath;
    // The asset's settings page over the window; completes when it closes.
    std::function<QCoro::Task<void>(QUrl address)> onOpenWebSettings;
    // The live gauges of an asset, over the client's platform api.
    std::function<QWidget *(LiveMapApi &api, const LiveMapAsset &asset, QWidget *parent)>
        gaugesBuilder;
    // The asset's latest pre-start, or none.
    std::function<QCoro::Task<std::optional<QJsonObject>>(const QString &assetId)> latestPrestart;
    // The embedded history view of an asset.
    std::function<QWidget *(const AssetControlAsset &asset, QWidget *parent)> historyBuilder;
    // The maintenance service section for the asset's client; empty while
    // native maintenance is not offered.
    std::function<void(const AssetControlAsset &asset)> onOpenMaintenance;
    AssetControlPreferencesStore *viewStore = nullptr;
    MapViewPreferencesStore *mapPreferencesStore = nullptr;
    std::function<QCoro::Task<MapViewScope>()> verifyAccount;
    ValueNotifier<QPointer<NativePreferencesSync>> *preferencesSync = nullptr;
    // The timings of the change feed; tests shorten them.
    AssetControlLiveTiming liveTiming;
};

// The favourite queries cached per search, scope, sort and visibility.
struct AssetControlFavouriteQueryKey
{
    QString query;
    QString scopeKey;
    QString sort;
    AssetControlHierarchyVisibility visibility;

    friend bool operator==(const AssetControlFavouriteQueryKey &,
                           const AssetControlFavouriteQueryKey &)
        = default;
};
size_t qHash(const AssetControlFavouriteQueryKey &key, size_t seed = 0);

// The state and loading of one asset-control workspace, without widgets:
// its client, the bootstrap, the saved view, favourites, hierarchy counts,
// the asset list and the selected asset, the live feed, its life cycle
// with the tab and the application, and the operations the screen's
// controls call. Every asynchronous step copies the generations it depends
// on and drops its result once one of them moved or the controller went
// away. Views read the getters and call the operations; changed() asks
// them to redraw.
//
// Names: the tab being shown is `tickerEnabled` (also called tab active),
// start-up running is `initializing` (loading), the session generation is
// `sessionGeneration` (generation), a retained pause is `retainedPaused`
// (paused), the narrow layout's detail is `detailOpen` (show detail), the
// asset page is `assetPageOpen` (page open), `listLoadedAt` is the
// refresh time, `loadedCursors` the requested cursors, `lifecycleGeneration`
// the retained generation, `countsGeneration` the counts request and
// `editorVisibilityGeneration` the editor visibility request.
class AssetControlWorkspaceController : public QObject
{
    Q_OBJECT

public:
    static constexpr int kWideWidth = 1040;
    static constexpr int kDefaultHierarchyWidth = 280;
    static constexpr int kDefaultPageListWidth = 340;

    explicit AssetControlWorkspaceController(AssetControlWorkspaceInputs inputs,
                                             QObject *parent = nullptr);
    ~AssetControlWorkspaceController() override;

    // Every reading of the current time; tests replace it.
    static std::function<QDateTime()> clock;

    const AssetControlWorkspaceInputs &inputs() const { return m_inputs; }
    AssetControlRepository *repository() const { return _repository.get(); }
    // The repository when it is the full client; management, live updates,
    // metadata and the Bluetooth tab need it.
    NativeAssetControlApi *client() const;
    NativeAssetControlHistoryApi *historyApi() const { return _historyApi.get(); }
    // The change feed, once the list has loaded; it notifies when its
    // connection comes or goes.
    AssetControlLiveUpdates *liveUpdates() const { return _liveUpdates.get(); }
    AssetControlFavourites *favourites() const { return _favourites.get(); }
    AssetControlEditorVisibilityNotifier *editorVisibility() { return &_editorVisibility; }

    const std::optional<AssetControlBootstrap> &bootstrap() const { return _bootstrap; }
    const std::optional<AssetControlPage> &page() const { return _page; }
    const std::optional<AssetControlDetail> &detail() const { return _detail; }
    const std::optional<AssetControlCategories> &categories() const { return _categories; }
    const std::optional<AssetControlSummary> &summary() const { return _summary; }
    const std::optional<AssetControlHierarchyCounts> &counts() const { return _counts; }
    const std::optional<AssetControlHierarchyCounts> &favouriteCounts() const
    {
        return _favouriteCounts;
    }

    const std::optional<QString> &selectedId() const { return _selectedId; }
    bool detailOpen() const { return _detailOpen; }
    bool assetPageOpen() const { return _assetPageOpen; }
    const QSet<QString> &checked() const { return _checked; }
    bool wide() const { return _wide; }

    const AssetControlScope &scope() const { return _scope; }
    AssetControlStatus status() const { return _status; }
    const QString &category() const { return _category; }
    const QString &sort() const { return _sort; }
    bool favouritesOnly() const { return _favouritesOnly; }
    const AssetControlHierarchyVisibility &visibility() const { return _visibility; }
    const AssetControlHierarchyVisibility &savedVisibility() const { return _savedVisibility; }
    const QString &searchText() const { return _searchText; }
    // The query sent: the trimmed search text.
    QString query() const { return _searchText.trimmed(); }
    bool tableView() const { return _tableView; }
    bool showInspector() const { return _showInspector; }
    bool hierarchyVisible() const { return _hierarchyVisible; }
    bool compactCards() const { return _compactCards; }
    bool compactTable() const { return _compactTable; }
    double hierarchyWidth() const { return _hierarchyWidth; }
    std::optional<double> listSplit() const { return _listSplit; }
    double pageListWidth() const { return _pageListWidth; }
    AssetControlHierarchyMode hierarchyMode() const { return _hierarchyMode; }
    // Categories reads as tree without the categories capability.
    AssetControlHierarchyMode effectiveMode() const;
    const QList<AssetControlFleetColumn> &columns() const { return _columns; }

    bool initializing() const { return _initializing; }
    bool listLoading() const { return _listLoading; }
    bool detailLoading() const { return _detailLoading; }
    bool loadingMore() const { return _loadingMore; }
    bool refreshing() const { return _refreshing; }
    // "View in map" is collecting the assets of the current filters.
    bool mapPreparing() const { return _mapPreparing; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<QString> &listError() const { return _listError; }
    const std::optional<QString> &detailError() const { return _detailError; }
    const std::optional<QString> &metadataError() const { return _metadataError; }
    const std::optional<QDateTime> &listLoadedAt() const { return _listLoadedAt; }
    bool authReported() const { return _authReported; }
    // Bumped whenever the repository or the session changes.
    quint64 sessionGeneration() const { return _sessionGeneration; }
    // Bumped by every list load.
    quint64 listGeneration() const { return _listGeneration; }
    // The tab's destination is shown whatever the saved hierarchy filters.
    bool revealDestinationHierarchy() const { return _revealDestinationHierarchy; }
    // The asset's immobilisation state, read when its page opened; none
    // until then or where the platform does not permit it.
    std::optional<LiveMapImmobilisation> immobilisation(const QString &assetId) const;

    bool tickerEnabled() const { return _tickerEnabled; }
    bool foreground() const { return _foreground; }
    bool active() const { return _tickerEnabled && _foreground; }
    bool dialogOpen() const { return _dialogOpen; }
    bool retainedPaused() const { return _retainedPaused; }

    // Creating, editing and bulk actions: the management capability over
    // the full client.
    bool management() const;
    // "All assets", "Favourites" or the bootstrap's label of the scope.
    QString scopeLabel() const;
    // The platform's asset-control page of the current scope:
    // "/asset-control-2/", with "?scope=TYPE&id=ID" for a narrowed one.
    QString webPath() const;
    // Whether an asset lies in the current scope.
    bool matchesScope(const AssetControlAsset &asset) const;
    // The list's width in the split beside the inspector.
    double listWidth(double available) const;

    // Start-up: drops everything and loads again, selecting `selectId`
    // when it is still there.
    QCoro::Task<void> initialize(std::optional<QString> selectId = std::nullopt);
    QCoro::Task<void> loadList(std::optional<QString> selectId = std::nullopt);
    QCoro::Task<void> loadMore();
    // Opens the active assets of the current filters, every page of them,
    // in a map tab titled after the scope.
    QCoro::Task<void> openMapView();
    QCoro::Task<void> select(QString assetId, bool reveal = true);
    // The live feed's refresh: the list, counts and detail read again
    // without a loading state.
    QCoro::Task<void> refreshQuietly(AssetControlLiveRefreshReason reason);
    // A page outside changed the hierarchy: refreshed now while the screen
    // shows, else once it resumes.
    QCoro::Task<void> followStructureChange();
    QCoro::Task<void> loadHierarchyCounts();
    // Handles a session error: true when it was one.
    bool sessionError(const AssetControlException &error);
    // The same for any failure; one that is not the client's is not.
    bool sessionError(std::exception_ptr failure);

    // The tab was shown or hidden; the application came to or left the
    // foreground. The first notice while active starts the workspace.
    void setTabVisible(bool visible);
    void setForeground(bool foreground);
    void setWide(bool wide);

    // Filters and view.
    void changeScope(const AssetControlScope &scope, bool preserveCategory = false);
    void changeStatus(AssetControlStatus status);
    void changeCategory(const QString &category);
    void changeSort(const QString &sort);
    QCoro::Task<void> changeFavouritesOnly(bool on);
    void changeHierarchyVisibility(const AssetControlHierarchyVisibility &visibility);
    void clearFilters();
    // All assets of every status, without search or category: where a new
    // asset shows whatever the filters were.
    void showAllAssets();
    // Every keystroke: the list reloads 300 ms after the last one.
    void searchChanged(const QString &text);
    // View toggles; each is saved with the view.
    void setTableView(bool on);
    void setShowInspector(bool on);
    void setHierarchyVisible(bool on);
    void setCompactCards(bool on);
    void setCompactTable(bool on);
    void setHierarchyMode(AssetControlHierarchyMode mode);
    void setHierarchyWidth(double width, bool save);
    void setListSplit(std::optional<double> split, bool save);
    void setPageListWidth(double width, bool save);
    void setColumns(QList<AssetControlFleetColumn> columns);
    // The ticked assets become `ids`, kept to those of the loaded page: one
    // change, and none when they stay as they were.
    void setChecked(const QSet<QString> &ids);
    void setChecked(const QString &id, bool on);
    void setAllChecked(bool on);
    void clearChecked();
    // The ticked assets in page order.
    QList<AssetControlAsset> checkedAssets() const;
    // The narrow layout's back from the detail.
    void closeDetail();
    void openAssetPage();
    void closeAssetPage();
    // The immobilisation sheet changed the asset's state.
    void setImmobilisation(const LiveMapImmobilisation &state);
    // Reads the open page's asset again without a loading state.
    QCoro::Task<void> refreshDetailQuietly();

    // A dialog of this screen opens or closes; `saved` restarts the
    // workspace with `selectId` selected. A session that ended while it
    // was open keeps its message: the dialog's outcome is dropped.
    void dialogOpened();
    QCoro::Task<void> dialogClosed(bool saved, std::optional<QString> selectId = std::nullopt);
    // A dialog that failed: the workspace shows again, and a resume held
    // back while it was open runs now.
    void dialogFailed();

    // Shown once as a transient message bar.
    std::function<void(const QString &message)> showMessage;

Q_SIGNALS:
    void changed();
    // The list should scroll to its top.
    void listReset();

private:
    QCoro::Task<void> _initialize(std::optional<QString> selectId);
    QCoro::Task<void> _loadList(std::optional<QString> selectId);
    QCoro::Task<AssetControlPage> _queryList(std::optional<QString> cursor,
                                             std::optional<AssetControlPage> filters);
    QCoro::Task<void> _loadMetadata(quint64 session, quint64 list, bool quiet);
    QCoro::Task<void> _loadCategories(quint64 session, quint64 list);
    QCoro::Task<void> _loadSummary(quint64 session, quint64 list);
    QCoro::Task<void> _select(QString assetId, bool reveal);
    QCoro::Task<void> _refreshQuietly(AssetControlLiveRefreshReason reason);
    QCoro::Task<void> _refreshDetailQuietly();
    QCoro::Task<void> _checkImmobilisation(AssetControlAsset asset);
    QCoro::Task<void> _loadHierarchyCounts();
    QCoro::Task<void> _loadFavouriteHierarchyCounts();
    QCoro::Task<AssetControlFavouriteQuery> _queryFavourites(QString query, AssetControlScope scope,
                                                             QString sort);
    AssetControlFavouriteQueryKey _favouriteQueryKey(const AssetControlScope &scope,
                                                     const QString &query,
                                                     const QString &sort) const;
    QCoro::Task<void> _startFavourites(quint64 session);
    void _favouritesChanged();
    // The favourites' queries and counts no longer hold; those in flight
    // are dropped.
    void _dropFavouriteQueries();
    void _startLiveUpdates(bool refresh);
    void _startClock();
    QCoro::Task<void> _restoreViewPreferences(quint64 session);
    void _saveViewPreferences();
    QCoro::Task<void> _verifyRepository();
    void _destination();
    void _suspend();
    void _pause();
    void _resume();
    void _pauseRetained();
    QCoro::Task<void> _resumeRetained();
    void _setEditorVisibility(AssetControlEditorVisibility value, bool reverify = false);
    void _syncPageRefresh();
    void _cancelSearchDelay();
    void _cancelMapPreparation();
    void _activityChanged(bool wasActive);
    // Still the work of session `session`: not gone, shown, foreground.
    bool _current(quint64 session) const;
    void _fail(std::exception_ptr failure);
    void _countsFailed(quint64 session, quint64 list, std::exception_ptr failure);
    QString _failureText(std::exception_ptr failure) const;
    QString _requestSort() const;
    QString _requestCategory() const;
    void _changed() { Q_EMIT changed(); }
    void _viewChanged();

    AssetControlWorkspaceInputs m_inputs;

    // Repository and loaded data.
    std::unique_ptr<AssetControlRepository> _repository;
    std::unique_ptr<NativeAssetControlHistoryApi> _historyApi;
    std::optional<AssetControlBootstrap> _bootstrap;
    std::optional<AssetControlPage> _page;
    std::optional<AssetControlDetail> _detail;
    std::optional<AssetControlCategories> _categories;
    std::optional<AssetControlSummary> _summary;
    QSet<QString> _loadedCursors;
    QHash<QString, LiveMapImmobilisation> _immobilisations;

    // Selection and navigation.
    std::optional<QString> _selectedId;
    bool _detailOpen = false;
    bool _assetPageOpen = false;
    QSet<QString> _checked;
    bool _wide = false;

    // Filters and view settings, saved with the view.
    AssetControlScope _scope;
    AssetControlStatus _status = AssetControlStatus::active;
    QString _category = QStringLiteral("all");
    QString _sort = QStringLiteral("reference");
    bool _favouritesOnly = false;
    AssetControlHierarchyVisibility _visibility;
    AssetControlHierarchyVisibility _savedVisibility;
    bool _tableView = false;
    bool _showInspector = true;
    bool _hierarchyVisible = true;
    bool _compactCards = false;
    bool _compactTable = false;
    double _hierarchyWidth = kDefaultHierarchyWidth;
    std::optional<double> _listSplit;
    double _pageListWidth = kDefaultPageListWidth;
    AssetControlHierarchyMode _hierarchyMode = AssetControlHierarchyMode::tree;
    QList<AssetControlFleetColumn> _columns;
    QString _searchText;

    // Loading state and errors.
    bool _initializing = true;
    bool _listLoading = false;
    bool _detailLoading = false;
    bool _loadingMore = false;
    bool _refreshing = false;
    bool _mapPreparing = false;
    std::optional<QString> _error;
    std::optional<QString> _listError;
    std::optional<QString> _detailError;
    std::optional<QString> _metadataError;
    std::optional<QDateTime> _listLoadedAt;
    bool _authReported = false;

    // Activity.
    bool _tickerEnabled = true;
    bool _foreground = true;
    bool _dependenciesSeen = false;
    bool _dialogOpen = false;
    bool _retainedPaused = false;
    bool _reinitialiseAfterDialog = false;
    quint64 _dialogSession = 0;
    bool _listReloadPending = false;
    bool _detailReloadPending = false;
    bool _structureRefreshPending = false;
    AssetControlEditorVisibilityNotifier _editorVisibility {AssetControlEditorVisibility::active};

    // Where the tab was opened: reachable whatever the saved filters say.
    bool _revealDestinationHierarchy = false;
    bool _initialAssetStatusPending = false;

    // Counts and favourites.
    std::optional<AssetControlHierarchyCounts> _counts;
    std::optional<QDateTime> _countsLoadedAt;
    bool _countsStale = false;
    bool _countsLoading = false;
    std::unique_ptr<AssetControlFavourites> _favourites;
    QSet<MapFavouriteRef> _favouriteRefs;
    QHash<AssetControlFavouriteQueryKey, AssetControlFavouriteQuery> _favouriteQueries;
    QHash<AssetControlFavouriteQueryKey, std::shared_ptr<Latch<AssetControlFavouriteQuery>>>
        _favouriteQueriesInFlight;
    std::optional<AssetControlHierarchyCounts> _favouriteCounts;
    std::optional<QDateTime> _favouriteCountsLoadedAt;
    bool _favouriteCountsStale = false;
    bool _favouriteCountsLoading = false;
    std::unique_ptr<AssetControlLiveUpdates> _liveUpdates;
    QTimer _clock;
    QTimer _pageRefresh;
    QTimer _searchDelay;

    // The saved view.
    std::optional<AccountScope> _preferencesScope;
    std::optional<QString> _restoredNamespace;
    bool _saveFailureReported = false;

    // Generations: each only grows.
    quint64 _sessionGeneration = 0;
    quint64 _listGeneration = 0;
    quint64 _detailGeneration = 0;
    quint64 _countsGeneration = 0;
    quint64 _favouritesGeneration = 0;
    quint64 _lifecycleGeneration = 0;
    quint64 _editorVisibilityGeneration = 0;
    quint64 _mapPreparationGeneration = 0;
};
