/*
 * Keeps one checkpoint per owner and counts the changes to that set. The route observer adds a
 * checkpoint of its own when constructed and removes it when destroyed, so the lifecycle it refers
 * to must outlive it. Navigator callbacks keep its route list current, and canContinue() reads
 * that list afresh on each call.
 */
#include "app/desktop/windows_update_lifecycle.h"

#include "toolkit/widgets/route.h"

#include <algorithm>

const QString WindowsUpdateLifecycle::kChannel = QStringLiteral("corvessen/updates");

WindowsUpdateLifecycle &WindowsUpdateLifecycle::instance()
{
    static WindowsUpdateLifecycle lifecycle;
    return lifecycle;
}

void WindowsUpdateLifecycle::registerCheckpoint(const void *owner, QString message,
                                                CanContinue canContinue, Prepare prepare)
{
    // The revision moves on a replacement too: registering one owner twice and removing it once
    // adds 3 and leaves no checkpoint.
    m_checkpoints.insert(owner, {std::move(message), std::move(canContinue), std::move(prepare)});
    ++m_revision;
}

void WindowsUpdateLifecycle::unregisterCheckpoint(const void *owner)
{
    if (m_checkpoints.remove(owner) > 0)
        ++m_revision;
}

void WindowsUpdateLifecycle::detach()
{
    // No handler is ever installed on the update channel on this host.
    cancel();
}

void WindowsUpdateLifecycle::cancel()
{
    ++m_generation;
    m_preparing = false;
    notifyListeners();
}

const WindowsUpdateLifecycle::Checkpoint *
WindowsUpdateLifecycle::checkpoint(const void *owner) const
{
    // The result points into the hash, so use it before the next registration or removal.
    const auto found = m_checkpoints.constFind(owner);
    return found == m_checkpoints.constEnd() ? nullptr : &*found;
}

const QString WindowsUpdateRouteObserver::kMessage
    = QStringLiteral("Finish or close the open dialog before installing the update.");

WindowsUpdateRouteObserver::WindowsUpdateRouteObserver(WindowsUpdateLifecycle &lifecycle)
    : m_lifecycle(lifecycle)
{
    m_lifecycle.registerCheckpoint(
        this, kMessage, [this] { return canContinue(); },
        []() -> QCoro::Task<bool> { co_return true; });
}

WindowsUpdateRouteObserver::~WindowsUpdateRouteObserver()
{
    m_lifecycle.unregisterCheckpoint(this);
}

bool WindowsUpdateRouteObserver::canContinue() const
{
    // A destroyed route reads as null and holds nothing back; an empty list gives true.
    return std::none_of(m_routes.begin(), m_routes.end(),
                        [](const QPointer<Route> &route) { return route && route->isPopup(); });
}

void WindowsUpdateRouteObserver::didPush(Route *route, Route *)
{
    m_routes.append(route);
}

void WindowsUpdateRouteObserver::didPop(Route *route, Route *)
{
    forget(route);
}

void WindowsUpdateRouteObserver::didReplace(Route *newRoute, Route *oldRoute)
{
    forget(oldRoute);
    m_routes.append(newRoute);
}

void WindowsUpdateRouteObserver::didRemove(Route *route, Route *)
{
    forget(route);
}

void WindowsUpdateRouteObserver::forget(Route *route)
{
    // Entries of destroyed routes go as well, so null pointers do not pile up.
    m_routes.removeIf(
        [route](const QPointer<Route> &tracked) { return !tracked || tracked == route; });
}
