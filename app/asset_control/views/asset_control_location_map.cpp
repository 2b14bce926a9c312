/*
 * Shows one asset's last position as a pinned map, or as plain text when no map can be drawn. The
 * state is the asset snapshot, the client, the token and the failure flag; setters and the token
 * coroutine change these and then call refresh(), which alone picks the visible page of the stack.
 * The token load suspends while the platform answers, so its result is stored only if the widget
 * still exists and still has the same client.
 */
#include "app/asset_control/views/asset_control_location_map.h"

#include "app/config/config.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/platform_data/live_map_api.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_theme.h"
#include "toolkit/map/marker_layer.h"
#include "toolkit/map/tile_map_widget.h"

#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Draws the icon twice: a black copy at 0.38 opacity, moved by (1, 2), makes the shadow, and the
// coloured copy goes over it. The anchor (18, 33) is the middle of the 36 wide sprite, 3 above its
// bottom edge.
MapSprite pin(const QColor &colour)
{
    // The pin's point stands on the position.
    return MapSprite(QSizeF(36, 36), QPointF(18, 33),
                     [colour](QPainter &painter, const QSizeF &size) {
                         painter.setOpacity(0.38);
                         paintCVIcon(painter, QRectF(QPointF(1, 2), size),
                                     QStringLiteral("location_on"), Qt::black, 36);
                         // Without this reset the coloured copy would be as faint as the shadow.
                         painter.setOpacity(1);
                         paintCVIcon(painter, QRectF(QPointF(0, 0), size),
                                     QStringLiteral("location_on"), colour, 36);
                     });
}

} // namespace

AssetControlLocationMap::AssetControlLocationMap(LiveMapAsset asset, LiveMapApi *api,
                                                 QColor markerColour, QWidget *parent)
    : QWidget(parent)
    , m_asset(std::move(asset))
    , m_api(api)
    , m_markerColour(std::move(markerColour))
{
    setObjectName(QStringLiteral("asset-location-") + m_asset.id());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    m_loading = new QWidget(m_stack);
    m_loading->setAutoFillBackground(true);
    m_stack->addWidget(m_loading);
    m_fallback = new QLabel(m_stack);
    m_fallback->setObjectName(QStringLiteral("asset-location-fallback"));
    m_fallback->setAlignment(Qt::AlignCenter);
    m_fallback->setTextFormat(Qt::PlainText);
    m_fallback->setAutoFillBackground(true);
    m_stack->addWidget(m_fallback);
    // Both pages have to exist by now, because refresh() writes to m_loading and m_fallback
    // without a check.
    new CVThemeDependency(this, [this] { refresh(); });
    refresh();
    // The returned task is dropped on purpose of running alone: a QCoro task starts at once and
    // goes on after its handle is gone.
    _loadToken(this);
}

// Defined here because the unique_ptr needs the complete MarkerLayer, which the header only
// declares.
AssetControlLocationMap::~AssetControlLocationMap() = default;

void AssetControlLocationMap::setAsset(LiveMapAsset asset)
{
    // Must be read before the move below replaces the old snapshot. A load asked for without a
    // position returns at once, so the first position has to start one; after a failure a new
    // snapshot does not try again.
    const bool gainedPosition = !m_asset.hasPosition() && asset.hasPosition();
    m_asset = std::move(asset);
    refresh();
    if (gainedPosition && !m_token && !m_failed)
        _loadToken(this);
}

void AssetControlLocationMap::setApi(LiveMapApi *api)
{
    if (api == m_api)
        return;
    m_api = api;
    m_token.reset();
    m_failed = false;
    refresh();
    _loadToken(this);
}

bool AssetControlLocationMap::showsMap() const
{
    // The map stays alive once made, even while the coordinates cover it, so its existence alone
    // does not answer the question.
    return m_map && m_stack->currentWidget() == m_map;
}

QString AssetControlLocationMap::fallbackText() const
{
    // This check guards the dereferences below. Five decimals are kept, so 52.1 and 4.25 read
    // "52.10000, 4.25000".
    if (!m_asset.hasPosition())
        return QStringLiteral("No reported position");
    return QString::number(*m_asset.latitude(), 'f', 5) + QStringLiteral(", ")
        + QString::number(*m_asset.longitude(), 'f', 5);
}

QCoro::Task<void> AssetControlLocationMap::_loadToken(QPointer<AssetControlLocationMap> self)
{
    if (!self->m_api || !self->m_asset.hasPosition())
        co_return;
    QPointer<LiveMapApi> api = self->m_api;
    std::optional<QString> token;
    bool failed = false;
    try {
        const LiveMapBootstrap bootstrap = co_await api->bootstrap();
        token = bootstrap.mapboxToken;
    } catch (...) {
        failed = true;
    }
    // Only the answer for the client the card still shows counts.
    if (!self || self->m_api != api)
        co_return;
    self->m_token = token;
    self->m_failed = failed;
    self->refresh();
}

void AssetControlLocationMap::refresh()
{
    QPalette palette = m_loading->palette();
    palette.setColor(QPalette::Window, CV::field(this));
    palette.setColor(QPalette::WindowText, CV::muted(this));
    m_loading->setPalette(palette);
    m_fallback->setPalette(palette);
    // A missing position or client and a failed load all end on the text page, ahead of the token
    // check, so that the loading page shows only while a map is still possible.
    const bool mapped = m_asset.hasPosition() && m_api && !m_failed;
    if (!mapped) {
        m_fallback->setText(fallbackText());
        m_stack->setCurrentWidget(m_fallback);
        return;
    }
    if (!m_token) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    const QString style = CV::of(this) == CVTheme::light ? QStringLiteral("streets-v12")
                                                         : QStringLiteral("dark-v11");
    // Made on the first pass that has both a position and a token, then kept for later passes.
    if (!m_map) {
        m_map = new TileMapWidget(m_stack);
        m_map->setObjectName(QStringLiteral("asset-location-map"));
        m_map->setZoomRange(3, 19);
        m_map->setBackgroundColor(QColor(0xE0, 0xE0, 0xE0));
        m_map->setAttribution(QStringLiteral("© Mapbox © OpenStreetMap"));
        m_marker = std::make_unique<MarkerLayer>();
        m_map->addOverlay(m_marker.get());
        m_stack->addWidget(m_map);
    }
    // A new position under the same theme keeps the basemap and only moves the camera and the pin;
    // a theme switch changes the style name and sets it again.
    if (style != m_style) {
        m_style = style;
        LiveMapBootstrap bootstrap;
        bootstrap.mapboxToken = *m_token;
        m_map->setBasemap(mapboxBasemap(
            QUrl(QStringLiteral("https://") + CorvessenConfig::fromBuild().mapboxApiHost()), style,
            bootstrap));
    }
    const LatLng position {*m_asset.latitude(), *m_asset.longitude()};
    // Runs on each pass that gets this far, so a theme change centres the map on the asset again
    // too.
    m_map->setCamera(MapCamera {position, 14});
    m_marker->setMarkers({MapMarker {m_asset.id(), position, pin(m_markerColour)}});
    m_map->update();
    m_stack->setCurrentWidget(m_map);
}
