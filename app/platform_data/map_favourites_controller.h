#pragma once

#include "app/platform_data/map_favourite.h"
#include "toolkit/widgets/notifier.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class LiveMapApi;

// Keeps the favourites of every client of the account resolved and aged
// while the live map's all-clients favourites view is on screen: refreshes
// on the platform's interval (15 to 300 s), ages the assets every 60 s, and
// drops any result that arrives after a pause, a change of the references
// or dispose().
class MapFavouritesController : public ChangeNotifier
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kSweepInterval {60};

    explicit MapFavouritesController(LiveMapApi *api, QObject *parent = nullptr);
    ~MapFavouritesController() override;

    // Starts the sweep and completes after the first refresh; nothing when
    // running or disposed.
    QCoro::Task<void> start();
    void pause();
    // One refresh; never fails, failures end in error() and friends.
    QCoro::Task<void> refresh();
    void setRefs(const QList<MapFavouriteRef> &refs);
    void dispose();

    const QList<MapFavouriteRef> &refs() const { return m_refs; }
    const QList<MapFavouriteAsset> &entries() const { return m_entries; }
    // One per asset id, in first-seen order, the later entry's record.
    const QList<LiveMapAsset> &assets() const;
    const std::optional<MapFavouriteAsset> entryForAsset(const QString &assetId) const;
    std::optional<LiveMapAsset> assetById(const QString &assetId) const;
    const QList<MapFavouriteRef> &unavailable() const { return m_unavailable; }
    bool running() const { return m_running; }
    bool loading() const { return m_loading; }
    bool sessionExpired() const { return m_sessionExpired; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QDateTime> &lastRefreshed() const { return m_lastRefreshed; }
    std::chrono::seconds refreshInterval() const { return m_refreshInterval; }
    int generation() const { return m_generation; }

private:
    bool isCurrent(int generation) const;
    void sweep();
    void apply(const MapFavouritesSnapshot &snapshot);

    QPointer<LiveMapApi> m_api;
    QList<MapFavouriteRef> m_refs;
    QList<MapFavouriteAsset> m_entries;
    mutable std::optional<QList<LiveMapAsset>> m_assets;
    QList<MapFavouriteRef> m_unavailable;
    bool m_running = false;
    bool m_disposed = false;
    int m_generation = 0;
    QTimer m_refreshTimer;
    QTimer m_sweepTimer;
    std::chrono::seconds m_refreshInterval = MapFavouritesSnapshot::kDefaultRefreshInterval;
    bool m_loading = false;
    bool m_sessionExpired = false;
    std::optional<QString> m_error;
    std::optional<QDateTime> m_lastRefreshed;
};
