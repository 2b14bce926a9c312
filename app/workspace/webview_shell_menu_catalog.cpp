// The compact menu's share of the navigation catalogue: while the menu is
// open it waits for a catalogue of its profile (from a readable tab, else
// from a hidden probe document) for a limited time, and it reads again from
// a new document once the catalogue is older than its freshness. The
// desktop sidebar never reloads on a timer.
#include "app/workspace/webview_shell_state.h"

#include "app/workspace/mobile_menu_request.h"

#include <QGuiApplication>
#include <QTimer>

// --- The menu's request -------------------------------------------------------

std::shared_ptr<MobileMenuRequest> WebviewShellState::_openMobileMenuRequest()
{
    if (!m_options.nativeFeatures || _mobileMenuRequest)
        return {};
    // The menu's profile is the selected tab's, or the primary one when no tab is selected. A
    // profile whose session has ended gets no request, and the caller then receives null.
    const WebviewTab *selected = selectedTab();
    const WebSessionProfile profile = selected ? selected->profile : WebSessionProfile::primary();
    if (m_endedSessions.contains(profile.id))
        return {};
    // Qt::UniqueConnection keeps repeated openings of the menu from stacking connections, so one
    // change of application state runs the slot once.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &WebviewShellState::_applicationStateChanged, Qt::UniqueConnection);
    auto request = std::make_shared<MobileMenuRequest>(profile);
    // The request has to be stored before loading starts, because _startMobileMenuCatalog turns
    // away a request that is not the current one.
    setState([&] { _mobileMenuRequest = request; });
    // With no catalogue yet, a readable tab may serve as it is. With one at hand, it is read
    // again, from a fresh document, only if it is stale.
    if (!_navigationCatalogs.value(profile.id))
        _startMobileMenuCatalog(request);
    else
        _refreshMobileMenuIfDue(request);
    return request;
}

void WebviewShellState::_closeMobileMenuRequest(const std::shared_ptr<MobileMenuRequest> &request)
{
    // Compared by identity: a late close from an earlier menu must not end the request of the menu
    // open now.
    if (!request || request != _mobileMenuRequest)
        return;
    setState([&] {
        request->finish();
        _mobileMenuRequest.reset();
    });
}

void WebviewShellState::_endMobileMenuRequest(std::optional<QString> error)
{
    if (!_mobileMenuRequest)
        return;
    // Unlike closing, this keeps the request in place, finished with the error, so it stays the
    // current one until its menu closes.
    setState([&] { _mobileMenuRequest->finish(std::move(error)); });
}

// --- Loading ------------------------------------------------------------------

void WebviewShellState::_startMobileMenuCatalog(const std::shared_ptr<MobileMenuRequest> &request,
                                                bool freshDocument)
{
    if (!m_options.nativeFeatures || !request || request != _mobileMenuRequest || request->loading)
        return;
    const WebviewTab *selected = selectedTab();
    const QString selectedProfile
        = selected ? selected->profile.id : WebSessionProfile::primary().id;
    const QString profileId = request->profile.id;
    // The selection can move to another profile while the menu is open. Loading for the request's
    // old profile is then not started.
    if (selectedProfile != profileId || m_endedSessions.contains(profileId))
        return;
    // Taking the reader out matters because _prepareMobileMenuCatalog starts nothing while the
    // profile has one.
    if (freshDocument && _navigationReaders.contains(profileId)) {
        // The running read is of an old document: it is abandoned.
        const NavigationReader reader = _navigationReaders.take(profileId);
        if (WebviewTab *tab = _navigationSourceTab(reader.tabId))
            tab->catalogReading = false;
    }
    setState([&] {
        request->loading = true;
        request->error.reset();
        request->freshDocument = freshDocument;
    });
    // Cancelling comes first, since scheduling returns early when a timer exists. Together they
    // restart the freshness period from this load.
    _cancelNavigationRefresh(profileId);
    _scheduleNavigationRefresh(profileId);
    request->cancelTimeout();
    request->timeout = std::make_unique<QTimer>();
    request->timeout->setSingleShot(true);
    // The request owns the timer, so a strong pointer in the timer's callback would form a cycle
    // and keep both alive.
    const std::weak_ptr<MobileMenuRequest> waiting = request;
    connect(request->timeout.get(), &QTimer::timeout, this, [this, waiting] {
        const std::shared_ptr<MobileMenuRequest> request = waiting.lock();
        // The timeout counts only for a request that is still current and still loading; after a
        // close or a finished read it does nothing.
        if (!request || request != _mobileMenuRequest || !request->loading)
            return;
        setState([&] { request->finish(kNavigationCatalogError); });
    });
    // Started before the preparation, so the limit also covers building and loading a probe page.
    request->timeout->start(m_navigationTimings.menuTimeout);
    _prepareMobileMenuCatalog(request);
}

void WebviewShellState::_prepareMobileMenuCatalog(const std::shared_ptr<MobileMenuRequest> &request)
{
    // One source at a time: a request that has its probe, or a profile that is already being read,
    // needs no second read.
    if (!request || request != _mobileMenuRequest || request->probeTab
        || _hasNavigationReader(request->profile.id))
        return;
    const WebSessionProfile profile = request->profile;
    // Ending at once with the error spares the menu a wait until the timeout.
    if (m_endedSessions.contains(profile.id)) {
        _finishMobileMenuCatalog(profile.id, kNavigationCatalogError);
        return;
    }
    // The first readable tab of the profile, in tab order, is the source; a probe is made only
    // when the loop finds none.
    for (const auto &record : std::as_const(m_tabs)) {
        if (record->profile.id != profile.id || !_canReadNavigationCatalog(*record))
            continue;
        _loadNavigationCatalog(this, record->id);
        return;
    }
    // No page can be read: a hidden page of the platform's home is loaded
    // only to be read. It is never listed, so no window shows it.
    WebviewTabOptions options;
    options.targetUrl = QUrl(m_options.config.platformOrigin());
    options.offerNative = false;
    options.nativeEntry = false;
    options.profile = profile;
    const std::shared_ptr<WebviewTab> probe = _makeTab(std::move(options));
    // The request holds the probe. Reading does not begin here but in _mobileMenuProbeReady, once
    // the probe reports.
    setState([&] { request->probeTab = probe; });
}

void WebviewShellState::_finishMobileMenuCatalog(const QString &profileId,
                                                 std::optional<QString> error)
{
    const std::shared_ptr<MobileMenuRequest> request = _mobileMenuRequest;
    // A result for another profile, or one arriving after the timeout has finished the request, is
    // dropped and leaves the earlier outcome standing.
    if (!request || request->profile.id != profileId || !request->loading)
        return;
    setState([&] { request->finish(std::move(error)); });
}

void WebviewShellState::_refreshMobileMenuIfDue(const std::shared_ptr<MobileMenuRequest> &request)
{
    // Until a first state is reported the application counts as being in front. While it is in the
    // background nothing is reloaded; _applicationStateChanged asks again when it becomes active.
    const bool inFront
        = !m_reportedApplicationState || *m_reportedApplicationState == Qt::ApplicationActive;
    if (!request || !inFront || _navigationCatalogFresh(request->profile.id))
        return;
    _startMobileMenuCatalog(request, true);
}

void WebviewShellState::_mobileMenuProbeReady(const QString &probeTabId)
{
    const std::shared_ptr<MobileMenuRequest> request = _mobileMenuRequest;
    // The id ties the report to this request's probe, so the probe of an earlier menu cannot start
    // a read.
    if (!request || !request->probeTab || request->probeTab->id != probeTabId)
        return;
    _loadNavigationCatalog(this, probeTabId);
}

void WebviewShellState::_mobileMenuProbeFailed(const QString &probeTabId)
{
    // Pages report from inside their own updates.
    QTimer::singleShot(0, this, [this, probeTabId] {
        // Looked up anew after the delay, because the menu may have closed or been opened again
        // since the failure was reported.
        const std::shared_ptr<MobileMenuRequest> request = _mobileMenuRequest;
        if (!request || !request->probeTab || request->probeTab->id != probeTabId)
            return;
        _finishMobileMenuCatalog(request->profile.id, kNavigationCatalogError);
    });
}

void WebviewShellState::_applicationStateChanged(Qt::ApplicationState state)
{
    // Recorded even with no menu open, so that the next opening knows whether the application is
    // in front.
    m_reportedApplicationState = state;
    if (state == Qt::ApplicationActive && _mobileMenuRequest)
        _refreshMobileMenuIfDue(_mobileMenuRequest);
}

// --- Freshness ----------------------------------------------------------------

void WebviewShellState::_scheduleNavigationRefresh(const QString &profileId)
{
    // A running timer keeps its deadline; a caller that wants a new period cancels first.
    if (_navigationRefreshTimers.contains(profileId))
        return;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer, profileId] {
        if (_navigationRefreshTimers.value(profileId) != timer)
            return;
        // The entry leaves the map before anything else, or a later _scheduleNavigationRefresh
        // would find it and return early. With no menu open for the profile, expiry does nothing
        // more.
        _navigationRefreshTimers.remove(profileId);
        timer->deleteLater();
        const std::shared_ptr<MobileMenuRequest> request = _mobileMenuRequest;
        if (request && request->profile.id == profileId)
            _refreshMobileMenuIfDue(request);
    });
    _navigationRefreshTimers.insert(profileId, timer);
    timer->start(m_navigationTimings.freshness);
}

void WebviewShellState::_cancelNavigationRefresh(const QString &profileId)
{
    if (QTimer *timer = _navigationRefreshTimers.take(profileId)) {
        timer->stop();
        timer->deleteLater();
    }
}

void WebviewShellState::_cancelNavigationRefreshTimers()
{
    // keys() returns a separate list, so removing entries from the map inside the loop does not
    // disturb the iteration.
    for (const QString &profileId : _navigationRefreshTimers.keys())
        _cancelNavigationRefresh(profileId);
}
