#pragma once

#include "host/apple_map/basemap_settings.h"
#include "toolkit/engine/ui_engine.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>

class MethodChannel;
class QNetworkAccessManager;
class QWidget;

// Offers the library the platform view "corvessen/apple_map": a display map
// under the library's own map layers, one per view, each with its channel
// "corvessen/apple_map/<id>".
class AppleMapViewFactory : public QObject
{
    Q_OBJECT
public:
    static const QString kViewType;

    // Registers the view type with `engine`, replacing any earlier factory;
    // views are no longer made once this object is gone.
    AppleMapViewFactory(UiEngine &engine, BasemapSettings settings, QObject *parent = nullptr);
    ~AppleMapViewFactory() override;

    // The factory as the engine's plug-in, so that it lives as long as the
    // engine and leaves before the engine's messenger does. None where the
    // settings give the map no tiles: the view type stays unregistered, and
    // the library does not offer the map.
    static AppleMapViewFactory *install(UiEngine &engine, BasemapSettings settings);

    QWidget *create(qint64 viewId, const QVariant &arguments, QWidget *parent);

private:
    QPointer<UiEngine> m_engine;
    BasemapSettings m_settings;
    QNetworkAccessManager *m_network = nullptr;
    // A view's channel outlives the view, so that a late "setCamera" is
    // answered with null rather than left unanswered.
    std::map<qint64, std::unique_ptr<MethodChannel>> m_channels;
};
