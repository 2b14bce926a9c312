#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QPainter;

// A small picture (a marker, a cluster badge) drawn once per device pixel
// ratio and then copied onto the map wherever it is placed: copying a cached
// image costs a fraction of drawing an antialiased shape, which is what keeps
// tens of thousands of markers at frame rate. Copies share one picture.
class MapSprite
{
public:
    // Draws the sprite in logical pixels into a transparent `size` area.
    using Drawing = std::function<void(QPainter &painter, const QSizeF &size)>;

    MapSprite() = default;
    // `anchor` is the point of the sprite (in logical pixels from its
    // top-left corner) that sits on the marker's position.
    MapSprite(QSizeF size, QPointF anchor, Drawing drawing);
    // The drawn pixels of a picture and where they lie in it, in device
    // pixels.
    struct Drawn
    {
        QImage image;
        QPoint offset;
    };
    // Makes the drawn pixels for a device pixel ratio itself, for pictures
    // put together from others' pixels: no painter, and no search for what
    // was drawn.
    using Rendering = std::function<Drawn(qreal devicePixelRatio)>;
    MapSprite(QSizeF size, QPointF anchor, Rendering rendering);

    bool isNull() const { return !m_shared; }
    // The same for copies of one sprite: they paint the same picture.
    const void *picture() const { return m_shared.get(); }
    QSizeF size() const;
    QPointF anchor() const;
    // Where the sprite lies when its anchor is at `viewPoint`.
    QRectF rectAt(const QPointF &viewPoint) const;
    // The picture for painters of `devicePixelRatio`, drawn on first use.
    QImage image(qreal devicePixelRatio) const;
    // Only its drawn pixels, shared with the sprite.
    Drawn drawn(qreal devicePixelRatio) const;
    // Copies the picture with its anchor at `viewPoint`, on whole device
    // pixels so that no resampling is needed. Layers that paint many sprites
    // pass the painter's device pixel ratio, read once per frame.
    void paint(QPainter &painter, const QPointF &viewPoint) const;
    void paint(QPainter &painter, const QPointF &viewPoint, qreal devicePixelRatio) const;

    // The device pixel ratio of what `painter` paints on.
    static qreal devicePixelRatioOf(const QPainter &painter);

    // The pixels `painter` paints on, when they are an image reached by a
    // scale and a move; none otherwise.
    struct Target
    {
        const uchar *bits = nullptr;
        qsizetype bytesPerLine = 0;
        QSize size;
        // Logical to device pixels.
        double scale = 1;
        QPointF shift;
        // The pixels paint() with this target blends into itself, as the
        // painter would: set while the painter blends pictures source-over,
        // unscaled and whole, onto premultiplied or opaque 32-bit pixels
        // within at most one rectangle of them (`clip`).
        uchar *blendBits = nullptr;
        QRect clip;
    };
    static Target targetOf(QPainter &painter);
    // paint() for a `target` of `painter`, read once per frame: where the
    // target allows, the picture is blended into its pixels straight from
    // the sprite, sparing the painter's work per picture, which for a small
    // picture costs more than its pixels.
    void paint(QPainter &painter, const Target &target, const QPointF &viewPoint,
               qreal devicePixelRatio) const;
    // Asks the memory for the pixels of `target` that paint() at
    // `viewPoint` blends onto, while the sprite before it is painted: a
    // sprite's rows lie a whole map row apart, which the processor does not
    // foresee, so each row would wait for memory in turn. Only a picture
    // already drawn for the ratio is placed; nothing is drawn.
    void prefetch(const Target &target, const QPointF &viewPoint, qreal devicePixelRatio) const;
    // Asks the memory for what prefetch() and paint() read of the sprite
    // itself, a step before prefetch(): otherwise it waits on that first.
    void prefetchShared() const;

    // A filled circle with an outline, anchored at its centre.
    static MapSprite dot(const QColor &fill, const QColor &outline, double diameter,
                         double outlineWidth = 2);
    // A circle with short text in it (a cluster's count), anchored at its centre.
    static MapSprite badge(const QString &text, const QColor &fill, const QColor &textColor,
                           double diameter);

private:
    using Picture = Drawn;
    const Picture &cachedPicture(qreal devicePixelRatio) const;
    QPointF snappedCorner(const QPointF &viewPoint, qreal devicePixelRatio) const;
    QSize pixelSize(qreal devicePixelRatio) const;

    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
