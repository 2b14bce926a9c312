/*
 * Keeps a registry of preference syncs keyed by account namespace, each entry pairing a sync with
 * its client. ensure() reuses or replaces an entry and publishes its sync as the current one; the
 * resolvers just look entries up. Syncs reach their client through a weak pointer, so an exchange
 * started after the client is gone fails with an exception instead of using a dead object.
 */
#include "app/live_map/screen/live_map_account_syncs.h"

#include "app/map_preferences/native_preferences_sync.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_fleet_endpoints.h"

namespace {

// Arguments come by value, as the coroutine frame must hold them across the co_await. An exception
// ends up in the task and surfaces where that is awaited.
QCoro::Task<QJsonObject> exchange(QPointer<LiveMapApi> api, QString cursor,
                                  std::optional<QJsonArray> operations)
{
    if (!api)
        throw LiveMapStateException(QStringLiteral("Live map API is closed."));
    QJsonObject reply = co_await nativePreferences(*api, cursor, operations);
    co_return reply;
}

} // namespace

NativePreferencesSync::Fetcher LiveMapAccountSyncs::transport(QPointer<LiveMapApi> api)
{
    return [api](QString cursor, std::optional<QJsonArray> operations) {
        return exchange(api, std::move(cursor), std::move(operations));
    };
}

LiveMapAccountSyncs::LiveMapAccountSyncs(QUrl platformOrigin, ClientFactory makeClient,
                                         SupportDirectoryProvider directory, QObject *parent)
    : QObject(parent)
    , m_platformOrigin(std::move(platformOrigin))
    , m_makeClient(std::move(makeClient))
    , m_directory(std::move(directory))
{ }

LiveMapAccountSyncs::~LiveMapAccountSyncs()
{
    closeAll();
}

void LiveMapAccountSyncs::ensure(const MapViewScope &scope, const QString &session)
{
    const QString key = scope.accountNamespace();
    if (const auto found = m_syncs.constFind(key); found != m_syncs.constEnd()) {
        const std::shared_ptr<Entry> entry = *found;
        if (entry->session == session && entry->sync) {
            m_current.setValue(entry->sync);
            return;
        }
        // Another session of the account: its sync and client go.
        if (entry->sync) {
            entry->sync->dispose();
            entry->sync->deleteLater();
        }
        if (entry->api)
            entry->api->close();
        // The hash drops its share here, while `entry` keeps the closed client alive until the
        // block ends; the sync itself is deleted later, by the event loop.
        m_syncs.remove(key);
    }
    auto entry = std::make_shared<Entry>();
    entry->api = m_makeClient(session);
    entry->session = session;
    entry->sync = new NativePreferencesSync(scope.origin(), scope.websiteUserId(), m_platformOrigin,
                                            transport(entry->api.get()), m_directory, this);
    // Registered before the refresh and the notification, so that whoever reacts to either can
    // already resolve() this sync.
    m_syncs.insert(key, entry);
    entry->sync->refresh();
    m_current.setValue(entry->sync);
}

QPointer<NativePreferencesSync> LiveMapAccountSyncs::resolve(const MapViewScope &scope) const
{
    return resolve(scope.accountNamespace());
}

QPointer<NativePreferencesSync> LiveMapAccountSyncs::resolve(const QString &accountNamespace) const
{
    const std::shared_ptr<Entry> entry = m_syncs.value(accountNamespace);
    return entry ? entry->sync : QPointer<NativePreferencesSync>();
}

void LiveMapAccountSyncs::refreshAll()
{
    // Over a copy: a refresh may end in a change of the registry.
    const QList<std::shared_ptr<Entry>> entries = m_syncs.values();
    for (const std::shared_ptr<Entry> &entry : entries) {
        if (entry->sync)
            entry->sync->refresh();
    }
}

void LiveMapAccountSyncs::clear()
{
    // Listeners let go of the current sync before it is disposed.
    m_current.setValue({});
    closeAll();
}

void LiveMapAccountSyncs::closeAll()
{
    const QList<std::shared_ptr<Entry>> entries = m_syncs.values();
    // Emptied first, so that a lookup made while the syncs are being disposed finds none of them.
    m_syncs.clear();
    for (const std::shared_ptr<Entry> &entry : entries) {
        if (entry->sync) {
            if (!entry->sync->isClosed())
                entry->sync->dispose();
            entry->sync->deleteLater();
        }
        if (entry->api)
            entry->api->close();
    }
}
