#pragma once

#include "app/map_engines/coalesced_camera_sync.h"
#include "toolkit/engine/platform_view.h"
#include "toolkit/map/map_transform.h"
#include "toolkit/map/map_widget_layer.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

// The Apple basemap: the host's "corvessen/apple_map" platform view under
// the tiled map's other layers, kept on the map's camera over the view's own
// channel ("setCamera"). Display-only: the map takes every pointer event.
// Host errors are logged and retried at the next camera change; the map
// then keeps its last camera.
class AppleMapLayer : public MapWidgetLayer
{
    Q_OBJECT
public:
    static const QString kViewType;

    struct Options
    {
        bool satellite = false;
        bool darkMap = false;
        // Taken off the bottom of the map for the Apple map's height.
        double bottomInset = 0;
        // Where the host keeps its legal text clear of the screen's panels.
        double attributionBottomInset = 8;
        double attributionHorizontalInset = 0;
        double attributionLeftInset = 0;

        friend bool operator==(const Options &, const Options &) = default;
    };

    explicit AppleMapLayer(Options options, QWidget *parent = nullptr);
    ~AppleMapLayer() override;

    // Whether the host offers the map at all: a host without a tile address
    // for it registers no view, and no screen offers it as a provider.
    static bool hostOffersMap();

    const Options &options() const { return m_options; }
    // Sends the new style and insets with the current camera.
    void setOptions(const Options &options);

    // The camera message for a map of `transform`: the position at the
    // middle of the drawn area (the map less the bottom inset, at least one
    // pixel high), the zoom, the drawn size, the style and the insets.
    static QVariantMap cameraMessage(const MapTransform &transform, const Options &options);

    // Null until the first camera; unavailable when the host offers no view.
    PlatformView *platformView() const { return m_view.data(); }
    const CoalescedCameraSync &cameraSync() const { return *m_sync; }

protected:
    void followMap(const MapTransform &transform) override;

private:
    void onPlatformViewCreated(qint64 viewId);

    Options m_options;
    std::optional<MapTransform> m_transform;
    QPointer<PlatformView> m_view;
    CoalescedCameraSync *m_sync = nullptr;
};
