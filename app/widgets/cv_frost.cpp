#include "app/widgets/cv_frost.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_backdrop_p.h"
#include "app/widgets/cv_child_p.h"

#include <QPainter>
#include <QPainterPath>

CVFrost::CVFrost(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    detail::layOutSingleChild(this);
    setChild(child);
}

void CVFrost::setChild(QWidget *child)
{
    detail::replaceChild(this, m_child, child);
}

void CVFrost::paintEvent(QPaintEvent *)
{
    if (!CV::glassIsRenderable(this) || !CV::glassBlurEnabled(this))
        return;
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    QPainter painter(this);
    detail::paintFrostedBackdrop(painter, this, shape);
}
