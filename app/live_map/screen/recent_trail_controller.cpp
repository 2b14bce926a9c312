#include "app/live_map/screen/recent_trail_controller.h"

#include "app/live_map/screen/live_map_screen_state.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_history_endpoints.h"
#include "toolkit/foundation/app_exception.h"

#include <chrono>

using namespace Qt::StringLiterals;

const QString RecentTrailController::kLoadFailed = u"Could not load recent movement. Try again."_s;

namespace {

HistoryInstant nowUtc()
{
    return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
}

} // namespace

RecentTrailController::RecentTrailController(LiveMapScreenState &state)
    : QObject(&state)
    , m_state(state)
{
    LiveMapScreenHooks &hooks = m_state.hooks();
    const QPointer<RecentTrailController> self(this);
    hooks.loadTrail = [self](bool force) {
        if (self)
            self->_loadTrail(force);
    };
    hooks.invalidateTrail = [self] {
        if (self)
            self->invalidate();
    };
    // A fleet change can bring the trail's asset, take it away or move it
    // to another client.
    m_state.data().addListener(this, [this] { _loadTrail(); });
}

RecentTrailController::~RecentTrailController() = default;

QString RecentTrailController::keyFor(const std::optional<QString> &client, const QString &assetId,
                                      int minutes)
{
    return client.value_or(u"null"_s) + u'|' + assetId + u'|' + QString::number(minutes);
}

std::optional<LiveMapAsset> RecentTrailController::trailAsset() const
{
    if (std::optional<LiveMapAsset> followed = m_state.followedAsset())
        return followed;
    return m_state.selectedAsset();
}

std::optional<QString> RecentTrailController::assetClient(const LiveMapAsset &asset) const
{
    std::optional<QString> client = m_state.fleetScope().assetClient(asset);
    return client ? client : asset.clientId();
}

bool RecentTrailController::controllerUsable() const
{
    const LiveMapController &data = m_state.data();
    return !data.switchingClient() && !data.loading() && !data.sessionExpired();
}

std::optional<RecentMovementMenuInputs> RecentTrailController::menuInputs(const LiveMapAsset &asset,
                                                                          int size) const
{
    if (asset.bluetoothOnly())
        return std::nullopt;
    RecentMovementMenuInputs inputs;
    inputs.minutes = m_minutes;
    inputs.loading = m_loading;
    inputs.error = m_error;
    inputs.hasMovement = !m_segments.isEmpty();
    inputs.enabled = controllerUsable();
    inputs.size = size;
    return inputs;
}

QString RecentTrailController::menuKey(const LiveMapAsset &asset) const
{
    return u"asset-movement-"_s + assetClient(asset).value_or(u"account"_s) + u'-' + asset.id();
}

bool RecentTrailController::headerCurrent(const QString &assetId,
                                          const std::optional<QString> &client) const
{
    if (m_state.disposed() || !m_state.active() || !controllerUsable())
        return false;
    if (m_state.selectedId() != assetId)
        return false;
    const std::optional<LiveMapAsset> asset = m_state.selectedAsset();
    return asset && assetClient(*asset) == client;
}

void RecentTrailController::setMinutes(int minutes)
{
    if (minutes == m_minutes)
        return;
    m_minutes = minutes;
    Q_EMIT changed();
}

void RecentTrailController::choose(const QString &assetId, const std::optional<QString> &client,
                                   int minutes)
{
    if (!headerCurrent(assetId, client))
        return;
    m_minutes = minutes;
    Q_EMIT changed();
    m_state._viewChanged();
    _loadTrail();
}

void RecentTrailController::retry(const QString &assetId, const std::optional<QString> &client)
{
    if (!headerCurrent(assetId, client) || m_minutes < 1 || m_loading)
        return;
    _loadTrail(true);
}

void RecentTrailController::_loadTrail(bool force)
{
    if (m_state.disposed())
        return;
    if (m_minutes < 1 && !m_key && m_segments.isEmpty() && !m_error && !m_loading)
        return;
    const std::optional<LiveMapAsset> asset = trailAsset();
    const LiveMapController &data = m_state.data();
    // Cheap tests first: this runs on every fleet change.
    const bool unusable = !m_state.active() || m_minutes < 1 || !asset || data.switchingClient()
        || data.loading()
        || m_state.fleetScope().toolsScopeUnavailable(data.errorMessage().has_value(),
                                                      data.sessionExpired());
    std::optional<QString> client;
    std::optional<QString> key;
    if (!unusable) {
        client = assetClient(*asset);
        key = keyFor(client, asset->id(), m_minutes);
    }
    if (key && !force && key == m_key)
        return;
    const quint64 generation = ++m_generation;
    m_key = key;
    if (!key) {
        if (!m_segments.isEmpty() || m_error || m_loading) {
            m_segments.clear();
            m_error.reset();
            m_loading = false;
            Q_EMIT changed();
        }
        return;
    }
    m_segments.clear();
    m_error.reset();
    m_loading = true;
    Q_EMIT changed();
    fetch(*asset, client, m_minutes, generation);
}

QCoro::Task<> RecentTrailController::fetch(LiveMapAsset asset, std::optional<QString> client,
                                           int minutes, quint64 generation)
{
    const QPointer<RecentTrailController> self(this);
    const QPointer<LiveMapApi> api = m_state.api();
    const HistoryInstant end = nowUtc();
    const HistoryInstant start = nowUtc() - std::chrono::minutes(minutes);
    QList<RecentTrailSegment> segments;
    bool failed = false;
    bool expired = false;
    try {
        if (!api)
            throw LiveMapStateException(kLoadFailed);
        const LiveMapContext context = api->mapClientContext(client);
        const AssetHistoryWindow window = AssetHistoryWindow::range(start, end);
        const AssetHistory history = co_await fetchHistoryRange(*api, asset.id(), window, context);
        segments = recentTrailSegments(history.records(), start, end);
    } catch (const LiveMapException &error) {
        failed = true;
        expired = error.sessionExpired();
    } catch (const AppException &) {
        failed = true;
    }
    if (!self || m_state.disposed() || generation != m_generation)
        co_return;
    if (failed) {
        m_error = kLoadFailed;
        m_loading = false;
        if (expired)
            m_state.reportSessionExpiry();
        Q_EMIT changed();
        co_return;
    }
    if (!m_state.active())
        co_return;
    m_segments = segments;
    m_loading = false;
    Q_EMIT changed();
}

void RecentTrailController::invalidate()
{
    ++m_generation;
    m_key.reset();
    if (m_loading) {
        m_loading = false;
        Q_EMIT changed();
    }
}
