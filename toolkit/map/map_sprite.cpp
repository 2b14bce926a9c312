/*
 * Draws a small picture once per device pixel ratio, cuts it to its drawn pixels and copies those
 * onto a painter's device at whole device pixels. Copies of a sprite share one block, whose cache
 * cachedPicture() fills; the fields for the last ratio spare repeated calls the lookup. A layer
 * reads its painter once with targetOf(), and paint() with that target then blends rows straight
 * into the image, or hands over to the painter where the target does not allow it. The prefetch
 * calls only warm memory, and they rely on an earlier call having cached the picture.
 */
#include "toolkit/map/map_sprite.h"

#include <QFont>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct MapSprite::Shared
{
    // What a frame's paint reads first: the ratio of the picture asked for
    // last (0 for none) and, inline, that picture, found without a lookup
    // or a load from elsewhere on the next call.
    mutable qreal lastRatio = 0;
    QPointF anchor;
    // Shares its pixels with the entry in `pictures`, so it costs no pixel copy. cachedPicture()
    // returns a reference to this field, so asking for another ratio replaces the picture behind a
    // reference still held.
    mutable Picture last;
    // The size and pixels of that picture's image, kept here: the image's
    // own lie in its data elsewhere in memory, a wait on every marker
    // placed.
    mutable QSize lastSize;
    // Borrowed from `last.image` and valid only while that image is held here; null when the
    // picture has no drawn pixels.
    mutable const uchar *lastBits = nullptr;
    mutable qsizetype lastBytesPerLine = 0;
    QSizeF size;
    // Each constructor fills one of these two and leaves the other empty; cachedPicture() asks
    // `rendering` first.
    Drawing drawing;
    Rendering rendering;
    // By device pixel ratio; few ratios ever show up.
    mutable QHash<qreal, Picture> pictures;
};

namespace {

// The pixels of `image` that are not fully transparent.
QRect drawnPixels(const QImage &image)
{
    // The edges start inside out, so `right` is still -1 after the loop if no row had a drawn
    // pixel, and the result is then a null rectangle.
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && qAlpha(row[first]) == 0)
            ++first;
        if (first == image.width())
            continue;
        int last = image.width() - 1;
        // Needs no bounds check: the scan from the left found a drawn pixel in this row, so this
        // one stops there at the latest.
        while (qAlpha(row[last]) == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Each channel of `pixel` times `alpha` / 255, rounded as the painter's
// own blends round, two channels at a time.
inline QRgb byteMul(QRgb pixel, uint alpha)
{
    // Each product is at most 65025, and with the rounding terms 65407, so it fits its 16 bits and
    // never carries into the channel beside it. A channel of 255 with alpha 128 gives 32640 + 127
    // + 128 = 32895, which shifts down to 128; a plain shift of the product would give 127.
    uint low = (pixel & 0xff00ff) * alpha;
    low = ((low + ((low >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    // These two channels are moved down to be multiplied, and their results end up in the upper
    // bytes, where they belong, so no shift back follows.
    uint high = ((pixel >> 8) & 0xff00ff) * alpha;
    high = (high + ((high >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return high | low;
}

inline void blendPixel(QRgb &to, QRgb source)
{
    // Both pixels must be premultiplied: no channel of the source then exceeds its alpha, and the
    // sum cannot overflow. Half-opaque red 0x80800000 on white scales the white by 127 to
    // 0x7f7f7f7f and gives 0xffff7f7f.
    const uint alpha = qAlpha(source);
    if (alpha == 255)
        to = source;
    else if (source != 0)
        to = source + byteMul(to, 255 - alpha);
}

#if defined(__SSE2__)
// byteMul() of four pixels, each by its own alpha, which `alphas` holds in
// both halves of each pixel.
inline __m128i byteMul4(__m128i pixels, __m128i alphas)
{
    // Works in 16-bit lanes, one channel in each: the mask picks the even bytes and the shift by 8
    // the odd ones. Keeping the low half of each product loses nothing, as 255 * 255 still fits.
    const __m128i evenMask = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    __m128i even = _mm_mullo_epi16(_mm_and_si128(pixels, evenMask), alphas);
    __m128i odd = _mm_mullo_epi16(_mm_srli_epi16(pixels, 8), alphas);
    even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(even, _mm_srli_epi16(even, 8)), half), 8);
    odd = _mm_add_epi16(_mm_add_epi16(odd, _mm_srli_epi16(odd, 8)), half);
    return _mm_or_si128(_mm_andnot_si128(evenMask, odd), even);
}
#endif

// Source-over of premultiplied `from` onto `to`, `width` pixels: the
// painter's own sum for each pixel, so that the result is its result to
// the bit.
void blendRow(QRgb *to, const QRgb *from, int width)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(int(0xff000000));
    const __m128i full = _mm_set1_epi16(255);
    for (; x + 4 <= width; x += 4) {
        const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + x));
        // Wholly opaque or wholly clear, as most of a picture is.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(source, opaque), opaque)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + x), source);
            continue;
        }
        // The whole pixel is compared with zero, not just its alpha, which matches the test in
        // blendPixel().
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(source, _mm_setzero_si128())) == 0xffff)
            continue;
        // Turns each source alpha into 255 minus it, in both 16-bit halves of its pixel: 0x80
        // becomes 0x00800080 and then 0x007f007f, so that both lanes are scaled alike.
        __m128i alphas = _mm_srli_epi32(source, 24);
        alphas = _mm_sub_epi16(full, _mm_or_si128(alphas, _mm_slli_epi32(alphas, 16)));
        const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i *>(to + x));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + x),
                         _mm_add_epi32(source, byteMul4(below, alphas)));
    }
#endif
    // Takes the up to three pixels left over, or the whole row without SSE2. Of 30 pixels, 28 go
    // through the loop above and 2 through this one.
    for (; x < width; ++x)
        blendPixel(to[x], from[x]);
}

// The rectangle the painter keeps its drawing to: the whole image, or the
// one rectangle of its system clip; none when that clip has more.
std::optional<QRect> blendClipOf(const QPaintEngine &engine, const QImage &image)
{
    // The painter's own limit on a device's side.
    constexpr int kCoordinateLimit = 32767;
    if (image.width() > kCoordinateLimit || image.height() > kCoordinateLimit)
        return std::nullopt;
    const QRegion system = engine.systemClip();
    // An empty system clip stands for no clip at all, not for one that hides everything.
    if (system.isEmpty())
        return image.rect();
    const QRegion kept = system & image.rect();
    if (kept.rectCount() > 1)
        return std::nullopt;
    // If the clip and the image do not meet, this is an invalid rectangle, on which paint()
    // returns without drawing. That differs from no value, which sends the work to the painter.
    return kept.boundingRect();
}

} // namespace

// The values follow the order of the members in Shared, so adding or moving a member there means
// changing both constructors.
MapSprite::MapSprite(QSizeF size, QPointF anchor, Drawing drawing)
    : m_shared(std::make_shared<Shared>(
        Shared {0, anchor, {}, {}, nullptr, 0, size, std::move(drawing), {}, {}}))
{ }

MapSprite::MapSprite(QSizeF size, QPointF anchor, Rendering rendering)
    : m_shared(std::make_shared<Shared>(
        Shared {0, anchor, {}, {}, nullptr, 0, size, {}, std::move(rendering), {}}))
{ }

MapSprite::Drawn MapSprite::drawn(qreal devicePixelRatio) const
{
    if (!m_shared)
        return {};
    return cachedPicture(devicePixelRatio);
}

QSizeF MapSprite::size() const
{
    return m_shared ? m_shared->size : QSizeF();
}

QPointF MapSprite::anchor() const
{
    return m_shared ? m_shared->anchor : QPointF();
}

QRectF MapSprite::rectAt(const QPointF &viewPoint) const
{
    return QRectF(viewPoint - anchor(), size());
}

QImage MapSprite::image(qreal devicePixelRatio) const
{
    if (!m_shared)
        return QImage();
    // The cached picture holds only the drawn pixels, so the full area is rebuilt by laying them
    // at their offset on a transparent image.
    const Picture &picture = cachedPicture(devicePixelRatio);
    QImage whole(pixelSize(devicePixelRatio), QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(devicePixelRatio);
    whole.fill(Qt::transparent);
    if (!picture.image.isNull()) {
        QPainter painter(&whole);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The offset is in device pixels and the painter counts in logical ones: an offset of (4,
        // 2) at ratio 2 is drawn at (2, 1).
        painter.drawImage(QPointF(picture.offset) / devicePixelRatio, picture.image);
    }
    return whole;
}

QSize MapSprite::pixelSize(qreal devicePixelRatio) const
{
    // Rounded up so that a partly covered last pixel is kept: 25 logical pixels at ratio 1.5 make
    // 37.5, hence 38.
    return QSize(static_cast<int>(std::ceil(m_shared->size.width() * devicePixelRatio)),
                 static_cast<int>(std::ceil(m_shared->size.height() * devicePixelRatio)));
}

const MapSprite::Picture &MapSprite::cachedPicture(qreal devicePixelRatio) const
{
    // The sprite must not be null here; the callers check that first. On return the `last` fields
    // describe the ratio asked for, which the blending paint() counts on.
    Shared &shared = *m_shared;
    if (shared.lastRatio == devicePixelRatio)
        return shared.last;
    auto cached = shared.pictures.find(devicePixelRatio);
    if (cached == shared.pictures.end() && shared.rendering) {
        // A rendered picture is taken as it comes, without cutting; only its ratio is set, so that
        // a painter draws it at its logical size.
        Picture picture = shared.rendering(devicePixelRatio);
        picture.image.setDevicePixelRatio(devicePixelRatio);
        cached = shared.pictures.insert(devicePixelRatio, std::move(picture));
    }
    if (cached == shared.pictures.end()) {
        QImage image(pixelSize(devicePixelRatio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(devicePixelRatio);
        image.fill(Qt::transparent);
        if (shared.drawing) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            shared.drawing(painter, shared.size);
        }
        // Kept cut to its drawn pixels: copying the transparent rest onto
        // the map on every frame would change nothing and cost as much.
        Picture picture;
        // A sprite that draws nothing is cached too, with a null image, so it is not drawn again
        // on each frame.
        const QRect drawn = drawnPixels(image);
        if (!drawn.isEmpty()) {
            picture.image = drawn == image.rect() ? image : image.copy(drawn);
            picture.image.setDevicePixelRatio(devicePixelRatio);
            picture.offset = drawn.topLeft();
        }
        cached = shared.pictures.insert(devicePixelRatio, std::move(picture));
    }
    shared.lastRatio = devicePixelRatio;
    // The picture, its size, its bits and its row length must change together; a stale pointer or
    // stride would make the blending read the wrong memory.
    shared.last = *cached;
    shared.lastSize = shared.last.image.size();
    // constBits() leaves the pixels shared with the entry in `pictures`; bits() would detach and
    // copy them.
    shared.lastBits = shared.last.image.constBits();
    shared.lastBytesPerLine = shared.last.image.bytesPerLine();
    return shared.last;
}

qreal MapSprite::devicePixelRatioOf(const QPainter &painter)
{
    return painter.device() ? painter.device()->devicePixelRatioF() : 1;
}

void MapSprite::paint(QPainter &painter, const QPointF &viewPoint) const
{
    paint(painter, viewPoint, devicePixelRatioOf(painter));
}

void MapSprite::paint(QPainter &painter, const QPointF &viewPoint, qreal devicePixelRatio) const
{
    if (!m_shared)
        return;
    const QPointF snapped = snappedCorner(viewPoint, devicePixelRatio);
    const Picture &picture = cachedPicture(devicePixelRatio);
    if (!picture.image.isNull())
        painter.drawImage(snapped + QPointF(picture.offset) / devicePixelRatio, picture.image);
}

void MapSprite::paint(QPainter &painter, const Target &target, const QPointF &viewPoint,
                      qreal devicePixelRatio) const
{
    // Direct blending copies pixel for pixel, so it is limited to ratio 1 and to targets that
    // offer `blendBits`; everything else takes the painter's way.
    if (!target.blendBits || devicePixelRatio != 1) {
        paint(painter, viewPoint, devicePixelRatio);
        return;
    }
    if (!m_shared)
        return;
    const QPointF snapped = snappedCorner(viewPoint, devicePixelRatio);
    // Must come before the `last` fields are read below, as it may draw the picture and refill
    // them.
    const Picture &picture = cachedPicture(devicePixelRatio);
    const Shared &shared = *m_shared;
    if (!shared.lastBits)
        return;
    // Placed and cut as the painter places and cuts an unscaled picture,
    // its early ends included.
    const QPointF corner = snapped + QPointF(picture.offset) / devicePixelRatio + target.shift;
    const QRect &clip = target.clip;
    const QSize size = shared.lastSize;
    if (!clip.isValid() || corner.x() > qreal(clip.right()) || corner.y() > qreal(clip.bottom())
        || corner.x() + size.width() < qreal(clip.left())
        || corner.y() + size.height() < qreal(clip.top()))
        return;
    // The sprite's corner is already whole, but the target's shift may be fractional, so the sum
    // is rounded again.
    const QPoint at(qRound(corner.x()), qRound(corner.y()));
    const QRect placed = QRect(at, size) & clip;
    if (placed.isEmpty())
        return;
    // Skips the rows and pixels cut off at the top and left. A picture 30 wide placed at x = -10
    // with a clip starting at 0 keeps 20 columns and is read from 10 pixels, or 40 bytes, into
    // each row.
    const uchar *from = shared.lastBits + qsizetype(placed.top() - at.y()) * shared.lastBytesPerLine
        + qsizetype(placed.left() - at.x()) * 4;
    uchar *to = target.blendBits + qsizetype(placed.top()) * target.bytesPerLine
        + qsizetype(placed.left()) * 4;
    for (int row = 0; row < placed.height(); ++row) {
        blendRow(reinterpret_cast<QRgb *>(to), reinterpret_cast<const QRgb *>(from),
                 placed.width());
        from += shared.lastBytesPerLine;
        to += target.bytesPerLine;
    }
}

QPointF MapSprite::snappedCorner(const QPointF &viewPoint, qreal devicePixelRatio) const
{
    // With x at 100.3, an anchor at 15 and ratio 2, the corner 85.3 is 170.6 device pixels, rounds
    // to 171 and comes back as 85.5.
    const QPointF corner = viewPoint - m_shared->anchor;
    // Whole device pixels: a fractional position would make the painter
    // resample the picture.
    return {std::round(corner.x() * devicePixelRatio) / devicePixelRatio,
            std::round(corner.y() * devicePixelRatio) / devicePixelRatio};
}

MapSprite::Target MapSprite::targetOf(QPainter &painter)
{
    // The result is a snapshot: it has to be read again once the painter's transform, clip,
    // opacity, hints or composition mode change.
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    const auto *image = static_cast<const QImage *>(device);
    const QTransform transform = painter.deviceTransform();
    // Target has one scale for both axes and four bytes to a pixel, so rotation, unequal scales
    // and other depths yield an empty target.
    if (image->depth() != 32 || transform.type() > QTransform::TxScale
        || transform.m11() != transform.m22())
        return {};
    Target target {image->constBits(), image->bytesPerLine(), image->size(), transform.m11(),
                   QPointF(transform.dx(), transform.dy())};
    const bool blends = engine->type() == QPaintEngine::Raster
        && (image->format() == QImage::Format_ARGB32_Premultiplied
            || image->format() == QImage::Format_RGB32)
        && image->devicePixelRatio() == 1 && transform.type() <= QTransform::TxTranslate
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver
        && painter.opacity() == 1 && !painter.hasClipping()
        && !painter.testRenderHint(QPainter::SmoothPixmapTransform);
    // Such a target still serves prefetch(), which needs only the pixels' place, not the right to
    // blend.
    if (!blends)
        return target;
    const std::optional<QRect> clip = blendClipOf(*engine, *image);
    if (!clip)
        return target;
    // The painter writes into the same pixels: they are the image's own
    // while it is painted on.
    target.blendBits = const_cast<uchar *>(image->constBits());
    target.clip = *clip;
    return target;
}

void MapSprite::prefetch(const Target &target, const QPointF &viewPoint,
                         qreal devicePixelRatio) const
{
    constexpr qsizetype kCacheLine = 64;
    if (!m_shared || !target.bits)
        return;
    const Shared &shared = *m_shared;
    // Looks only at the picture used last and does not fill the cache: for another ratio, or a
    // picture without pixels, there is nothing to fetch.
    if (shared.lastRatio != devicePixelRatio || shared.lastSize.isEmpty())
        return;
    const Picture &picture = shared.last;
    const QPointF corner
        = snappedCorner(viewPoint, devicePixelRatio) + QPointF(picture.offset) / devicePixelRatio;
    // Maps the picture to device pixels, rounds outwards and cuts to the image, so that the rows
    // below stay within its memory.
    const QRect under = QRectF(corner * target.scale + target.shift,
                               QSizeF(shared.lastSize) / devicePixelRatio * target.scale)
                            .toAlignedRect()
        & QRect(QPoint(), target.size);
    for (int y = under.top(); y <= under.bottom(); ++y) {
        const uchar *row = target.bits + qsizetype(y) * target.bytesPerLine;
        const uchar *last = row + qsizetype(under.right()) * 4;
        // One request per 64 bytes, or 16 pixels. The steps start at the picture's edge rather
        // than at a cache line's, so they can miss the line of the last pixel, which is asked for
        // separately below.
        for (const uchar *at = row + qsizetype(under.left()) * 4; at < last; at += kCacheLine)
            __builtin_prefetch(at, 1);
        __builtin_prefetch(last, 1);
    }
}

void MapSprite::prefetchShared() const
{
    if (!m_shared)
        return;
    __builtin_prefetch(m_shared.get());
    // The last byte of `lastSize` may lie in a later cache line than the start of the block, so it
    // gets its own request.
    __builtin_prefetch(reinterpret_cast<const char *>(&m_shared->lastSize) + sizeof(QSize) - 1);
}

MapSprite MapSprite::dot(const QColor &fill, const QColor &outline, double diameter,
                         double outlineWidth)
{
    // The pen runs along the circle's edge, half of it outside: diameter 10 with outline 2 reaches
    // 6 from the centre and needs a side of 12.
    const double side = diameter + outlineWidth;
    return MapSprite(
        QSizeF(side, side), QPointF(side / 2, side / 2),
        [fill, outline, diameter, outlineWidth](QPainter &painter, const QSizeF &size) {
            // A pen of width 0 would still draw a hairline, so no outline needs NoPen.
            painter.setPen(outlineWidth > 0 ? QPen(outline, outlineWidth) : QPen(Qt::NoPen));
            painter.setBrush(fill);
            painter.drawEllipse(QRectF(QPointF(), size).center(), diameter / 2, diameter / 2);
        });
}

MapSprite MapSprite::badge(const QString &text, const QColor &fill, const QColor &textColor,
                           double diameter)
{
    return MapSprite(QSizeF(diameter, diameter), QPointF(diameter / 2, diameter / 2),
                     [text, fill, textColor](QPainter &painter, const QSizeF &size) {
                         const QRectF box(QPointF(), size);
                         painter.setPen(QPen(QColor(255, 255, 255, 230), 2));
                         painter.setBrush(fill);
                         // The inset of 1 is half the pen's width and keeps the ring inside the
                         // box.
                         painter.drawEllipse(box.adjusted(1, 1, -1, -1));
                         QFont font = painter.font();
                         // Longer texts get a smaller font to fit the circle: at diameter 44, up
                         // to three characters are 16 pixels high and four or more are 13.
                         font.setPixelSize(
                             static_cast<int>(size.height() * (text.size() > 3 ? 0.3 : 0.38)));
                         font.setBold(true);
                         painter.setFont(font);
                         painter.setPen(textColor);
                         painter.drawText(box, Qt::AlignCenter, text);
                     });
}
