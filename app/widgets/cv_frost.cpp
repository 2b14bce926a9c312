#include "app/widgets/cv_frost.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_backdrop_p.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

CVFrost::CVFrost(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setChild(child);
}

void CVFrost::setChild(QWidget *child)
{
    if (child == m_child)
        return;
    delete m_child;
    m_child = child;
    if (child)
        layout()->addWidget(child);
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
