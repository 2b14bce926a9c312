#pragma once

#include "app/widgets/cv.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSize>

class QPainter;
class QWidget;

namespace detail {

// A Gaussian blur of `image` with standard deviation `sigma` (in pixels),
// approximated by three box blurs; transparent beyond the edges is not
// assumed: edge pixels extend outwards.
QImage gaussianBlurred(const QImage &image, qreal sigma);

// The sigma of a shadow's blur radius, as design tools define it.
qreal sigmaForBlurRadius(qreal blurRadius);

// Paints `shadow` under the rounded box `rect` (clipped by the painter).
void paintBoxShadow(QPainter &painter, const QRectF &rect, qreal radius, const CVBoxShadow &shadow);

// The wallpaper file scaled to cover `size`, centred; blurred with sigma 20
// when asked. Null without a loadable wallpaper. Decoded and scaled images are
// cached, so hosts and frosted panels share them.
QImage wallpaperCover(const QString &file, QSize size, bool blurred);

// Paints, inside `shape` (in `widget`'s coordinates), the blurred wallpaper
// as it lies behind `widget`: the part of the painting host (or, outside one,
// the window) that the widget covers.
void paintFrostedBackdrop(QPainter &painter, const QWidget *widget, const QPainterPath &shape);

// `rect` with each corner rounded by its own radius.
QPainterPath roundedPath(const QRectF &rect, qreal topLeft, qreal topRight, qreal bottomRight,
                         qreal bottomLeft);

// Paints the wallpaper layer of a host: the image scaled to cover, under a
// vertical veil from #33000000 to #4D000000.
void paintWallpaperLayer(QPainter &painter, const QRect &rect, const QString &file);

} // namespace detail
