/*
 * Paints an icon, with an optional badge, into a transparent pixmap and wraps it in a QIcon.
 */
#include "app/asset_inspector/inspector_symbol.h"

#include "app/widgets/cv_icon.h"

#include <QPainter>
#include <QPixmap>

QIcon inspectorSymbol(const QString &name, const QColor &colour, bool badge)
{
    QPixmap pixmap(QSize(40, 40));
    // Painting now counts in logical units, 40 / 2 = 20 a side, so the badge's 14 + 6 ends at the
    // right edge.
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCVIcon(painter, QRectF(0, 0, 20, 20), name, colour, 20);
    if (badge) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(14, 0, 6, 6));
    }
    return QIcon(pixmap);
}
