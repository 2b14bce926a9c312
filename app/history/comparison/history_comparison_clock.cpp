#include "app/history/comparison/history_comparison_clock.h"

#include "app/history/history_range.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

qint64 lengthOf(const AssetHistoryWindow &window)
{
    return (window.end() - window.start()).count();
}

} // namespace

HistoryComparisonClock::HistoryComparisonClock(AssetHistoryWindow left, AssetHistoryWindow right)
    : m_left(left)
    , m_right(right)
{ }

void HistoryComparisonClock::setRecords(const std::vector<const AssetHistoryRecord *> &left,
                                        const std::vector<const AssetHistoryRecord *> &right)
{
    m_offsets.clear();
    m_offsets.reserve(left.size() + right.size());
    for (const AssetHistoryRecord *record : left)
        m_offsets.push_back((record->time() - m_left.start()).count());
    for (const AssetHistoryRecord *record : right)
        m_offsets.push_back((record->time() - m_right.start()).count());
    std::sort(m_offsets.begin(), m_offsets.end());
    m_offsets.erase(std::unique(m_offsets.begin(), m_offsets.end()), m_offsets.end());
}

qint64 HistoryComparisonClock::duration() const
{
    return std::max(lengthOf(m_left), lengthOf(m_right));
}

qint64 HistoryComparisonClock::elapsed() const
{
    return qint64(std::llround(double(duration()) * m_progress));
}

HistoryInstant HistoryComparisonClock::cursor(const AssetHistoryWindow &window) const
{
    return window.start() + std::chrono::microseconds(std::min(elapsed(), lengthOf(window)));
}

void HistoryComparisonClock::setElapsed(qint64 elapsed)
{
    const qint64 total = duration();
    m_progress = total > 0 ? std::clamp(double(elapsed) / double(total), 0.0, 1.0) : 0;
}

bool HistoryComparisonClock::play()
{
    if (m_playing || duration() <= 0)
        return m_playing;
    if (elapsed() >= duration())
        m_progress = 0;
    if (!m_offsets.empty() && elapsed() < m_offsets.front())
        m_progress = double(m_offsets.front()) / double(duration());
    m_playBase = elapsed();
    m_tickBase = 0;
    m_playing = true;
    return true;
}

bool HistoryComparisonClock::tick(qint64 ticks)
{
    if (!m_playing)
        return false;
    const qint64 next = m_playBase
        + qint64(std::llround(double(ticks - m_tickBase) * kTickMicroseconds * m_speed));
    setElapsed(next);
    if (next >= duration())
        m_playing = false;
    return m_playing;
}

void HistoryComparisonClock::setSpeed(double speed, qint64 ticks)
{
    if (m_playing)
        tick(ticks);
    m_speed = speed;
    m_playBase = elapsed();
    m_tickBase = ticks;
}

void HistoryComparisonClock::seek(double progress)
{
    m_playing = false;
    m_progress = std::clamp(progress, 0.0, 1.0);
}

void HistoryComparisonClock::step(bool forward)
{
    m_playing = false;
    const qint64 now = elapsed();
    std::optional<qint64> target;
    if (forward) {
        const auto next = std::upper_bound(m_offsets.begin(), m_offsets.end(), now);
        if (next != m_offsets.end())
            target = *next;
    } else {
        const auto first = std::lower_bound(m_offsets.begin(), m_offsets.end(), now);
        if (first != m_offsets.begin())
            target = *(first - 1);
    }
    if (target && duration() > 0)
        m_progress = double(*target) / double(duration());
}

bool HistoryComparisonClock::canStepBack() const
{
    return !m_offsets.empty() && m_offsets.front() < elapsed();
}

bool HistoryComparisonClock::canStepForward() const
{
    return !m_offsets.empty() && elapsed() < m_offsets.back();
}

std::vector<const AssetHistoryRecord *> historyComparisonWithin(const AssetHistory &history,
                                                                const AssetHistoryWindow &window)
{
    std::vector<const AssetHistoryRecord *> within;
    for (const AssetHistoryRecord &record : history.records()) {
        if (window.contains(record.time()))
            within.push_back(&record);
    }
    return within;
}

const AssetHistoryRecord *
historyComparisonAtOrBefore(const std::vector<const AssetHistoryRecord *> &records,
                            HistoryInstant instant)
{
    const auto after = std::upper_bound(
        records.begin(), records.end(), instant,
        [](HistoryInstant at, const AssetHistoryRecord *record) { return at < record->time(); });
    return after == records.begin() ? nullptr : *(after - 1);
}

QList<QList<LatLng>>
historyComparisonSegments(const std::vector<const AssetHistoryRecord *> &records)
{
    QList<QList<LatLng>> segments;
    QList<LatLng> current;
    const AssetHistoryRecord *previous = nullptr;
    const auto close = [&] {
        if (current.size() >= 2)
            segments.append(current);
        current.clear();
    };
    for (const AssetHistoryRecord *record : records) {
        if (!record->hasPosition()) {
            close();
            previous = nullptr;
            continue;
        }
        if (previous && record->time() - previous->time() > std::chrono::seconds(300))
            close();
        current.append(LatLng {*record->latitude(), *record->longitude()});
        previous = record;
    }
    close();
    return segments;
}

QString historyComparisonDateTime(HistoryInstant instant)
{
    const QDateTime local = HistoryRange::localTimeOf(instant);
    return local.toString(u"d/M/yyyy HH:mm:ss"_s);
}
