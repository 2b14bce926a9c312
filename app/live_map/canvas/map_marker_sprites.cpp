#include "app/live_map/canvas/map_marker_sprites.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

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
constexpr double kBadgeShadow = 2;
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

const MapSprite *MapMarkerSprites::Budgeted::find(const Key &key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return nullptr;
    m_uses.splice(m_uses.begin(), m_uses, found->use);
    return &found->sprite;
}

const MapSprite &MapMarkerSprites::Budgeted::insert(const Key &key, MapSprite sprite,
                                                    qsizetype bytes)
{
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
    // The ink and the half height as raw numbers in one text with the
    // label's, made in one go: a frame asks for hundreds of labels.
    QString keyText;
    keyText.reserve(7 + text.size());
    const QRgb rgba = ink.rgba();
    keyText.append(QChar(char16_t(rgba >> 16))).append(QChar(char16_t(rgba & 0xffff)));
    const auto halfBits = std::bit_cast<quint64>(boxHalfHeight);
    for (int shift = 48; shift >= 0; shift -= 16)
        keyText.append(QChar(char16_t(halfBits >> shift)));
    keyText.append(u'|').append(text);
    const Budgeted::Key key(std::move(keyText));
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
    const qsizetype bytes = spriteBytes(sprite);
    return m_labels.insert(key, std::move(sprite), bytes);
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
            paintSoftShadow(painter, badge, {}, kBadgeShadow, 0.38 / kBadgeShadow);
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

qsizetype MapMarkerSprites::clusterPictureBytes(double size)
{
    const auto side = qsizetype(std::ceil(size + kBadgeSize / 2 + kBadgeShadow));
    return side * side * 4;
}

namespace {

constexpr double kRingPen = 7;
// Qt's angles: sixteenths of a degree.
constexpr double kFullTurn = 360.0 * 16;

// The ring's slices as stretches of angle, in sixteenths of a degree
// clockwise from twelve o'clock, rounded as a painter's arcs are.
struct RingStretch
{
    double from;
    double to;
    QRgb premultiplied;
};

QVarLengthArray<RingStretch, 8> ringStretches(const QList<MapClusterSlice> &slices, int total)
{
    QVarLengthArray<RingStretch, 8> stretches;
    double start = 90 * 16;
    for (const MapClusterSlice &slice : slices) {
        const double sweep = -kFullTurn * slice.count / total;
        const double first = double(std::lround(start));
        const double last = first + double(std::lround(sweep));
        stretches.append({90 * 16 - first, 90 * 16 - last, qPremultiply(slice.colour.rgba())});
        start += sweep;
    }
    return stretches;
}

// How much of [from, to] the stretch covers, the stretch taken once round
// the turn either way.
double overlapOf(double from, double to, const RingStretch &stretch)
{
    double covered = 0;
    for (const double turn : {-kFullTurn, 0.0, kFullTurn}) {
        const double low = std::max(from, stretch.from + turn);
        const double high = std::min(to, stretch.to + turn);
        if (high > low)
            covered += high - low;
    }
    return covered;
}

// Source-over of a premultiplied colour weighted by `weight` (0 to 256).
inline void blendOnto(QRgb &pixel, QRgb colour, int weight)
{
    const int keep = 255 * 256 - qAlpha(colour) * weight;
    const auto mix = [&](int source, int below) {
        return (source * weight * 255 + below * keep + 255 * 128) / (255 * 256);
    };
    pixel = qRgba(mix(qRed(colour), qRed(pixel)), mix(qGreen(colour), qGreen(pixel)),
                  mix(qBlue(colour), qBlue(pixel)), mix(qAlpha(colour), qAlpha(pixel)));
}

// The pixels a ring covers, with their angle (sixteenths of a degree
// clockwise from twelve o'clock), the half angle their square spans and
// how much of them lies between the ring's edges: the same for every look
// of a size at a pixel ratio, so that a new look only picks colours.
struct RingPixel
{
    int x;
    int y;
    double angle;
    double half;
    double radial;
};

std::vector<RingPixel> ringPixels(QPointF centre, double inner, double outer)
{
    std::vector<RingPixel> pixels;
    const int left = int(std::floor(centre.x() - outer - 1));
    const int right = int(std::ceil(centre.x() + outer + 1));
    const int top = int(std::floor(centre.y() - outer - 1));
    const int bottom = int(std::ceil(centre.y() + outer + 1));
    constexpr double kToSixteenths = 180 / std::numbers::pi * 16;
    for (int y = top; y <= bottom; ++y) {
        const double dy = y + 0.5 - centre.y();
        for (int x = left; x <= right; ++x) {
            const double dx = x + 0.5 - centre.x();
            const double distance = std::sqrt(dx * dx + dy * dy);
            const double radial = std::clamp(distance - inner + 0.5, 0.0, 1.0)
                * std::clamp(outer - distance + 0.5, 0.0, 1.0);
            if (radial <= 0)
                continue;
            // Clockwise from twelve o'clock, y pointing down.
            double angle = std::atan2(dx, -dy) * kToSixteenths;
            if (angle < 0)
                angle += kFullTurn;
            const double half = std::max(0.5 / std::max(distance, 0.5) * kToSixteenths, 1e-9);
            pixels.push_back({x, y, angle, half, radial});
        }
    }
    return pixels;
}

const std::vector<RingPixel> &cachedRingPixels(QPointF centre, double inner, double outer)
{
    struct Cached
    {
        QPointF centre;
        double inner;
        double outer;
        std::vector<RingPixel> pixels;
    };
    // A few sizes at a few pixel ratios.
    static thread_local std::vector<Cached> cache;
    for (const Cached &cached : cache) {
        if (cached.centre == centre && cached.inner == inner && cached.outer == outer)
            return cached.pixels;
    }
    if (cache.size() >= 16)
        cache.clear();
    cache.push_back({centre, inner, outer, ringPixels(centre, inner, outer)});
    return cache.back().pixels;
}

// The ring written straight into the pixels of `image`, each pixel taking
// the share of each slice that its square covers: a painter strokes each
// arc as a path, which for hundreds of new cluster looks a frame is most of
// the frame. `toDevice` maps logical pixels to the image's pixels (a scale
// and an offset).
void writeRing(QImage &image, const QTransform &toDevice, const QRectF &ring,
               const QList<MapClusterSlice> &slices, int total)
{
    const QVarLengthArray<RingStretch, 8> stretches = ringStretches(slices, total);
    const double scale = toDevice.m11();
    const double radius = ring.width() / 2 * scale;
    const std::vector<RingPixel> &pixels = cachedRingPixels(
        toDevice.map(ring.center()), radius - kRingPen / 2 * scale, radius + kRingPen / 2 * scale);
    const int width = image.width();
    const int height = image.height();
    auto *bits = reinterpret_cast<QRgb *>(image.bits());
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    for (const RingPixel &ringPixel : pixels) {
        if (ringPixel.x < 0 || ringPixel.y < 0 || ringPixel.x >= width || ringPixel.y >= height)
            continue;
        QRgb &pixel = bits[ringPixel.y * stride + ringPixel.x];
        const double from = ringPixel.angle - ringPixel.half;
        const double to = ringPixel.angle + ringPixel.half;
        for (const RingStretch &stretch : stretches) {
            // Most pixels lie wholly inside one stretch.
            const double share = from >= stretch.from && to <= stretch.to
                ? 1.0
                : std::min(overlapOf(from, to, stretch) / (to - from), 1.0);
            if (share > 0)
                blendOnto(pixel, stretch.premultiplied, int(ringPixel.radial * share * 256 + 0.5));
        }
    }
}

// The ring's circle in a cluster's square: its pen runs 4 px in from the
// edge.
QRectF ringIn(const QRectF &square)
{
    const double radius = square.width() / 2 - 4;
    return QRectF(square.center() - QPointF(radius, radius), QSizeF(radius * 2, radius * 2));
}

} // namespace

namespace {

// Source-over of the premultiplied pixels of `part`, placed at `offset` in
// `onto`'s pixels.
void blendPart(QImage &onto, const MapSprite::Drawn &part, QPoint offset)
{
    const QRect placed = QRect(offset + part.offset, part.image.size()) & onto.rect();
    for (int y = placed.top(); y <= placed.bottom(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(
                               part.image.constScanLine(y - offset.y() - part.offset.y()))
            - offset.x() - part.offset.x();
        auto *to = reinterpret_cast<QRgb *>(onto.scanLine(y));
        for (int x = placed.left(); x <= placed.right(); ++x) {
            const QRgb source = from[x];
            const int keep = 255 - qAlpha(source);
            if (keep == 255)
                continue;
            const QRgb below = to[x];
            const auto mix = [&](int up, int down) { return up + (down * keep + 127) / 255; };
            to[x] = qRgba(mix(qRed(source), qRed(below)), mix(qGreen(source), qGreen(below)),
                          mix(qBlue(source), qBlue(below)), mix(qAlpha(source), qAlpha(below)));
        }
    }
}

} // namespace

const MapSprite &MapMarkerSprites::cluster(const MapClusterLook &look, double size)
{
    // One text of the look's numbers, made in one go: a drag makes
    // hundreds of new looks a frame.
    QString key;
    key.reserve(6 + 4 * look.slices.size());
    const auto append = [&key](quint32 value) {
        key.append(QChar(char16_t(value >> 16))).append(QChar(char16_t(value & 0xffff)));
    };
    append(quint32(std::lround(size * 4)));
    append(quint32(look.total));
    append(quint32(look.hasAlert()));
    for (const MapClusterSlice &slice : look.slices) {
        append(slice.colour.rgba());
        append(quint32(slice.count));
    }
    const Budgeted::Key hashed(std::move(key));
    if (const MapSprite *found = m_clusters.find(hashed))
        return *found;
    const double room = clusterRoom();
    const double side = size + 2 * room;
    // Put together from the disc, the count and the badge kept across
    // looks, with the ring written between them: no painter and no search
    // for the drawn pixels, which for a new look cost more than its ring.
    MapSprite sprite(
        QSizeF(side, side), QPointF(side / 2, side / 2),
        [look, size, room, parts = m_clusterParts](qreal ratio) -> MapSprite::Drawn {
            // A ring of no assets draws nothing.
            if (look.total < 1)
                return {};
            const MapSprite::Drawn disc = parts->disc(size, room).drawn(ratio);
            const MapSprite::Drawn count = parts->count(size, room, look.total).drawn(ratio);
            const MapSprite::Drawn badge
                = look.hasAlert() ? parts->badge(size, room).drawn(ratio) : MapSprite::Drawn();
            QRect bounds(disc.offset, disc.image.size());
            if (!badge.image.isNull())
                bounds |= QRect(badge.offset, badge.image.size());
            MapSprite::Drawn made {QImage(bounds.size(), QImage::Format_ARGB32_Premultiplied),
                                   bounds.topLeft()};
            if (bounds == QRect(disc.offset, disc.image.size()))
                made.image = disc.image.copy();
            else {
                made.image.fill(Qt::transparent);
                blendPart(made.image, disc, -made.offset);
            }
            const QTransform toPixels
                = QTransform::fromTranslate(-made.offset.x(), -made.offset.y()).scale(ratio, ratio);
            writeRing(made.image, toPixels, ringIn(QRectF(room, room, size, size)), look.slices,
                      look.total);
            blendPart(made.image, count, -made.offset);
            if (!badge.image.isNull())
                blendPart(made.image, badge, -made.offset);
            return made;
        });
    return m_clusters.insert(hashed, std::move(sprite), clusterPictureBytes(size));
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
