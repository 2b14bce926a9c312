#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Icons of the Material Icons font, drawn by ligature name ("home") or by code
// point (a one-character string).
QFont cvIconFont(qreal pixelSize);
void paintCVIcon(QPainter &painter, const QRectF &rect, const QString &name, const QColor &colour,
                 qreal pixelSize);
