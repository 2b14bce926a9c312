#include "app/widgets/cv_icon.h"

#include <QPainter>
#include <QPixmap>

QFont cvIconFont(qreal pixelSize)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    return font;
}

void paintCVIcon(QPainter &painter, const QRectF &rect, const QString &name, const QColor &colour,
                 qreal pixelSize)
{
    if (name.isEmpty())
        return;
    painter.save();
    painter.setFont(cvIconFont(pixelSize));
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter, name);
    painter.restore();
}

CVIconView::CVIconView(QString name, QColor colour, int size, QWidget *parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_colour(colour)
{
    setFixedSize(size, size);
}

void CVIconView::setIconName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    update();
}

void CVIconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCVIcon(painter, rect(), m_name, m_colour, width());
}

QIcon cvIcon(const QString &name, const QColor &colour, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, size, size), name, colour, size);
    painter.end();
    return QIcon(pixmap);
}
