/*
 * Paints one named icon in the theme's ink, inside a square whose side is fixed at construction;
 * the colour is read at each paint.
 */
#include "app/asset_inspector/cameras/dashcam_icon_label.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QPainter>

DashcamIconLabel::DashcamIconLabel(QString icon, int side, QWidget *parent)
    : QWidget(parent)
    , m_icon(std::move(icon))
{
    setFixedSize(side, side);
}

void DashcamIconLabel::setIcon(const QString &icon)
{
    m_icon = icon;
    update();
}

void DashcamIconLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The icon takes 85% of the side: 18.7 of 22.
    paintCVIcon(painter, QRectF(rect()), m_icon, CV::ink(this), width() * 0.85);
}
