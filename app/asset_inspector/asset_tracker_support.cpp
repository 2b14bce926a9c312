#include "app/asset_inspector/asset_tracker_support.h"

#include "app/asset_inspector/native_asset_tracker_api.h"
#include "app/platform_data/live_map_api.h"

using namespace Qt::StringLiterals;

AssetTrackerSupport::AssetTrackerSupport(Inputs inputs, ErrorHandler onError, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_onError(std::move(onError))
{ }

AssetTrackerSupport::~AssetTrackerSupport()
{
    ++_generation;
}

QVariantList AssetTrackerSupport::_identity(const LiveMapAsset &asset)
{
    const QJsonObject &json = asset.json();
    QVariantList identity {asset.id(), asset.clientId().value_or(QString()), asset.serialNumber()};
    for (const QLatin1StringView key :
         {"tracker_id"_L1, "device_id"_L1, "device_serial_number"_L1, "imei"_L1, "data_source"_L1})
        identity.append(json.value(key).toVariant());
    return identity;
}

bool AssetTrackerSupport::_active() const
{
    return _visible && _foreground;
}

bool AssetTrackerSupport::_current(quint64 generation) const
{
    return _active() && _generation == generation;
}

void AssetTrackerSupport::setInputs(Inputs inputs)
{
    const bool same = inputs.api == m_inputs.api && inputs.websiteUserId == m_inputs.websiteUserId
        && inputs.superuser == m_inputs.superuser
        && _identity(inputs.asset) == _identity(m_inputs.asset);
    m_inputs = std::move(inputs);
    if (same)
        return;
    _clear();
    Q_EMIT changed();
    _load();
}

void AssetTrackerSupport::setVisible(bool visible)
{
    const bool was = _active();
    _visible = visible;
    activityChanged(was);
}

void AssetTrackerSupport::setForeground(bool foreground)
{
    const bool was = _active();
    _foreground = foreground;
    activityChanged(was);
}

void AssetTrackerSupport::activityChanged(bool wasActive)
{
    if (wasActive == _active())
        return;
    if (!_active()) {
        _clear();
        Q_EMIT changed();
        return;
    }
    _load();
}

AssetTrackerSnapshot AssetTrackerSupport::snapshot()
{
    QPointer<AssetTrackerSupport> self(this);
    return {_details, _loading, _error, [self] {
                if (self)
                    self->_load();
            }};
}

void AssetTrackerSupport::_clear()
{
    ++_generation;
    _details.reset();
    _loading = false;
    _error.reset();
}

void AssetTrackerSupport::_load()
{
    if (!_active() || _loading)
        return;
    const quint64 generation = ++_generation;
    _details.reset();
    _loading = true;
    _error.reset();
    Q_EMIT changed();
    run(generation);
}

QCoro::Task<> AssetTrackerSupport::run(quint64 generation)
{
    QPointer<AssetTrackerSupport> self(this);
    const auto current = [self, generation] { return self && self->_current(generation); };
    std::optional<AssetTrackerDetails> details;
    std::optional<LiveMapException> failure;
    bool failed = false;
    try {
        if (!m_inputs.api)
            throw LiveMapArgumentException(u"Invalid tracker account or asset."_s);
        NativeAssetTrackerApi api(*m_inputs.api, m_inputs.asset, m_inputs.websiteUserId, current,
                                  m_inputs.superuser);
        details = co_await api.fetch();
    } catch (const LiveMapException &error) {
        failure = error;
    } catch (const std::exception &) {
        failed = true;
    }
    if (!current())
        co_return;
    _details = details;
    if (failure)
        _error = failure->message();
    else if (failed)
        _error = u"Could not load tracker details. Try again."_s;
    _loading = false;
    Q_EMIT changed();
    if (failure && m_onError)
        m_onError(*failure);
}
