#pragma once

#include "app/asset_inspector/activity/asset_activity_item.h"
#include "app/asset_inspector/activity/native_asset_activity_api.h"
#include "app/asset_inspector/activity/native_asset_activity_location_repository.h"
#include "app/asset_inspector/asset_inspector_page_context.h"
#include "app/history/records/asset_history_window.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

// The places of one row and what they resolved to (none until the lookup
// has ended).
struct AssetActivityLocationState
{
    QList<AssetActivityLocation> locations;
    std::optional<QList<ResolvedAssetActivityLocation>> resolved;
};

// What the activity page knows and does, without widgets: the window and its
// presets, loading through NativeAssetActivityApi, re-reading trip summaries
// while the platform prepares them, addresses on request, and pausing while
// the page may not work (context.state inactive or the application in the
// background).
//
// Every asynchronous result is applied only while the generation it started
// under is still current; a newer load, a pause, an invalidation or the
// state's destruction drops it. changed() tells the view to redraw after
// every update; locationsChanged() after an address answer alone.
class NativeAssetActivityPanelState : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTripPollDelay = std::chrono::seconds(3);

    explicit NativeAssetActivityPanelState(AssetInspectorPageContext context,
                                           QObject *parent = nullptr);
    ~NativeAssetActivityPanelState() override;

    // Starts following the page state and the application's life cycle;
    // loads at once when the page may work.
    void attach();
    // New host inputs: another client, website user, asset, client or
    // pinning mode drops everything, switches addresses off and loads afresh
    // when active.
    void setContext(AssetInspectorPageContext context);
    // Where addresses and stations are looked up; applies to the next
    // resolver.
    void setLocationOptions(NativeAssetActivityLocationRepository::Options options);

    // From local midnight (days - 1) days before `now`'s date to the end of
    // `now`'s date.
    static AssetHistoryWindow recent(int days, const QDateTime &now);

    bool active() const { return m_dependenciesReady && m_tabActive && m_appActive; }
    bool pinSession() const { return m_context.pinnedSession != nullptr; }
    const AssetHistoryWindow &window();
    std::optional<int> presetDays() const { return m_presetDays; }
    // The feed on screen: in session-pinned mode only while active and
    // verified.
    const NativeAssetActivityFeed *shownFeed() const;
    const std::optional<QString> &error() const { return m_error; }
    std::optional<AssetActivityKind> kindFilter() const { return m_kindFilter; }
    bool loading() const { return m_loading; }
    bool showAddresses() const { return m_showAddresses; }
    const std::optional<QString> &locationError() const { return m_locationError; }
    // The row's places and answers, or none.
    const AssetActivityLocationState *locationState(const QString &rowId) const;
    quint64 generation() const { return m_generation; }
    bool tripPollPending() const { return m_tripTimer.isActive(); }

    // "Retry activity" (no flags), refresh (refresh), resumption (both).
    void load(bool quiet = false, bool refresh = false);
    // "Today" (1) and "7 days" (7).
    void preset(int days);
    // The dates a picker opened at `generation` gave: loads them when they
    // span at most 31 calendar days, else says so and keeps everything.
    void chooseDates(quint64 generation, QDate start, QDate end);
    // None: every kind.
    void chooseKind(std::optional<AssetActivityKind> kind);
    void toggleAddresses();
    void retryAddresses();

Q_SIGNALS:
    void changed();
    void locationsChanged();

private:
    using Location = std::shared_ptr<AssetActivityLocationState>;

    QCoro::Task<> _load(bool quiet, bool refresh);
    QCoro::Task<> _pollTrips(quint64 generation);
    QCoro::Task<>
    _resolveLocations(std::shared_ptr<NativeAssetActivityLocationRepository> repository,
                      AssetActivityItem row, Location state, quint64 locationGeneration);
    QCoro::Task<> _resume();
    QCoro::Task<std::optional<QString>> _readSession();

    void syncActivity();
    void tabSwitched(bool tabActive);
    void applicationSwitched(bool appActive);
    bool stale(quint64 generation) const { return !active() || m_generation != generation; }
    void report(const LiveMapException &error) const;
    void _scheduleTripPoll(quint64 generation);
    void _syncLocations();
    void _clearLocations();
    void _invalidate();
    void _pauseTab();
    std::function<bool()> loadIsCurrent(quint64 generation);

    AssetInspectorPageContext m_context;
    NativeAssetActivityLocationRepository::Options m_locationOptions;
    QMetaObject::Connection m_stateConnection;

    std::optional<AssetHistoryWindow> m_window;
    std::optional<int> m_presetDays = 1;
    std::optional<NativeAssetActivityFeed> m_feed;
    std::optional<QString> m_error;
    std::optional<AssetActivityKind> m_kindFilter;
    QTimer m_tripTimer;
    quint64 m_tripGeneration = 0;
    std::shared_ptr<NativeAssetActivityApi> m_activityApi;
    quint64 m_generation = 0;
    bool m_loading = false;
    bool m_tabActive = false;
    bool m_dependenciesReady = false;
    bool m_appActive = true;
    bool m_showAddresses = false;
    quint64 m_locationGeneration = 0;
    std::shared_ptr<NativeAssetActivityLocationRepository> m_locationRepository;
    QHash<QString, Location> m_locationStates;
    std::optional<QString> m_locationError;
    std::optional<QString> m_pinnedSession;
    bool m_feedVerified = true;
};
