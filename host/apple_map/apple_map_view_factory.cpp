/*
 * Registers a maker for the display map's view type and builds a channel and a widget for each
 * view the engine asks for. install() is the entry point: it stops early without tiles, otherwise
 * the constructor registers a callback that leads to create(). All views share one network
 * manager, owned by the factory.
 */
#include "host/apple_map/apple_map_view_factory.h"

#include "host/apple_map/apple_map_container_view.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/platform_view_registry.h"

#include <QNetworkAccessManager>

const QString AppleMapViewFactory::kViewType = QStringLiteral("corvessen/apple_map");

AppleMapViewFactory::AppleMapViewFactory(UiEngine &engine, BasemapSettings settings,
                                         QObject *parent)
    : QObject(parent)
    , m_engine(&engine)
    , m_settings(std::move(settings))
    , m_network(new QNetworkAccessManager(this))
{
    engine.platformViews().registerViewFactory(
        kViewType,
        [factory = QPointer(this)](qint64 viewId, const QVariant &arguments, QWidget *parent) {
            // The engine's registry may keep this callback longer than the factory lives; the
            // guarded pointer then yields no view.
            return factory ? factory->create(viewId, arguments, parent) : nullptr;
        });
}

AppleMapViewFactory::~AppleMapViewFactory() = default;

AppleMapViewFactory *AppleMapViewFactory::install(UiEngine &engine, BasemapSettings settings)
{
    if (!settings.available())
        return nullptr;
    auto *factory = new AppleMapViewFactory(engine, std::move(settings));
    engine.registerPlugin(factory);
    return factory;
}

QWidget *AppleMapViewFactory::create(qint64 viewId, const QVariant &arguments, QWidget *parent)
{
    if (!m_engine)
        return nullptr;
    // Made before the view, whose constructor installs its handler on it.
    auto channel = std::make_unique<MethodChannel>(
        PlatformViewRegistry::channelName(kViewType, viewId), MethodChannel::Side::Host, m_engine);
    auto *view = new AppleMapContainerView(arguments, *channel, m_settings, m_network, parent);
    // Moving the pointer leaves the channel object where it is, so the handler stays installed. A
    // repeated id replaces, and so destroys, the earlier channel.
    m_channels[viewId] = std::move(channel);
    return view;
}
