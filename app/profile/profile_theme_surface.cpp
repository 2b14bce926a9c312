/*
 * Paints a rounded card in the theme given at construction, whatever theme surrounds it. The
 * constructor fixes the scope and palette; painting then takes its colours through that scope,
 * except for the glass fill.
 */
#include "app/profile/profile_theme_surface.h"

#include "app/widgets/cv.h"

#include <QPainter>
#include <QPainterPath>

ProfileThemeSurface::ProfileThemeSurface(CVTheme theme, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_radius(radius)
{
    // The glass scope needs a wallpaper as well as the glass theme, and this is decided once, at
    // construction.
    const bool glass = theme == CVTheme::glass && platformWallpaper().value().has_value();
    CVThemeScope::attach(this, {.theme = theme, .glass = glass});
    setPalette(CV::materialTheme(theme, theme == CVTheme::glass).palette());
    // Leaves the corners outside the rounded shape unfilled.
    setAutoFillBackground(false);
}

void ProfileThemeSurface::setPainted(bool painted)
{
    if (painted == m_painted)
        return;
    m_painted = painted;
    update();
}

void ProfileThemeSurface::paintEvent(QPaintEvent *)
{
    if (!m_painted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-wide outline inside the edge pixels, so it is not cut off
    // at the widget's bounds.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, m_radius, m_radius);
    QColor fill = CV::cardColour(this);
    if (m_theme == CVTheme::glass)
        fill = QColor(24, 26, 32, 235);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(CV::border(this), 1));
    painter.drawPath(shape);
}
