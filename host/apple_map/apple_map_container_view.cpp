/*
 * Shows a tile map that follows the viewport last received. The creation arguments and each later
 * "setCamera" call are parsed and go through apply(), which stores the viewport, sets style and
 * insets, and places the camera. resizeEvent() places the stored viewport again, because the
 * camera depends on the map's size.
 */
#include "host/apple_map/apple_map_container_view.h"

#include "toolkit/map/tile_map_widget.h"

#include <QMarginsF>
#include <QResizeEvent>

namespace {

const QString kSetCamera = QStringLiteral("setCamera");
// Room beside the attribution that the map keeps even when the library asks
// for none.
constexpr double kAttributionMargin = 12;

const QColor kLightBackground(0xe8, 0xe6, 0xe1);
const QColor kDarkBackground(0x22, 0x24, 0x27);

} // namespace

AppleMapContainerView::AppleMapContainerView(const QVariant &arguments, MethodChannel &channel,
                                             BasemapSettings settings,
                                             QNetworkAccessManager *network, QWidget *parent)
    : QWidget(parent)
    , m_map(new TileMapWidget(this, network))
    , m_settings(std::move(settings))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_map->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_map->setInteractive(false);
    m_map->setFocusPolicy(Qt::NoFocus);
    m_map->setAttribution(m_settings.attribution);
    m_map->setGeometry(rect());

    // The channel outlives the view, so the handler holds only a guarded pointer to it and a copy
    // of the channel's name.
    channel.setMethodCallHandler([view = QPointer(this), name = channel.name()](MethodCall call) {
        return handleCall(view, name, std::move(call));
    });
    if (const auto viewport = AppleMapViewport::parse(arguments))
        apply(*viewport);
}

AppleMapContainerView::~AppleMapContainerView() = default;

QCoro::Task<QVariant> AppleMapContainerView::handleCall(QPointer<AppleMapContainerView> view,
                                                        QString channel, MethodCall call)
{
    // Tested before the method name, so any call to a view that is gone is answered with null and
    // not with an error.
    if (!view)
        co_return QVariant();
    if (call.method != kSetCamera)
        throw MissingPluginException(channel, call.method);
    const auto viewport = AppleMapViewport::parse(call.arguments);
    // Thrown before anything is applied: after a bad message the map keeps its previous viewport.
    if (!viewport)
        throw PlatformException(QStringLiteral("invalid_camera"),
                                QStringLiteral("Invalid map viewport"));
    view->apply(*viewport);
    co_return QVariant();
}

void AppleMapContainerView::apply(const AppleMapViewport &viewport)
{
    m_viewport = viewport;
    applyStyle(viewport.satellite, viewport.darkMode);
    // With a horizontal inset of 20 and a left inset of 300, the side is 32, so the left margin
    // becomes 332 and the right one 32.
    const double side = viewport.attributionHorizontalInset + kAttributionMargin;
    m_map->setAttributionInsets(
        QMarginsF(side + viewport.attributionLeftInset, 0, side, viewport.attributionBottomInset));
    // A hidden view gets its resize event only when shown, yet its map must
    // have the view's size now.
    m_map->setGeometry(rect());
    // Comes after setGeometry(), since the camera is worked out from the map's own size.
    m_camera.place(*m_map, viewport.center, viewport.zoom, QSizeF(viewport.width, viewport.height));
}

void AppleMapContainerView::applyStyle(bool satellite, bool darkMode)
{
    // Camera messages carry the style each time; without this test every one of them would set the
    // basemap anew.
    if (m_satellite == satellite && m_darkMode == darkMode)
        return;
    m_satellite = satellite;
    m_darkMode = darkMode;
    // Satellite wins over dark mode: with both set, the background stays light.
    m_map->setBackgroundColor(darkMode && !satellite ? kDarkBackground : kLightBackground);
    m_map->setBasemap(m_settings.tilesFor(satellite, darkMode));
}

void AppleMapContainerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_map->setGeometry(rect());
    // The remembered size starts out invalid, so the first real resize always gets past this test.
    if (size() == m_previousSize)
        return;
    m_previousSize = size();
    if (m_viewport)
        m_camera.place(*m_map, m_viewport->center, m_viewport->zoom,
                       QSizeF(m_viewport->width, m_viewport->height));
}
