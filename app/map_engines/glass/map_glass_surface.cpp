#include "app/map_engines/glass/map_glass_surface.h"

#include "app/widgets/cv_backdrop_p.h"
#include "toolkit/map/tile_map_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The backdrop is blurred at a quarter of its size: the same look for a
// sixteenth of the work.
constexpr qreal kBackdropScale = 0.25;

MapGlassPlatformSettings &platformSettings()
{
    static MapGlassPlatformSettings settings;
    return settings;
}

// The map the surface floats over: a visible tile map of the same window
// that is neither the surface's ancestor nor inside it, under its middle.
TileMapWidget *mapBehind(const QWidget *surface)
{
    const QPoint middle = surface->mapToGlobal(surface->rect().center());
    const auto maps = surface->window()->findChildren<TileMapWidget *>();
    for (TileMapWidget *map : maps) {
        if (!map->isVisible() || map->isAncestorOf(surface) || surface->isAncestorOf(map))
            continue;
        if (map->rect().contains(map->mapFromGlobal(middle)))
            return map;
    }
    return nullptr;
}

} // namespace

MapGlassPlatformSettings mapGlassPlatformSettings()
{
    return platformSettings();
}

void setMapGlassPlatformSettings(const MapGlassPlatformSettings &settings)
{
    platformSettings() = settings;
}

// The glass the app draws itself, under the content.
class MapGlassSurface::Fallback : public QWidget
{
public:
    explicit Fallback(MapGlassSurface *surface)
        : QWidget(surface)
        , m_surface(surface)
    {
        setObjectName(u"map-glass-fallback"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const MapGlassStyle style = m_surface->style();
        const QRectF box = QRectF(rect());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (style.backdropBlurSigma > 0)
            paintBackdrop(painter, box, style);
        style.paint(painter, box);
    }

private:
    void paintBackdrop(QPainter &painter, const QRectF &box, const MapGlassStyle &style)
    {
        TileMapWidget *map = mapBehind(this);
        if (!map)
            return;
        const QRect source(map->mapFromGlobal(mapToGlobal(QPoint())), size());
        const QSize small = (QSizeF(size()) * kBackdropScale).toSize().expandedTo(QSize(1, 1));
        QImage copy(small, QImage::Format_ARGB32_Premultiplied);
        copy.fill(map->backgroundColor());
        {
            QPainter shrink(&copy);
            shrink.scale(kBackdropScale, kBackdropScale);
            map->render(&shrink, QPoint(), QRegion(source),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
        const QImage blurred
            = detail::gaussianBlurred(copy, style.backdropBlurSigma * kBackdropScale);
        QPainterPath shape;
        shape.addRoundedRect(box, style.radius, style.radius);
        painter.save();
        painter.setClipPath(shape);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, blurred);
        painter.restore();
    }

    MapGlassSurface *m_surface;
};

// The content's holder: clips the content to the surface's corners.
class MapGlassSurface::Content : public QWidget
{
public:
    Content(QWidget *child, qreal radius, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
    {
        setObjectName(u"map-glass-content"_s);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (child)
            layout->addWidget(child);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }

private:
    qreal m_radius;
};

MapGlassSurface::MapGlassSurface(QWidget *child, Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
    , m_child(child)
{
    if (m_options.plain) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (child)
            layout->addWidget(child);
        return;
    }
    m_fallback = new Fallback(this);
    m_content = new Content(child, m_options.radius, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    m_fallback->lower();
}

bool MapGlassSurface::opaque() const
{
    const MapGlassPlatformSettings settings = platformSettings();
    MapGlassAccessibility accessibility;
    accessibility.highContrast = settings.highContrast;
    accessibility.accessibleNavigation = settings.accessibleNavigation;
    accessibility.disableAnimations = settings.disableAnimations;
    return accessibility.opaque();
}

MapGlassStyle MapGlassSurface::style() const
{
    return MapGlassStyle::resolve(m_options.radius, m_options.dark, m_options.capsule, opaque());
}

void MapGlassSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_fallback)
        m_fallback->setGeometry(rect());
}
