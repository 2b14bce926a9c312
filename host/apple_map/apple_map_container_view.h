#pragma once

#include "host/apple_map/apple_map_camera_synchronizer.h"
#include "host/apple_map/apple_map_viewport.h"
#include "host/apple_map/basemap_settings.h"
#include "toolkit/engine/method_channel.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <optional>

class QNetworkAccessManager;
class TileMapWidget;

// The host's display map inside one "corvessen/apple_map" platform view: a
// tile map that follows the library's camera and never takes pointer input,
// so every click and scroll reaches the library's view beneath it. The
// library drives it over the view's own channel with "setCamera".
class AppleMapContainerView : public QWidget
{
    Q_OBJECT
public:
    // Installs its handler on `channel` (which outlives it) and applies the
    // creation arguments when they are a valid viewport; invalid or missing
    // ones leave the map at its defaults until the first valid "setCamera".
    AppleMapContainerView(const QVariant &arguments, MethodChannel &channel,
                          BasemapSettings settings, QNetworkAccessManager *network,
                          QWidget *parent = nullptr);
    ~AppleMapContainerView() override;

    TileMapWidget *map() const { return m_map; }
    const std::optional<AppleMapViewport> &viewport() const { return m_viewport; }

    void apply(const AppleMapViewport &viewport);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static QCoro::Task<QVariant> handleCall(QPointer<AppleMapContainerView> view, QString channel,
                                            MethodCall call);
    void applyStyle(bool satellite, bool darkMode);

    TileMapWidget *m_map = nullptr;
    AppleMapCameraSynchronizer m_camera;
    BasemapSettings m_settings;
    std::optional<AppleMapViewport> m_viewport;
    // The style last set; none until the first viewport, so that it is
    // always set then.
    std::optional<bool> m_satellite;
    std::optional<bool> m_darkMode;
    QSize m_previousSize;
};
