#pragma once

#include "app/map_preferences/map_view_preferences_store.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/map_watchlist_facts.h"
#include "app/platform_data/map_watchlist_rule.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class LiveMapApi;

// What the watchlist reads of its screen, asked afresh at every use.
struct LiveMapWatchlistInputs
{
    QPointer<LiveMapApi> api;
    std::function<bool()> open;
    std::function<bool()> active;
    // The tools scope is usable, the bootstrap loaded, no client switch
    // runs and the fleet is not loading.
    std::function<bool()> fleetReady;
    std::function<QList<LiveMapAsset>()> assets;
    // The asset's client in the map's scope; none when it has none.
    std::function<std::optional<QString>(const LiveMapAsset &)> assetClient;
    std::function<std::optional<MapViewScope>()> viewScope;
    std::function<bool()> favouritesAcrossClients;
    std::function<bool()> allClients;
    std::function<std::optional<QString>()> selectedClientId;
    std::function<void()> reportSessionExpiry;
};

// The live map's watchlist: the rules in force and the readings they are
// judged on, loaded per set of assets and dropped whenever the rules, the
// fleet scope or the screen's activity change. Emits changed() on every
// change; a load that was overtaken (by generation, client or account)
// leaves no trace.
class LiveMapWatchlist : public QObject
{
    Q_OBJECT

public:
    static const QString kNeedsServerUpdate;
    static const QString kRefreshFailed;
    static const QString kUnknownTooltip;

    explicit LiveMapWatchlist(LiveMapWatchlistInputs inputs, QObject *parent = nullptr);

    const QList<MapWatchlistRule> &rules() const { return m_rules; }
    // Replaces the rules and drops the readings (no load).
    void replaceRules(QList<MapWatchlistRule> rules);
    const NativeWatchlistFactsSnapshot *facts() const { return m_facts.get(); }
    const std::shared_ptr<const NativeWatchlistFactsSnapshot> &sharedFacts() const
    {
        return m_facts;
    }
    const std::optional<QString> &key() const { return m_key; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    quint64 generation() const { return m_generation; }

    // The readings' clock: the snapshot's time now, else the local clock.
    QDateTime _watchlistNow() const;
    QCoro::Task<> _loadWatchlistFacts(bool force = false);
    void _invalidateWatchlist();
    // The load key of `assets` (see the fetch's grouping by client).
    QString keyFor(const QList<LiveMapAsset> &assets) const;

    // How many assets the rules cannot decide at `now`.
    int undecidedCount(const QList<LiveMapAsset> &assets, const QDateTime &now) const;
    // "Watchlist", else the filter chip's label.
    static QString buttonLabel(qsizetype rules);
    // "1 unknown" and the like.
    static QString unknownLabel(int count);

Q_SIGNALS:
    void changed();
    // The readings arrived: the statistics follow them.
    void factsLoaded();

private:
    bool stillCurrent(quint64 generation, const std::optional<QString> &clientId, bool allClients,
                      const std::optional<MapViewScope> &scope) const;

    LiveMapWatchlistInputs m_inputs;
    QList<MapWatchlistRule> m_rules;
    std::shared_ptr<const NativeWatchlistFactsSnapshot> m_facts;
    std::optional<QString> m_key;
    bool m_loading = false;
    std::optional<QString> m_error;
    quint64 m_generation = 0;
};
