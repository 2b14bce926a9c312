/*
 * Runs the history load, the context fetch and the server analysis of one asset's screen as
 * coroutines and tells the outcome through signals. A finished load stores the history, builds the
 * indexes, timeline and replay from that stored copy, then asks for the analysis if an analysis
 * view is chosen. Loads and analysis requests draw a number from their own counter before waiting
 * and compare it afterwards, so raising a counter cancels what is under way. Visibility and the
 * resumed state meet in _syncActivity(), which gates the analysis and its re-poll timer.
 */
#include "app/history/history_screen_controller.h"

#include "app/desktop/app_lifecycle.h"
#include "app/history/history_log.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_history_endpoints.h"
#include "toolkit/foundation/app_exception.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

const QString HistoryScreenController::kLoadFailed
    = u"Could not load location history. Try again."_s;
const QString HistoryScreenController::kServerNeedsUpdate
    = u"The server needs an update before this view is available."_s;

namespace {

QDate localDate(HistoryInstant instant)
{
    // floor rounds towards the past before 1970 too: 1 µs before the epoch becomes -1 ms, where a
    // truncating cast would give 0 and could land on the next day.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::LocalTime).date();
}

// Zoneless record times are UTC.
std::optional<QDate> lastLocationDay(const std::optional<QJsonObject> &location)
{
    static const QRegularExpression zone(u"(Z|[+-]\\d\\d:?\\d\\d)$"_s);
    if (!location)
        return std::nullopt;
    // A missing record_time gives an empty text, which becomes a lone Z, fails to parse and ends
    // as nullopt. A text ending in T23:30:00 gets its Z below, and at UTC+2 it counts as 01:30 of
    // the next local day.
    QString text = location->value(u"record_time"_s).toString();
    if (!zone.match(text).hasMatch())
        text += u'Z';
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toLocalTime().date();
}

bool isPending(const QJsonValue &section)
{
    return section.isObject() && section.toObject().value(u"state"_s) == u"pending"_s;
}

} // namespace

HistoryScreenController::HistoryScreenController(LiveMapApi *api, LiveMapAsset asset,
                                                 HistoryScreenStart start, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_asset(std::move(asset))
    , m_range(start.initialWindow)
    , m_pendingCursor(start.initialCursor)
    , m_view(start.initialPanel)
{
    m_day = startDay(start.requestedDay, start.initialCursor, m_asset.location(), today());
    m_resumed = AppLifecycle::instance().resumed();
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this,
            &HistoryScreenController::setResumed);
}

HistoryScreenController::~HistoryScreenController()
{
    ++m_loadGeneration;
    ++m_analysisGeneration;
    _disposeReplay();
}

void HistoryScreenController::_disposeReplay()
{
    // The member is cleared first, so anything that runs during dispose() already finds no replay.
    HistoryReplayController *replay = std::exchange(m_replay, nullptr);
    if (!replay)
        return;
    replay->dispose();
    replay->deleteLater();
}

QDate HistoryScreenController::startDay(const std::optional<QDate> &requestedDay,
                                        const std::optional<HistoryInstant> &cursor,
                                        const std::optional<QJsonObject> &lastLocation, QDate today)
{
    QDate day = today;
    // An invalid requested day counts as none and falls through to the cursor; a last location
    // with an unreadable time falls through to today.
    if (requestedDay && requestedDay->isValid())
        day = *requestedDay;
    else if (cursor)
        day = localDate(*cursor);
    else if (const std::optional<QDate> last = lastLocationDay(lastLocation))
        day = *last;
    return day > today ? today : day;
}

bool HistoryScreenController::isAnalysisView(HistoryPanelType view)
{
    return view == HistoryPanelType::trips || view == HistoryPanelType::tripsAndStops
        || view == HistoryPanelType::driverBehaviour || view == HistoryPanelType::speeding;
}

// The result names the section in the request and is the key in the stored analysis and in the
// context's capabilities. Views without an analysis also get the trips name, so isAnalysisView()
// has to tell them apart.
QString HistoryScreenController::sectionName(HistoryPanelType view)
{
    if (view == HistoryPanelType::driverBehaviour)
        return u"driver_behaviour"_s;
    if (view == HistoryPanelType::speeding)
        return u"speeding"_s;
    return u"trips"_s;
}

const AssetHistoryRecord *HistoryScreenController::nearestRecord(const AssetHistory &history,
                                                                 HistoryInstant cursor)
{
    const AssetHistoryRecord *nearest = nullptr;
    std::chrono::microseconds best {};
    for (const AssetHistoryRecord &record : history.records()) {
        const auto distance
            = record.time() > cursor ? record.time() - cursor : cursor - record.time();
        // The strict comparison keeps the first of two equal distances: with records at 10 s and
        // 20 s and a cursor at 15 s, the one at 10 s stays.
        if (!nearest || distance < best) {
            nearest = &record;
            best = distance;
        }
    }
    return nearest;
}

void HistoryScreenController::start()
{
    _load(std::nullopt);
    _loadContext();
}

QString HistoryScreenController::assetLabel() const
{
    if (!m_asset.reference().isEmpty())
        return m_asset.reference();
    if (!m_asset.name().isEmpty())
        return m_asset.name();
    return u"Asset "_s + m_asset.id();
}

AssetHistoryWindow HistoryScreenController::window() const
{
    return m_range ? *m_range : AssetHistoryWindow::forDay(m_day);
}

bool HistoryScreenController::viewDenied(HistoryPanelType view) const
{
    if (view != HistoryPanelType::driverBehaviour && view != HistoryPanelType::speeding)
        return false;
    if (!m_context)
        return false;
    const QJsonValue capabilities = m_context->value(u"capabilities"_s);
    // Just a literal false denies: a missing key, null or 0 leaves the view open, as does a
    // context that has not arrived.
    return capabilities.isObject()
        && capabilities.toObject().value(sectionName(view)) == QJsonValue(false);
}

bool HistoryScreenController::pendingAnalysis() const
{
    return m_analysis && isPending(m_analysis->value(sectionName(m_view)));
}

void HistoryScreenController::load(std::optional<QDate> day)
{
    _load(day);
}

void HistoryScreenController::loadRange(const AssetHistoryWindow &window)
{
    m_pendingCursor.reset();
    m_range = window;
    m_day = localDate(window.start());
    // Passing the day instead would make _load() clear the range that was just set.
    _load(std::nullopt);
}

void HistoryScreenController::loadAnalysis()
{
    _loadAnalysis();
}

void HistoryScreenController::choosePanel(HistoryPanelType view)
{
    m_view = view;
    Q_EMIT changed();
    Q_EMIT viewChanged(view);
    if (isAnalysisView(view))
        _loadAnalysis();
}

void HistoryScreenController::setVisible(bool visible)
{
    m_visible = visible;
    _syncActivity();
}

void HistoryScreenController::setResumed(bool resumed)
{
    if (resumed == m_resumed)
        return;
    m_resumed = resumed;
    _syncActivity();
}

void HistoryScreenController::_syncActivity()
{
    const bool active = m_visible && m_resumed;
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        Q_EMIT changed();
        const bool missing = !m_analysis || m_analysis->value(sectionName(m_view)).isNull()
            || m_analysis->value(sectionName(m_view)).isUndefined();
        // A section that was still pending when the screen went inactive is present in the
        // analysis, so the interrupted flag, not the missing test, gets it fetched.
        if (isAnalysisView(m_view) && (m_analysisInterrupted || missing))
            _loadAnalysis();
        return;
    }
    Q_EMIT deactivated();
    if (m_replay)
        m_replay->pause();
    // Has to be read before the steps below, which clear the loading flag and the timer it looks
    // at.
    m_analysisInterrupted = m_analysisLoading || m_repoll || pendingAnalysis();
    _cancelRepoll();
    // The running request will find a newer number and leave without touching any state, so the
    // loading flag is cleared here on its behalf.
    ++m_analysisGeneration;
    m_analysisLoading = false;
    Q_EMIT changed();
}

void HistoryScreenController::_cancelRepoll()
{
    delete std::exchange(m_repoll, nullptr);
}

void HistoryScreenController::reportAuthExpired()
{
    if (m_expired)
        return;
    // Set before the signals, so a handler that leads back here does not report a second time.
    m_expired = true;
    Q_EMIT changed();
    Q_EMIT authExpired();
}

// Picks the text and files it under the load or the analysis. A platform exception brings its own
// message, except that a 404 on an analysis becomes kServerNeedsUpdate. Other failures of a load
// get kLoadFailed, while an analysis shows the message of an AppException.
void HistoryScreenController::_failedWith(const std::exception_ptr &error, bool analysis)
{
    const std::optional<LiveMapException> platform = asLiveMapException(error);
    QString text = kLoadFailed;
    if (platform) {
        text = platform->message();
        if (analysis && platform->statusCode() == 404)
            text = kServerNeedsUpdate;
    } else if (analysis) {
        try {
            std::rethrow_exception(error);
        } catch (const AppException &failure) {
            text = failure.message();
        } catch (...) {
            text = kLoadFailed;
        }
    }
    if (analysis) {
        m_analysisLoading = false;
        m_analysisError = text;
    } else {
        m_loading = false;
        m_loadError = text;
    }
    Q_EMIT changed();
    if (platform && platform->sessionExpired())
        reportAuthExpired();
}

QCoro::Task<> HistoryScreenController::_load(std::optional<QDate> day)
{
    const quint64 generation = ++m_loadGeneration;
    // A day switches to day mode and drops the cursor. Without one the range and the pending
    // cursor stay, which is how the initial cursor survives into the first load.
    if (day) {
        m_pendingCursor.reset();
        m_day = *day;
        m_range.reset();
    }
    m_loading = true;
    m_loadError.reset();
    m_history.reset();
    m_eventIndex.reset();
    m_refuelIndex.reset();
    m_timeline.reset();
    m_cursorRecord = nullptr;
    m_analysis.reset();
    m_analysisError.reset();
    m_analysisLoading = false;
    m_analysisInterrupted = false;
    Q_EMIT historyCleared();
    Q_EMIT changed();

    const AssetHistoryWindow shown = window();
    const QPointer<HistoryScreenController> self(this);
    QTimer::singleShot(0, this, [self, generation, shown] {
        if (self && self->m_loadGeneration == generation)
            Q_EMIT self->windowChanged(shown);
    });
    ++m_analysisGeneration;
    _cancelRepoll();
    _disposeReplay();

    const QPointer<LiveMapApi> api = m_api;
    const QString assetId = m_asset.id();
    std::optional<AssetHistory> loaded;
    std::exception_ptr failure;
    try {
        if (!api)
            throw LiveMapStateException(kLoadFailed);
        loaded = co_await fetchHistoryRange(*api, assetId, shown);
    } catch (...) {
        // The error is kept for later so that the test below also covers failures: an outdated
        // load must not put its error over a newer one.
        failure = std::current_exception();
    }
    if (!self || m_loadGeneration != generation)
        co_return;
    if (failure) {
        _failedWith(failure, false);
        qCInfo(lcHistory) << "history load failed:" << m_loadError.value_or(QString());
        co_return;
    }
    // What follows is built from the member, not from `loaded`, which ends with this coroutine;
    // the cursor record is a pointer into the member.
    m_history = *loaded;
    m_eventIndex = std::make_unique<HistoryEventIndex>(*m_history);
    m_refuelIndex = std::make_unique<HistoryRefuelIndex>(*m_history);
    m_timeline = HistoryReplayTimeline::fromHistory(*m_history);
    m_loading = false;
    m_replay = new HistoryReplayController(*m_history, this);
    // Used up by this load, so a reload does not jump again; a cursor outside the window is
    // dropped. A failed load returns earlier and leaves it for a retry.
    const std::optional<HistoryInstant> cursor = std::exchange(m_pendingCursor, std::nullopt);
    if (cursor && shown.contains(*cursor))
        m_cursorRecord = nearestRecord(*m_history, *cursor);
    if (m_cursorRecord)
        m_replay->seek(m_cursorRecord->time());
    Q_EMIT historyLoaded();
    Q_EMIT changed();
    if (isAnalysisView(m_view))
        _loadAnalysis();
}

// Needs no generation, since the context belongs to the asset and not to the window. After a
// failure viewDenied() denies nothing and the speed limit keeps its value.
QCoro::Task<> HistoryScreenController::_loadContext()
{
    const QPointer<HistoryScreenController> self(this);
    const QPointer<LiveMapApi> api = m_api;
    const QString assetId = m_asset.id();
    QJsonObject reply;
    try {
        if (!api)
            co_return;
        reply = co_await fetchMapContext(*api, assetId);
    } catch (const LiveMapException &error) {
        if (self && error.sessionExpired())
            self->reportAuthExpired();
        co_return;
    } catch (const AppException &) {
        co_return;
    }
    if (!self)
        co_return;
    m_context = reply;
    const QJsonValue speeding = reply.value(u"speeding"_s);
    const QJsonValue limit = speeding.toObject().value(u"default_limit_kmh"_s);
    if (speeding.isObject() && limit.isDouble() && !m_speedLimitEdited)
        m_speedLimit = limit.toDouble();
    Q_EMIT changed();
    // An analysis sent before the context came lacked the default limit, so the section is asked
    // for again and the newer number drops the earlier reply.
    if (m_view == HistoryPanelType::speeding)
        _loadAnalysis();
}

void HistoryScreenController::applySpeedLimit(double limit)
{
    m_speedLimit = limit;
    m_speedLimitEdited = true;
    // With the old section gone, an inactive screen, which refuses the request below, sees it as
    // missing on its return and fetches it.
    if (m_analysis)
        m_analysis->remove(u"speeding"_s);
    Q_EMIT changed();
    _loadAnalysis();
}

QCoro::Task<> HistoryScreenController::_loadAnalysis()
{
    // A refused call is made up for later: _load() calls again once a history is there,
    // _syncActivity() when the screen turns active.
    if (!m_history || !m_active || !isAnalysisView(m_view))
        co_return;
    _cancelRepoll();
    m_analysisInterrupted = false;
    const quint64 generation = ++m_analysisGeneration;
    m_analysisLoading = true;
    m_analysisError.reset();
    Q_EMIT changed();

    const QPointer<HistoryScreenController> self(this);
    const QPointer<LiveMapApi> api = m_api;
    const QString assetId = m_asset.id();
    const AssetHistoryWindow shown = window();
    const QStringList sections {sectionName(m_view)};
    const std::optional<double> limit = m_speedLimit;
    QJsonObject reply;
    std::exception_ptr failure;
    try {
        if (!api)
            throw LiveMapStateException(kLoadFailed);
        reply = co_await fetchMapAnalysis(*api, assetId, shown, sections, limit);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_analysisGeneration != generation)
        co_return;
    if (failure) {
        _failedWith(failure, true);
        co_return;
    }
    // A reply replaces just the sections it carries: stored trips stay when a speeding reply
    // arrives.
    QJsonObject merged = m_analysis.value_or(QJsonObject());
    bool pending = false;
    for (auto it = reply.constBegin(); it != reply.constEnd(); ++it) {
        merged.insert(it.key(), it.value());
        pending = pending || isPending(it.value());
    }
    m_analysis = merged;
    const QJsonValue trips = reply.value(u"trips"_s);
    const bool bands = trips.isObject() && trips.toObject().value(u"state"_s) == u"ready"_s;
    // m_history is set here, because a new load that clears it also raises the analysis counter
    // tested above.
    if (bands)
        m_timeline = HistoryReplayTimeline::fromHistory(*m_history, merged);
    m_analysisLoading = false;
    if (bands)
        Q_EMIT timelineChanged();
    Q_EMIT changed();
    if (!pending)
        co_return;
    m_repoll = new QTimer(this);
    m_repoll->setSingleShot(true);
    connect(m_repoll, &QTimer::timeout, this, [this] {
        // The timer is still emitting, so it may not be deleted outright. Clearing the member
        // keeps _cancelRepoll(), reached through _loadAnalysis(), from doing just that.
        m_repoll->deleteLater();
        m_repoll = nullptr;
        if (m_active && isAnalysisView(m_view))
            _loadAnalysis();
    });
    m_repoll->start(kAnalysisRepoll);
}
