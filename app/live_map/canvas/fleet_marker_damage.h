#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRegion>

// One marker as the fleet marker layer paints it: the pictures of its
// sprites, the view point they are placed at and the view pixels they may
// touch.
struct FleetMarkerStamp
{
    QPointF point;
    const void *body = nullptr;
    const void *label = nullptr;
    const void *arrow = nullptr;
    QRect bounds;

    // The same pictures at the same point paint the same pixels.
    bool paintsLike(const FleetMarkerStamp &other) const
    {
        return point == other.point && body == other.body && label == other.label
            && arrow == other.arrow;
    }
};

// Where a frame of `after` differs from a frame of `before`, both painted in
// list order (later over earlier) over the same map: the bounds of every
// marker that appeared, went, changed, or changed its order among the
// markers that stayed. Elsewhere the same markers paint the same pixels in
// the same order.
QList<QRect> fleetMarkerDamage(const QList<FleetMarkerStamp> &before,
                               const QList<FleetMarkerStamp> &after);

// `damage` within `view`, grown to whole cells of a `cell`-pixel grid so that
// a repaint clips to a few dozen rectangles rather than thousands. The
// whole view when the damage covers most of it: a plain rectangle then
// paints faster than a ragged region.
QRegion fleetMarkerDamageRegion(const QList<QRect> &damage, const QRect &view, int cell = 32);
