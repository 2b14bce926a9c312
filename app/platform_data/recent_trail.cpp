/*
 * Turns history records into trail segments, then segments into simplified view polylines.
 * recentTrailSegments() feeds usable points to SegmentBuilder, which closes a segment at each
 * break. recentTrailPolylines() projects those segments, gathers consecutive pieces near the
 * viewport into runs, and thins each run by distance first and by shape second. Distances are
 * compared squared throughout, which spares the square roots.
 */
#include "app/platform_data/recent_trail.h"

#include <cmath>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::minutes kLongestGap {10};

// Fix status 0 is no fix and 5 a time-only fix: their positions are stale.
bool isTrailPoint(const AssetHistoryRecord &record)
{
    if (!record.hasPosition())
        return false;
    const QString fixStatus = record.fixStatusText();
    return fixStatus != u"0"_s && fixStatus != u"5"_s;
}

class SegmentBuilder
{
public:
    void close()
    {
        if (m_current.size() >= 2)
            m_segments.append(std::move(m_current));
        // Needed in both cases: it drops a lone point, and it makes a list that was just moved
        // from empty again.
        m_current = {};
    }

    void append(const LatLng &point)
    {
        if (m_current.isEmpty() || !(m_current.constLast() == point))
            m_current.append(point);
    }

    QList<RecentTrailSegment> finish()
    {
        close();
        // Moves the result out, so this is the builder's last call.
        return std::move(m_segments);
    }

private:
    QList<RecentTrailSegment> m_segments;
    RecentTrailSegment m_current;
};

double squaredLength(QPointF vector)
{
    return vector.x() * vector.x() + vector.y() * vector.y();
}

double squaredDistanceToLine(QPointF point, QPointF from, QPointF to)
{
    const QPointF along = to - from;
    const double length = squaredLength(along);
    // A line that returns to its start has equal ends. Dividing 0 by 0 would give NaN, which never
    // exceeds the tolerance, and the whole loop would be dropped.
    if (length == 0)
        return squaredLength(point - from);
    // The cross product is the distance times the line's length. From (0,0) to (10,0) with the
    // point (5,3) it is 30, and 900 / 100 gives 9, the square of 3.
    const double cross = along.x() * (point.y() - from.y()) - along.y() * (point.x() - from.x());
    return cross * cross / length;
}

bool pieceCrosses(const QRectF &area, QPointF a, QPointF b)
{
    // Compares bounding boxes only, so a diagonal piece passing outside a corner may be kept, but
    // a piece that does cross is not lost.
    return std::max(a.x(), b.x()) >= area.left() && std::min(a.x(), b.x()) <= area.right()
        && std::max(a.y(), b.y()) >= area.top() && std::min(a.y(), b.y()) <= area.bottom();
}

// Drops every point closer than the tolerance to the last one kept; the
// final point always stays.
QPolygonF withoutNearPoints(const QPolygonF &line, double squaredTolerance)
{
    QPolygonF kept;
    kept.reserve(line.size());
    kept.append(line.first());
    for (qsizetype at = 1; at + 1 < line.size(); ++at) {
        if (squaredLength(line[at] - kept.constLast()) > squaredTolerance)
            kept.append(line[at]);
    }
    kept.append(line.last());
    return kept;
}

// Douglas-Peucker without recursion, so that long trails cannot exhaust
// the stack.
QPolygonF douglasPeucker(const QPolygonF &line, double squaredTolerance)
{
    if (line.size() < 3)
        return line;
    std::vector<bool> keep(std::size_t(line.size()), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<qsizetype, qsizetype>> ranges {{0, line.size() - 1}};
    while (!ranges.empty()) {
        const auto [first, last] = ranges.back();
        ranges.pop_back();
        // Starting at the tolerance leaves split at -1 unless a point lies strictly beyond it.
        double farthest = squaredTolerance;
        qsizetype split = -1;
        for (qsizetype at = first + 1; at < last; ++at) {
            const double distance = squaredDistanceToLine(line[at], line[first], line[last]);
            if (distance > farthest) {
                farthest = distance;
                split = at;
            }
        }
        if (split < 0)
            continue;
        keep[std::size_t(split)] = true;
        // Both halves share the split point and are shorter than the range they came from, so the
        // loop ends.
        ranges.emplace_back(first, split);
        ranges.emplace_back(split, last);
    }
    QPolygonF kept;
    for (qsizetype at = 0; at < line.size(); ++at) {
        if (keep[std::size_t(at)])
            kept.append(line[at]);
    }
    return kept;
}

} // namespace

QList<RecentTrailSegment> recentTrailSegments(std::span<const AssetHistoryRecord> records,
                                              HistoryInstant start, HistoryInstant end)
{
    SegmentBuilder builder;
    // Not std::optional: g++ 12 then warns of reads it cannot prove guarded.
    bool hasPrevious = false;
    HistoryInstant previous;
    for (const AssetHistoryRecord &record : records) {
        if (record.time() < start || record.time() > end)
            continue;
        if (!isTrailPoint(record)) {
            builder.close();
            hasPrevious = false;
            continue;
        }
        // Reports exactly ten minutes apart still join.
        if (hasPrevious && record.time() - previous > kLongestGap)
            builder.close();
        builder.append({*record.latitude(), *record.longitude()});
        // Updated even when append() skips a repeated point, so an asset reporting from one spot
        // does not open a gap.
        previous = record.time();
        hasPrevious = true;
    }
    return builder.finish();
}

QList<QPolygonF> recentTrailPolylines(const QList<RecentTrailSegment> &segments,
                                      const TrailProjection &project, const QRectF &viewport,
                                      double tolerance)
{
    const double squaredTolerance = tolerance * tolerance;
    // A line just outside still shows its width inside.
    const QRectF area = viewport.adjusted(-tolerance, -tolerance, tolerance, tolerance);
    QList<QPolygonF> polylines;
    const auto flush = [&](QPolygonF &run) {
        if (run.size() >= 2)
            polylines.append(
                douglasPeucker(withoutNearPoints(run, squaredTolerance), squaredTolerance));
        run.clear();
    };
    QPolygonF run;
    for (const RecentTrailSegment &segment : segments) {
        QPointF previous = project(segment.first());
        for (qsizetype at = 1; at < segment.size(); ++at) {
            const QPointF point = project(segment[at]);
            if (pieceCrosses(area, previous, point)) {
                // A new run starts with the piece's first end, even if that lies outside the area,
                // so the line reaches the edge.
                if (run.isEmpty())
                    run.append(previous);
                run.append(point);
            } else {
                flush(run);
            }
            previous = point;
        }
        // Ends the run with its segment, so that no line is drawn across a break.
        flush(run);
    }
    return polylines;
}
