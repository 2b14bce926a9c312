/*
 * Wraps a child in the glass theme and that in a glass surface, which is built anew whenever the
 * radius or the frameless look changes.
 */
#include "app/map_tools/map_panel.h"

#include "app/map_engines/glass/map_glass_surface.h"
#include "app/map_engines/glass/map_glass_theme.h"

#include <QVBoxLayout>

MapPanel::MapPanel(QWidget *child, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    if (child)
        setChild(child);
}

void MapPanel::setChild(QWidget *child)
{
    m_child = child;
    delete m_themed;
    m_themed = new MapGlassTheme(child, this);
    wrap();
}

void MapPanel::setFrameless(bool frameless)
{
    if (frameless == m_frameless)
        return;
    m_frameless = frameless;
    // Without a child there is nothing to wrap yet, and setChild() will use the stored value.
    if (m_themed)
        wrap();
    framelessChanged();
}

void MapPanel::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    if (m_themed)
        wrap();
}

void MapPanel::wrap()
{
    // The surface is made for one look: the themed child moves into a new
    // one.
    m_themed->setParent(this);
    // Deleting a widget deletes its children, so the themed child had to be taken out first.
    delete m_surface;
    m_surface
        = new MapGlassSurface(m_themed, {.radius = m_radius, .plain = m_frameless, .dark = true});
    layout()->addWidget(m_surface);
    // setParent() hides a widget, so it has to be shown again.
    m_themed->show();
    m_surface->show();
}
