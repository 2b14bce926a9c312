/*
 * Guards one asynchronous catalog fetch with two checks after each wait: a QPointer tells whether
 * the notifier still exists, and a generation number whether invalidate() or dispose() has run
 * since the load began. Callers of load() share a Latch, while runLoad() reads the session before
 * and after the fetch and keeps the result only when both agree.
 */
#include "app/fleet_panel/map_category_catalog_notifier.h"

MapCategoryCatalogNotifier::MapCategoryCatalogNotifier(LiveMapApi &api, QObject *parent)
    : QObject(parent)
    , m_api(&api)
{ }

bool MapCategoryCatalogNotifier::isCurrent(quint64 generation) const
{
    return !m_disposed && m_generation == generation && m_api;
}

QCoro::Task<void> MapCategoryCatalogNotifier::load(bool force)
{
    if (m_disposed)
        co_return;
    if (m_running) {
        // The local copy keeps the latch alive for this waiter when invalidate() or dispose()
        // resets m_running.
        const std::shared_ptr<Latch<>> running = m_running;
        co_await Latch<>::wait(running);
        co_return;
    }
    const std::shared_ptr<Latch<>> latch = Latch<>::create();
    m_running = latch;
    QPointer<MapCategoryCatalogNotifier> self(this);
    co_await runLoad(m_generation, force);
    // After invalidate() a newer load may have put its own latch here; clearing that would let a
    // third load run beside it.
    if (self && m_running == latch)
        m_running.reset();
    latch->complete();
}

QCoro::Task<void> MapCategoryCatalogNotifier::runLoad(quint64 generation, bool force)
{
    QPointer<MapCategoryCatalogNotifier> self(this);
    if (!isCurrent(generation))
        co_return;
    try {
        const QString session = co_await m_api->readSession();
        if (!self || !isCurrent(generation))
            co_return;
        if (m_pinnedSession && *m_pinnedSession != session) {
            m_categories = {};
            m_attempted = false;
            Q_EMIT changed();
        }
        m_pinnedSession = session;
        if (m_attempted && !force)
            co_return;
        m_attempted = true;
        MapCategoryCatalog fetched = co_await fetchCategoryCatalog(*m_api);
        if (!self || !isCurrent(generation))
            co_return;
        const QString after = co_await m_api->readSession();
        if (!self || !isCurrent(generation))
            co_return;
        // Caught just below, so the message reaches no caller. With A pinned and B read here the
        // catalog is emptied; the next load sees that B differs from A, clears m_attempted and
        // fetches without being forced.
        if (after != *m_pinnedSession)
            throw LiveMapException(QStringLiteral("Your account changed. Reopen Live Map."));
        m_categories = std::move(fetched);
    } catch (...) {
        if (!self || !isCurrent(generation))
            co_return;
        // Empty, and attempted: the fleet changes many times a second, and
        // each would ask again. A refresh (a forced load), the screen shown
        // again or another session tries anew.
        m_categories = {};
    }
    if (self && isCurrent(generation))
        Q_EMIT changed();
}

void MapCategoryCatalogNotifier::invalidate()
{
    if (m_disposed)
        return;
    m_categories = {};
    ++m_generation;
    m_pinnedSession.reset();
    m_attempted = false;
    m_running.reset();
    Q_EMIT changed();
}

void MapCategoryCatalogNotifier::dispose()
{
    m_disposed = true;
    ++m_generation;
    m_running.reset();
    m_categories = {};
    m_pinnedSession.reset();
    disconnect(this, &MapCategoryCatalogNotifier::changed, nullptr, nullptr);
}
