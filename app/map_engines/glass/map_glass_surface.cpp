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

// The surface's shadow, which falls outside the panel: a widget of its own,
// in the nearest ancestor with room for it (else the window), stacked
// right under the branch of that ancestor that holds the panel, so that the
// panel's own parents never clip it. It follows the panel through every
// move, resize, show, hide and restack along that branch.
class MapGlassSurface::Shadow : public QWidget
{
public:
    explicit Shadow(MapGlassSurface *surface)
        : m_surface(surface)
    {
        setObjectName(u"map-glass-shadow"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        follow();
    }

    // Finds the host again and takes its place there.
    void follow()
    {
        QWidget *host = hostFor(m_surface);
        QList<QPointer<QWidget>> branch;
        for (QWidget *at = m_surface; at && at != host; at = at->parentWidget())
            branch.append(at);
        if (branch != m_branch)
            watch(branch);
        if (host != parentWidget())
            setParent(host);
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Move:
        case QEvent::Resize:
            follow();
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            place();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const QRect panel(m_surface->mapTo(parentWidget(), QPoint()) - pos(), m_surface->size());
        QPainter painter(this);
        m_surface->style().paintShadow(painter, QRectF(panel));
    }

private:
    // The panel with its shadow, in `ancestor`'s coordinates.
    QRect reach(const QWidget *ancestor) const
    {
        const int extent = m_surface->style().shadowExtent();
        return QRect(m_surface->mapTo(ancestor, QPoint()), m_surface->size())
            .adjusted(-extent, -extent, extent, extent);
    }

    QWidget *hostFor(const QWidget *surface) const
    {
        QWidget *host = surface->parentWidget();
        while (host && !host->isWindow() && !host->rect().contains(reach(host)))
            host = host->parentWidget();
        return host;
    }

    void watch(const QList<QPointer<QWidget>> &branch)
    {
        for (const QPointer<QWidget> &watched : std::as_const(m_branch)) {
            if (watched)
                watched->removeEventFilter(this);
        }
        m_branch = branch;
        for (const QPointer<QWidget> &watched : std::as_const(m_branch))
            watched->installEventFilter(this);
    }

    void place()
    {
        QWidget *host = parentWidget();
        QWidget *holder = m_branch.isEmpty() ? nullptr : m_branch.last().data();
        if (!host || !holder) {
            hide();
            return;
        }
        const QRect wanted = reach(host);
        if (geometry() != wanted)
            setGeometry(wanted);
        stackUnder(holder);
        setVisible(m_surface->isVisibleTo(host));
        update();
    }

    MapGlassSurface *m_surface;
    // From the panel up to the host's child that holds it.
    QList<QPointer<QWidget>> m_branch;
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
    m_shadow = new Shadow(this);
    MapGlassPlatform &platform = MapGlassPlatform::instance();
    platform.followDesktop();
    connect(&platform, &MapGlassPlatform::changed, m_fallback, qOverload<>(&QWidget::update));
}

MapGlassSurface::~MapGlassSurface()
{
    delete m_shadow.data();
}

bool MapGlassSurface::opaque() const
{
    const MapGlassPlatformSettings settings = mapGlassPlatformSettings();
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
