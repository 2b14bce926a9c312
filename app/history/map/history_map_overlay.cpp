/*
 * Paints the history's layers over the basemap and finds the marker under a point. The route and
 * dots come from the model in world pixels at a whole zoom level and are scaled to the camera's
 * zoom, while everything else comes from the scene in coordinates and goes through the transform.
 * Hit tests walk the markers against the painting order, so that the topmost one answers. A change
 * to the layer order in paint therefore needs the same change in itemAt and tooltipAt.
 */
#include "app/history/map/history_map_overlay.h"

#include "app/widgets/cv_icon.h"
#include "toolkit/map/map_transform.h"
#include "toolkit/map/web_mercator.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QColor kDotFill = QColor::fromRgba(0xFF00A2FF);
const QColor kDotBorder = QColor::fromRgba(0xFF203749);
const QColor kPinColour = QColor::fromRgba(0xFFFFD700);
const QColor kRefuelColour = QColor::fromRgba(0xFF28A745);

MapSprite disc(const QColor &colour, double diameter, const QString &icon, double iconSize)
{
    return MapSprite(QSizeF(diameter, diameter), QPointF(diameter / 2, diameter / 2),
                     [colour, diameter, icon, iconSize](QPainter &painter, const QSizeF &) {
                         painter.setRenderHint(QPainter::Antialiasing);
                         painter.setPen(QPen(Qt::white, 2));
                         painter.setBrush(colour);
                         // The 2 px pen is centred on the outline, so the inset of 1 keeps the
                         // white ring inside the sprite. A diameter of 36 gives an ellipse of 34
                         // whose ring reaches the edge.
                         painter.drawEllipse(QRectF(1, 1, diameter - 2, diameter - 2));
                         const double offset = (diameter - iconSize) / 2;
                         paintCVIcon(painter, QRectF(offset, offset, iconSize, iconSize), icon,
                                     Qt::white, iconSize);
                     });
}

MapSprite pin()
{
    // The icon's tip sits at the bottom middle of its square.
    return MapSprite(QSizeF(44, 44), QPointF(22, 42), [](QPainter &painter, const QSizeF &) {
        painter.setRenderHint(QPainter::Antialiasing);
        // The translucent black copy goes down first, so that the coloured pin covers all but its
        // rim.
        paintCVIcon(painter, QRectF(1, 1, 42, 42), QStringLiteral("location_on"),
                    QColor(0, 0, 0, 70), 44);
        paintCVIcon(painter, QRectF(0, 0, 44, 44), QStringLiteral("location_on"), kPinColour, 44);
    });
}

MapSprite peakSprite(const QColor &colour)
{
    // One sprite per distinct colour, kept for the life of the program, since both painting and
    // hit testing ask for it for each peak.
    static QHash<QRgb, MapSprite> sprites;
    auto found = sprites.find(colour.rgba());
    if (found == sprites.end())
        found = sprites.insert(colour.rgba(), disc(colour, 36, QStringLiteral("speed"), 21));
    return *found;
}

} // namespace

HistoryMapOverlay::HistoryMapOverlay()
    : m_activeDot(MapSprite::dot(kDotFill, kDotBorder, 6, 1))
    , m_idleDot(MapSprite::dot(Qt::white, kDotBorder, 6, 1))
    , m_first(disc(QColor::fromRgba(0xFF1E8449), 30, QStringLiteral("trip_origin"), 18))
    , m_last(disc(QColor::fromRgba(0xFFC0392B), 30, QStringLiteral("flag"), 18))
    , m_pin(pin())
    , m_refuel(disc(kRefuelColour, 36, QStringLiteral("local_gas_station"), 20))
{ }

void HistoryMapOverlay::setModel(const HistoryMapModel *model)
{
    // The model is not owned: it must outlive the overlay or be replaced here first. Null is
    // allowed and leaves out routes and dots.
    m_model = model;
}

void HistoryMapOverlay::paint(QPainter &painter, const MapTransform &transform) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ratio = MapSprite::devicePixelRatioOf(painter);
    paintRoutes(painter, transform);
    // Painted this early so that speeding lines and markers cover it, although it shares its
    // sprite with the selected position, which comes later.
    if (m_scene.highlighted)
        m_pin.paint(painter, transform.toView(*m_scene.highlighted), ratio);
    for (const HistoryMapScene::Line &line : m_scene.speedingLines) {
        if (line.points.size() < 2)
            continue;
        painter.setPen(
            QPen(line.colour, kSpeedingWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(transform.toView(line.points));
    }
    // Speeding-only mode drops dots, endpoints, the position pin and refuels. Routes, the
    // highlighted pin and the speeding layers remain.
    if (!m_scene.speedingOnly) {
        if (m_scene.dots)
            paintDots(painter, transform);
        if (m_scene.first)
            m_first.paint(painter, transform.toView(*m_scene.first), ratio);
        if (m_scene.last)
            m_last.paint(painter, transform.toView(*m_scene.last), ratio);
        if (m_scene.selected)
            m_pin.paint(painter, transform.toView(*m_scene.selected), ratio);
    }
    // Peaks are painted apart from the blocks around them because they show in both modes, above
    // the endpoints and below the refuels.
    for (const HistoryMapScene::Marker &peak : m_scene.peaks)
        peakSprite(peak.colour).paint(painter, transform.toView(peak.point), ratio);
    if (!m_scene.speedingOnly) {
        for (const HistoryMapScene::Marker &refuel : m_scene.refuels)
            m_refuel.paint(painter, transform.toView(refuel.point), ratio);
    }
}

void HistoryMapOverlay::paintRoutes(QPainter &painter, const MapTransform &transform) const
{
    if (!m_model || m_model->routeLines().isEmpty())
        return;
    const double zoom = transform.camera().zoom;
    // Paths exist only for whole levels. A zoom of 12.4 uses level 12 enlarged by about 1.32, and
    // 12.6 uses level 13 reduced to about 0.76, so panning and small zoom steps reuse the same
    // cached paths.
    const int level = int(std::clamp(std::round(zoom), 0.0, 24.0));
    const QList<QPolygonF> &paths = m_model->routePaths(level);
    const double scale = std::exp2(zoom - level);
    const QRectF visible = transform.paintArea(kRouteWidth).translated(transform.origin());
    // The visible area is in world pixels at the camera's zoom, whereas the paths are in those of
    // the level, hence the division.
    const QRectF visibleAtLevel(visible.topLeft() / scale, visible.size() / scale);
    painter.save();
    // Translation has to come before scaling: the painter then maps a path point to point * scale
    // - origin, the same formula paintDots uses.
    painter.translate(-transform.origin());
    painter.scale(scale, scale);
    painter.setBrush(Qt::NoBrush);
    const QList<HistoryRouteLine> &lines = m_model->routeLines();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QPolygonF &path = paths[i];
        if (path.size() < 2 || !path.boundingRect().intersects(visibleAtLevel))
            continue;
        QPen pen(lines[i].colour, kRouteWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // A cosmetic pen ignores the painter's scale, so the line keeps its width between zoom
        // levels.
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawPolyline(path);
    }
    painter.restore();
}

void HistoryMapOverlay::paintDots(QPainter &painter, const MapTransform &transform) const
{
    if (!m_model)
        return;
    const double zoom = transform.camera().zoom;
    // The same rounding as for the routes, so that dots and lines are enlarged alike and stay on
    // each other.
    const int level = int(std::clamp(std::round(zoom), 0.0, 24.0));
    const double scale = std::exp2(zoom - level);
    const QPointF origin = transform.origin();
    const QRectF area = transform.paintArea(4);
    const qreal ratio = MapSprite::devicePixelRatioOf(painter);
    for (const HistoryMapDot &dot : m_model->dots(level)) {
        // Scaled by hand rather than through the painter, so that the sprites keep their size.
        const QPointF point = dot.world * scale - origin;
        if (area.contains(point))
            (dot.active ? m_activeDot : m_idleDot).paint(painter, point, ratio);
    }
}

QString HistoryMapOverlay::itemAt(const QPointF &viewPoint, const MapTransform &transform) const
{
    // Tests the sprite's rectangle, not its disc, with 2 px of slack on each side, so its corners
    // count as well.
    const auto hit = [&](const MapSprite &sprite, const LatLng &point) {
        return sprite.rectAt(transform.toView(point)).adjusted(-2, -2, 2, 2).contains(viewPoint);
    };
    if (!m_scene.speedingOnly) {
        // Counts down because later markers are painted over earlier ones; refuels go before peaks
        // for the same reason. The place in the answer holds only until the next scene is set.
        for (qsizetype i = m_scene.refuels.size() - 1; i >= 0; --i) {
            if (hit(m_refuel, m_scene.refuels[i].point))
                return QStringLiteral("refuel:") + QString::number(i);
        }
    }
    for (qsizetype i = m_scene.peaks.size() - 1; i >= 0; --i) {
        if (hit(peakSprite(m_scene.peaks[i].colour), m_scene.peaks[i].point))
            return QStringLiteral("peak:") + QString::number(i);
    }
    return {};
}

QString HistoryMapOverlay::tooltipAt(const QPointF &viewPoint, const MapTransform &transform) const
{
    const QString item = itemAt(viewPoint, transform);
    // With no item this is 0, but neither prefix matches then, so the place is not used.
    const int place = item.section(QLatin1Char(':'), 1).toInt();
    if (item.startsWith(QLatin1String("refuel:")))
        return m_scene.refuels[place].tooltip;
    if (item.startsWith(QLatin1String("peak:")))
        return m_scene.peaks[place].tooltip;
    const auto near = [&](const std::optional<LatLng> &point, const MapSprite &sprite) {
        return point && sprite.rectAt(transform.toView(*point)).contains(viewPoint);
    };
    // The last location is asked before the first because it is painted over it. When both lie on
    // one spot, the tooltip names the marker in view.
    if (!m_scene.speedingOnly && near(m_scene.last, m_last))
        return QStringLiteral("Last location");
    if (!m_scene.speedingOnly && near(m_scene.first, m_first))
        return QStringLiteral("First location");
    if (near(m_scene.highlighted, m_pin))
        return m_scene.highlightedLabel;
    return {};
}
