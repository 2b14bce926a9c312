#include "app/live_map/canvas/fleet_marker_damage.h"

#include <QHashFunctions>

#include <algorithm>
#include <vector>

namespace {

// Above this share of grid cells damaged, the whole view is repainted.
constexpr double kWholeViewShare = 0.6;

size_t stampHash(const FleetMarkerStamp &stamp)
{
    return qHashMulti(0, stamp.point.x(), stamp.point.y(), stamp.body, stamp.label, stamp.arrow);
}

// The markers of a frame sorted by their hash, so that a marker of the next
// frame finds its look-alikes by a binary search; each is matched once.
class StampIndex
{
public:
    explicit StampIndex(const QList<FleetMarkerStamp> &stamps)
        : m_stamps(stamps)
        , m_taken(size_t(stamps.size()), false)
    {
        m_sorted.reserve(size_t(stamps.size()));
        for (qsizetype index = 0; index < stamps.size(); ++index)
            m_sorted.emplace_back(stampHash(stamps[index]), index);
        std::sort(m_sorted.begin(), m_sorted.end());
    }

    // The first look-alike of `stamp` not matched yet that comes after
    // `after`, else the first one not matched yet, else -1.
    qsizetype take(const FleetMarkerStamp &stamp, qsizetype after)
    {
        const size_t hash = stampHash(stamp);
        auto entry = std::lower_bound(m_sorted.cbegin(), m_sorted.cend(),
                                      std::pair<size_t, qsizetype>(hash, -1));
        qsizetype fallback = -1;
        for (; entry != m_sorted.cend() && entry->first == hash; ++entry) {
            const qsizetype index = entry->second;
            if (m_taken[size_t(index)] || !m_stamps[index].paintsLike(stamp))
                continue;
            if (index > after)
                return mark(index);
            if (fallback < 0)
                fallback = index;
        }
        return fallback < 0 ? -1 : mark(fallback);
    }

    bool taken(qsizetype index) const { return m_taken[size_t(index)]; }

private:
    qsizetype mark(qsizetype index)
    {
        m_taken[size_t(index)] = true;
        return index;
    }

    const QList<FleetMarkerStamp> &m_stamps;
    std::vector<std::pair<size_t, qsizetype>> m_sorted;
    std::vector<bool> m_taken;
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
        const qsizetype match = index.take(stamp, lastKept);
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
