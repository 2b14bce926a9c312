/*
 * Keeps a list of the open routes, the last being the topmost, and a table of the pages that claim
 * to show an asset's live status. The navigator's callbacks and the claims change these and ask
 * for a signal, which is sent later from the event loop; listeners then put their questions to the
 * two const methods.
 */
#include "app/prestart/live/current_prestart_route_observer.h"

#include "toolkit/widgets/route.h"

bool CurrentPrestartRouteObserver::actionsAllowed() const
{
    for (const QPointer<Route> &route : m_routes) {
        if (route && (route->isPopup() || route->name().startsWith(u"/prestart/")))
            return false;
    }
    return true;
}

bool CurrentPrestartRouteObserver::ownsVisibleStatusFor(qint64 assetId) const
{
    Route *top = nullptr;
    for (const QPointer<Route> &route : m_routes) {
        // Popups are passed over, so a page under an open dialog still counts as the topmost page.
        if (route && !route->isPopup())
            top = route;
    }
    if (!top)
        return false;
    for (const Owner &owner : m_owners) {
        if (owner.route == top && owner.assetId == assetId)
            return true;
    }
    return false;
}

void CurrentPrestartRouteObserver::claimStatus(const void *token, Route *route, qint64 assetId)
{
    // Repeating the same claim is silent, so a page may claim again at each rebuild without
    // setting off a signal.
    const auto found = m_owners.constFind(token);
    if (found != m_owners.constEnd() && found->route == route && found->assetId == assetId)
        return;
    m_owners.insert(token, {assetId, route});
    scheduleChanged();
}

void CurrentPrestartRouteObserver::releaseStatus(const void *token)
{
    if (m_owners.remove(token) > 0)
        scheduleChanged();
}

void CurrentPrestartRouteObserver::didPush(Route *route, Route *)
{
    m_routes.append(route);
    scheduleChanged();
}

void CurrentPrestartRouteObserver::didPop(Route *route, Route *)
{
    m_routes.removeAll(route);
    // Also drops the entries whose route was destroyed and left a null pointer.
    m_routes.removeAll(nullptr);
    scheduleChanged();
}

void CurrentPrestartRouteObserver::didReplace(Route *newRoute, Route *oldRoute)
{
    const qsizetype at = oldRoute ? m_routes.indexOf(oldRoute) : -1;
    // A replaced route keeps its place in the order; an unknown one puts the new route on top.
    if (at < 0)
        m_routes.append(newRoute);
    else
        m_routes[at] = newRoute;
    scheduleChanged();
}

void CurrentPrestartRouteObserver::didRemove(Route *route, Route *)
{
    m_routes.removeAll(route);
    m_routes.removeAll(nullptr);
    scheduleChanged();
}

void CurrentPrestartRouteObserver::dispose()
{
    m_disposed = true;
    m_owners.clear();
}

void CurrentPrestartRouteObserver::scheduleChanged()
{
    if (m_disposed || m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so that a change made by a listener can schedule another
            // one. A call still queued at dispose() sends nothing.
            m_scheduled = false;
            if (!m_disposed)
                Q_EMIT changed();
        },
        Qt::QueuedConnection);
}
