/*
 * Loads one asset's activity for a window of days, keeps the feed while the page is active and
 * looks up addresses for its rows on request. Changes of tab and application state arrive through
 * syncActivity, which leads to a load, a pause, a resume or a full reset. A successful load starts
 * the address lookups and, while trip summaries are pending, a poll timer. Two counters guard the
 * asynchronous work: m_generation for loads, polls and resume checks, m_locationGeneration for
 * address lookups. Bumping one makes suspended work that holds the older number return without
 * touching state.
 */
#include "app/asset_inspector/activity/native_asset_activity_panel_state.h"

#include "app/asset_inspector/activity/native_asset_activity_session.h"
#include "app/desktop/app_lifecycle.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/native_history_session.h"

#include <QPointer>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

bool sameLocations(const QList<AssetActivityLocation> &a, const QList<AssetActivityLocation> &b)
{
    return a == b;
}

} // namespace

NativeAssetActivityPanelState::NativeAssetActivityPanelState(AssetInspectorPageContext context,
                                                             QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_appActive(AppLifecycle::instance().resumed())
{
    m_tripTimer.setSingleShot(true);
    m_tripTimer.setInterval(kTripPollDelay);
    // The tick passes the generation stored when the timer was armed, not the current one, so a
    // tick left over from an older load is dropped.
    connect(&m_tripTimer, &QTimer::timeout, this, [this] { _pollTrips(m_tripGeneration); });
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this,
            &NativeAssetActivityPanelState::syncActivity);
}

// QPointer guards clear only in the QObject base destructor, after this body has run, so the
// bumped counters cover anything that checks in between.
NativeAssetActivityPanelState::~NativeAssetActivityPanelState()
{
    ++m_generation;
    _clearLocations();
    m_tripTimer.stop();
}

void NativeAssetActivityPanelState::attach()
{
    // The connection is kept so that setContext can cut it when the host supplies another state
    // object.
    if (m_context.state)
        m_stateConnection = connect(m_context.state, &AssetInspectorPageState::activeChanged, this,
                                    &NativeAssetActivityPanelState::syncActivity);
    m_dependenciesReady = true;
    // Compares the real state with the stored flags, so a tab that is already showing gets its
    // first load here.
    syncActivity();
}

void NativeAssetActivityPanelState::setContext(AssetInspectorPageContext context)
{
    // Must be computed before m_context is overwritten. Only the pinning mode is compared: another
    // session object in the same mode still counts as the same context.
    const bool same = context.api == m_context.api
        && context.expectedWebsiteUserId == m_context.expectedWebsiteUserId
        && context.asset.id() == m_context.asset.id()
        && context.asset.clientId() == m_context.asset.clientId()
        && (context.pinnedSession != nullptr) == pinSession();
    const bool stateMoved = context.state != m_context.state;
    m_context = std::move(context);
    if (stateMoved && m_dependenciesReady) {
        disconnect(m_stateConnection);
        // This may already start a load; if the context differs, _invalidate below supersedes it.
        attach();
    }
    if (same)
        return;
    _invalidate();
    m_showAddresses = false;
    Q_EMIT changed();
    if (active())
        load(false, true);
}

void NativeAssetActivityPanelState::setLocationOptions(
    NativeAssetActivityLocationRepository::Options options)
{
    // Read only when _syncLocations builds a repository; an existing one keeps its options until
    // it is dropped.
    m_locationOptions = std::move(options);
}

AssetHistoryWindow NativeAssetActivityPanelState::recent(int days, const QDateTime &now)
{
    // Days are local calendar days and today counts as one. With days = 7 on 10 March, 1 - 7 = -6
    // gives 4 March, so the window runs from the start of the 4th to the end of the 10th.
    const QDate today = now.toLocalTime().date();
    return AssetHistoryWindow::range(AssetHistoryWindow::forDay(today.addDays(1 - days)).start(),
                                     AssetHistoryWindow::forDay(today).end());
}

const AssetHistoryWindow &NativeAssetActivityPanelState::window()
{
    if (!m_window)
        m_window = recent(1, QDateTime::currentDateTime());
    return *m_window;
}

const NativeAssetActivityFeed *NativeAssetActivityPanelState::shownFeed() const
{
    if (!m_feed)
        return nullptr;
    // After a pause the pinned feed is still in m_feed but stays hidden until _resume has read the
    // session again. The returned pointer aims into m_feed, so don't hold it across a load or
    // reset.
    if (pinSession() && !(active() && m_feedVerified))
        return nullptr;
    return &*m_feed;
}

const AssetActivityLocationState *
NativeAssetActivityPanelState::locationState(const QString &rowId) const
{
    const auto found = m_locationStates.constFind(rowId);
    return found == m_locationStates.constEnd() ? nullptr : found->get();
}

void NativeAssetActivityPanelState::load(bool quiet, bool refresh)
{
    _load(quiet, refresh);
}

void NativeAssetActivityPanelState::preset(int days)
{
    // Remembered so that a later refresh can move the window on to the new day.
    m_presetDays = days;
    m_window = recent(days, QDateTime::currentDateTime());
    Q_EMIT changed();
    load();
}

void NativeAssetActivityPanelState::chooseDates(quint64 generation, QDate start, QDate end)
{
    // A choice made under an outdated generation is dropped silently, as are invalid or reversed
    // dates.
    if (stale(generation) || !start.isValid() || !end.isValid() || end < start)
        return;
    // Calendar dates carry no clock, so a daylight-saving change never
    // counts as a day.
    if (start.daysTo(end) >= 31) {
        // daysTo leaves out the first day: 1 to 31 January gives 30 and passes, 1 January to 1
        // February gives 31 and is refused. The current window and feed stay as they are.
        m_error = u"Choose a range of up to 31 calendar days."_s;
        Q_EMIT changed();
        return;
    }
    // Hand-picked dates must stay put, so refresh no longer recomputes the window.
    m_presetDays.reset();
    m_window = AssetHistoryWindow::range(AssetHistoryWindow::forDay(start).start(),
                                         AssetHistoryWindow::forDay(end).end());
    Q_EMIT changed();
    load();
}

void NativeAssetActivityPanelState::chooseKind(std::optional<AssetActivityKind> kind)
{
    m_kindFilter = kind;
    // Stops lookups for rows the new filter hides. The feed itself is not reloaded, as the filter
    // is applied to the rows already held.
    _clearLocations();
    Q_EMIT changed();
    _syncLocations();
}

void NativeAssetActivityPanelState::toggleAddresses()
{
    m_showAddresses = !m_showAddresses;
    _clearLocations();
    Q_EMIT changed();
    _syncLocations();
}

void NativeAssetActivityPanelState::retryAddresses()
{
    // Also clears m_locationError, which otherwise makes _syncLocations return at once.
    _clearLocations();
    Q_EMIT changed();
    _syncLocations();
}

std::function<bool()> NativeAssetActivityPanelState::loadIsCurrent(quint64 generation)
{
    QPointer<NativeAssetActivityPanelState> self(this);
    return [self, generation] { return self && !self->stale(generation); };
}

void NativeAssetActivityPanelState::report(const LiveMapException &error) const
{
    // The host's callback may change the context or destroy this object, so callers check again
    // after reporting or report last.
    if (m_context.onError)
        m_context.onError(error);
}

QCoro::Task<std::optional<QString>> NativeAssetActivityPanelState::_readSession()
{
    // The local copy keeps the session object alive across the await even if setContext replaces
    // the context. Call this only when a session is pinned.
    std::shared_ptr<NativeHistorySession> session = m_context.pinnedSession;
    std::optional<QString> value = co_await session->read();
    co_return value;
}

QCoro::Task<> NativeAssetActivityPanelState::_load(bool quiet, bool refresh)
{
    if (!active())
        co_return;
    QPointer<NativeAssetActivityPanelState> self(this);
    m_tripTimer.stop();
    // window() also fills m_window on first use, which the dereferences below rely on.
    const AssetHistoryWindow previous = window();
    if (refresh && m_presetDays)
        m_window = recent(*m_presetDays, QDateTime::currentDateTime());
    // A quiet load keeps the shown feed only if the window has not moved. A one-day preset
    // refreshed after midnight gets a new window, so yesterday's feed is dropped even when quiet.
    const bool keep = quiet && m_feed && previous.start() == m_window->start()
        && previous.end() == m_window->end();
    // Supersedes any earlier load, trip poll or resume check still waiting.
    const quint64 g = ++m_generation;
    if (!keep) {
        _clearLocations();
        m_feed.reset();
        m_pinnedSession.reset();
    }
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();

    const bool pinned = pinSession();
    const QPointer<LiveMapApi> api = m_context.api;
    const LiveMapAsset asset = m_context.asset;
    const AssetHistoryWindow requested = *m_window;
    std::optional<QString> session;
    std::optional<NativeAssetActivityFeed> feed;
    std::exception_ptr failure;
    try {
        if (pinned)
            session = co_await _readSession();
        if (!self || stale(g))
            co_return;
        // A kept feed belongs to the session it was loaded under; without pinning both values are
        // empty and match.
        if (keep && session != m_pinnedSession)
            throw LiveMapException(kActivityAccountChanged);
        if (!api)
            throw LiveMapException(u"Asset activity is no longer visible."_s);
        m_activityApi = std::make_shared<NativeAssetActivityApi>(*api, loadIsCurrent(g),
                                                                 m_context.expectedWebsiteUserId);
        // Keeps the loader alive during the fetch, since a pause or reset clears m_activityApi.
        std::shared_ptr<NativeAssetActivityApi> loader = m_activityApi;
        feed = co_await loader->fetch(asset, requested);
        if (!self || stale(g))
            co_return;
        if (pinned) {
            // Reading the session on both sides of the fetch catches an account change while it
            // ran, so the feed is never stored under the wrong session.
            const std::optional<QString> again = co_await _readSession();
            if (!self || stale(g))
                co_return;
            if (again != session)
                throw LiveMapException(kActivityAccountChanged);
        }
    } catch (...) {
        // Held rather than handled here, so that the stale check comes first and a superseded load
        // fails silently.
        failure = std::current_exception();
    }
    if (!self || stale(g))
        co_return;
    if (!failure) {
        m_feed = std::move(feed);
        m_pinnedSession = session;
        // Must be set before the signal and _syncLocations, because shownFeed hides an unverified
        // pinned feed.
        m_feedVerified = true;
        m_loading = false;
        Q_EMIT changed();
        _syncLocations();
        _scheduleTripPoll(g);
        co_return;
    }
    QString message = u"Could not load asset activity. Please try again."_s;
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException &error) {
        message = error.message();
        report(error);
    } catch (const LiveMapFormatException &error) {
        message = error.message();
    } catch (...) { }
    if (!self || stale(g))
        co_return;
    // A pinned feed is dropped on any failure, even a quiet one. Without pinning, a feed kept by a
    // quiet load stays visible beside the error.
    if (pinned) {
        m_feed.reset();
        m_pinnedSession.reset();
        _clearLocations();
    }
    m_loading = false;
    m_error = message;
    Q_EMIT changed();
}

void NativeAssetActivityPanelState::_scheduleTripPoll(quint64 generation)
{
    m_tripTimer.stop();
    if (!active())
        return;
    // Each successful poll comes back here, so polling goes on until no summaries are pending.
    if (generation != m_generation || !m_feed || !m_feed->tripSummariesPending)
        return;
    m_tripGeneration = generation;
    m_tripTimer.start();
}

QCoro::Task<> NativeAssetActivityPanelState::_pollTrips(quint64 g)
{
    if (stale(g) || !m_activityApi)
        co_return;
    QPointer<NativeAssetActivityPanelState> self(this);
    // The poll reuses the load's generation instead of taking a new one, so a load started
    // meanwhile wins.
    std::shared_ptr<NativeAssetActivityApi> loader = m_activityApi;
    std::optional<NativeAssetActivityFeed> feed;
    std::exception_ptr failure;
    try {
        feed = co_await loader->refreshTrips();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || stale(g))
        co_return;
    if (!failure) {
        m_feed = std::move(feed);
        Q_EMIT changed();
        _syncLocations();
        _scheduleTripPoll(g);
        co_return;
    }
    QString message = u"Trip summaries could not load. Please refresh activity."_s;
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException &error) {
        message = error.message();
        report(error);
    } catch (...) { }
    if (!self || stale(g))
        co_return;
    // Drops the whole feed, not just the trips. It also clears m_error, so the message has to be
    // set afterwards.
    _invalidate();
    m_error = message;
    Q_EMIT changed();
}

void NativeAssetActivityPanelState::_syncLocations()
{
    const NativeAssetActivityFeed *feed = shownFeed();
    // m_locationError blocks further lookups until _clearLocations resets it, so a failure is not
    // retried on every feed change.
    if (!active() || !m_showAddresses || !feed || m_locationError || !m_context.api)
        return;
    const quint64 lg = m_locationGeneration;
    if (!m_locationRepository) {
        QPointer<NativeAssetActivityPanelState> self(this);
        auto isActive = [self, lg] {
            return self && self->active() && self->m_showAddresses
                && self->m_locationGeneration == lg;
        };
        m_locationRepository = std::make_shared<NativeAssetActivityLocationRepository>(
            *m_context.api, isActive, m_context.expectedWebsiteUserId, m_locationOptions);
    }
    QSet<QString> ids;
    for (const AssetActivityItem &row : feed->items)
        ids.insert(row.id);
    // Rows gone from the feed lose their state, and a lookup still running for one then finds
    // itself outdated.
    m_locationStates.removeIf([&ids](const auto &entry) { return !ids.contains(entry.key()); });
    for (const AssetActivityItem &row : feed->items) {
        if (m_kindFilter && row.kind != *m_kindFilter)
            continue;
        QList<AssetActivityLocation> locations = row.locations();
        if (locations.isEmpty())
            continue;
        const Location known = m_locationStates.value(row.id);
        // Unchanged rows keep their result or running lookup, so a trip poll does not look every
        // address up again.
        if (known && sameLocations(known->locations, locations))
            continue;
        auto state = std::make_shared<AssetActivityLocationState>();
        state->locations = std::move(locations);
        // Inserted before the lookup starts, because the lookup accepts its result only while the
        // map holds this very state object.
        m_locationStates.insert(row.id, state);
        _resolveLocations(m_locationRepository, row, state, lg);
    }
}

// The arguments are taken by value so that they live in the coroutine across the await, whatever
// happens to the feed or the map.
QCoro::Task<> NativeAssetActivityPanelState::_resolveLocations(
    std::shared_ptr<NativeAssetActivityLocationRepository> repository, AssetActivityItem row,
    Location state, quint64 lg)
{
    QPointer<NativeAssetActivityPanelState> self(this);
    const QString id = row.id;
    auto current = [self, lg, id, state] {
        return self && self->active() && self->m_showAddresses && self->m_locationGeneration == lg
            && self->m_locationStates.value(id) == state;
    };
    std::optional<QList<ResolvedAssetActivityLocation>> resolved;
    std::exception_ptr failure;
    try {
        resolved = co_await repository->resolve(row);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    if (!failure) {
        state->resolved = std::move(resolved);
        Q_EMIT locationsChanged();
        co_return;
    }
    std::optional<LiveMapException> platform = asLiveMapException(failure);
    if (platform)
        report(*platform);
    if (!current())
        co_return;
    // A platform error discards the feed as well; any other failure ends only the address lookups
    // and leaves the activity visible.
    if (platform) {
        _invalidate();
        m_error = platform->message();
    } else {
        // Clearing comes first because it resets m_locationError. It also outdates the other
        // running lookups, so only the first failure is shown.
        _clearLocations();
        m_locationError = u"Addresses could not load. Please try again."_s;
    }
    Q_EMIT changed();
}

void NativeAssetActivityPanelState::_clearLocations()
{
    // Bumped before dispose, so anything that dispose wakes already finds itself outdated.
    ++m_locationGeneration;
    if (m_locationRepository) {
        m_locationRepository->dispose();
        m_locationRepository.reset();
    }
    m_locationStates.clear();
    m_locationError.reset();
}

// Forgets everything loaded but keeps the window, preset, kind filter and address switch. It emits
// nothing, so callers signal the change themselves.
void NativeAssetActivityPanelState::_invalidate()
{
    ++m_generation;
    _clearLocations();
    m_tripTimer.stop();
    m_activityApi.reset();
    m_feed.reset();
    m_pinnedSession.reset();
    m_feedVerified = true;
    m_error.reset();
    m_loading = false;
}

void NativeAssetActivityPanelState::_pauseTab()
{
    ++m_generation;
    m_tripTimer.stop();
    m_activityApi.reset();
    m_loading = false;
    m_error.reset();
    // The feed and its session value are kept for a quick return, but shownFeed hides them from
    // now on.
    m_feedVerified = false;
    ++m_locationGeneration;
    if (m_locationRepository) {
        m_locationRepository->dispose();
        m_locationRepository.reset();
    }
    // Resolved addresses survive the pause. Unresolved entries must go, since their lookups are
    // now dead and _syncLocations would take them for known and never start them again.
    m_locationStates.removeIf([](const auto &entry) { return !entry.value()->resolved; });
}

QCoro::Task<> NativeAssetActivityPanelState::_resume()
{
    // Only a pinned feed with a recorded session value can be checked and shown again; anything
    // else is loaded afresh.
    if (!(pinSession() && m_feed && m_pinnedSession)) {
        load(false, true);
        co_return;
    }
    QPointer<NativeAssetActivityPanelState> self(this);
    const quint64 g = ++m_generation;
    std::exception_ptr failure;
    try {
        const std::optional<QString> session = co_await _readSession();
        if (!self || stale(g))
            co_return;
        if (session != m_pinnedSession)
            throw LiveMapException(kActivityAccountChanged);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || stale(g))
        co_return;
    if (!failure) {
        m_feedVerified = true;
        Q_EMIT changed();
        // The kept feed is visible from the signal above, and this quiet load then brings it up to
        // date.
        load(true, true);
        co_return;
    }
    const std::optional<LiveMapException> platform = asLiveMapException(failure);
    _invalidate();
    m_error = platform ? platform->message()
                       : u"Could not verify your account. Reopen asset activity."_s;
    Q_EMIT changed();
    // Reported last, as nothing here touches the object after the callback.
    if (platform)
        report(*platform);
}

void NativeAssetActivityPanelState::syncActivity()
{
    const bool app = AppLifecycle::instance().resumed();
    // Comparing with the stored flags makes repeated signals harmless. A missing page state counts
    // as an inactive tab.
    if (app != m_appActive)
        applicationSwitched(app);
    const bool tab = m_context.state && !m_context.state->muted();
    if (tab != m_tabActive)
        tabSwitched(tab);
}

void NativeAssetActivityPanelState::tabSwitched(bool tabActive)
{
    // Taken before the flag changes, so that only a real change of active() triggers work.
    const bool was = active();
    m_tabActive = tabActive;
    if (active() && !was) {
        _resume();
        return;
    }
    if (!was || active())
        return;
    // With the application still in front, a pinned feed is only paused. Without pinning it is
    // dropped and loaded again on return.
    if (pinSession() && m_appActive)
        _pauseTab();
    else
        _invalidate();
    Q_EMIT changed();
}

void NativeAssetActivityPanelState::applicationSwitched(bool appActive)
{
    const bool was = active();
    m_appActive = appActive;
    // With a pinned session this applies even when the tab is hidden, so a paused feed does not
    // outlast the application's switch to the background.
    if (!appActive && (was || pinSession())) {
        _invalidate();
        Q_EMIT changed();
        return;
    }
    // If the tab is still hidden nothing loads here; tabSwitched does it later through _resume.
    if (active() && !was)
        load(false, true);
}
