#include "app/map_engines/apple_map_layer.h"

#include "app/platform_data/live_map_log.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/platform_view.h"
#include "toolkit/engine/platform_view_registry.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/map/map_transform.h"

#include <algorithm>

namespace {

const QString kSetCamera = QStringLiteral("setCamera");

QCoro::Task<bool> sendCamera(QPointer<PlatformView> view, QVariant camera)
{
    if (!view || !view->channel())
        co_return false;
    try {
        co_await view->channel()->invokeMethod(kSetCamera, std::move(camera));
        co_return true;
    } catch (const PlatformException &error) {
        debugPrint(lcLiveMap(), QStringLiteral("Unable to update Apple Maps: ") + error.message());
    } catch (const MissingPluginException &error) {
        debugPrint(lcLiveMap(),
                   QStringLiteral("Apple Maps platform view is unavailable: ") + error.message());
    }
    co_return false;
}

double drawnHeight(const QSizeF &size, double bottomInset)
{
    return std::max(1.0, size.height() - bottomInset);
}

} // namespace

const QString AppleMapLayer::kViewType = QStringLiteral("corvessen/apple_map");

AppleMapLayer::AppleMapLayer(Options options, QWidget *parent)
    : MapWidgetLayer(parent)
    , m_options(options)
    , m_sync(new CoalescedCameraSync(this))
{ }

bool AppleMapLayer::hostOffersMap()
{
    const UiEngine *engine = UiEngine::instance();
    return engine && engine->platformViews().hasFactory(kViewType);
}

AppleMapLayer::~AppleMapLayer()
{
    m_sync->detach();
}

void AppleMapLayer::setOptions(const Options &options)
{
    if (options == m_options)
        return;
    m_options = options;
    if (m_transform)
        followMap(*m_transform);
}

QVariantMap AppleMapLayer::cameraMessage(const MapTransform &transform, const Options &options)
{
    const QSizeF size = transform.viewSize();
    const double height = drawnHeight(size, options.bottomInset);
    const LatLng center = transform.toLatLng(QPointF(size.width() / 2, height / 2));
    return {{QStringLiteral("latitude"), center.latitude},
            {QStringLiteral("longitude"), center.longitude},
            {QStringLiteral("zoom"), transform.camera().zoom},
            {QStringLiteral("width"), size.width()},
            {QStringLiteral("height"), height},
            {QStringLiteral("satellite"), options.satellite},
            {QStringLiteral("darkMode"), options.darkMap},
            {QStringLiteral("attributionBottomInset"), options.attributionBottomInset},
            {QStringLiteral("attributionHorizontalInset"), options.attributionHorizontalInset},
            {QStringLiteral("attributionLeftInset"), options.attributionLeftInset}};
}

void AppleMapLayer::followMap(const MapTransform &transform)
{
    m_transform = transform;
    const QVariantMap camera = cameraMessage(transform, m_options);
    if (!m_view) {
        m_view = new PlatformView(kViewType, camera, this);
        connect(m_view, &PlatformView::created, this, &AppleMapLayer::onPlatformViewCreated);
        if (!m_view->isAvailable())
            debugPrint(lcLiveMap(),
                       QStringLiteral("Apple Maps platform view is unavailable: "
                                      "the host offers no ")
                           + kViewType + QStringLiteral(" view."));
        m_view->show();
    }
    m_view->setGeometry(0, 0, qRound(transform.viewSize().width()),
                        qRound(drawnHeight(transform.viewSize(), m_options.bottomInset)));
    m_sync->setPending(camera);
}

void AppleMapLayer::onPlatformViewCreated(qint64)
{
    m_sync->attach(
        [view = m_view](QVariant camera) { return sendCamera(view, std::move(camera)); });
}
