/*
 * Turns one set of inputs into the lines, circles and markers of the overlay layers, and paints
 * the lines. setInputs rebuilds the layers together with two tables keyed by marker id, one of
 * tooltips and one of camera points. When itemAt gives an id for a tap, tooltipFor, geofenceFor
 * and fitPointFor look it up in that state. Geofence, stop and site ids carry list positions, so
 * an id has meaning only until the next setInputs.
 */
#include "app/live_map/canvas/map_overlay_layers.h"

#include "app/widgets/cv_icon.h"
#include "toolkit/map/map_transform.h"

#include <QJsonValue>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double kLineTolerance = 0.3;
// Keeps the ends made by cutting out of sight: the widest line, the trail with its border, is 4 +
// 2 * 1 = 6 px, so its round cap reaches 3 px past a cut.
constexpr double kLineCullMargin = 10;
const QColor kTrailColour = QColor::fromRgba(0xFF00C9E8);
const QColor kPlaceColour = QColor::fromRgba(0xFFFFCF56);
const QColor kSiteColour = QColor(0x51, 0x2D, 0xA8);
const QColor kOwnLocationColour = QColor(0x1E, 0x88, 0xE5);
const QColor kDrawingColour = QColor(0xFB, 0x8C, 0x00);

MapSprite iconSprite(const QString &icon, const QColor &colour, double box, double glyph,
                     QPointF anchor)
{
    // The lambda copies its values, since references to these parameters would dangle if the
    // sprite draws after this call has returned.
    return MapSprite(QSizeF(box, box), anchor,
                     [icon, colour, glyph](QPainter &painter, const QSizeF &size) {
                         paintCVIcon(painter, QRectF(QPointF(), size), icon, colour, glyph);
                     });
}

MapSprite centredIcon(const QString &icon, const QColor &colour, double box, double glyph)
{
    return iconSprite(icon, colour, box, glyph, QPointF(box / 2, box / 2));
}

MapSprite ownLocationSprite()
{
    return MapSprite(QSizeF(34, 34), QPointF(17, 17), [](QPainter &painter, const QSizeF &) {
        painter.setPen(Qt::NoPen);
        // The shadow is four faint discs one pixel below the dot's centre, with radii 17 down to
        // 14. They overlap, so it is darkest next to the dot and fades outwards.
        for (int ring = 4; ring >= 1; --ring) {
            painter.setBrush(QColor(0, 0, 0, 14));
            painter.drawEllipse(QPointF(17, 18), 13 + ring, 13 + ring);
        }
        // Radius 13 under the blue disc of radius 10 leaves a white border of 3 px.
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(17, 17), 13, 13);
        painter.setBrush(kOwnLocationColour);
        painter.drawEllipse(QPointF(17, 17), 10, 10);
    });
}

MapSprite stopSprite(const QColor &colour, const QString &seq)
{
    return MapSprite(QSizeF(36, 36), QPointF(18, 18),
                     [colour, seq](QPainter &painter, const QSizeF &) {
                         // A pen is centred on the outline, so the 2 px border reaches 1 px
                         // outside the ellipse. Insetting the ellipse by 1 px makes the border end
                         // exactly at the 36 px box.
                         painter.setPen(QPen(Qt::white, 2));
                         painter.setBrush(colour);
                         painter.drawEllipse(QRectF(1, 1, 34, 34));
                         QFont font;
                         font.setPixelSize(13);
                         font.setBold(true);
                         painter.setFont(font);
                         painter.setPen(Qt::white);
                         painter.drawText(QRectF(0, 0, 36, 36), Qt::AlignCenter, seq);
                     });
}

// A JSON value as the text a tooltip shows: text as it is, numbers in
// their shortest form, anything else empty.
QString jsonText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // At most six significant digits and no trailing zeros: 3.0 gives "3" and 2.50 gives "2.5".
    if (value.isDouble())
        return QString::number(value.toDouble());
    // Booleans are written out too; null, arrays, objects and missing keys fall through to the
    // empty text.
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    return {};
}

} // namespace

std::optional<LatLng> mapJsonPoint(const QJsonObject &json)
{
    // A missing key reads as an undefined value, which fails isDouble just as a number sent as
    // text does, so both give no point.
    const QJsonValue lat = json.value(u"lat"_s);
    const QJsonValue lng = json.value(u"lng"_s);
    if (!lat.isDouble() || !lng.isDouble())
        return std::nullopt;
    const double latitude = lat.toDouble();
    const double longitude = lng.toDouble();
    // The limits themselves pass, so latitude 90 and longitude 180 are valid. Only the exact pair
    // 0, 0 counts as no position; a point on the equator with another longitude is kept.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90
        || std::abs(longitude) > 180 || (latitude == 0 && longitude == 0))
        return std::nullopt;
    return LatLng {latitude, longitude};
}

void SimplifiedLineOverlay::paint(QPainter &painter, const MapTransform &transform) const
{
    const QRectF viewport = transform.paintArea(kLineCullMargin);
    const TrailProjection project = [&](const LatLng &point) { return transform.toView(point); };
    for (const Line &line : m_lines) {
        QList<RecentTrailSegment> segments;
        // A segment of one point has no line to draw, so it is left out before the cutting pass.
        for (const RecentTrailSegment &segment : line.segments) {
            if (segment.size() >= 2)
                segments.append(segment);
        }
        const QList<QPolygonF> polylines
            = recentTrailPolylines(segments, project, viewport, kLineTolerance);
        // The borders of the whole line go down before its colour, so that where segments meet or
        // cross, one's border does not cover another's colour. Width 4 with border 1 is stroked 6
        // wide, leaving 1 px visible on each side.
        if (line.borderWidth > 0) {
            painter.setPen(QPen(line.border, line.width + 2 * line.borderWidth, Qt::SolidLine,
                                Qt::RoundCap, Qt::RoundJoin));
            for (const QPolygonF &polyline : polylines)
                painter.drawPolyline(polyline);
        }
        QPen pen(line.colour, line.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        if (!line.dashes.isEmpty()) {
            // Qt measures dashes in pen widths.
            QList<qreal> pattern;
            for (double length : line.dashes)
                pattern.append(length / line.width);
            pen.setDashPattern(pattern);
        }
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        for (const QPolygonF &polyline : polylines)
            painter.drawPolyline(polyline);
    }
}

QString PassableMarkerLayer::itemAt(const QPointF &viewPoint, const MapTransform &transform) const
{
    // An empty id means nothing was hit, so the tap is not taken by this layer.
    return m_passable ? QString() : MarkerLayer::itemAt(viewPoint, transform);
}

MapOverlayLayers::MapOverlayLayers() = default;

void MapOverlayLayers::setPassable(bool passable)
{
    // Only the two marker layers need the switch, as the circles ignore taps at any time.
    m_place.setPassable(passable);
    m_points.setPassable(passable);
}

QList<const MapOverlay *> MapOverlayLayers::overlays() const
{
    // These point at this object's own members: they stay valid while it lives, and setInputs
    // changes what they draw without changing the pointers.
    return {&m_trail, &m_place, &m_circles, &m_routes, &m_points};
}

void MapOverlayLayers::setInputs(const MapOverlayInputs &inputs)
{
    // Kept as a copy because geofenceFor returns pointers into it, which the next call makes
    // invalid.
    m_inputs = inputs;
    // Both tables are emptied before the early return below, so that ids from the previous inputs
    // find nothing, even while the overlays are hidden.
    m_tooltips.clear();
    m_fitPoints.clear();

    QList<SimplifiedLineOverlay::Line> trail;
    // The trail is set before the hidden test, which is why it stays on the map when the other
    // overlays go. A window of 0 gives an empty list, which removes the previous trail.
    if (inputs.recentWindowMinutes >= 1 && !inputs.trail.isEmpty())
        trail.append({inputs.trail, kTrailColour, 4, QColor(0, 0, 0, 138), 1, {}});
    m_trail.setLines(trail);

    QList<SimplifiedLineOverlay::Line> routes;
    QList<MapCircle> circles;
    QList<MapMarker> points;
    // Each layer keeps what it was last given, so the other four must be emptied here before
    // returning.
    if (inputs.hidden) {
        m_place.setMarkers({});
        m_routes.setLines({});
        m_circles.setCircles({});
        m_points.setMarkers({});
        return;
    }
    QList<MapMarker> place;
    // The anchor is centred across the 44 px box and about 40.3 px down it, so the pin stands
    // above its point rather than over it.
    if (inputs.place) {
        place.append({u"place"_s, inputs.place->point,
                      iconSprite(u"place"_s, kPlaceColour, 44, 44, QPointF(22, 40.3046875))});
        m_tooltips.insert(u"place"_s, inputs.place->label);
    }
    m_place.setMarkers(place);
    if (inputs.geofencesOn) {
        QColor fill = inputs.accent;
        fill.setAlphaF(0.12);
        // The circles carry the geofence's own id, while the button markers below use its list
        // position. Taps only ever report the latter.
        for (const MapOverlayGeofence &geofence : inputs.geofences)
            circles.append(
                {geofence.id, geofence.centre, geofence.radiusMetres, fill, inputs.accent, 2});
    }
    if (inputs.deliveriesOn) {
        for (const MapOverlayDeliveryGroup &group : inputs.deliveries) {
            // A line needs two points. The group's stops are still added below, as they don't
            // depend on the route.
            if (group.route.size() < 2)
                continue;
            QColor colour = group.colour;
            colour.setAlphaF(0.8);
            routes.append({{group.route},
                           colour,
                           3,
                           {},
                           0,
                           group.followsRoads ? QList<double>() : QList<double> {8, 6}});
        }
    }
    m_routes.setLines(routes);
    m_circles.setCircles(circles);

    const bool anySwitch = inputs.geofencesOn || inputs.deliveriesOn || inputs.sitesOn;
    if (inputs.ownLocation || inputs.drawingCentre || anySwitch) {
        if (inputs.ownLocation) {
            points.append({u"own-location"_s, *inputs.ownLocation, ownLocationSprite()});
            m_tooltips.insert(u"own-location"_s, u"Your location"_s);
        }
        if (inputs.drawingCentre)
            points.append({u"drawing-centre"_s, *inputs.drawingCentre,
                           centredIcon(u"add_location"_s, kDrawingColour, 40, 40)});
        if (inputs.geofencesOn) {
            // One sprite serves all the geofences because they look alike; stops each get their
            // own, since colour and number differ.
            const MapSprite radar = centredIcon(u"radar"_s, inputs.accent, 38, 24);
            for (qsizetype index = 0; index < inputs.geofences.size(); ++index) {
                const MapOverlayGeofence &geofence = inputs.geofences[index];
                // geofenceFor turns this position back into the geofence, so the marker id and its
                // parsing must change together.
                const QString id = u"geofence:"_s + QString::number(index);
                points.append({id, geofence.centre, radar});
                // The radius is rounded to whole metres: 149.6 shows as "150 m".
                m_tooltips.insert(id,
                                  geofence.name + u" · "_s
                                      + QString::number(std::llround(geofence.radiusMetres))
                                      + u" m"_s);
            }
        }
        if (inputs.deliveriesOn) {
            for (qsizetype group = 0; group < inputs.deliveries.size(); ++group) {
                const MapOverlayDeliveryGroup &delivery = inputs.deliveries[group];
                for (qsizetype index = 0; index < delivery.stops.size(); ++index) {
                    const QJsonObject &stop = delivery.stops[index];
                    const std::optional<LatLng> point = mapJsonPoint(stop);
                    // A stop without a usable point is skipped but still uses up its index: if the
                    // second of three is bad, the ids are "stop:0:0" and "stop:0:2", which match
                    // the positions in the input list.
                    if (!point)
                        continue;
                    const QString id
                        = u"stop:"_s + QString::number(group) + u':' + QString::number(index);
                    points.append(
                        {id, *point, stopSprite(delivery.colour, jsonText(stop.value(u"seq"_s)))});
                    QString tooltip = delivery.label + u'\n' + jsonText(stop.value(u"label"_s));
                    if (stop.contains(u"eta"_s))
                        tooltip += u" · "_s + jsonText(stop.value(u"eta"_s));
                    m_tooltips.insert(id, tooltip);
                    // Only stops and sites are entered here, so fitPointFor gives nothing for the
                    // other markers.
                    m_fitPoints.insert(id, *point);
                }
            }
        }
        if (inputs.sitesOn) {
            const MapSprite building = centredIcon(u"business"_s, kSiteColour, 36, 24);
            for (qsizetype index = 0; index < inputs.sites.size(); ++index) {
                const QJsonObject &site = inputs.sites[index];
                const std::optional<LatLng> point = mapJsonPoint(site);
                if (!point)
                    continue;
                const QString id = u"site:"_s + QString::number(index);
                points.append({id, *point, building});
                m_tooltips.insert(id,
                                  jsonText(site.value(u"site_name"_s)) + u'\n'
                                      + jsonText(site.value(u"customer"_s)) + u" · "_s
                                      + jsonText(site.value(u"on_hire"_s)) + u" on hire"_s);
                m_fitPoints.insert(id, *point);
            }
        }
    }
    // Reached with an empty list when everything is switched off, which clears the markers of the
    // previous inputs.
    m_points.setMarkers(points);
}

QString MapOverlayLayers::tooltipFor(const QString &id) const
{
    return m_tooltips.value(id);
}

const MapOverlayGeofence *MapOverlayLayers::geofenceFor(const QString &id) const
{
    if (!id.startsWith(u"geofence:"_s))
        return nullptr;
    bool ok = false;
    // 9 is the length of "geofence:", so "geofence:2" gives 2. Text that is not a number, or a
    // position past the end of the list, gives null.
    const qsizetype index = id.mid(9).toLongLong(&ok);
    if (!ok || index < 0 || index >= m_inputs.geofences.size())
        return nullptr;
    return &m_inputs.geofences[index];
}

std::optional<LatLng> MapOverlayLayers::fitPointFor(const QString &id) const
{
    // Looked up with find rather than value, so that an unknown id gives no point instead of a
    // default one.
    const auto found = m_fitPoints.constFind(id);
    if (found == m_fitPoints.constEnd())
        return std::nullopt;
    return *found;
}
