#include "app/live_map/canvas/map_marker_sprites.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaxCached = 4096;
// Room around a dot or badge for its soft shadow.
constexpr double kShadowRoom = 5;
constexpr double kArrowBox = 44;
constexpr double kArrowSize = 16;
constexpr double kLabelMaxWidth = 120;
constexpr double kLabelPadX = 6;
constexpr double kLabelPadY = 2;
constexpr double kLabelPixelSize = 11;
constexpr double kBadgeSize = 12;
const QColor kLabelFill = QColor::fromRgba(0xB31B2430);
const QColor kBadgeFill = QColor::fromRgba(0xFFE53935);

template<class Key> void bound(QHash<Key, MapSprite> &cache)
{
    if (cache.size() >= kMaxCached)
        cache.clear();
}

qsizetype spriteBytes(const MapSprite &sprite)
{
    const QSizeF size = sprite.size();
    return qsizetype(std::ceil(size.width())) * qsizetype(std::ceil(size.height())) * 4;
}

// A soft shadow: rings of falling alpha around `shape`, cheap enough to draw
// once per sprite and close to a Gaussian at these sizes.
void paintSoftShadow(QPainter &painter, const QPainterPath &shape, const QPointF &offset,
                     double blur, double opacity)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    const int steps = std::max(1, int(std::ceil(blur)));
    for (int step = steps; step >= 1; --step) {
        QColor colour(0, 0, 0);
        colour.setAlphaF(opacity / steps * 0.9);
        painter.setPen(QPen(colour, step * 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(shape.translated(offset));
    }
    painter.setPen(Qt::NoPen);
    QColor core(0, 0, 0);
    core.setAlphaF(opacity);
    painter.setBrush(core);
    painter.drawPath(shape.translated(offset));
    painter.restore();
}

QFont labelFont()
{
    QFont font;
    font.setPixelSize(int(kLabelPixelSize));
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

const MapSprite *MapMarkerSprites::Budgeted::find(const QString &key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return nullptr;
    m_uses.splice(m_uses.begin(), m_uses, found->use);
    return &found->sprite;
}

const MapSprite &MapMarkerSprites::Budgeted::insert(const QString &key, MapSprite sprite)
{
    const qsizetype bytes = spriteBytes(sprite);
    while (!m_uses.empty() && m_bytes + bytes > m_budget) {
        const auto last = m_entries.find(m_uses.back());
        m_bytes -= last->bytes;
        m_entries.erase(last);
        m_uses.pop_back();
    }
    m_uses.push_front(key);
    m_bytes += bytes;
    return m_entries.insert(key, Entry {std::move(sprite), bytes, m_uses.begin()})->sprite;
}

MapMarkerSprites::MapMarkerSprites(qsizetype labelBudget, qsizetype clusterBudget)
    : m_labels(labelBudget)
    , m_clusters(clusterBudget)
    , m_clusterParts(std::make_shared<ClusterParts>())
{ }

const MapSprite &MapMarkerSprites::dot(const QColor &fill, bool highlighted)
{
    const quint64 key = (quint64(fill.rgba()) << 1) | (highlighted ? 1 : 0);
    if (auto found = m_dots.constFind(key); found != m_dots.constEnd())
        return *found;
    bound(m_dots);
    const double diameter = highlighted ? kMapAssetDotHighlightedSize : kMapAssetDotSize;
    const double border = highlighted ? 3 : 2;
    const double side = diameter + 2 * kShadowRoom;
    MapSprite sprite(QSizeF(side, side), QPointF(side / 2, side / 2),
                     [fill, diameter, border](QPainter &painter, const QSizeF &size) {
                         const QPointF centre(size.width() / 2, size.height() / 2);
                         QPainterPath disc;
                         disc.addEllipse(centre, diameter / 2, diameter / 2);
                         paintSoftShadow(painter, disc, {}, 4, 0.38 / 4);
                         painter.setPen(Qt::NoPen);
                         painter.setBrush(Qt::white);
                         painter.drawPath(disc);
                         painter.setBrush(fill);
                         const double inner = diameter / 2 - border;
                         // A faded fill must not let the white border show
                         // through as a solid disc.
                         painter.setCompositionMode(QPainter::CompositionMode_Source);
                         painter.drawEllipse(centre, inner, inner);
                     });
    return *m_dots.insert(key, sprite);
}

const MapSprite &MapMarkerSprites::label(const QString &text, const QColor &ink,
                                         double boxHalfHeight)
{
    const QString key
        = QString::number(ink.rgba(), 16) + u'|' + QString::number(boxHalfHeight) + u'|' + text;
    if (const MapSprite *found = m_labels.find(key))
        return *found;
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, kLabelMaxWidth - 2 * kLabelPadX);
    const double width = std::ceil(metrics.horizontalAdvance(shown)) + 2 * kLabelPadX;
    const double height = std::ceil(metrics.height()) + 2 * kLabelPadY;
    const double room = 3;
    MapSprite sprite(QSizeF(width + 2 * room, height + 2 * room + 1),
                     QPointF(width / 2 + room, room + boxHalfHeight),
                     [shown, font, ink, width, height, room](QPainter &painter, const QSizeF &) {
                         const QRectF box(room, room, width, height);
                         QPainterPath shape;
                         shape.addRoundedRect(box, 5, 5);
                         paintSoftShadow(painter, shape, QPointF(0, 1), 2, 0.26 / 3);
                         painter.setPen(QPen(QColor(255, 255, 255, 61), 1));
                         painter.setBrush(kLabelFill);
                         painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
                         painter.setFont(font);
                         painter.setPen(ink);
                         painter.drawText(box, Qt::AlignCenter, shown);
                     });
    return m_labels.insert(key, std::move(sprite));
}

const MapSprite &MapMarkerSprites::arrow(int degrees)
{
    if (auto found = m_arrows.constFind(degrees); found != m_arrows.constEnd())
        return *found;
    bound(m_arrows);
    MapSprite sprite(QSizeF(kArrowBox, kArrowBox), QPointF(kArrowBox / 2, kArrowBox / 2),
                     [degrees](QPainter &painter, const QSizeF &size) {
                         painter.translate(size.width() / 2, size.height() / 2);
                         painter.rotate(degrees);
                         painter.translate(-size.width() / 2, -size.height() / 2);
                         const QRectF glyph((size.width() - kArrowSize) / 2, 0, kArrowSize,
                                            kArrowSize);
                         paintCVIcon(painter, glyph.translated(0, 0.5), u"navigation"_s,
                                     QColor(0, 0, 0, 110), kArrowSize + 1);
                         paintCVIcon(painter, glyph, u"navigation"_s, Qt::white, kArrowSize);
                     });
    return *m_arrows.insert(degrees, sprite);
}

// The pieces of cluster pictures that many looks share: the white disc of
// a size, the count of a size and total, and the alert badge of a size,
// each a sprite of the whole picture's size drawn once per device pixel
// ratio. A dragged map shows hundreds of looks it never showed before on
// every frame; each then draws only its arcs.
class MapMarkerSprites::ClusterParts
{
public:
    // Copies the part onto the picture `painter` draws.
    static void paint(QPainter &painter, const MapSprite &part)
    {
        part.paint(painter, part.anchor());
    }

    const MapSprite &disc(double size, double room)
    {
        return find(Kind::Disc, size, 0, [size, room](QPainter &painter, const QSizeF &) {
            paintClusterDisc(painter, QRectF(room, room, size, size));
        });
    }

    const MapSprite &count(double size, double room, int total)
    {
        return find(Kind::Count, size, total,
                    [size, room, total](QPainter &painter, const QSizeF &) {
                        QFont font;
                        font.setPixelSize(mapClusterCountPixelSize(size));
                        font.setWeight(QFont::Bold);
                        painter.setFont(font);
                        painter.setPen(Qt::black);
                        painter.drawText(QRectF(room, room, size, size), Qt::AlignCenter,
                                         QString::number(total));
                    });
    }

    const MapSprite &badge(double size, double room)
    {
        return find(Kind::Badge, size, 0, [size, room](QPainter &painter, const QSizeF &) {
            const QPointF centre = QRectF(room, room, size, size).topRight();
            QPainterPath badge;
            badge.addEllipse(centre, kBadgeSize / 2, kBadgeSize / 2);
            paintSoftShadow(painter, badge, {}, 2, 0.38 / 2);
            painter.setPen(QPen(Qt::white, 1.5));
            painter.setBrush(kBadgeFill);
            painter.drawEllipse(centre, kBadgeSize / 2 - 0.75, kBadgeSize / 2 - 0.75);
        });
    }

private:
    enum class Kind : quint64 { Disc, Count, Badge };
    // Counts are kept up to this many; the discs and badges are a few.
    static constexpr qsizetype kMaxParts = 1024;

    const MapSprite &find(Kind kind, double size, int total, MapSprite::Drawing drawing)
    {
        const quint64 key
            = quint64(kind) << 62 ^ quint64(std::lround(size * 4)) << 32 ^ quint32(total);
        if (auto found = m_parts.constFind(key); found != m_parts.constEnd())
            return *found;
        if (m_parts.size() >= kMaxParts)
            m_parts.clear();
        const double side = size + 2 * clusterRoom();
        return *m_parts.insert(
            key, MapSprite(QSizeF(side, side), QPointF(side / 2, side / 2), std::move(drawing)));
    }

    QHash<quint64, MapSprite> m_parts;
};

double MapMarkerSprites::clusterRoom()
{
    return kShadowRoom + kBadgeSize / 2;
}

const MapSprite &MapMarkerSprites::cluster(const MapClusterLook &look, double size)
{
    QString key = QString::number(size) + u'|' + QString::number(look.total) + u'|'
        + QString::number(look.alerts);
    for (const MapClusterSlice &slice : look.slices)
        key += u'|' + QString::number(slice.colour.rgba(), 16) + u':'
            + QString::number(slice.count);
    if (const MapSprite *found = m_clusters.find(key))
        return *found;
    const double room = clusterRoom();
    const double side = size + 2 * room;
    MapSprite sprite(QSizeF(side, side), QPointF(side / 2, side / 2),
                     [look, size, room, parts = m_clusterParts](QPainter &painter, const QSizeF &) {
                         // A ring of no assets draws nothing.
                         if (look.total < 1)
                             return;
                         ClusterParts::paint(painter, parts->disc(size, room));
                         paintClusterArcs(painter, QRectF(room, room, size, size), look.slices,
                                          look.total);
                         ClusterParts::paint(painter, parts->count(size, room, look.total));
                         if (look.hasAlert())
                             ClusterParts::paint(painter, parts->badge(size, room));
                     });
    return m_clusters.insert(key, std::move(sprite));
}

void MapMarkerSprites::paintClusterDisc(QPainter &painter, const QRectF &square)
{
    const double width = square.width();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(square.center(), width / 2, width / 2);
    painter.restore();
}

void MapMarkerSprites::paintClusterArcs(QPainter &painter, const QRectF &square,
                                        const QList<MapClusterSlice> &slices, int total)
{
    if (total < 1)
        return;
    painter.save();
    const double radius = square.width() / 2 - 4;
    const QRectF ring(square.center() - QPointF(radius, radius), QSizeF(radius * 2, radius * 2));
    // Qt's angles run anticlockwise in sixteenths of a degree from three
    // o'clock; the ring starts at twelve and runs clockwise.
    double start = 90 * 16;
    for (const MapClusterSlice &slice : slices) {
        const double sweep = -360.0 * 16 * slice.count / total;
        painter.setPen(QPen(slice.colour, 7, Qt::SolidLine, Qt::FlatCap));
        painter.drawArc(ring, int(std::lround(start)), int(std::lround(sweep)));
        start += sweep;
    }
    painter.restore();
}

QPainterPath MapMarkerSprites::mapboxSymbolPath()
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addEllipse(QPointF(11.5, 11.5), 9.25, 9.25);
    QPointF at(6.997, 15.983);
    path.moveTo(at);
    const auto relativeCubic = [&](QPointF c1, QPointF c2, QPointF end) {
        path.cubicTo(at + c1, at + c2, at + end);
        at += end;
    };
    relativeCubic({-0.051, -0.338}, {-0.828, -5.802}, {2.233, -8.873});
    // The small clockwise arc of radius 4.395 to (3.13, -1.28) further on.
    {
        const QPointF end = at + QPointF(3.13, -1.28);
        const double r = 4.395;
        const QPointF mid = (at + end) / 2;
        const QPointF chord = end - at;
        const double half = std::hypot(chord.x(), chord.y()) / 2;
        const double toCentre = std::sqrt(std::max(0.0, r * r - half * half));
        // Clockwise on screen (y down) with the small arc: the centre lies
        // to the right of the chord's direction.
        const QPointF normal(-chord.y() / (2 * half), chord.x() / (2 * half));
        const QPointF centre = mid + normal * toCentre;
        const double startAngle = std::atan2(-(at.y() - centre.y()), at.x() - centre.x());
        const double endAngle = std::atan2(-(end.y() - centre.y()), end.x() - centre.x());
        double sweep = endAngle - startAngle;
        while (sweep > 0)
            sweep -= 2 * std::numbers::pi;
        path.arcTo(QRectF(centre - QPointF(r, r), QSizeF(2 * r, 2 * r)),
                   startAngle * 180 / std::numbers::pi, sweep * 180 / std::numbers::pi);
        at = end;
    }
    relativeCubic({1.27, 0}, {2.49, 0.51}, {3.39, 1.42});
    relativeCubic({0.91, 0.9}, {1.42, 2.12}, {1.42, 3.39});
    relativeCubic({0, 1.18}, {-0.449, 2.301}, {-1.28, 3.13});
    path.cubicTo(QPointF(12.72, 16.93), QPointF(7, 16), QPointF(7, 16));
    path.closeSubpath();
    at = QPointF(15.3, 10.5);
    path.moveTo(at);
    for (const QPointF step :
         {QPointF(-2, 0.8), QPointF(-0.8, 2), QPointF(-0.8, -2), QPointF(-2, -0.8),
          QPointF(2, -0.8), QPointF(0.8, -2), QPointF(0.8, 2)}) {
        at += step;
        path.lineTo(at);
    }
    path.closeSubpath();
    return path;
}

void MapMarkerSprites::paintMapboxSymbol(QPainter &painter, const QRectF &box)
{
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(box.width() / 18.5, box.height() / 18.5);
    painter.translate(-2.25, -2.25);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(mapboxSymbolPath());
    painter.restore();
}
