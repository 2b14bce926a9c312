#pragma once

#include "app/map_engines/coalesced_camera_sync.h"
#include "toolkit/map/lat_lng.h"
#include "toolkit/map/map_widget_layer.h"

#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>

class MapTransform;

// A Google basemap drawn by a native Google map view. No host of this system
// offers such a view, so here the layer only says so: right after it is
// built it calls its failure callback with kUnavailableMessage and shows
// nothing, and the screen takes the web page engine instead. Its camera
// (target, padding, style) is worked out as the native view would take it.
class NativeGoogleMapLayer : public MapWidgetLayer
{
    Q_OBJECT
public:
    static const QString kUnavailableMessage;
    static const QString kCameraFailedMessage;

    struct Options
    {
        bool satellite = false;
        bool darkMap = false;
        double bottomInset = 0;
        double mapPaddingBottom = 0;
        double mapPaddingHorizontal = 0;
        std::function<void()> onReady;
        std::function<void(const QString &message)> onFailure;
    };

    // Where the native camera would look.
    struct CameraPosition
    {
        LatLng target;
        double zoom = 0;
        double bearing = 0;
        double tilt = 0;

        friend bool operator==(const CameraPosition &, const CameraPosition &) = default;
    };

    // Whether this host has a native Google map view: never.
    static bool isAvailable() { return false; }

    explicit NativeGoogleMapLayer(Options options, QWidget *parent = nullptr);

    // The size the native map gets: the map less the bottom inset, at least
    // one pixel high.
    static QSizeF mapSize(const QSizeF &viewSize, const Options &options);
    // The map padding: bottom kept to less than the map's height, left and
    // right to under half its width.
    static QMarginsF padding(const QSizeF &viewSize, const Options &options);
    // The target is the position at the middle of the unpadded height.
    static CameraPosition cameraPosition(const MapTransform &transform, const Options &options);
    // The dark map style, a JSON array of seven style rules.
    static QString darkStyle();

    const CoalescedCameraSync &cameraSync() const { return *m_sync; }

protected:
    void followMap(const MapTransform &transform) override;

private:
    Options m_options;
    CoalescedCameraSync *m_sync = nullptr;
};
