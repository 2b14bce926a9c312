#include "app/live_map/canvas/fleet_marker_damage.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace {

// Above this share of grid cells damaged, the whole view is repainted.
constexpr double kWholeViewShare = 0.6;

// An order in which markers that paint alike lie side by side. A point that
// is not a number paints like no other marker and is never ordered.
bool paintsBefore(const FleetMarkerStamp &a, const FleetMarkerStamp &b)
{
    const std::less<const void *> before;
    if (a.point.x() != b.point.x())
        return a.point.x() < b.point.x();
    if (a.point.y() != b.point.y())
        return a.point.y() < b.point.y();
    if (a.body != b.body)
        return before(a.body, b.body);
    if (a.label != b.label)
        return before(a.label, b.label);
    return before(a.arrow, b.arrow);
}

bool paintsSomewhere(const FleetMarkerStamp &stamp)
{
    return !std::isnan(stamp.point.x()) && !std::isnan(stamp.point.y());
}

// The markers of a frame, matched once each to the markers of the next
// frame, which are matched in order: every marker after the last one kept
// is still unmatched. The markers are grouped by look only when a marker of
// the next frame is not the one after the last kept, so that a frame like
// the last costs no sort; a group of thousands of look-alikes (assets
// parked at one spot) is then searched, never walked.
class StampIndex
{
public:
    explicit StampIndex(const QList<FleetMarkerStamp> &stamps)
        : m_stamps(stamps)
        , m_taken(size_t(stamps.size()), false)
    { }

    // The first look-alike of `stamp` not matched yet that comes after
    // `after`, the last one kept, else the first one not matched yet, else
    // -1.
    qsizetype take(const FleetMarkerStamp &stamp, qsizetype after)
    {
        if (!paintsSomewhere(stamp))
            return -1;
        group();
        const auto [first, last]
            = std::equal_range(m_sorted.cbegin(), m_sorted.cend(), stamp, ByLook {m_stamps});
        if (first == last)
            return -1;
        const auto next = std::upper_bound(first, last, after);
        if (next != last)
            return mark(*next);
        // Every look-alike lies at or before `after`: the first not matched.
        size_t &free = m_firstFree[size_t(first - m_sorted.cbegin())];
        const size_t end = size_t(last - m_sorted.cbegin());
        while (free < end && m_taken[size_t(m_sorted[free])])
            ++free;
        return free < end ? mark(m_sorted[free]) : -1;
    }

    qsizetype mark(qsizetype index)
    {
        m_taken[size_t(index)] = true;
        return index;
    }
    bool taken(qsizetype index) const { return m_taken[size_t(index)]; }

private:
    struct ByLook
    {
        const QList<FleetMarkerStamp> &stamps;

        bool operator()(qsizetype a, const FleetMarkerStamp &b) const
        {
            return paintsBefore(stamps[a], b);
        }
        bool operator()(const FleetMarkerStamp &a, qsizetype b) const
        {
            return paintsBefore(a, stamps[b]);
        }
    };

    // Look-alikes side by side, each group in frame order.
    void group()
    {
        if (m_grouped)
            return;
        m_grouped = true;
        m_sorted.reserve(size_t(m_stamps.size()));
        for (qsizetype index = 0; index < m_stamps.size(); ++index) {
            if (paintsSomewhere(m_stamps[index]))
                m_sorted.push_back(index);
        }
        std::stable_sort(m_sorted.begin(), m_sorted.end(), [this](qsizetype a, qsizetype b) {
            return paintsBefore(m_stamps[a], m_stamps[b]);
        });
        m_firstFree.resize(m_sorted.size());
        std::iota(m_firstFree.begin(), m_firstFree.end(), size_t(0));
    }

    const QList<FleetMarkerStamp> &m_stamps;
    std::vector<bool> m_taken;
    bool m_grouped = false;
    std::vector<qsizetype> m_sorted;
    // For the first place of each group in `m_sorted`: no look-alike of
    // the group before this place is unmatched.
    std::vector<size_t> m_firstFree;
};

} // namespace

QList<QRect> fleetMarkerDamage(const QList<FleetMarkerStamp> &before,
                               const QList<FleetMarkerStamp> &after)
{
    StampIndex index(before);
    QList<QRect> damage;
    // The markers that stay untouched keep their order: each one's place in
    // the earlier frame comes after the last one kept. A marker that breaks
    // the order is damage, so that it is painted again in its new order.
    qsizetype lastKept = -1;
    for (const FleetMarkerStamp &stamp : after) {
        // Mostly a marker is the one after the last kept: then that is its
        // first look-alike after it, found without a search.
        const qsizetype next = lastKept + 1;
        const qsizetype match = next < before.size() && before[next].paintsLike(stamp)
            ? index.mark(next)
            : index.take(stamp, lastKept);
        if (match < 0 || match < lastKept) {
            damage.append(stamp.bounds);
            continue;
        }
        lastKept = match;
    }
    for (qsizetype place = 0; place < before.size(); ++place) {
        if (!index.taken(place))
            damage.append(before[place].bounds);
    }
    return damage;
}

QRegion fleetMarkerDamageRegion(const QList<QRect> &damage, const QRect &view, int cell)
{
    if (view.isEmpty() || cell <= 0)
        return {};
    const int columns = (view.width() + cell - 1) / cell;
    const int rows = (view.height() + cell - 1) / cell;
    std::vector<char> cells(size_t(columns) * size_t(rows), 0);
    qsizetype damaged = 0;
    for (const QRect &rect : damage) {
        const QRect inside = rect.intersected(view).translated(-view.topLeft());
        if (inside.isEmpty())
            continue;
        for (int row = inside.top() / cell; row <= inside.bottom() / cell; ++row) {
            for (int column = inside.left() / cell; column <= inside.right() / cell; ++column) {
                char &bit = cells[size_t(row) * size_t(columns) + size_t(column)];
                damaged += bit ? 0 : 1;
                bit = 1;
            }
        }
    }
    if (damaged == 0)
        return {};
    if (double(damaged) > kWholeViewShare * double(columns) * double(rows))
        return QRegion(view);
    // Runs of damaged cells, one band per row of the grid; a band that
    // repeats the one above it grows that band instead.
    QList<QRect> rects;
    qsizetype bandStart = 0;
    qsizetype bandSize = 0;
    for (int row = 0; row < rows; ++row) {
        QList<QRect> band;
        const int top = view.top() + row * cell;
        const int height = std::min(cell, view.bottom() + 1 - top);
        for (int column = 0; column < columns;) {
            if (!cells[size_t(row) * size_t(columns) + size_t(column)]) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < columns && cells[size_t(row) * size_t(columns) + size_t(column)])
                ++column;
            const int left = view.left() + first * cell;
            const int right = std::min(view.left() + column * cell, view.right() + 1);
            band.append(QRect(left, top, right - left, height));
        }
        const bool repeats = !band.isEmpty() && band.size() == bandSize
            && rects[bandStart].bottom() + 1 == top
            && std::equal(band.cbegin(), band.cend(), rects.cbegin() + bandStart,
                          [](const QRect &mine, const QRect &above) {
                              return mine.left() == above.left() && mine.right() == above.right();
                          });
        if (repeats) {
            for (qsizetype index = bandStart; index < rects.size(); ++index)
                rects[index].setBottom(top + height - 1);
            continue;
        }
        bandStart = rects.size();
        bandSize = band.size();
        rects.append(band);
    }
    QRegion region;
    region.setRects(rects.constData(), int(rects.size()));
    return region;
}
