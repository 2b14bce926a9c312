#pragma once

#include "app/live_map/basemaps/live_map_basemap_plan.h"

#include <QObject>
#include <QPointer>
#include <QString>

class AppleMapLayer;
class GoogleMapLayer;
class LiveMapScreen;
class MapPanelGeometry;
class MapWidgetLayer;
class QLabel;
struct GoogleMapLayerOptions;
struct LiveMapBootstrap;

// Draws the live map's basemap with the engine of the user's choice: Mapbox
// as the map's own raster tiles (the screen sets them), Apple as the host's
// display map and Google as a page of the Maps JavaScript API, each beneath
// the map's layers and markers and following its camera. While Google has
// not drawn its first tiles a wait indicator shows; when it cannot load, the
// map returns to the provider before it and says so.
class LiveMapBasemapController : public QObject
{
    Q_OBJECT
public:
    static const QString kGoogleFailed;

    explicit LiveMapBasemapController(LiveMapScreen &screen);
    ~LiveMapBasemapController() override;

    // Draws the basemap of the screen's choice for `bootstrap`. True for
    // Mapbox, whose tiles the screen sets on its map; false while Apple or
    // Google draws it, with the map's own tiles off.
    bool show(const LiveMapBootstrap &bootstrap);
    // The room the screen's panels take now (`sheetHeight`: the narrow
    // layout's details sheet): the engines keep their legal text and bottom
    // edge clear of it. Shows the wait for Google, and the Mapbox mark over
    // Mapbox only.
    void layout(const MapPanelGeometry &geometry, int sheetHeight);

    const LiveMapBasemapPlan &plan() const { return m_plan; }
    AppleMapLayer *appleLayer() const;
    GoogleMapLayer *googleLayer() const;

private:
    LiveMapBasemapInputs inputs() const;
    GoogleMapLayerOptions googleOptions(const LiveMapBasemapPlan &plan);
    void apply();
    void showLayer(MapWidgetLayer *layer);
    void dropLayer();
    void googleReady();
    void googleFailed();
    void placeGoogleLoading();

    QPointer<LiveMapScreen> m_screen;
    bool m_shown = false;
    QString m_googleKey;
    double m_sheetHeight = 0;
    bool m_controlsOnLeft = false;
    double m_sidebarInset = 0;
    LiveMapBasemapPlan m_plan;
    QPointer<MapWidgetLayer> m_layer;
    QLabel *m_googleLoading = nullptr;
};
