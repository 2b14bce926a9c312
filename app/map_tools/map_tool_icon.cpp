/*
 * Draws a named icon at twice its logical size, so that it stays sharp on dense screens.
 */
#include "app/map_tools/map_tool_icon.h"

#include "app/widgets/cv_icon.h"

#include <QPainter>
#include <QPixmap>

QIcon mapToolIcon(const QString &name, const QColor &colour, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, size, size), name, colour, size);
    // Painting must end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}
