/*
 * Loads the readings that the watchlist rules are judged on, and drops them once they no longer
 * apply. A load derives a key from the assets and the scope, returns early when that key is
 * already held, and otherwise takes a new generation number, fetches, and publishes the snapshot
 * only if the generation and the screen's scope are unchanged. Replacing the rules or invalidating
 * also raises the generation, which makes a fetch still under way discard its result.
 */
#include "app/map_tools/live_map_watchlist.h"

#include "app/fleet_panel/map_fleet_header_filters.h"
#include "app/fleet_panel/native_watchlist_facts_api.h"
#include "app/platform_data/live_map_api.h"

#include <QJsonObject>

#include <algorithm>

const QString LiveMapWatchlist::kNeedsServerUpdate
    = QStringLiteral("Watchlists need the server update.");
const QString LiveMapWatchlist::kRefreshFailed
    = QStringLiteral("Could not refresh watchlist readings.");
const QString LiveMapWatchlist::kUnknownTooltip
    = QStringLiteral("Missing, stale or unsupported readings are unknown and excluded.");

LiveMapWatchlist::LiveMapWatchlist(LiveMapWatchlistInputs inputs, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
{ }

void LiveMapWatchlist::replaceRules(QList<MapWatchlistRule> rules)
{
    m_rules = std::move(rules);
    _invalidateWatchlist();
}

void LiveMapWatchlist::_invalidateWatchlist()
{
    // A fetch that resumes after this fails its generation comparison, so it cannot bring back the
    // readings dropped here.
    ++m_generation;
    m_facts.reset();
    // With no key held, the next load fetches again without force, even for the same assets.
    m_key.reset();
    m_error.reset();
    m_loading = false;
    Q_EMIT changed();
}

QDateTime LiveMapWatchlist::_watchlistNow() const
{
    return m_facts ? m_facts->now() : QDateTime::currentDateTimeUtc();
}

QString LiveMapWatchlist::keyFor(const QList<LiveMapAsset> &assets) const
{
    QStringList entries;
    entries.reserve(assets.size());
    for (const LiveMapAsset &asset : assets) {
        std::optional<QString> client
            = m_inputs.assetClient ? m_inputs.assetClient(asset) : asset.clientId();
        // An asset without a client still gets a distinct entry, such as "null:a1".
        entries.append(client.value_or(QStringLiteral("null")) + u':' + asset.id());
    }
    // Sorting keeps a mere reordering of the assets from changing the key and causing another
    // fetch.
    std::sort(entries.begin(), entries.end());
    const std::optional<MapViewScope> scope = m_inputs.viewScope();
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    // Example: namespace "ns", favourites across clients on, all clients off, asset a2 of client
    // c1 and a1 of none give "ns|true|false|c1:a2,null:a1".
    return QStringList {scope ? scope->accountNamespace() : QString(),
                        flag(m_inputs.favouritesAcrossClients()), flag(m_inputs.allClients()),
                        entries.join(u',')}
        .join(u'|');
}

bool LiveMapWatchlist::stillCurrent(quint64 generation, const std::optional<QString> &clientId,
                                    bool allClients, const std::optional<MapViewScope> &scope) const
{
    return m_inputs.open() && m_inputs.active() && generation == m_generation
        && m_inputs.selectedClientId() == clientId && m_inputs.allClients() == allClients
        && m_inputs.viewScope() == scope;
}

QCoro::Task<> LiveMapWatchlist::_loadWatchlistFacts(bool force)
{
    if (!m_inputs.active() || !m_inputs.fleetReady() || m_rules.isEmpty() || !m_inputs.api)
        co_return;
    // The facts client groups its requests by each copy's own client.
    QList<LiveMapAsset> copies;
    for (const LiveMapAsset &asset : m_inputs.assets()) {
        const std::optional<QString> client
            = m_inputs.assetClient ? m_inputs.assetClient(asset) : asset.clientId();
        copies.append(client ? asset.merge(QJsonObject {{QStringLiteral("client_id"), *client}})
                             : asset);
    }
    const QString key = keyFor(copies);
    // This test comes before force is considered: a forced call does not start a second fetch
    // while one for the same key runs.
    if (m_loading && m_key == key)
        co_return;
    // The key also stays after a failed load, so trying again for the same assets takes force or
    // an invalidation.
    if (!force && m_key == key)
        co_return;
    const quint64 generation = ++m_generation;
    const std::optional<QString> clientId = m_inputs.selectedClientId();
    const bool allClients = m_inputs.allClients();
    const std::optional<MapViewScope> scope = m_inputs.viewScope();
    // A forced reload of the same assets keeps showing the old readings.
    if (m_key != key)
        m_facts.reset();
    m_key = key;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();

    QPointer<LiveMapWatchlist> self(this);
    std::optional<QString> websiteUserId;
    if (scope)
        websiteUserId = QString::number(scope->websiteUserId());
    // Captures by value and checks the pointer first, so it can still be called after this object
    // is gone.
    const auto isCurrent = [self, generation, clientId, allClients, scope] {
        return self && self->stillCurrent(generation, clientId, allClients, scope);
    };
    std::exception_ptr failure;
    std::optional<NativeWatchlistFactsSnapshot> snapshot;
    try {
        NativeWatchlistFactsApi facts(*m_inputs.api, websiteUserId, isCurrent);
        NativeWatchlistFactsSnapshot result = co_await facts.fetch(copies);
        snapshot.emplace(std::move(result));
    } catch (...) {
        // Kept for later, so that success and failure both pass the check below before any member
        // is touched.
        failure = std::current_exception();
    }
    if (!self || !m_inputs.open())
        co_return;
    if (snapshot) {
        if (!isCurrent())
            co_return;
        // A new shared snapshot replaces the old one, so holders of the earlier pointer keep
        // unchanged readings.
        m_facts = std::make_shared<const NativeWatchlistFactsSnapshot>(std::move(*snapshot));
        m_loading = false;
        Q_EMIT changed();
        Q_EMIT factsLoaded();
        co_return;
    }
    // An overtaken load leaves the loading flag and the error to whichever call raised the
    // generation.
    if (generation != m_generation)
        co_return;
    m_loading = false;
    m_error = kRefreshFailed;
    try {
        // Rethrown only to sort it by type: a 404 swaps the general message for the server-update
        // one, and any other exception type keeps the general message.
        std::rethrow_exception(failure);
    } catch (const LiveMapException &exception) {
        if (exception.statusCode() == 404)
            m_error = kNeedsServerUpdate;
        if (exception.sessionExpired() && m_inputs.reportSessionExpiry)
            m_inputs.reportSessionExpiry();
    } catch (...) { }
    Q_EMIT changed();
}

int LiveMapWatchlist::undecidedCount(const QList<LiveMapAsset> &assets, const QDateTime &now) const
{
    int count = 0;
    for (const LiveMapAsset &asset : assets) {
        // Without a snapshot the rules are given null facts. An asset counts only when the match
        // has no value; a definite true or false is decided.
        const MapWatchlistFacts *facts = m_facts ? m_facts->factsFor(asset.id()) : nullptr;
        if (!mapWatchlistMatches(m_rules, facts, now).has_value())
            ++count;
    }
    return count;
}

QString LiveMapWatchlist::buttonLabel(qsizetype rules)
{
    if (rules == 0)
        return QStringLiteral("Watchlist");
    return MapFleetHeaderFilters::watchlistChipLabel(int(rules));
}

QString LiveMapWatchlist::unknownLabel(int count)
{
    return QStringLiteral("%1 unknown").arg(count);
}
