/*
 * Asks the platform whether the user may review cameras on the asset, and announces the answer
 * through changed(). Each lookup takes a new generation number, and new inputs or going inactive
 * advance it as well, so an answer that arrives late finds its number outdated and is dropped.
 * Lookups start when the details become active, or when the inputs change while they are.
 */
#include "app/asset_inspector/cameras/native_camera_support.h"

#include "app/asset_inspector/cameras/native_dashcam_api.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_fleet_endpoints.h"

using namespace Qt::StringLiterals;

NativeCameraSupport::NativeCameraSupport(Inputs inputs, ErrorHandler onError, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_onError(std::move(onError))
{ }

NativeCameraSupport::~NativeCameraSupport()
{
    ++m_generation;
}

QVariantList NativeCameraSupport::_deviceIdentity(const LiveMapAsset &asset)
{
    const QJsonObject &json = asset.json();
    QVariantList identity {asset.id(), asset.clientId().value_or(QString())};
    for (const QLatin1StringView key :
         {"tracker_id"_L1, "device_id"_L1, "device_serial_number"_L1, "imei"_L1, "data_source"_L1,
          "has_camera"_L1, "device_active"_L1})
        identity.append(json.value(key).toVariant());
    return identity;
}

void NativeCameraSupport::_invalidate(bool clearAvailability)
{
    ++m_generation;
    if (clearAvailability)
        m_available = false;
}

void NativeCameraSupport::setInputs(Inputs inputs)
{
    const bool same = inputs.api == m_inputs.api && inputs.websiteUserId == m_inputs.websiteUserId
        && _deviceIdentity(inputs.asset) == _deviceIdentity(m_inputs.asset);
    // Stored even when the identity is the same, so that a later lookup works with the newest
    // asset data.
    m_inputs = std::move(inputs);
    if (same)
        return;
    _invalidate(true);
    Q_EMIT changed();
    if (active())
        _lookup();
}

void NativeCameraSupport::setVisible(bool visible)
{
    const bool was = active();
    m_visible = visible;
    activityChanged(was);
}

void NativeCameraSupport::setForeground(bool foreground)
{
    const bool was = active();
    m_foreground = foreground;
    activityChanged(was);
}

void NativeCameraSupport::activityChanged(bool wasActive)
{
    if (wasActive == active())
        return;
    if (active()) {
        _lookup();
        return;
    }
    _invalidate(false);
}

QCoro::Task<> NativeCameraSupport::_lookup()
{
    if (!active() || !m_inputs.api)
        co_return;
    QPointer<NativeCameraSupport> self(this);
    const quint64 generation = ++m_generation;
    // Tests the pointer first, since the object may be gone when a wait ends.
    const auto current = [self, generation] { return self && self->_current(generation); };
    QPointer<LiveMapApi> api = m_inputs.api;
    const LiveMapAsset asset = m_inputs.asset;
    std::optional<QString> user = m_inputs.websiteUserId;
    bool available = false;
    std::optional<LiveMapException> failure;
    try {
        // The result is not used; inside the try, an exception from it ends the lookup before any
        // request, with `available` still false.
        dashcamAssetIds(asset);
        const QString session = co_await api->readSession();
        if (!current())
            co_return;
        // Thrown to the handler below, so a missing session is reported and hides the tab like a
        // failure from the platform.
        if (session.isEmpty())
            throw LiveMapException(u"Sign in again to view Cameras."_s, {.sessionExpired = true});
        if (!user) {
            const qint64 own = co_await fetchOwnProfileId(*api);
            user = QString::number(own);
        }
        if (!current() || !api)
            co_return;
        NativeDashcamApi dashcams(*api, session, *user, current);
        const DashcamCapabilities capabilities = co_await dashcams.fetchCapabilities(asset);
        available = capabilities.supported && capabilities.previewAllowed;
    } catch (const LiveMapException &error) {
        failure = error;
    } catch (const std::exception &) { }
    if (!current())
        co_return;
    if (failure && m_onError) {
        m_onError(*failure);
        // The handler may have hidden the details, changed the inputs or deleted this object, so
        // the members are touched only after another check.
        if (!current())
            co_return;
    }
    m_available = available;
    Q_EMIT changed();
}
