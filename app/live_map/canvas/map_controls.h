#pragma once

#include "app/map_engines/native_map_metrics.h"

#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>

// The live map's own controls: focus map, my location, go to a place,
// remove the temporary pin, layers, measure, fit all and zoom, with where
// they sit by default.

inline constexpr double kMapMaxControlZoom = 19;
inline constexpr double kMapMinControlZoom = 1;

// One zoom level in or out, kept to 1..19.
double mapZoomInTarget(double zoom);
double mapZoomOutTarget(double zoom);

// The floating controls' default place in the sidebar layout: the strip at
// the top right of `bounds`, 48 px high and at most 608 px wide, clear of
// the fleet column that ends at `fleetColumnRight` (at least 240 px wide
// all the same). It depends on nothing that opens or closes, so the bar
// keeps its place: the panels on the right start under it.
QRectF mapControlsDefaultRect(const QRectF &bounds, double fleetColumnRight);

struct MapControlsState
{
    // The window is at least 720 px wide: the focus toggle shows.
    bool sidebarLayout = true;
    bool panelsHidden = false;
    bool locating = false;
    bool temporaryPlace = false;
    bool layersPanelOpen = false;
    // Measuring, or a measurement is shown.
    bool measuring = false;
    NativeMapDensity density = NativeMapDensity::compact;
    // In a column (narrow portrait) rather than a row.
    bool vertical = false;

    bool operator==(const MapControlsState &) const = default;
};

struct MapControlsCallbacks
{
    // Asks for the opposite of the panels-hidden state.
    std::function<void(bool hidden)> setMapFocused;
    std::function<void()> findMe;
    std::function<void()> goToPlace;
    std::function<void()> removePlace;
    std::function<void()> toggleLayers;
    std::function<void()> startMeasurement;
    std::function<void()> fitAll;
    std::function<void()> zoomIn;
    std::function<void()> zoomOut;
};

// The control strip; each button is named by its key ("map-zoom-in") and
// carries its tooltip as its accessible name.
class MapControls : public QWidget
{
    Q_OBJECT
public:
    explicit MapControls(QWidget *parent = nullptr);

    void setState(const MapControlsState &state);
    void setCallbacks(MapControlsCallbacks callbacks) { m_callbacks = std::move(callbacks); }
    const MapControlsState &state() const { return m_state; }

private:
    void rebuild();

    MapControlsState m_state;
    MapControlsCallbacks m_callbacks;
};
