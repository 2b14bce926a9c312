#pragma once

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_fleet_changes.h"
#include "app/platform_data/live_map_fleet_index.h"
#include "app/platform_data/map_favourite.h"
#include "toolkit/foundation/latch.h"
#include "toolkit/foundation/live_stream_rules.h"
#include "toolkit/widgets/notifier.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

// Timing of a LiveMapController; tests shorten it.
struct LiveMapControllerSettings
{
    // The wall clock. Instants are kept in UTC: reading the local time zone
    // on every stream update would cost more than the update itself.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    // The wait before reconnect attempt n (0 for the first): the rule of
    // every live stream (liveStreamReconnectDelay).
    std::function<std::chrono::milliseconds(int)> reconnectDelay
        = [](int attempt) { return liveStreamReconnectDelay(attempt); };
    // A fleet stream open this long has worked, message or not: the next
    // reconnect waits as little as the first.
    std::chrono::milliseconds stableStream = std::chrono::seconds(60);
    std::chrono::milliseconds staleSweepInterval = std::chrono::seconds(60);
    std::chrono::milliseconds liveNotifyInterval = std::chrono::milliseconds(120);
    // How often the polled scopes load again after a success.
    std::chrono::milliseconds pollInterval = std::chrono::seconds(15);
    // Bluetooth sightings are paged until the platform says there are no
    // more; a platform that never says so is given up on after this many.
    int beaconPageCap = 1000;
};

// The live fleet of one live map screen: the assets in scope, kept current by
// the platform's fleet stream (or by polling in the narrower and wider
// scopes), demoted to stale statuses as time passes and enriched with
// Bluetooth sightings. Listeners (addListener) are told after every change
// worth rendering; stream updates at most once per notify interval.
//
// Every load serves one scope, chosen afresh at each load: a fixed asset set,
// a single focused asset, another client found by search, all clients, or the
// normal fleet (the account's own, or a superuser's chosen client).
//
// Work that was started for an older load generation (before a pause, a
// refresh, a scope change or dispose) never touches the state when it
// completes. Operations never throw: refusals and failures end up in
// errorMessage().
class LiveMapController : public ChangeNotifier
{
    Q_OBJECT

public:
    using Settings = LiveMapControllerSettings;

    // `api` is shared and must stay open while the controller uses it; the
    // controller sets its client scope and all-clients mode but never closes
    // it. `assetIds` makes this an asset-set map (repeats dropped), a
    // `focusedAsset` a single-asset map.
    explicit LiveMapController(LiveMapApi *api, std::optional<QStringList> assetIds = std::nullopt,
                               std::optional<MapFavouriteRef> focusedAsset = std::nullopt,
                               Settings settings = {}, QObject *parent = nullptr);
    ~LiveMapController() override;

    // --- What screens read ---
    const std::optional<QStringList> &assetIds() const { return m_assetIds; }
    const std::optional<MapFavouriteRef> &focusedAsset() const { return m_focusedAsset; }
    const QSet<QString> &unavailableAssetIds() const { return m_unavailableAssetIds; }
    // In fleet order: the fleet itself, changed in place. A copy held past
    // the next change costs that change a copy of the whole list, so
    // holders keep the records they need rather than the list.
    const QList<LiveMapAsset> &assets() const { return m_fleet; }
    std::optional<LiveMapAsset> assetById(const QString &id) const;
    // Grows at every change of the fleet; keys caches of derived lists.
    quint64 revision() const { return m_revision; }
    // The places of assets() whose records changed after `revision`, each
    // once, ascending; none when the fleet was replaced, reordered or
    // resized since, or `revision` is too old to tell (then everything
    // derived from it is made anew).
    std::optional<std::vector<qsizetype>> changedPlacesSince(quint64 revision) const
    {
        return m_changes.since(revision);
    }
    // The assets one of whose tags `receiverId` heard (not itself), in fleet
    // order, as they are now. The fleet is searched again only after a
    // change that may have moved a tag: a new fleet, new sightings or an
    // update naming "bluetooth_beacons".
    QList<LiveMapAsset> heardBy(const QString &receiverId) const;
    // Grows at every change that may have moved a tag (what heardBy() is
    // searched again after).
    quint64 beaconRevision() const { return m_beaconRevision; }
    // When the fleet was last loaded or updated by the stream (UTC; show it
    // with toLocalTime()).
    const std::optional<QDateTime> &updatedAt() const { return m_updatedAt; }
    const std::optional<LiveMapBootstrap> &bootstrap() const { return m_bootstrap; }
    bool loading() const { return m_loading; }
    bool live() const { return m_live; }
    bool sessionExpired() const { return m_sessionExpired; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool switchingClient() const { return m_switchingClient; }
    bool allClients() const { return m_allClients; }
    const std::optional<QString> &chosenClientId() const { return m_chosenClientId; }
    const std::optional<QString> &searchClientId() const { return m_searchClientId; }
    bool running() const { return m_running; }
    bool disposed() const { return m_disposed; }

    // The client in force: the focused asset's, else the search client, else
    // the chosen one.
    std::optional<QString> selectedClientId() const;
    std::optional<LiveMapClient> selectedClient() const;
    // The screen must offer the client choice before a fleet can load.
    bool needsClientSelection() const;

    // --- Life cycle and scope operations ---
    QCoro::Task<void> start();
    QCoro::Task<void> resume();
    void pause();
    QCoro::Task<void> refresh();
    // A superuser's choice of client.
    QCoro::Task<void> selectClient(QString clientId);
    QCoro::Task<void> clearClientSelection();
    // A user who is not a superuser opens another client's fleet.
    QCoro::Task<void> showSearchClient(QString clientId);
    QCoro::Task<void> clearSearchClient();
    QCoro::Task<void> showAllClients();
    QCoro::Task<void> clearFocusedAsset();
    QCoro::Task<void> clearAssetSelection();
    // Final: stops everything; no listener is called afterwards.
    void dispose();

    // --- The machinery, public for tests and benchmarks ---
    quint64 loadGeneration() const { return m_loadGeneration; }
    // Applies one stream message for `generation`.
    void merge(const LiveMapMessage &message, quint64 generation);
    // Takes `assets` as the fleet, each demoted as at `demoteAt` when given.
    void replaceAssets(QList<LiveMapAsset> assets, bool stamp,
                       const std::optional<QDateTime> &demoteAt = std::nullopt);

private:
    using ClosedLatch = std::shared_ptr<Latch<>>;

    bool _current(quint64 generation) const;
    QCoro::Task<void> _load(quint64 generation, bool forceBootstrap = false,
                            std::optional<LiveMapBootstrap> preparedBootstrap = std::nullopt);
    QCoro::Task<void> loadNormalFleet(quint64 generation, bool forceBootstrap,
                                      std::optional<LiveMapBootstrap> preparedBootstrap);
    QCoro::Task<void> _loadFocusedAsset(quint64 generation, bool forceBootstrap);
    QCoro::Task<void> _loadAssetSelection(quint64 generation, bool forceBootstrap);
    QCoro::Task<void> _loadSearchClient(quint64 generation, bool forceBootstrap);
    QCoro::Task<void> _loadAllClients(quint64 generation, bool forceBootstrap);
    QCoro::Task<void> _clearIndependentScope();

    // Which clients the next load serves.
    struct ClientScope
    {
        bool allClients = false;
        std::optional<QString> chosenClientId;
        std::optional<QString> searchClientId;
    };
    // Here and on the api.
    void setClientScope(const ClientScope &scope);
    // Starts a new load generation for `scope`, sets it and forgets the old
    // scope's fleet; returns the generation.
    quint64 enterScope(const ClientScope &scope, bool loading);
    // Empties the fleet and forgets the old scope's live state and error.
    void resetForNewScope(bool loading);
    // Closes the connection and, unless the scope moved on meanwhile, loads.
    QCoro::Task<void> loadOnceClosed(quint64 generation, bool forceBootstrap);
    // What every load shows before it starts reading.
    void beginLoad(bool loading, bool keepLive = false);
    void finishPolledLoad(quint64 generation, std::optional<std::chrono::milliseconds> nextPoll);
    void failLoad(quint64 generation, std::exception_ptr error);
    QCoro::Task<void> runSelectClient(quint64 generation, QString clientId);

    // The bootstrap and the fleet for the polled wide scopes, read together
    // when a forced reload already has a bootstrap.
    QCoro::Task<std::pair<LiveMapBootstrap, QList<LiveMapAsset>>>
    bootstrapAndFleet(quint64 generation, bool forceBootstrap, bool notifyBetween);
    // Waits for the old connection to close, then reads and keeps the
    // bootstrap; the fleet is nullopt once the load is outdated.
    QCoro::Task<std::optional<QList<LiveMapAsset>>>
    readPolledScope(quint64 generation, bool forceBootstrap, bool notifyBetween);
    void failPolledScope(quint64 generation, std::exception_ptr error);

    QCoro::Task<LiveMapBootstrap> _bootstrap(bool force);
    LiveMapApi &api() const;

    void openFleetStream(std::unique_ptr<LiveMapSocket> socket, quint64 generation);
    void _connectionLost(quint64 generation, std::exception_ptr error);
    void _scheduleReconnect(quint64 generation);
    void startReloadTimer(std::chrono::milliseconds delay, quint64 generation);
    void cancelReloadTimer();
    ClosedLatch _stopConnection();
    void closeLater(std::unique_ptr<LiveMapSocket> socket);

    void _recordError(std::exception_ptr error);
    void _clientChoiceFailed(std::exception_ptr error);
    // An operation turned down before it changed anything.
    void refuse(const QString &message);
    static void _validateClientScope(const LiveMapBootstrap &bootstrap, const QString &clientId);

    void _scheduleLiveNotify();
    void _flushLiveNotify();
    void _cancelLiveNotify();
    void notify();

    void _startStaleSweep();
    void stopStaleSweep();
    void staleSweepTick();
    QCoro::Task<void> _refreshBeaconSightings(quint64 generation);
    bool isNormalScope() const;
    void replaceBeacons(const QHash<QString, QJsonArray> &sightings, bool stripAll);

    void emptyFleet();
    // A new revision; `stamp` also marks the fleet as updated now.
    void fleetChanged(bool stamp);
    // The record at `place` changes in the revision fleetChanged() makes next.
    void placeChanged(qsizetype place) { m_changes.add(m_revision + 1, place); }

    QPointer<LiveMapApi> m_api;
    Settings m_settings;

    std::optional<QStringList> m_assetIds;
    std::optional<MapFavouriteRef> m_focusedAsset;
    QSet<QString> m_unavailableAssetIds;

    QList<LiveMapAsset> m_fleet;
    // Keyed by the UTF-8 of the ids, as the stream names them.
    LiveMapFleetIndex m_fleetIndex;
    // The places of a stream message's entries, kept for the next message.
    std::vector<qsizetype> m_streamPlaces;
    quint64 m_revision = 0;
    LiveMapFleetChanges m_changes;
    // Grows whenever an asset's tags may have changed.
    quint64 m_beaconRevision = 0;
    struct HeardAssets
    {
        quint64 beaconRevision = 0;
        QString receiverId;
        std::vector<qsizetype> indices;
    };
    mutable std::optional<HeardAssets> m_heard;
    std::optional<QDateTime> m_updatedAt;

    std::optional<LiveMapBootstrap> m_bootstrap;
    bool m_loading = false;
    bool m_live = false;
    bool m_sessionExpired = false;
    std::optional<QString> m_errorMessage;
    bool m_switchingClient = false;
    bool m_allClients = false;
    std::optional<QString> m_chosenClientId;
    std::optional<QString> m_searchClientId;
    bool m_running = false;
    bool m_disposed = false;

    quint64 m_loadGeneration = 0;
    // Counted over failed loads and streams that ended before they worked;
    // a load per step, so a stream that keeps dropping costs one fleet
    // fetch per wait.
    LiveStreamBackoff m_backoff;
    bool m_forceNextBootstrap = false;

    std::unique_ptr<LiveMapSocket> m_socket;
    QPointer<QTimer> m_reloadTimer;
    QPointer<QTimer> m_staleSweepTimer;
    QPointer<QTimer> m_notifyTimer;
    bool m_notifyPending = false;
    // The stream's held messages are being merged: they are told together.
    bool m_flushingStream = false;
    ClosedLatch m_connectionClosed;
    std::optional<quint64> m_beaconRefreshGeneration;
};
