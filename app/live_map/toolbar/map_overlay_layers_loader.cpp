/*
 * Keeps the geofences, sites and deliveries layers in step with the user's switches and loads them
 * one at a time through the hooks in m_tools. A new choice, a retry and a finished load lead to
 * _ensureLayers(), which starts the next load if the scope allows it, so several switched-on
 * layers load as a chain. Nothing loads until m_requested equals the scope that m_scope expects,
 * and m_generation tells a late answer from a current one.
 */
#include "app/live_map/toolbar/map_overlay_layers_loader.h"

#include <QPointer>

namespace {

const QString kGeofences = QStringLiteral("geofences");
const QString kSites = QStringLiteral("sites");
const QString kDeliveries = QStringLiteral("deliveries");
const QString kCustomerSites = QStringLiteral("customer_sites");

} // namespace

const QString MapOverlayLayersLoader::kLoadFailed
    = QStringLiteral("Could not load this layer. Try again.");

MapOverlayLayersLoader::MapOverlayLayersLoader(MapOverlayTools tools,
                                               std::function<MapOverlayScope()> scope,
                                               QObject *parent)
    : QObject(parent)
    , m_tools(std::move(tools))
    , m_scope(std::move(scope))
{ }

bool MapOverlayLayersLoader::capable(const QString &capability) const
{
    return m_tools.capable && m_tools.capable(capability);
}

bool MapOverlayLayersLoader::isOn(const MapLayerSettings &layers, const QString &key)
{
    if (key == kGeofences)
        return layers.geofences;
    if (key == kSites)
        return layers.sites;
    return layers.deliveries;
}

void MapOverlayLayersLoader::_setLayers(const MapLayerSettings &settings)
{
    // Compares with the old choices, so m_layers is replaced after the loop. A failed layer that
    // stays on keeps its error and is not tried again; switching it off and then on clears the
    // error.
    for (const QString &key : {kGeofences, kSites, kDeliveries}) {
        if (isOn(settings, key) && !isOn(m_layers, key))
            m_errors.remove(key);
    }
    m_layers = settings;
    m_unchecked = true;
    Q_EMIT changed();
    _writeLayerVisibility();
    if (m_tools.viewChanged)
        m_tools.viewChanged();
    _ensureLayers();
}

void MapOverlayLayersLoader::_revealLayer(const QString &key)
{
    MapLayerSettings settings = m_layers;
    if (key == kGeofences)
        settings.geofences = true;
    else if (key == kSites)
        settings.sites = true;
    else if (key == kDeliveries)
        settings.deliveries = true;
    else
        return;
    // Only an answer for the scope the loader expects counts as its load.
    const MapOverlayScope scope = m_scope ? m_scope() : MapOverlayScope();
    // While this layer's own load is running, its answer does the recording in _loadLayer(), so
    // nothing is marked here.
    if (m_requested == scope.expectedToolsScope && m_loading != key) {
        m_loaded.insert(key);
        m_errors.remove(key);
    }
    _setLayers(settings);
}

void MapOverlayLayersLoader::_writeLayerVisibility()
{
    if (!m_tools.setVisibility)
        return;
    // The choices in m_layers stay untouched: an unsupported scope sends false for all three
    // layers, and the switches keep their setting for later.
    const bool supported = m_scope && m_scope().clientLayersSupported;
    m_tools.setVisibility(supported && m_layers.geofences,
                          supported && m_layers.sites && capable(kCustomerSites),
                          supported && m_layers.deliveries && capable(kDeliveries));
}

void MapOverlayLayersLoader::_ensureLayers()
{
    const MapOverlayScope scope = m_scope ? m_scope() : MapOverlayScope();
    if (!scope.clientLayersSupported || !scope.toolsScopeAvailable || !scope.active)
        return;
    if (scope.fleetLoading || scope.switchingClient || !scope.bootstrapLoaded)
        return;
    if (m_tools.loadingScope && m_tools.loadingScope())
        return;
    // After _resetLayerScope() m_requested is empty, which equals no string, so loading waits for
    // setRequestedToolsScope() with the expected scope.
    if (m_requested != scope.expectedToolsScope)
        return;
    if (m_unchecked) {
        // Cleared first: writing the visibility tells the tools, whose
        // change ensures the layers again.
        m_unchecked = false;
        if (!capable(kCustomerSites))
            m_layers.sites = false;
        if (!capable(kDeliveries))
            m_layers.deliveries = false;
        _writeLayerVisibility();
        Q_EMIT changed();
    }
    // Tested after the visibility write above, which may have led back here and already started a
    // load.
    if (m_loading || (m_tools.busy && m_tools.busy()))
        return;
    for (const QString &key : {kGeofences, kSites, kDeliveries}) {
        if (!isOn(m_layers, key) || m_loaded.contains(key) || m_errors.contains(key))
            continue;
        // Set before changed() is emitted, so that a nested call returns above instead of starting
        // a second load.
        m_loading = key;
        Q_EMIT changed();
        _loadLayer(key, m_generation);
        return;
    }
}

void MapOverlayLayersLoader::_retryLayer(const QString &key)
{
    if (!m_errors.remove(key))
        return;
    Q_EMIT changed();
    _ensureLayers();
}

QCoro::Task<> MapOverlayLayersLoader::_loadLayer(QString key, quint64 generation)
{
    QPointer<MapOverlayLayersLoader> self(this);
    // Starts as a failure with no text, which stands when there is no load hook. An empty optional
    // means success.
    std::optional<QString> error = QString();
    try {
        if (m_tools.load) {
            QCoro::Task<std::optional<QString>> load = m_tools.load(key);
            error = co_await std::move(load);
        }
    } catch (...) {
        // A load that throws failed like one that said so.
        error = QString();
    }
    // The loader may be gone or its scope reset by the time the load answers. The reset cleared
    // m_loading, and a newer load may hold it now, so a stale answer touches nothing.
    if (!self || m_generation != generation)
        co_return;
    m_loading.reset();
    if (!error) {
        m_loaded.insert(key);
        m_errors.remove(key);
    } else {
        m_errors.insert(key, error->isEmpty() ? kLoadFailed : *error);
    }
    Q_EMIT changed();
    _writeLayerVisibility();
    _ensureLayers();
}

void MapOverlayLayersLoader::_resetLayerScope(bool keepVisibility)
{
    // A load started at generation 4 finds 5 when it answers and is dropped.
    ++m_generation;
    m_requested.reset();
    m_loading.reset();
    m_loaded.clear();
    m_errors.clear();
    m_unchecked = true;
    if (!keepVisibility) {
        m_layers.geofences = false;
        m_layers.sites = false;
        m_layers.deliveries = false;
    }
    if (m_tools.clearScope)
        m_tools.clearScope();
}
