/*
 * Feeds one asset's gauges from three coroutine jobs: the layout fetch, the CAN history load and
 * the live CAN stream. Resuming starts the three together, and pausing raises a generation number
 * for each, so a job that wakes from its co_await with an old number drops its result. Readings
 * from the record, the history and the stream meet in m_state, and changed() tells listeners to
 * read the accessors again. The coroutines run on after their callers return, so each checks that
 * the controller still exists before it touches a member.
 */
#include "app/gauges/live_gauges_controller.h"

#include "app/gauges/gauge_layout_requests.h"
#include "app/history/records/gauge_time.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_history_endpoints.h"
#include "app/platform_data/live_map_socket.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kInterrupted = u"Gauge connection interrupted. Reconnecting…"_s;
const QString kHistoryFailed = u"Could not load last known CAN readings."_s;
const QString kLayoutFailed = u"Could not load gauge settings."_s;

HistoryInstant instantOf(const QDateTime &time)
{
    return HistoryInstant(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

// Closes a socket nobody listens to any more; its failures are of no
// interest.
QCoro::Task<> closeQuietly(std::unique_ptr<LiveMapSocket> socket)
{
    // The coroutine takes the socket by value, so its own frame keeps the socket alive until
    // close() finishes, though callers don't wait for it.
    if (!socket)
        co_return;
    try {
        co_await socket->close();
    } catch (...) { }
}

} // namespace

LiveGaugesController::LiveGaugesController(QPointer<LiveMapApi> api, LiveMapAsset asset,
                                           QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_asset(std::move(asset))
{
    // Ticks while the stream runs, even with no new message, so that displayed ages move on.
    m_repaint.setInterval(kRepaintInterval);
    connect(&m_repaint, &QTimer::timeout, this, &LiveGaugesController::changed);
    m_reconnect.setSingleShot(true);
    connect(&m_reconnect, &QTimer::timeout, this, &LiveGaugesController::fireReconnect);
    startSelection();
}

HistoryInstant LiveGaugesController::now() const
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

LiveGaugesController::~LiveGaugesController()
{
    // Raises the generations and lets go of the socket while the members still exist; coroutines
    // still waiting then find their QPointer null.
    pauseSelection();
}

void LiveGaugesController::mergeAsset()
{
    // A name missing from the map and a name with an empty time both come out as nullopt.
    const QMap<QString, std::optional<QDateTime>> times = m_asset.activityObservationTimes();
    const auto instant = [&times](const QString &name) -> std::optional<HistoryInstant> {
        const std::optional<QDateTime> time = times.value(name);
        return time ? std::optional(instantOf(*time)) : std::nullopt;
    };
    m_state.mergeAsset(m_asset.json(),
                       GaugeObservationTimes {instant(u"ignition_input_status"_s),
                                              instant(u"movement_trip_status"_s)});
}

void LiveGaugesController::startSelection()
{
    // The record is merged even while inactive. The constructor always stops here, as m_placed
    // starts false; the first setOnScreen(true) with the app resumed starts the jobs.
    mergeAsset();
    if (active())
        resumeSelection();
}

void LiveGaugesController::resumeSelection()
{
    loadLayout();
    loadCanHistory(false);
    startStream();
}

void LiveGaugesController::pauseSelection()
{
    ++m_historyGeneration;
    ++m_layoutGeneration;
    // A dropped load returns without clearing this flag, so it is cleared here; otherwise the load
    // after a resume would stop at its own guard.
    m_historyLoading = false;
    stopStream();
}

void LiveGaugesController::setInputs(QPointer<LiveMapApi> api, LiveMapAsset asset)
{
    // Compared before m_asset is overwritten below, since the answer needs the old ids.
    const bool same
        = api == m_api && asset.id() == m_asset.id() && asset.clientId() == m_asset.clientId();
    m_asset = std::move(asset);
    if (same) {
        mergeAsset();
        Q_EMIT changed();
        return;
    }
    // Old work is cut off before the state is cleared, and startSelection() comes last, because
    // the jobs run at once up to their first co_await and read the new api and asset.
    pauseSelection();
    m_api = std::move(api);
    m_state = LiveGaugeState();
    m_document.reset();
    m_layoutError.reset();
    m_streamError.reset();
    m_historyError.reset();
    m_historyLoadedFrom.reset();
    m_reconnectAttempts = 0;
    startSelection();
    Q_EMIT changed();
}

void LiveGaugesController::activityChanged(bool wasActive)
{
    // Work starts or stops only when active() really flips, so callers must read wasActive before
    // they change a flag. Resuming the app while the panel is hidden starts nothing.
    if (active() && !wasActive)
        resumeSelection();
    else if (!active() && wasActive)
        pauseSelection();
    Q_EMIT changed();
}

void LiveGaugesController::setAppResumed(bool resumed)
{
    if (resumed == m_appResumed)
        return;
    const bool wasActive = active();
    m_appResumed = resumed;
    if (resumed)
        m_reconnectAttempts = 0;
    activityChanged(wasActive);
}

void LiveGaugesController::setOnScreen(bool shown)
{
    // The first call goes through even when shown equals the initial false, because it must still
    // set m_placed.
    if (shown == m_onScreen && m_placed)
        return;
    const bool wasActive = active();
    m_onScreen = shown;
    m_placed = true;
    activityChanged(wasActive);
}

void LiveGaugesController::startStream()
{
    if (!active())
        return;
    m_repaint.start();
    connectStream(m_streamGeneration);
}

void LiveGaugesController::stopStream()
{
    // Raised first, so an end or message reported by the old socket from here on carries an old
    // number and is ignored.
    ++m_streamGeneration;
    m_reconnect.stop();
    m_repaint.stop();
    if (m_socket)
        m_socket->messages().cancel();
    closeQuietly(std::move(m_socket));
    m_connected = false;
    m_connecting = false;
}

QCoro::Task<> LiveGaugesController::connectStream(quint64 generation)
{
    if (!active() || generation != m_streamGeneration || !m_api)
        co_return;
    m_connecting = true;
    m_connected = false;
    Q_EMIT changed();
    // Copies for use across the co_await, during which the controller may be deleted or given
    // another asset; self is tested before any member is read.
    QPointer<LiveGaugesController> self(this);
    const QPointer<LiveMapApi> api = m_api;
    const QString assetId = m_asset.id();
    std::unique_ptr<LiveMapSocket> socket;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::unique_ptr<LiveMapSocket>> opening = api->connectCan(assetId);
        socket = co_await std::move(opening);
    } catch (...) {
        // Kept for later, because connectionEnded() is a member call and has to wait until self is
        // known to exist.
        failure = std::current_exception();
    }
    if (!self) {
        closeQuietly(std::move(socket));
        co_return;
    }
    if (failure) {
        connectionEnded(generation, failure);
        co_return;
    }
    // The socket opened too late for this run, so it is closed and not installed; the connection
    // flags are left to whichever run set them last.
    if (!active() || generation != m_streamGeneration) {
        closeQuietly(std::move(socket));
        co_return;
    }
    m_socket = std::move(socket);
    // Only a successful opening resets the count, so the next drop waits 1 s again while repeated
    // failed openings keep backing off.
    m_reconnectAttempts = 0;
    m_connected = true;
    m_connecting = false;
    m_streamError.reset();
    m_socket->messages().listen(
        this,
        [this, generation](const LiveMapMessage &received) {
            message(generation, received.object());
        },
        [this, generation](std::exception_ptr error) {
            if (m_socket)
                m_socket->messages().cancel();
            connectionEnded(generation, error);
        },
        [this, generation] { connectionEnded(generation, nullptr); });
    Q_EMIT changed();
}

void LiveGaugesController::message(quint64 generation, const QJsonObject &message)
{
    if (generation != m_streamGeneration
        || historyText(message.value(u"asset_id")) != std::optional(m_asset.id()))
        return;
    m_state.mergeCanPayload(message);
    Q_EMIT changed();
}

void LiveGaugesController::connectionEnded(quint64 generation, std::exception_ptr error)
{
    if (!active() || generation != m_streamGeneration || m_reconnect.isActive())
        return;
    // A second report for the same socket, such as an error followed by the end of the stream, now
    // fails the check above and can't count as another attempt.
    m_streamGeneration = generation + 1;
    if (m_socket)
        m_socket->messages().cancel();
    closeQuietly(std::move(m_socket));
    m_connected = false;
    m_connecting = false;
    bool expired = false;
    // Stays the text for a plain end (null error) and for exceptions other than LiveMapException.
    m_streamError = kInterrupted;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const LiveMapException &failure) {
        m_streamError = failure.message();
        expired = failure.sessionExpired();
    } catch (...) { }
    Q_EMIT changed();
    // No timer is started, so the stream stays down until retryStream(), a resume or a new
    // selection.
    if (expired)
        return;
    // Attempts 0 to 4 give 1, 2, 4, 8 and 16 s; from 5 on, 1 << 5 = 32 is cut to 30. Capping the
    // exponent also keeps the shift in range however long the count grows.
    const int exponent = std::min(m_reconnectAttempts, 5);
    ++m_reconnectAttempts;
    m_reconnect.start(std::chrono::seconds(std::min(1 << exponent, 30)));
}

std::optional<std::chrono::milliseconds> LiveGaugesController::pendingReconnect() const
{
    if (!m_reconnect.isActive())
        return std::nullopt;
    // The full delay that was set, not the time left.
    return m_reconnect.intervalAsDuration();
}

void LiveGaugesController::fireReconnect()
{
    // A single-shot timer is already inactive when its timeout arrives, so sender() tells that
    // call from a direct one with nothing pending.
    if (!m_reconnect.isActive() && sender() != &m_reconnect)
        return;
    m_reconnect.stop();
    connectStream(m_streamGeneration);
}

void LiveGaugesController::retryStream()
{
    stopStream();
    m_reconnectAttempts = 0;
    startStream();
    Q_EMIT changed();
}

void LiveGaugesController::retryLayout()
{
    loadLayout();
}

void LiveGaugesController::retryHistory()
{
    loadCanHistory(m_lastHistoryOlder);
}

void LiveGaugesController::loadEarlier()
{
    loadCanHistory(true);
}

QCoro::Task<> LiveGaugesController::loadLayout()
{
    // The latest request wins: raising the number makes an earlier fetch still under way drop its
    // result.
    const quint64 generation = ++m_layoutGeneration;
    const QPointer<LiveMapApi> api = m_api;
    const QString assetId = m_asset.id();
    if (!api)
        co_return;
    QPointer<LiveGaugesController> self(this);
    std::optional<GaugeLayoutDocument> document;
    std::optional<QString> failure;
    try {
        document = co_await fetchGaugeLayout(*api, assetId);
    } catch (const LiveMapException &error) {
        failure = error.message();
    } catch (const std::exception &) {
        failure = kLayoutFailed;
    }
    if (!self || generation != m_layoutGeneration || api != m_api || assetId != m_asset.id())
        co_return;
    if (document) {
        m_document = std::move(document);
        m_layoutError.reset();
    } else {
        // The previous document is kept, so a failed reload leaves the last layout in use beside
        // the error.
        m_layoutError = failure;
    }
    Q_EMIT changed();
}

bool LiveGaugesController::historyCurrent(quint64 generation, LiveMapApi *api,
                                          const QString &assetId,
                                          const std::optional<QString> &clientId) const
{
    return active() && api == m_api && assetId == m_asset.id() && clientId == m_asset.clientId()
        && generation == m_historyGeneration;
}

bool LiveGaugesController::hasUsableCan() const
{
    const QList<GaugeValue> &values = m_state.available();
    return std::any_of(values.begin(), values.end(), [](const GaugeValue &value) {
        return value.source == GaugeSource::can && value.hasReading();
    });
}

QCoro::Task<> LiveGaugesController::loadCanHistory(bool older)
{
    if (!active() || m_historyLoading || !m_api)
        co_return;
    QPointer<LiveGaugesController> self(this);
    const QPointer<LiveMapApi> api = m_api;
    const QString assetId = m_asset.id();
    const std::optional<QString> clientId = m_asset.clientId();
    const quint64 generation = ++m_historyGeneration;
    const HistoryInstant now = this->now();
    const HistoryInstant dayAgo = now - kDay;
    // Ends 1 µs before the loaded range, as both window ends are inclusive below and a record on
    // the edge would otherwise count twice. It reads m_historyLoadedFrom when called, so it
    // follows windows loaded meanwhile.
    const auto olderWindow = [this, dayAgo] {
        const HistoryInstant end
            = m_historyLoadedFrom.value_or(dayAgo) - std::chrono::microseconds(1);
        return Window {end - kOlderWindow, end};
    };
    std::vector<Window> windows;
    if (older) {
        windows.push_back(olderWindow());
    } else {
        windows.push_back({dayAgo, now});
        // An asset last heard from 10 days ago also gets the window from 11 to 10 days ago, where
        // its last readings are likely to be.
        if (const std::optional<QDateTime> &recorded = m_asset.recordTime()) {
            const HistoryInstant last = instantOf(*recorded);
            if (last < dayAgo)
                windows.push_back({last - kDay, last});
        }
    }
    m_historyLoading = true;
    m_historyError.reset();
    m_lastHistoryOlder = older;
    Q_EMIT changed();
    std::optional<QString> failure;
    bool extended = false;
    // Walks by index and copies the window, because the push_back at the end of the loop may move
    // the vector's storage.
    for (std::size_t at = 0; at < windows.size(); ++at) {
        const Window window = windows[at];
        std::optional<AssetHistory> history;
        try {
            const AssetHistoryWindow range = AssetHistoryWindow::range(window.start, window.end);
            const auto fetch = [api, assetId, range](LiveMapContext context) {
                return fetchHistoryRange(*api, assetId, range, context);
            };
            QCoro::Task<AssetHistory> loading = api->withMapClient(clientId, fetch);
            history = co_await std::move(loading);
        } catch (const LiveMapException &error) {
            failure = error.message();
        } catch (const std::exception &) {
            failure = kHistoryFailed;
        }
        // Returns without touching m_historyLoading: the pause that made this load stale has
        // cleared it, and a newer load may have set it again.
        if (!self || !historyCurrent(generation, api, assetId, clientId))
            co_return;
        if (failure)
            break;
        std::vector<QJsonObject> payloads;
        for (const AssetHistoryCanRecord &record : history->canRecords()) {
            if (historyText(record.raw().value(u"asset_id")) == std::optional(assetId)
                && record.time() >= window.start && record.time() <= window.end)
                payloads.push_back(record.asGaugePayload());
        }
        m_state.mergeCanHistory(payloads);
        // Moves only backwards, so reloading the last day after a resume doesn't forget older
        // history already loaded.
        if (!m_historyLoadedFrom || window.start < *m_historyLoadedFrom)
            m_historyLoadedFrom = window.start;
        Q_EMIT changed();
        // Reaches back once more, and only once, when a first load leaves no CAN reading to show.
        // With just the last day loaded, this adds the six days before it, seven in all.
        if (at + 1 == windows.size() && !older && !extended && !hasUsableCan()) {
            extended = true;
            windows.push_back(olderWindow());
        }
    }
    // Windows merged before the failure stay, and the rest are skipped; retryHistory() then
    // repeats the same kind of load.
    if (failure)
        m_historyError = failure;
    m_historyLoading = false;
    Q_EMIT changed();
}
