#include "app/widgets/cv_image_view.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPixmap>
#include <QWheelEvent>

#include <algorithm>

CVImageView::CVImageView(const QImage &image, double leastZoom, double mostZoom, QWidget *parent)
    : QGraphicsView(parent)
    , m_leastZoom(leastZoom)
    , m_mostZoom(mostZoom)
{
    setScene(new QGraphicsScene(this));
    scene()->addPixmap(QPixmap::fromImage(image));
    setDragMode(QGraphicsView::ScrollHandDrag);
    setFrameShape(QFrame::NoFrame);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setBackgroundBrush(Qt::NoBrush);
    setStyleSheet(QStringLiteral("background:transparent"));
}

void CVImageView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    fitInView(sceneRect(), Qt::KeepAspectRatio);
    m_scale = 1;
}

void CVImageView::wheelEvent(QWheelEvent *event)
{
    const double step = event->angleDelta().y() > 0 ? 1.25 : 0.8;
    const double next = std::clamp(m_scale * step, m_leastZoom, m_mostZoom);
    scale(next / m_scale, next / m_scale);
    m_scale = next;
    event->accept();
}
