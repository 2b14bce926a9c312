#include "app/history/replay/history_replay.h"

#include "app/history/replay/history_events.h"
#include "app/history/replay/history_record_search.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using std::chrono::microseconds;

qint64 micros(HistoryInstant instant)
{
    return instant.time_since_epoch().count();
}

HistoryInstant instantAt(qint64 value)
{
    return HistoryInstant(microseconds(value));
}

class TimerClock : public HistoryReplayClock
{
public:
    TimerClock() { m_timer.setInterval(std::chrono::milliseconds(100)); }

    void start(std::function<void()> onTick) override
    {
        m_timer.disconnect();
        QObject::connect(&m_timer, &QTimer::timeout, std::move(onTick));
        m_stopwatch.start();
        m_timer.start();
    }
    void stop() override
    {
        m_timer.stop();
        m_timer.disconnect();
        m_stopwatch.invalidate();
    }
    void resetStopwatch() override
    {
        if (m_stopwatch.isValid())
            m_stopwatch.restart();
    }
    microseconds stopwatch() const override
    {
        return m_stopwatch.isValid() ? microseconds(m_stopwatch.nsecsElapsed() / 1000)
                                     : microseconds(0);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_stopwatch;
};

// `step` replay microseconds on from `offset`, within a path of `total`,
// wrapped into [0, total) when looping; none when the end is reached.
std::optional<qint64> steppedOffset(qint64 offset, double step, qint64 total, bool loop)
{
    const double remaining = static_cast<double>(total - offset);
    if (!loop)
        return step < remaining ? std::optional<qint64>(offset + static_cast<qint64>(step))
                                : std::nullopt;
    const auto wrappedStep = static_cast<qint64>(std::fmod(step, static_cast<double>(total)));
    return (offset % total + wrappedStep) % total;
}

} // namespace

HistoryReplayArgumentException::HistoryReplayArgumentException(QString name, double value)
    : AppException(QStringLiteral("Invalid replay %1: %2.").arg(name).arg(value))
    , m_name(std::move(name))
    , m_value(value)
{ }

std::unique_ptr<HistoryReplayClock> makeHistoryReplayTimerClock()
{
    return std::make_unique<TimerClock>();
}

HistoryReplayController::HistoryReplayController(AssetHistory history, QObject *parent)
    : HistoryReplayController(std::move(history), makeHistoryReplayTimerClock(), parent)
{ }

HistoryReplayController::HistoryReplayController(AssetHistory history,
                                                 std::unique_ptr<HistoryReplayClock> clock,
                                                 QObject *parent)
    : QObject(parent)
    , m_history(std::move(history))
    , m_clock(std::move(clock))
    , m_position(historyStartTime())
{ }

HistoryReplayController::~HistoryReplayController()
{
    m_clock->stop();
}

std::optional<HistoryInstant> HistoryReplayController::historyStartTime() const
{
    const auto &records = m_history.records();
    return records.empty() ? std::nullopt : std::optional(records.front().time());
}

std::optional<HistoryInstant> HistoryReplayController::historyEndTime() const
{
    const auto &records = m_history.records();
    return records.empty() ? std::nullopt : std::optional(records.back().time());
}

std::optional<HistoryInstant> HistoryReplayController::startTime() const
{
    return m_rangeStart ? m_rangeStart : historyStartTime();
}

std::optional<HistoryInstant> HistoryReplayController::endTime() const
{
    return m_rangeEnd ? m_rangeEnd : historyEndTime();
}

microseconds HistoryReplayController::totalDuration() const
{
    const std::optional<HistoryInstant> start = startTime();
    const std::optional<HistoryInstant> end = endTime();
    return start && end ? *end - *start : microseconds(0);
}

bool HistoryReplayController::canPlay() const
{
    return m_history.records().size() >= 2 && totalDuration() >= microseconds(1);
}

microseconds HistoryReplayController::elapsed() const
{
    const std::optional<HistoryInstant> start = startTime();
    return m_position && start ? *m_position - *start : microseconds(0);
}

double HistoryReplayController::progress() const
{
    const microseconds total = totalDuration();
    if (total < microseconds(1))
        return 0;
    return std::clamp(static_cast<double>(elapsed().count()) / static_cast<double>(total.count()),
                      0.0, 1.0);
}

qsizetype HistoryReplayController::recordIndex() const
{
    if (!m_position)
        return -1;
    return historyLastRecordAtOrBefore(m_history.records(), *m_position);
}

const AssetHistoryRecord *HistoryReplayController::record() const
{
    const qsizetype index = recordIndex();
    return index < 0 ? nullptr : &m_history.records()[static_cast<std::size_t>(index)];
}

const AssetHistoryRecord *HistoryReplayController::positionRecord() const
{
    if (!m_position)
        return nullptr;
    const auto &positioned = m_history.positionedRecords();
    const qsizetype index = historyLastRecordAtOrBefore(positioned, *m_position);
    return index < 0 ? nullptr : &historyRecordAt(positioned, index);
}

const AssetHistoryRecord *HistoryReplayController::nextRecord() const
{
    if (!m_position)
        return nullptr;
    const auto &records = m_history.records();
    const auto index = static_cast<std::size_t>(recordIndex() + 1);
    return index < records.size() ? &records[index] : nullptr;
}

const std::vector<HistoryInstant> &HistoryReplayController::allEvents() const
{
    if (m_events)
        return *m_events;
    std::vector<HistoryInstant> events;
    for (const AssetHistoryStop &stop : m_history.stops())
        events.push_back(stop.records().front()->time());
    const auto &records = m_history.records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (historyRecordIsIgnitionEvent(records[i], i > 0 ? &records[i - 1] : nullptr))
            events.push_back(records[i].time());
    }
    std::sort(events.begin(), events.end());
    events.erase(std::unique(events.begin(), events.end()), events.end());
    return m_events.emplace(std::move(events));
}

std::span<const HistoryInstant> HistoryReplayController::eventTimes() const
{
    const std::vector<HistoryInstant> &events = allEvents();
    if (!m_eventsInRange) {
        const std::optional<HistoryInstant> start = startTime();
        const std::optional<HistoryInstant> end = endTime();
        if (!start || !end) {
            m_eventsInRange.emplace(0, 0);
        } else {
            const auto first = std::lower_bound(events.begin(), events.end(), *start);
            const auto last = std::upper_bound(first, events.end(), *end);
            m_eventsInRange.emplace(first - events.begin(), last - events.begin());
        }
    }
    return std::span<const HistoryInstant>(events).subspan(
        m_eventsInRange->first, m_eventsInRange->second - m_eventsInRange->first);
}

std::optional<HistoryInstant> HistoryReplayController::nextEvent() const
{
    if (!m_position)
        return std::nullopt;
    const std::span<const HistoryInstant> events = eventTimes();
    const auto next = std::upper_bound(events.begin(), events.end(), *m_position);
    return next == events.end() ? std::nullopt : std::optional(*next);
}

std::optional<HistoryInstant> HistoryReplayController::previousEvent() const
{
    if (!m_position)
        return std::nullopt;
    const std::span<const HistoryInstant> events = eventTimes();
    const auto atOrAfter = std::lower_bound(events.begin(), events.end(), *m_position);
    return atOrAfter == events.begin() ? std::nullopt : std::optional(*(atOrAfter - 1));
}

void HistoryReplayController::play()
{
    if (m_disposed || m_playing || !canPlay())
        return;
    if (!(*m_position < *endTime()))
        m_position = startTime();
    m_lastReading = microseconds(0);
    m_clock->start([this] { onTick(); });
    m_playing = true;
    notify();
}

void HistoryReplayController::pause()
{
    if (m_disposed || !m_playing)
        return;
    stopClock();
    notify();
}

void HistoryReplayController::seek(HistoryInstant instant)
{
    const std::optional<HistoryInstant> start = startTime();
    const std::optional<HistoryInstant> end = endTime();
    if (m_disposed || !start || !end)
        return;
    m_position = std::clamp(instant, *start, *end);
    if (!(*m_position < *end))
        stopClock();
    resetTickClock();
    notify();
}

void HistoryReplayController::seekProgress(double fraction)
{
    if (!std::isfinite(fraction))
        throw HistoryReplayArgumentException(QStringLiteral("progress"), fraction);
    const std::optional<HistoryInstant> start = startTime();
    if (m_disposed || !start)
        return;
    const double share = std::clamp(fraction, 0.0, 1.0);
    seek(*start + microseconds(std::llround(static_cast<double>(totalDuration().count()) * share)));
}

bool HistoryReplayController::setRange(HistoryInstant start, HistoryInstant end,
                                       std::optional<QString> label)
{
    const std::optional<HistoryInstant> first = historyStartTime();
    const std::optional<HistoryInstant> last = historyEndTime();
    if (m_disposed || !first || !last)
        return false;
    const HistoryInstant clampedStart = std::max(start, *first);
    const HistoryInstant clampedEnd = std::min(end, *last);
    if (!(clampedStart < clampedEnd))
        return false;
    stopClock();
    m_rangeStart = clampedStart;
    m_rangeEnd = clampedEnd;
    m_rangeLabel = std::move(label);
    dropRangeCaches();
    m_position = clampedStart;
    resetTickClock();
    notify();
    return true;
}

void HistoryReplayController::clearRange()
{
    if (m_disposed || !m_rangeStart)
        return;
    m_rangeStart.reset();
    m_rangeEnd.reset();
    m_rangeLabel.reset();
    dropRangeCaches();
    resetTickClock();
    notify();
}

void HistoryReplayController::setSpeed(double speed)
{
    if (!std::isfinite(speed) || !(speed > 0))
        throw HistoryReplayArgumentException(QStringLiteral("speed"), speed);
    if (m_disposed || speed == m_speed)
        return;
    m_speed = speed;
    resetTickClock();
    notify();
}

void HistoryReplayController::setLoop(bool loop)
{
    if (m_disposed || loop == m_loop)
        return;
    m_loop = loop;
    notify();
}

void HistoryReplayController::setSkipGaps(bool skipGaps)
{
    if (m_disposed || skipGaps == m_skipGaps)
        return;
    m_skipGaps = skipGaps;
    m_path.reset();
    notify();
}

void HistoryReplayController::stepForward()
{
    const AssetHistoryRecord *next = nextRecord();
    if (m_disposed || next == nullptr || !(*m_position < next->time())
        || !(*m_position < *endTime()))
        return;
    const HistoryInstant target = next->time();
    pause();
    seek(target);
}

void HistoryReplayController::stepBackward()
{
    if (m_disposed || recordIndex() < 0)
        return;
    const auto &records = m_history.records();
    const qsizetype earlier = historyFirstRecordAtOrAfter(records, *m_position) - 1;
    const HistoryInstant target
        = earlier >= 0 ? records[static_cast<std::size_t>(earlier)].time() : *startTime();
    pause();
    seek(target);
}

void HistoryReplayController::restart()
{
    const std::optional<HistoryInstant> start = startTime();
    if (m_disposed || !start)
        return;
    m_position = start;
    resetTickClock();
    notify();
}

void HistoryReplayController::jumpToNextEvent()
{
    if (m_disposed)
        return;
    if (const std::optional<HistoryInstant> event = nextEvent()) {
        pause();
        seek(*event);
    }
}

void HistoryReplayController::jumpToPreviousEvent()
{
    if (m_disposed)
        return;
    if (const std::optional<HistoryInstant> event = previousEvent()) {
        pause();
        seek(*event);
    }
}

void HistoryReplayController::advance(microseconds realElapsed)
{
    if (m_disposed || !m_playing || realElapsed <= microseconds(0))
        return;
    const PlaybackPath &path = playbackPath();
    const qint64 total = path.total();
    const qint64 offset = path.offsetAt(micros(*m_position));
    // Rounded half away from zero.
    const double step = std::round(static_cast<double>(realElapsed.count()) * m_speed);
    const std::optional<qint64> next
        = total > 0 ? steppedOffset(offset, step, total, m_loop) : std::nullopt;
    if (next) {
        m_position = instantAt(path.instantAt(*next));
    } else {
        m_position = endTime();
        stopClock();
    }
    notify();
}

void HistoryReplayController::dispose()
{
    if (m_disposed)
        return;
    stopClock();
    m_disposed = true;
    disconnect(this, &HistoryReplayController::changed, nullptr, nullptr);
}

const HistoryReplayController::PlaybackPath &HistoryReplayController::playbackPath() const
{
    if (m_path)
        return *m_path;
    PlaybackPath path;
    path.offsets.push_back(0);
    const auto &records = m_history.records();
    const std::optional<HistoryInstant> startInstant = startTime();
    const std::optional<HistoryInstant> endInstant = endTime();
    if (startInstant && endInstant) {
        const qint64 start = micros(*startInstant);
        const qint64 end = micros(*endInstant);
        const qint64 threshold = gapThreshold.count();
        // Pairs before the bounds and after them play no part.
        auto i = static_cast<std::size_t>(
            std::max<qsizetype>(1, historyFirstRecordAfter(records, *startInstant)));
        for (; i < records.size(); ++i) {
            const qint64 before = micros(records[i - 1].time());
            const qint64 after = micros(records[i].time());
            if (before >= end)
                break;
            // Only a silence between two reports is skipped: a tracker that
            // reports while parked is replayed as it reported.
            const PlaybackInterval interval {std::max(before, start), std::min(after, end),
                                             m_skipGaps && after - before > threshold};
            path.intervals.push_back(interval);
            path.offsets.push_back(path.offsets.back()
                                   + (interval.skipped ? 0 : interval.end - interval.start));
        }
    }
    return m_path.emplace(std::move(path));
}

qint64 HistoryReplayController::PlaybackPath::instantAt(qint64 offset) const
{
    // The first interval whose next offset is beyond `offset`; a skipped
    // interval adds nothing and is never chosen.
    const auto next = std::upper_bound(offsets.begin() + 1, offsets.end(), offset);
    if (next == offsets.end())
        return intervals.back().end;
    const auto k = static_cast<std::size_t>(next - (offsets.begin() + 1));
    return intervals[k].start + (offset - offsets[k]);
}

qint64 HistoryReplayController::PlaybackPath::offsetAt(qint64 instant) const
{
    const auto interval = std::upper_bound(
        intervals.begin(), intervals.end(), instant,
        [](qint64 at, const PlaybackInterval &candidate) { return at < candidate.end; });
    if (interval == intervals.end())
        return total();
    const auto k = static_cast<std::size_t>(interval - intervals.begin());
    if (interval->skipped || !(instant > interval->start))
        return offsets[k];
    return offsets[k] + (instant - interval->start);
}

void HistoryReplayController::dropRangeCaches()
{
    m_path.reset();
    m_eventsInRange.reset();
}

void HistoryReplayController::onTick()
{
    const microseconds reading = m_clock->stopwatch();
    const microseconds step = reading - m_lastReading;
    m_lastReading = reading;
    advance(step);
}

void HistoryReplayController::resetTickClock()
{
    m_clock->resetStopwatch();
    m_lastReading = microseconds(0);
}

void HistoryReplayController::stopClock()
{
    m_clock->stop();
    m_playing = false;
}

void HistoryReplayController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}
