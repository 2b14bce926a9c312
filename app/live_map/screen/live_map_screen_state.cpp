/*
 * Runs the live map only while its tab is shown and the application is resumed, and takes it down
 * when the screen goes. Both conditions meet in _syncActivity(), which starts or stops the timers,
 * the fleet and the display claim together. News from the fleet arrives in _changed(), which
 * settles favourites, selection and session expiry before it emits changed() and asks for a camera
 * step. The screen's other parts are reached through m_hooks, whose entries may be unset and are
 * tested before use. Answers that come late are held off by generation counters and by m_disposed.
 */
#include "app/live_map/screen/live_map_screen_state.h"

#include "app/fleet_panel/fleet_status_blink.h"
#include "app/map_engines/glass/map_glass_platform.h"

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/map_favourites_controller.h"
#include "app/platform_data/map_keep_awake.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/foundation/app_exception.h"

#include <QTimer>

#include <utility>

namespace {

// A failed release is of no interest to a screen that is gone.
QCoro::Task<> releaseQuietly(QPointer<MapKeepAwake> claims, const QObject *token)
{
    try {
        if (claims)
            co_await claims->release(token);
    } catch (const AppException &) { }
}

} // namespace

const QString LiveMapScreenState::kPreferencesFailed
    = QStringLiteral("Could not load map preferences. Open Saved map views to retry.");
const QString LiveMapScreenState::kKeepAwakeUnavailable
    = QStringLiteral("Keeping the display awake is unavailable on this device.");
const QString LiveMapScreenState::kKeepAwakeFailed
    = QStringLiteral("Could not change the display setting.");
// These two labels are shown to the user and also compared by _handleLocalBack() to pick its
// branch, so their texts must stay different.
const QString LiveMapScreenState::kBackToAssets = QStringLiteral("Back to assets");
const QString LiveMapScreenState::kBackToMap = QStringLiteral("Back to map");
const QString LiveMapScreenState::kSearchRestoreFailed
    = QStringLiteral("Could not restore the asset search. Try opening Assets.");

// Without a claims object of its own, the screen shares the application-wide one. Construction
// wires up the listeners and loads the preferences, while timers wait for the screen to become
// active.
LiveMapScreenState::LiveMapScreenState(LiveMapScreenInputs inputs, LiveMapScreenTimings timings,
                                       MapKeepAwake *keepAwake, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_timings(std::move(timings))
    , m_keepAwakeClaims(keepAwake ? keepAwake : &MapKeepAwake::instance())
{
    _launchedFocused = m_inputs.focusedAsset.has_value() || m_inputs.assetIds.has_value();
    _data = std::make_unique<LiveMapController>(m_inputs.api.data(), m_inputs.assetIds,
                                                m_inputs.focusedAsset, m_timings.controller);
    _data->addListener(this, [this] { _changed(); });
    _allFavourites = std::make_unique<MapFavouritesController>(m_inputs.api.data());
    _allFavourites->addListener(this, [this] { _allFavouritesChanged(); });
    // Without an API there is no catalogue, which is why later uses test the pointer first.
    if (m_inputs.api) {
        _categoryCatalog = std::make_unique<MapCategoryCatalogNotifier>(*m_inputs.api);
        connect(_categoryCatalog.get(), &MapCategoryCatalogNotifier::changed, this,
                &LiveMapScreenState::_categoryNamesChanged);
    }
    // Reduced motion asked for or given up: the blink stops or resumes.
    MapGlassPlatform &platform = MapGlassPlatform::instance();
    platform.followDesktop();
    connect(&platform, &MapGlassPlatform::changed, this, [this] {
        if (!m_disposed)
            _syncBlinkTimer(m_flashingWanted);
    });
    // The live fleet starts with the first activation, not here.
    _loadPreferences();
}

LiveMapScreenState::~LiveMapScreenState()
{
    dispose();
}

void LiveMapScreenState::didChangeDependencies(bool shown)
{
    m_tabShown = shown;
    _syncActivity();
}

void LiveMapScreenState::didChangeAppLifecycleState(bool resumed)
{
    m_appResumed = resumed;
    _syncActivity();
}

// Acts only when the combined state flips. A shown tab in a paused application is inactive, and
// hiding that tab as well changes nothing further.
void LiveMapScreenState::_syncActivity()
{
    if (m_disposed)
        return;
    const bool active = m_tabShown && m_appResumed;
    if (active == m_active)
        return;
    // Set before the start and stop steps, because the blink timer and the keep-awake claim read
    // it to decide what they do.
    m_active = active;
    if (active)
        startActivity();
    else
        stopActivity();
    // The user's choice survives a pause; only the claim on the display is given up and taken
    // again.
    if (m_keepAwake)
        _syncKeepAwakeActivity();
    Q_EMIT changed();
}

// Expects stopActivity() to have run since the last start: the statistics, trail and watchlist
// pointers are overwritten without a test, and a second start would leave the earlier timers
// ticking.
void LiveMapScreenState::startActivity()
{
    // After the frame, so that the map exists to take the focus.
    QTimer::singleShot(0, this, [this] {
        // Checked again because the tab may have been hidden in the meantime, and the keys would
        // then be taken from another page.
        if (m_active && m_hooks.claimMapKeys)
            m_hooks.claimMapKeys();
    });
    if (namedByCategoryCatalog())
        loadCategoryCatalog();
    _syncBlinkTimer(m_flashingWanted);
    if (!m_ageTimer)
        m_ageTimer = startPeriodic(m_timings.ageTick,
                                   [this] { m_ageTick.setValue(m_ageTick.value() + 1); });
    m_statsTimer = startPeriodic(m_timings.stats, [this] {
        if (m_hooks.refreshStats)
            m_hooks.refreshStats(false);
    });
    // Periodic loads pass true, while those that follow an action or a start pass false. The
    // watchlist hook below is called in the same way.
    m_trailTimer = startPeriodic(m_timings.trail, [this] {
        if (m_hooks.loadTrail)
            m_hooks.loadTrail(true);
    });
    // One source runs at a time: the favourites of all clients, or the live fleet of the chosen
    // scope.
    if (allClientFavourites())
        _loadAllFavouriteRefs();
    else
        _data->resume();
    if (m_hooks.loadTrail)
        m_hooks.loadTrail(false);
    // The timer runs even without rules, and each tick checks for them, so a rule added later is
    // picked up without restarting anything.
    m_watchlistTimer = startPeriodic(m_timings.watchlist, [this] {
        if (m_hooks.hasWatchlistRules && m_hooks.hasWatchlistRules() && m_hooks.loadWatchlistFacts)
            m_hooks.loadWatchlistFacts(true);
    });
    if (m_hooks.loadWatchlistFacts)
        m_hooks.loadWatchlistFacts(false);
}

// Undoes startActivity() and also closes the menu and circle selection, which should not be left
// open on a hidden map. Loads under way for the trail and watchlist are invalidated through their
// hooks.
void LiveMapScreenState::stopActivity()
{
    stopPeriodic(m_watchlistTimer);
    if (m_hooks.closeAssetMenu)
        m_hooks.closeAssetMenu();
    if (m_hooks.closeCircleSelection)
        m_hooks.closeCircleSelection();
    if (m_hooks.invalidateWatchlist)
        m_hooks.invalidateWatchlist();
    _syncBlinkTimer(false);
    stopPeriodic(m_ageTimer);
    stopPeriodic(m_statsTimer);
    stopPeriodic(m_trailTimer);
    if (m_hooks.invalidateTrail)
        m_hooks.invalidateTrail();
    // Both sources are paused, whichever of them was in use, so this does not depend on the
    // current scope.
    _data->pause();
    _allFavourites->pause();
    if (_categoryCatalog)
        _categoryCatalog->invalidate();
}

// Remembers what is wanted apart from what is possible: the timer runs only if something flashes,
// the screen is active and blinking is allowed. Calling it again with the remembered value applies
// a change in the other two.
void LiveMapScreenState::_syncBlinkTimer(bool flashing)
{
    m_flashingWanted = flashing;
    if (!m_active || !flashing || !FleetStatusBlink::allowed()) {
        stopPeriodic(m_blinkTimer);
        // The phase rests at "on" whenever nothing blinks.
        if (!m_blinkOn.value()) {
            // By the time this runs a new blink may have started; its timer then owns the phase,
            // and the value is left alone.
            QTimer::singleShot(0, this, [this] {
                if (!m_disposed && !m_blinkTimer)
                    m_blinkOn.setValue(true);
            });
        }
        return;
    }
    // A running timer is kept. Restarting it on each call would push the tick back: with an
    // interval of 500 ms and a call every 200 ms, it would never come.
    if (!m_blinkTimer)
        m_blinkTimer
            = startPeriodic(m_timings.blink, [this] { m_blinkOn.setValue(!m_blinkOn.value()); });
}

// Relies on stopPeriodic() clearing the pointers at once. The timer for the remembered view is not
// counted.
bool LiveMapScreenState::timersRunning() const
{
    return m_blinkTimer || m_ageTimer || m_statsTimer || m_trailTimer || m_watchlistTimer;
}

// The first tick comes after a full interval, so startActivity() also loads the trail and
// watchlist facts directly. The timer is a child of this object and goes with it at the latest.
QTimer *LiveMapScreenState::startPeriodic(std::chrono::milliseconds interval,
                                          std::function<void()> tick)
{
    auto *timer = new QTimer(this);
    timer->setInterval(interval);
    connect(timer, &QTimer::timeout, this, std::move(tick));
    timer->start();
    return timer;
}

// Deletion is deferred because the stop may come from the timer's own tick. The pointer is cleared
// right away, so that tests such as the one in _syncBlinkTimer() see no timer.
void LiveMapScreenState::stopPeriodic(QPointer<QTimer> &timer)
{
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
    timer.clear();
}

// Flips the choice at once so that the control answers immediately, then takes it back if the
// platform refuses. A second press during the wait is ignored.
QCoro::Task<> LiveMapScreenState::_toggleKeepAwake()
{
    if (m_keepAwakeBusy || m_disposed)
        co_return;
    const bool previous = m_keepAwake;
    const bool wanted = !previous;
    m_keepAwake = wanted;
    m_keepAwakeBusy = true;
    Q_EMIT changed();
    QPointer<LiveMapScreenState> self(this);
    QPointer<MapKeepAwake> claims = m_keepAwakeClaims;
    // Switching on while paused records the choice without claiming.
    const bool claim = wanted && m_active;
    std::optional<QString> failure;
    try {
        if (claims)
            co_await claims->setClaim(&m_keepAwakeToken, claim);
    } catch (const std::exception &error) {
        failure = keepAwakeErrorText(error);
    }
    if (!self || m_disposed)
        co_return;
    // The choice may have been switched off by _syncKeepAwakeActivity() during the wait; rolling
    // back then would overwrite the newer value.
    if (failure && m_keepAwake == wanted) {
        m_keepAwake = previous;
        // Brings the claim in line with the restored choice. Errors stay silent here, since the
        // first failure is reported just below.
        _syncKeepAwakeActivity(false);
        Q_EMIT message(*failure);
    }
    m_keepAwakeBusy = false;
    Q_EMIT changed();
}

// Makes the claim match choice and activity together. With the choice on, hiding the tab releases
// the display, and showing it again claims it.
QCoro::Task<> LiveMapScreenState::_syncKeepAwakeActivity(bool reportError)
{
    QPointer<LiveMapScreenState> self(this);
    QPointer<MapKeepAwake> claims = m_keepAwakeClaims;
    if (!claims)
        co_return;
    const bool wanted = m_keepAwake && m_active;
    std::optional<QString> failure;
    try {
        if (wanted)
            co_await claims->setClaim(&m_keepAwakeToken, true);
        else
            co_await claims->release(&m_keepAwakeToken);
    } catch (const std::exception &error) {
        failure = keepAwakeErrorText(error);
    }
    if (!failure || !self || m_disposed || !reportError)
        co_return;
    // A failed release shows nothing.
    if (!wanted || !m_active || !m_keepAwake)
        co_return;
    // A claim refused while it is still wanted switches the choice off, so that the control does
    // not promise a display that stays awake.
    m_keepAwake = false;
    Q_EMIT changed();
    try {
        co_await claims->release(&m_keepAwakeToken);
    } catch (const std::exception &) { }
    if (self)
        Q_EMIT message(*failure);
}

// The platform's own words are used only if there are any; a missing plugin and other errors get
// fixed texts.
QString LiveMapScreenState::keepAwakeErrorText(const std::exception &error)
{
    if (dynamic_cast<const MissingPluginException *>(&error))
        return kKeepAwakeUnavailable;
    const auto *refused = dynamic_cast<const PlatformException *>(&error);
    if (refused && !refused->message().isEmpty())
        return refused->message();
    return kKeepAwakeFailed;
}

// Loads the current scope again at the user's request. What may be out of date is cleared and
// announced first, then the source in use is awaited, and the open asset is checked last against
// the new data.
QCoro::Task<> LiveMapScreenState::_refresh()
{
    if (m_disposed)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    // The overlays load again for the same scope, as they were switched.
    if (m_hooks.refreshing)
        m_hooks.refreshing();
    if (namedByCategoryCatalog())
        loadCategoryCatalog(true);
    // A state read before the refresh must not land after it.
    ++m_immobilisationGeneration;
    m_immobilisation.reset();
    // Also arms the report again: _reportTileFailure() stays silent as long as the flag is set.
    m_tilesFailed = false;
    Q_EMIT changed();
    Q_EMIT refreshed();
    // In the favourites of every client the paused fleet stays paused.
    if (allClientFavourites()) {
        QCoro::Task<> favourites = _retryFavourites();
        co_await std::move(favourites);
    } else {
        QCoro::Task<> fleet = _data->refresh();
        co_await std::move(fleet);
    }
    // With an expired session another request would only fail as well, so the check of the open
    // asset is skipped.
    if (!self || m_disposed || _data->sessionExpired())
        co_return;
    // Looked up after the await, because the reload may have replaced the record or dropped it.
    if (const std::optional<LiveMapAsset> asset = selectedAsset())
        _checkImmobilisation(*asset);
}

// Runs on each change of the fleet controller. The order matters: scope and selection are settled
// first, then listeners are told, and the camera follows after the frame.
void LiveMapScreenState::_changed()
{
    if (m_disposed)
        return;
    // A visible list a newer fleet made stale is sorted again on demand:
    // kept until then, it would hold every record the stream replaced since.
    if (m_visibleRevision && *m_visibleRevision != shownRevision()) {
        m_visible = {};
        m_visibleRevision.reset();
    }
    // The starting scope is decided once, on the first bootstrap; doing it again would override
    // what the user has chosen since.
    if (!m_bootstrapSeen && _data->bootstrap()) {
        m_bootstrapSeen = true;
        // A plain map of an account with several clients starts on the
        // favourites of all of them; the live fleet waits meanwhile.
        if (!m_inputs.initialView && !m_inputs.focusedAsset && !m_inputs.assetIds
            && !m_inputs.initialSiteId)
            m_favouritesOnly = accountFavouritesAvailable();
        if (allClientFavourites()) {
            _data->pause();
            _loadAllFavouriteRefs();
        }
    }
    if (m_active && namedByCategoryCatalog())
        loadCategoryCatalog();
    _restorePendingView();
    _selectFocusedAsset();
    _loadFavourites();
    // The favourites controller counts only while it supplies the list; an expiry of the fleet's
    // session counts in either case.
    if (_data->sessionExpired() || (allClientFavourites() && _allFavourites->sessionExpired()))
        reportSessionExpiry();
    if (!m_fleetReadySeen && _data->bootstrap() && !_data->loading())
        m_fleetReadySeen = true;
    // Before the signal, so that listeners do not draw details for an asset that has just gone.
    _dropVanishedSelection();
    // Keeps the flag right when a listener causes another change: the inner call finds true and
    // puts true back, and only the outermost one restores false.
    const bool outer = std::exchange(m_fleetChanging, true);
    Q_EMIT changed();
    m_fleetChanging = outer;
    _scheduleCameraStep();
}

// An expired session shows up again with each change, so the flag lets the callback run once. It
// runs on a later turn, outside the controller's notification, as the owner may close the screen
// in reply.
void LiveMapScreenState::reportSessionExpiry()
{
    if (m_sessionExpiryReported || m_disposed)
        return;
    m_sessionExpiryReported = true;
    QTimer::singleShot(0, this, [this] {
        if (!m_disposed && m_inputs.onAuthExpired)
            m_inputs.onAuthExpired();
    });
}

// Tiles tend to fail in groups, and several reports can be queued before the first one runs. The
// second check lets only that one emit.
void LiveMapScreenState::_reportTileFailure()
{
    if (m_disposed || m_tilesFailed)
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_disposed || m_tilesFailed)
            return;
        m_tilesFailed = true;
        Q_EMIT changed();
    });
}

void LiveMapScreenState::clearTileFailure()
{
    if (!m_tilesFailed)
        return;
    m_tilesFailed = false;
    Q_EMIT changed();
}

// Runs a step on a later turn of the event loop, once the current call has finished. Destroying
// the object cancels it, and a disposed one skips it, so steps need no check of their own for
// that.
void LiveMapScreenState::afterFrame(std::function<void()> step)
{
    QTimer::singleShot(0, this, [this, step = std::move(step)] {
        if (!m_disposed)
            step();
    });
}

// Ends the screen's work for good. The destructor calls it too, so a second call has to do
// nothing.
void LiveMapScreenState::dispose()
{
    if (m_disposed)
        return;
    // The closing hooks have to run here, before the whole set is cleared below.
    if (m_hooks.closeAssetMenu)
        m_hooks.closeAssetMenu();
    stopPeriodic(m_watchlistTimer);
    stopPeriodic(m_trailTimer);
    if (m_hooks.invalidateTrail)
        m_hooks.invalidateTrail();
    if (m_hooks.invalidateWatchlist)
        m_hooks.invalidateWatchlist();
    stopPeriodic(m_rememberedTimer);
    // The view as it is now, without waiting for the quiet interval. Marked
    // disposed first: a save that ends at once must not repaint the toolbar
    // of a window that is going away.
    m_disposed = true;
    // Runs while the hooks, the controllers and the API are still in place; further down nothing
    // would be left to read the view from or to save it through.
    _saveRemembered();
    // Drops the captured pointers to the panel, tools and toolbar, which may be destroyed before
    // this object.
    m_hooks = {};
    // Answers to favourites requests still under way carry an older number and can be told apart
    // from current ones.
    ++m_favouriteRefsGeneration;
    ++m_favouritesGeneration;
    _allFavourites->dispose();
    _data->dispose();
    if (_categoryCatalog)
        _categoryCatalog->dispose();
    if (m_keepAwakeClaims)
        releaseQuietly(m_keepAwakeClaims, &m_keepAwakeToken);
    // Closed after the controllers that were handed this API, so they have stopped by then.
    if (m_inputs.api)
        m_inputs.api->close();
    // The object may live on for a while after this call, and no timer should tick in that time.
    stopPeriodic(m_blinkTimer);
    stopPeriodic(m_ageTimer);
    stopPeriodic(m_statsTimer);
}
