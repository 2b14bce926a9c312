#pragma once

#include "app/map_tools/map_layer_settings.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the map tools offer the overlay loading. Each hook may be absent:
// a missing test counts as false, a missing load as a failure.
struct MapOverlayTools
{
    // "customer_sites", "deliveries", "geofence_manage".
    std::function<bool(const QString &capability)> capable;
    // The tools load their scope, or another load of theirs runs.
    std::function<bool()> loadingScope;
    std::function<bool()> busy;
    // Loads one layer ("geofences", "sites" or "deliveries") without
    // revealing it; none on success, else the tools' error text (empty
    // when they have none).
    std::function<QCoro::Task<std::optional<QString>>(QString key)> load;
    std::function<void(bool geofences, bool sites, bool deliveries)> setVisibility;
    std::function<void()> clearScope;
    // The layer choices are part of the view: a change of them is one.
    std::function<void()> viewChanged;
};

// What the screen says about the fleet when the loading is ensured.
struct MapOverlayScope
{
    // Client layers can be shown: no asset set, focused asset, favourites
    // of every client, pending client choice or search client.
    bool clientLayersSupported = false;
    bool toolsScopeAvailable = false;
    bool active = false;
    bool fleetLoading = false;
    bool switchingClient = false;
    bool bootstrapLoaded = false;
    // The scope the tools should have now: "all-clients", a client id or
    // "all".
    QString expectedToolsScope;
};

// The three client-scoped overlay layers, fetched on demand one at a time
// for the client scope in force and forgotten when it changes: which are
// loaded, failed or loading, and the generation that drops a late answer
// meant for an earlier scope.
class MapOverlayLayersLoader : public QObject
{
    Q_OBJECT
public:
    static const QString kLoadFailed;

    // `scope` answers the screen's state at each step.
    MapOverlayLayersLoader(MapOverlayTools tools, std::function<MapOverlayScope()> scope,
                           QObject *parent = nullptr);

    const MapLayerSettings &layers() const { return m_layers; }
    const QSet<QString> &loadedLayers() const { return m_loaded; }
    const QHash<QString, QString> &layerErrors() const { return m_errors; }
    const std::optional<QString> &loadingLayer() const { return m_loading; }
    quint64 generation() const { return m_generation; }

    // The scope the tools were last asked for when the fleet scope changed.
    void setRequestedToolsScope(std::optional<QString> scope) { m_requested = std::move(scope); }
    // New choices: a client layer turned on loses its error (it is tried
    // again); then visibility, a view change, and the loading is ensured.
    void _setLayers(const MapLayerSettings &settings);
    // A layer the tools have just loaded for the scope in force is turned
    // on here, so that the switches and the map agree and it is not loaded
    // again.
    void _revealLayer(const QString &key);
    // Starts at most one load; run whenever the fleet, the tools or the
    // screen's activity change.
    void _ensureLayers();
    // The layers panel's retry: the layer's error goes and it loads again.
    void _retryLayer(const QString &key);
    void _writeLayerVisibility();
    // A change of client scope (keepVisibility false) or a fleet refresh.
    void _resetLayerScope(bool keepVisibility = true);

Q_SIGNALS:
    // The bookkeeping changed: the layers panel shows it again.
    void changed();

private:
    QCoro::Task<> _loadLayer(QString key, quint64 generation);
    bool capable(const QString &capability) const;
    static bool isOn(const MapLayerSettings &layers, const QString &key);

    MapOverlayTools m_tools;
    std::function<MapOverlayScope()> m_scope;
    MapLayerSettings m_layers;
    QSet<QString> m_loaded;
    QHash<QString, QString> m_errors;
    std::optional<QString> m_loading;
    quint64 m_generation = 0;
    std::optional<QString> m_requested;
    bool m_unchecked = false;
};
