/*
 * Debounces the search text, runs the hub search as a coroutine and publishes loading, error and
 * results through changed(). setInputs() and retry() go through _schedule(), which clears the old
 * outcome and raises m_generation; the timer then starts _search(). After each co_await the search
 * compares its generation with the current one, so a late reply can't overwrite newer state.
 * Account lookups run apart in runLookup() and are shared through a latch.
 */
#include "app/fleet_panel/map_fleet_search_results_state.h"

#include "app/fleet_panel/map_fleet_search_rows.h"
#include "app/native_hub/native_hub_api.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_fleet_endpoints.h"

#include <utility>

namespace {

const QString kClosed = QStringLiteral("Live map API is closed.");

} // namespace

MapFleetSearchResultsState::MapFleetSearchResultsState(QObject *parent)
    : QObject(parent)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounce);
    connect(&m_debounce, &QTimer::timeout, this, [this] { _search(m_pendingQuery, m_generation); });
}

MapFleetSearchResultsState::~MapFleetSearchResultsState()
{
    dispose();
}

void MapFleetSearchResultsState::setInputs(Inputs inputs)
{
    if (m_disposed)
        return;
    const bool sameClient = inputs.api == m_inputs.api && inputs.accountId == m_inputs.accountId;
    const bool same = m_started && sameClient && inputs.active == m_inputs.active
        && inputs.query.trimmed() == m_inputs.query.trimmed();
    if (!sameClient)
        m_accountLookup.reset();
    // The inputs are stored even when nothing restarts, so inputs() has the query with its latest
    // spaces: going from "ab" to "ab " keeps the running search.
    m_inputs = std::move(inputs);
    if (same)
        return;
    m_started = true;
    _schedule();
    Q_EMIT changed();
}

void MapFleetSearchResultsState::retry()
{
    if (m_disposed)
        return;
    if (!m_inputs.accountId)
        m_accountLookup.reset();
    _schedule();
    Q_EMIT changed();
}

void MapFleetSearchResultsState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_generation;
    m_debounce.stop();
    _abortInFlight();
}

bool MapFleetSearchResultsState::_current(quint64 generation) const
{
    return !m_disposed && m_inputs.active && generation == m_generation;
}

void MapFleetSearchResultsState::_abortInFlight()
{
    // Emptied before abort(), so code that runs during the abort no longer finds this trigger in
    // the member.
    const std::shared_ptr<LiveMapAbortTrigger> trigger = std::exchange(m_abortTrigger, nullptr);
    if (trigger && !trigger->isAborted())
        trigger->abort();
}

void MapFleetSearchResultsState::_schedule()
{
    m_debounce.stop();
    _abortInFlight();
    // Example: "ab" is in flight as generation 1 when "abc" arrives as 2; the reply for 1 then
    // fails _current() and is dropped.
    ++m_generation;
    m_results.clear();
    m_errorText.reset();
    m_unsupported = false;
    const QString query = m_inputs.query.trimmed();
    // A query under two characters ends here with the old outcome cleared and no timer running.
    m_loading = m_inputs.active && query.size() >= 2;
    if (!m_loading)
        return;
    m_pendingQuery = query;
    m_debounce.start();
}

std::shared_ptr<Latch<QString>> MapFleetSearchResultsState::accountLookup()
{
    if (m_accountLookup)
        return m_accountLookup;
    std::shared_ptr<Latch<QString>> lookup = Latch<QString>::create();
    // Stored before runLookup() starts: with no client it fails without suspending and clears the
    // member again, and the caller still gets the failed latch through the local copy.
    m_accountLookup = lookup;
    runLookup(m_inputs.api, lookup);
    return lookup;
}

QCoro::Task<> MapFleetSearchResultsState::runLookup(QPointer<LiveMapApi> api,
                                                    std::shared_ptr<Latch<QString>> lookup)
{
    QPointer<MapFleetSearchResultsState> self(this);
    try {
        if (!api)
            throw LiveMapStateException(kClosed);
        const qint64 id = co_await fetchOwnProfileId(*api);
        lookup->complete(QString::number(id));
    } catch (...) {
        lookup->fail(std::current_exception());
        // The next query looks the account up again rather than failing
        // the same way until the user retries.
        if (self && m_accountLookup == lookup)
            m_accountLookup.reset();
    }
}

QCoro::Task<> MapFleetSearchResultsState::_search(QString query, quint64 generation)
{
    if (!_current(generation))
        co_return;
    _abortInFlight();
    const auto trigger = std::make_shared<LiveMapAbortTrigger>();
    m_abortTrigger = trigger;
    QPointer<MapFleetSearchResultsState> self(this);
    const QPointer<LiveMapApi> api = m_inputs.api;
    const std::optional<QString> knownAccount = m_inputs.accountId;
    // Tells a failed search from a failed lookup: a 404 means an unsupported platform only once
    // the search itself went out.
    bool sent = false;
    bool stale = false;
    std::exception_ptr failure;
    NativeSearchPage page;
    try {
        QString accountId;
        if (knownAccount) {
            accountId = *knownAccount;
        } else {
            const std::shared_ptr<Latch<QString>> lookup = accountLookup();
            accountId = co_await Latch<QString>::wait(lookup);
        }
        // The object may be destroyed during the wait, so self is tested before _current() touches
        // a member.
        if (!self || !_current(generation)) {
            stale = true;
        } else {
            if (!api)
                throw LiveMapStateException(kClosed);
            sent = true;
            NativeHubApi hub(*api, accountId);
            const LiveMapContext context = LiveMapContext().withAbortTrigger(trigger);
            page = co_await hub.search(query, context);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A newer search may have stored its own trigger by now; that one must stay.
    if (m_abortTrigger == trigger)
        m_abortTrigger.reset();
    if (stale || !_current(generation))
        co_return;
    if (failure) {
        const std::optional<MapFleetSearchError> shown = MapFleetSearchError::of(failure, sent);
        if (!shown)
            co_return;
        m_loading = false;
        m_errorText = shown->text;
        m_unsupported = shown->unsupported;
        Q_EMIT changed();
        co_return;
    }
    m_results = page.results;
    m_loading = false;
    Q_EMIT changed();
}
