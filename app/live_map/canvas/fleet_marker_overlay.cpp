/*
 * Turns a plan's markers into placed sprites and paints them, hit-tests them and describes them
 * for damage tracking. setMarkers() projects each marker once and has draw() pick its sprites into
 * m_drawn, which runs index for index beside m_markers. paint(), stamps() and boxAt() then need
 * only m_drawn and the current transform, so moving the camera picks no sprites again. Sprites are
 * carried from one plan to the next through m_lastDrawn, and a blink redraws just the indexes in
 * m_blinking.
 */
#include "app/live_map/canvas/fleet_marker_overlay.h"

#include "toolkit/map/map_transform.h"
#include "toolkit/map/web_mercator.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The widest marker box beyond the view's edges.
constexpr double kPaintMargin = 70;

} // namespace

// Markers must come in ascending order of their first place, or the single walk through the last
// plan misses matches. Last firsts 0, 3, 7 against new firsts 0, 5, 7: 0 matches, 5 skips 3 and
// stops at 7 without a match, then 7 matches. A miss costs only the takeover, since draw() then
// picks the sprites without it.
void FleetMarkerOverlay::setMarkers(QList<FleetMarker> markers, const FleetMarkerOptions &options,
                                    bool flashOn, const QColor &labelInk)
{
    m_markers = std::move(markers);
    m_options = options;
    m_labelInk = labelInk;
    // After the swap m_drawn holds entries from two plans ago. Their storage is reused, so every
    // field of a kept entry has to be written again below.
    std::swap(m_drawn, m_lastDrawn);
    m_drawn.resize(m_markers.size());
    m_blinking.clear();
    // Plans give their markers by first place: the last plan's are met
    // in one walk beside them.
    qsizetype last = 0;
    for (qsizetype index = 0; index < m_markers.size(); ++index) {
        const FleetMarker &marker = m_markers[index];
        const qsizetype first = marker.members.isEmpty() ? -1 : marker.members.first();
        while (last < m_lastDrawn.size() && m_lastDrawn[last].first < first)
            ++last;
        Drawn *lastDrawn = nullptr;
        // Stepping past the match hands each old entry to one marker at most, which matters
        // because draw() swaps sprites out of it.
        if (last < m_lastDrawn.size() && m_lastDrawn[last].first == first)
            lastDrawn = &m_lastDrawn[last++];
        const bool blinks = std::any_of(
            marker.colours.cbegin(), marker.colours.cend(),
            [](const MapColourNameCount &colour) { return mapColourNameFlashes(colour.name); });
        if (blinks)
            m_blinking.append(index);
        // Kept at zoom 0, so the point holds for any camera and is mapped to the view at each use.
        m_drawn[index].world = WebMercator::project(marker.position, 0);
        m_drawn[index].box = marker.boxSize(options.arrows);
        m_drawn[index].first = first;
        // A marker that does not blink is drawn once with the phase on.
        draw(index, blinks ? flashOn : true, lastDrawn);
    }
}

void FleetMarkerOverlay::setFlashOn(bool flashOn)
{
    // No last entry is passed here: show() compares with what the slot itself holds, and a marker
    // whose picture stays the same is left alone.
    for (qsizetype index : std::as_const(m_blinking))
        draw(index, flashOn);
}

void FleetMarkerOverlay::releaseList()
{
    // Only the list is dropped. The members keep their places in it, so the list given back must
    // hold the same assets at those places.
    for (FleetMarker &marker : m_markers)
        marker.list = {};
}

void FleetMarkerOverlay::rebindList(const QList<LiveMapAsset> &list)
{
    for (FleetMarker &marker : m_markers)
        marker.list = list;
}

void FleetMarkerOverlay::draw(qsizetype index, bool flashOn, Drawn *last)
{
    const FleetMarker &marker = m_markers[index];
    const QVarLengthArray<MapColourNameCount, 1> &colours = marker.colours;
    Drawn &drawn = m_drawn[index];
    if (marker.isCluster()) {
        mapClusterLook(std::span<const MapColourNameCount>(colours.cbegin(), colours.cend()),
                       flashOn, m_look);
        // Recorded whether or not the picture is taken over, because the next plan compares
        // against it.
        drawn.cluster = ClusterSignature::of(m_look);
        if (last && !last->body.isNull() && drawn.cluster.sameAs(last->cluster))
            std::swap(drawn.body, last->body);
        else
            show(drawn.body, m_sprites.cluster(m_look, mapClusterMarkerSize(m_look.total)),
                 last ? &last->body : nullptr);
        // A cluster has no label or arrow. The slot may have served a single asset before, whose
        // label and arrow would otherwise still be painted.
        show(drawn.label, {}, last ? &last->label : nullptr);
        show(drawn.arrow, {}, last ? &last->arrow : nullptr);
        return;
    }
    // Clears a signature left by a cluster that used this slot. Otherwise a later cluster with
    // that look would take over this dot as its ring.
    drawn.cluster = {};
    const LiveMapAsset &asset = marker.first();
    show(drawn.body,
         m_sprites.dot(mapMarkerColour(colours.first().name, flashOn), marker.highlighted),
         last ? &last->body : nullptr);
    show(drawn.label,
         marker.showLabel
             ? m_sprites.label(mapAssetTitle(asset), m_labelInk, drawn.box.height() / 2)
             : MapSprite(),
         last ? &last->label : nullptr);
    // The heading is read only for an arrow: reading it means reading the
    // record, which lies elsewhere in memory.
    const std::optional<double> heading
        = marker.showArrow ? mapAssetArrowHeading(asset) : std::nullopt;
    // Whole degrees let close headings share a picture, and the remainder comes after rounding:
    // 359.6 rounds to 360 and becomes 0.
    show(drawn.arrow, heading ? m_sprites.arrow(int(std::lround(*heading)) % 360) : MapSprite(),
         last ? &last->arrow : nullptr);
}

FleetMarkerOverlay::ClusterSignature
FleetMarkerOverlay::ClusterSignature::of(const MapClusterLook &look)
{
    ClusterSignature made;
    // A look with more than eight slices keeps slices at -1, which sameAs() refuses, so its
    // picture is asked of m_sprites each time.
    if (look.slices.size() > kMaxSlices)
        return made;
    made.slices = int(look.slices.size());
    made.total = look.total;
    made.alerts = look.alerts;
    for (int slice = 0; slice < made.slices; ++slice) {
        made.colours[std::size_t(slice)] = look.slices[slice].colour.rgba();
        made.counts[std::size_t(slice)] = look.slices[slice].count;
    }
    return made;
}

bool FleetMarkerOverlay::ClusterSignature::sameAs(const ClusterSignature &other) const
{
    // Two entries without a signature both hold -1 and must not count as equal. Alerts matter only
    // as some or none: 2 and 5 compare equal, 0 and 1 do not.
    if (slices < 0 || slices != other.slices || total != other.total
        || (alerts > 0) != (other.alerts > 0))
        return false;
    const auto used = std::size_t(slices);
    return std::equal(colours.begin(), colours.begin() + used, other.colours.begin())
        && std::equal(counts.begin(), counts.begin() + used, other.counts.begin());
}

// After a swap the last plan's slot holds whatever this one held before, so it no longer tells
// what that plan drew.
void FleetMarkerOverlay::show(MapSprite &shown, const MapSprite &sprite, MapSprite *last)
{
    // Most markers of a frame show what they showed in the last, which
    // they take over: a copy would touch the shared counts of both
    // pictures, which a frame's painting has pushed out of the processor's
    // caches.
    if (last && last->picture() == sprite.picture())
        std::swap(shown, *last);
    else if (shown.picture() != sprite.picture())
        shown = sprite;
}

void FleetMarkerOverlay::paint(QPainter &painter, const MapTransform &transform) const
{
    // Points up to the margin outside the view stay in, since their sprites may reach into it.
    const QRectF area = transform.paintArea(kPaintMargin);
    const qreal ratio = MapSprite::devicePixelRatioOf(painter);
    const MapSprite::Target target = MapSprite::targetOf(painter);
    // Each marker's pixels are asked for while the one before is painted,
    // and the next marker's sprites a step before that.
    const Drawn *last = nullptr;
    QPointF lastPoint;
    for (qsizetype index = 0; index < m_drawn.size(); ++index) {
        if (index + 1 < m_drawn.size()) {
            const Drawn &next = m_drawn[index + 1];
            for (const MapSprite *sprite : {&next.label, &next.arrow, &next.body})
                sprite->prefetchShared();
        }
        const Drawn &drawn = m_drawn[index];
        const QPointF point = transform.worldToView(drawn.world);
        if (!area.contains(point))
            continue;
        for (const MapSprite *sprite : {&drawn.label, &drawn.arrow, &drawn.body})
            sprite->prefetch(target, point, ratio);
        // Painting runs one visible marker behind the prefetching, yet in list order: with A, B
        // and C, A is painted once B is prefetched, B once C is, and C after the loop.
        if (last)
            paintDrawn(painter, target, *last, lastPoint, ratio);
        last = &drawn;
        lastPoint = point;
    }
    if (last)
        paintDrawn(painter, target, *last, lastPoint, ratio);
}

void FleetMarkerOverlay::paintDrawn(QPainter &painter, const MapSprite::Target &target,
                                    const Drawn &drawn, const QPointF &point, qreal ratio)
{
    if (!drawn.label.isNull())
        drawn.label.paint(painter, target, point, ratio);
    if (!drawn.arrow.isNull())
        drawn.arrow.paint(painter, target, point, ratio);
    drawn.body.paint(painter, target, point, ratio);
}

QList<FleetMarkerStamp> FleetMarkerOverlay::stamps(const MapTransform &transform) const
{
    // The margin, the test and the order have to match those of paint(). A marker painted but not
    // listed here would change pixels that no damage covers.
    const QRectF area = transform.paintArea(kPaintMargin);
    QList<FleetMarkerStamp> stamps;
    stamps.reserve(m_drawn.size());
    for (const Drawn &drawn : m_drawn) {
        const QPointF point = transform.worldToView(drawn.world);
        if (!area.contains(point))
            continue;
        QRectF covered = drawn.body.rectAt(point);
        for (const MapSprite *sprite : {&drawn.label, &drawn.arrow}) {
            if (!sprite->isNull())
                covered |= sprite->rectAt(point);
        }
        // A pixel more on each side: sprites land on whole device pixels.
        stamps.append({point, drawn.body.picture(), drawn.label.picture(), drawn.arrow.picture(),
                       covered.adjusted(-1, -1, 1, 1).toAlignedRect()});
    }
    return stamps;
}

QRectF FleetMarkerOverlay::boxAt(qsizetype index, const MapTransform &transform) const
{
    const Drawn &drawn = m_drawn[index];
    const QPointF centre = transform.worldToView(drawn.world);
    // The box is centred on the marker's point: 40 by 40 at (100, 60) spans (80, 40) to (120, 80).
    return {centre - QPointF(drawn.box.width() / 2, drawn.box.height() / 2), drawn.box};
}

const FleetMarker *FleetMarkerOverlay::markerAt(const QPointF &viewPoint,
                                                const MapTransform &transform) const
{
    // Walks backwards because later markers are painted over earlier ones. The pointer returned
    // leads into m_markers and lasts only until the markers are replaced or taken.
    for (qsizetype index = m_drawn.size() - 1; index >= 0; --index) {
        if (boxAt(index, transform).contains(viewPoint))
            return &m_markers[index];
    }
    return nullptr;
}

const FleetMarker *FleetMarkerOverlay::markerWithKey(const QString &key) const
{
    for (const FleetMarker &marker : m_markers) {
        // The key tells clusters from single assets, so the key of a lone asset no longer matches
        // once that asset leads a cluster.
        if (marker.key() == key)
            return &marker;
    }
    return nullptr;
}

QString FleetMarkerOverlay::itemAt(const QPointF &viewPoint, const MapTransform &transform) const
{
    const FleetMarker *marker = markerAt(viewPoint, transform);
    return marker ? marker->key() : QString();
}
