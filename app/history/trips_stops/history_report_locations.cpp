/*
 * Looks up addresses through one shared repository and keeps the answers by place key. resolve
 * filters out places that need no look-up; lookUp then creates the repository on first use, awaits
 * it and stores the address. A waiting look-up holds the shared state only weakly, and a
 * generation number tells it whether a clear has made its answer stale.
 */
#include "app/history/trips_stops/history_report_locations.h"

#include "app/history/trips_stops/history_trip_locations.h"
#include "app/history/trips_stops/history_trips_stops_report.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"

#include <QSet>

struct HistoryReportLocations::State
{
    QPointer<LiveMapApi> api;
    Hooks hooks;
    QHash<QString, QString> resolved;
    // Keys stay here after their look-up ends, so a place that failed or came back blank is not
    // asked for again before a clear.
    QSet<QString> waiting;
    int generation = 0;
    bool refused = false;
    std::shared_ptr<HistoryTripLocationRepository> repository;

    bool active() const { return !refused && hooks.isActive && hooks.isActive(); }

    void clear()
    {
        // The generation moves first, so a look-up that resumes during dispose already counts as
        // stale. A clear leaves refused as it was.
        ++generation;
        if (repository)
            repository->dispose();
        repository.reset();
        resolved.clear();
        waiting.clear();
    }
};

namespace {

QCoro::Task<void> lookUp(std::shared_ptr<HistoryReportLocations::State> state,
                         AssetActivityLocation location, QString key, int generation)
{
    const std::weak_ptr<HistoryReportLocations::State> weak = state;
    if (!state->repository) {
        // The state owns the repository, so the check holds the state weakly; a shared pointer
        // would make the two keep each other alive until a clear.
        state->repository = std::make_shared<HistoryTripLocationRepository>(
            *state->api,
            [weak, generation] {
                const auto alive = weak.lock();
                return alive && alive->active() && alive->generation == generation;
            },
            state->hooks.options);
    }
    // Kept alive by this look-up while a clear disposes it.
    const std::shared_ptr<HistoryTripLocationRepository> repository = state->repository;
    // Let go before waiting, so a look-up in flight does not keep the state of a destroyed owner
    // alive.
    state.reset();
    std::optional<QString> address;
    std::optional<LiveMapException> failure;
    try {
        address = co_await repository->resolve(std::move(location));
    } catch (const LiveMapException &error) {
        failure = error;
    } catch (...) {
        co_return;
    }
    state = weak.lock();
    // A look-up begun at generation 0 that returns after one clear finds 1 and drops its result,
    // errors included.
    if (!state || !state->active() || state->generation != generation)
        co_return;
    if (failure) {
        if (failure->sessionExpired() || failure->statusCode() == 401) {
            if (state->hooks.onAuthExpired)
                state->hooks.onAuthExpired();
        } else if (failure->statusCode() == 403) {
            // Set before the clear and the callback, so both already find look-ups inactive.
            state->refused = true;
            state->clear();
            if (state->hooks.onChanged)
                state->hooks.onChanged();
        }
        co_return;
    }
    const QString trimmed = address.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        co_return;
    state->resolved.insert(key, trimmed);
    if (state->hooks.onChanged)
        state->hooks.onChanged();
}

} // namespace

HistoryReportLocations::HistoryReportLocations(QPointer<LiveMapApi> api, Hooks hooks)
    : m_state(std::make_shared<State>())
{
    m_state->api = std::move(api);
    m_state->hooks = std::move(hooks);
}

HistoryReportLocations::~HistoryReportLocations()
{
    m_state->clear();
}

bool HistoryReportLocations::active() const
{
    return m_state->active();
}

bool HistoryReportLocations::refused() const
{
    return m_state->refused;
}

int HistoryReportLocations::generation() const
{
    return m_state->generation;
}

const QHash<QString, QString> &HistoryReportLocations::resolved() const
{
    return m_state->resolved;
}

QCoro::Task<void> HistoryReportLocations::resolve(AssetActivityLocation location)
{
    // QCoro tasks start at once, so the api checked here is still set when lookUp dereferences it.
    if (!m_state->active() || !m_state->api || !location.hasPosition()
        || !location.address.value_or(QString()).trimmed().isEmpty())
        co_return;
    const QString key = historyTripsStopsLocationKey(location);
    if (m_state->resolved.contains(key) || m_state->waiting.contains(key))
        co_return;
    m_state->waiting.insert(key);
    co_await lookUp(m_state, std::move(location), key, m_state->generation);
}

void HistoryReportLocations::clear()
{
    m_state->clear();
}
