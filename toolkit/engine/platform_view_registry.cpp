#include "toolkit/engine/platform_view_registry.h"

#include "toolkit/engine/message_codec.h"

void PlatformViewRegistry::registerViewFactory(const QString &viewType, PlatformViewFactory factory)
{
    m_factories.insert(viewType, std::move(factory));
}

bool PlatformViewRegistry::hasFactory(const QString &viewType) const
{
    return static_cast<bool>(m_factories.value(viewType));
}

std::optional<PlatformViewRegistry::HostedView>
PlatformViewRegistry::createView(const QString &viewType, const QVariant &creationParams,
                                 QWidget *parent)
{
    // Encoded first, so unsupported parameters fail even without a factory.
    const QVariant params = MessageCodec::decode(MessageCodec::encode(creationParams));
    const PlatformViewFactory factory = m_factories.value(viewType);
    if (!factory)
        return std::nullopt;
    const qint64 viewId = m_nextViewId++;
    QWidget *widget = factory(viewId, params, parent);
    if (!widget)
        return std::nullopt;
    return HostedView {viewId, widget};
}

QString PlatformViewRegistry::channelName(const QString &viewType, qint64 viewId)
{
    return viewType + QLatin1Char('/') + QString::number(viewId);
}
