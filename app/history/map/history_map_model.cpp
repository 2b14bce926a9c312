/*
 * Works out which records of a loaded history the map shows, how they join into tappable pieces
 * and coloured lines, and where they fall in world pixels. An update with a new source, trip or
 * filter key rebuilds every set and empties the per-zoom caches; an unchanged one returns at once.
 * Paths and dots are then projected on first request for a zoom level. Records are referred to by
 * their place in the source's lists throughout, so those lists must stay parallel.
 */
#include "app/history/map/history_map_model.h"

#include "toolkit/map/web_mercator.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

namespace {

constexpr auto kRunGap = std::chrono::seconds(300);

} // namespace

const QColor HistoryMapModel::kFilteredRouteColour = QColor::fromRgba(0xFF00A2FF);

int HistoryMapSource::lowerBound(HistoryInstant time) const
{
    // Binary search, so the times must be in ascending order. For times 10, 20, 20, 30 the lower
    // bound of 20 is 1 and the upper bound is 3.
    return int(std::lower_bound(times.cbegin(), times.cend(), time) - times.cbegin());
}

int HistoryMapSource::upperBound(HistoryInstant time) const
{
    return int(std::upper_bound(times.cbegin(), times.cend(), time) - times.cbegin());
}

QColor HistoryMapModel::paletteColour(int tripIndex)
{
    static constexpr std::array<QRgb, 7> kPalette {0xFF00A2FF, 0xFFFF5733, 0xFF33FF57, 0xFFFF33A1,
                                                   0xFFFFD700, 0xFF6A5ACD, 0xFF00FFEA};
    // The index must not be negative; index 9 takes the colour at place 2.
    return QColor::fromRgba(kPalette[std::size_t(tripIndex % 7)]);
}

void HistoryMapModel::update(std::shared_ptr<const HistoryMapSource> source,
                             std::optional<HistoryMapTripSpan> trip, const QString &filterKey,
                             const std::function<bool(int record)> &visible)
{
    // The source is compared by pointer and the predicate not at all, so a change in what it
    // answers has to come with a new key. The computed flag lets the first call through even when
    // its arguments equal the empty defaults.
    if (m_computed && source == m_source && trip == m_trip && filterKey == m_filterKey)
        return;
    m_source = std::move(source);
    m_trip = trip;
    m_filterKey = filterKey;
    m_computed = true;
    recompute(visible);
}

bool HistoryMapModel::isVisible(int record) const
{
    // Without filters any place counts as visible, even one out of range, because the visibility
    // list is then left empty.
    return m_filterKey.isEmpty() || (record >= 0 && record < m_visible.size() && m_visible[record]);
}

void HistoryMapModel::recompute(const std::function<bool(int record)> &visible)
{
    ++m_generation;
    m_paths.clear();
    m_dots.clear();
    m_visible.clear();
    m_mapRecords.clear();
    m_segments.clear();
    m_lines.clear();
    m_selectedTripIndex.reset();
    if (!m_source)
        return;
    const HistoryMapSource &source = *m_source;
    // Filled before the map records are gathered, since isVisible reads this list.
    if (!m_filterKey.isEmpty()) {
        m_visible.resize(source.times.size());
        for (qsizetype i = 0; i < source.times.size(); ++i)
            m_visible[i] = visible(int(i));
    }
    for (const int record : source.positioned) {
        if ((!m_trip || m_trip->contains(source.times[record])) && isVisible(record))
            m_mapRecords.append(record);
    }
    // The first trip with any record inside the span wins. It only supplies the index, and with it
    // the line's colour; the records come from the span itself.
    if (m_trip) {
        for (qsizetype i = 0; i < source.trips.size(); ++i) {
            const auto &records = source.trips[i];
            if (std::any_of(records.cbegin(), records.cend(),
                            [&](int r) { return m_trip->contains(source.times[r]); })) {
                m_selectedTripIndex = int(i);
                break;
            }
        }
    }
    const QList<HistoryRouteSegment> base = baseSegments();
    m_segments = m_filterKey.isEmpty() ? base : filteredRuns(base);

    // Filtered runs share one colour, and runs of a single record get no line. Without filters
    // each trip is a line in its own colour, or the selected trip is one line that keeps the
    // colour it has in the full view.
    if (!m_filterKey.isEmpty()) {
        for (const HistoryRouteSegment &segment : m_segments) {
            if (segment.size() >= 2)
                m_lines.append({kFilteredRouteColour, segment});
        }
    } else if (!m_trip) {
        for (qsizetype i = 0; i < source.trips.size(); ++i)
            m_lines.append({paletteColour(int(i)), source.trips[i]});
    } else if (m_mapRecords.size() >= 2) {
        m_lines.append({paletteColour(m_selectedTripIndex.value_or(0)), m_mapRecords});
    }
}

QList<HistoryRouteSegment> HistoryMapModel::baseSegments() const
{
    if (!m_trip)
        return m_source->trips;
    HistoryRouteSegment inside;
    for (const int record : m_source->positioned) {
        if (m_trip->contains(m_source->times[record]))
            inside.append(record);
    }
    // Always one segment, possibly empty. The filters are left to filteredRuns.
    return {inside};
}

QList<HistoryRouteSegment>
HistoryMapModel::filteredRuns(const QList<HistoryRouteSegment> &base) const
{
    const HistoryMapSource &source = *m_source;
    QList<HistoryRouteSegment> runs;
    QList<bool> inRun(source.times.size(), false);
    for (const HistoryRouteSegment &segment : base) {
        HistoryRouteSegment run;
        const auto close = [&] {
            if (!run.isEmpty())
                runs.append(run);
            run.clear();
        };
        for (const int record : segment) {
            if (!m_visible[record]) {
                close();
                continue;
            }
            if (!run.isEmpty()) {
                const int last = run.last();
                // A run goes on only through neighbouring places at most 300 seconds apart.
                // Visible records 4, 5 and 7 give the runs 4, 5 and 7 alone; a gap of 301 seconds
                // splits even neighbours.
                if (record - last > 1 || source.times[record] - source.times[last] > kRunGap)
                    close();
            }
            run.append(record);
            inRun[record] = true;
        }
        close();
    }
    // Shown records that belong to no base segment become runs of one, so that they can still be
    // tapped.
    for (const int record : m_mapRecords) {
        if (!inRun[record])
            runs.append(HistoryRouteSegment {record});
    }
    return runs;
}

const QList<QPolygonF> &HistoryMapModel::routePaths(int zoom) const
{
    // The returned reference points into the cache, so use it before asking for another zoom or
    // updating the model.
    const auto cached = m_paths.constFind(zoom);
    if (cached != m_paths.cend())
        return *cached;
    QList<QPolygonF> paths;
    paths.reserve(m_lines.size());
    for (const HistoryRouteLine &line : m_lines) {
        QPolygonF path;
        for (const int record : line.records) {
            const HistoryMapPosition &position = m_source->positions[record];
            if (!position.drawable())
                continue;
            const QPointF point = WebMercator::project(position.point(), zoom);
            if (!path.isEmpty()) {
                const QPointF delta = point - path.last();
                // Measured from the last kept point, so small steps add up: with points 0.3 px
                // apart in a line, the first is dropped and the next, at 0.6 px, is kept.
                if (QPointF::dotProduct(delta, delta) < 0.25)
                    continue;
            }
            path.append(point);
        }
        // Added even when empty: the overlay pairs paths with route lines by place.
        paths.append(path);
    }
    return *m_paths.insert(zoom, paths);
}

const QList<HistoryMapDot> &HistoryMapModel::dots(int zoom) const
{
    const auto cached = m_dots.constFind(zoom);
    if (cached != m_dots.cend())
        return *cached;
    QList<HistoryMapDot> all;
    all.reserve(m_mapRecords.size());
    QHash<quint64, qsizetype> lastOnPixel;
    const auto pixelOf = [](const QPointF &world) {
        // Packs x into the high half and y into the low half. The step through 32 unsigned bits
        // keeps a negative y from spreading its sign over x.
        return (quint64(quint32(qint32(std::floor(world.x())))) << 32)
            | quint32(qint32(std::floor(world.y())));
    };
    for (const int record : m_mapRecords) {
        // Reads both coordinates without a check, so every record listed as positioned must have
        // them.
        const QPointF world = WebMercator::project(m_source->positions[record].point(), zoom);
        // A later dot overwrites the entry of an earlier one. With dots 0, 1, 2 on pixels A, B, A,
        // the entries are 2 and 1, and the second pass keeps dots 1 and 2 in record order.
        lastOnPixel.insert(pixelOf(world), all.size());
        all.append({world, m_source->active[record]});
    }
    QList<HistoryMapDot> kept;
    kept.reserve(lastOnPixel.size());
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (lastOnPixel.value(pixelOf(all[i].world)) == i)
            kept.append(all[i]);
    }
    return *m_dots.insert(zoom, kept);
}
