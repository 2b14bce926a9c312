#pragma once

#include "app/live_map/canvas/map_legend.h"
#include "app/live_map/canvas/map_panel_geometry.h"
#include "app/platform_data/live_map_asset.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <optional>

class LiveMapScreen;
class MapControls;
class MapFloatingPanel;
class MapFloatingPanelsController;
class MapFloatingToolbar;
class QWidget;

// The colour legend and the map controls of the live map's sidebar layout:
// the legend floats in a movable frame titled "Legend" at the bottom left of
// the panel area while its layer is on, the layers panel is closed, nothing
// is measured and the fleet has loaded; the controls float in their own bar
// at the right of the map area the other panels leave free. Neither shows
// on the narrow layout. Part of the floating panels' layout pass.
class LiveMapFloatingControls : public QObject
{
    Q_OBJECT

public:
    LiveMapFloatingControls(LiveMapScreen &screen, MapFloatingPanelsController &controller,
                            QObject *parent = nullptr);

    MapFloatingPanel *legendFrame() const { return m_legendFrame; }
    MapLegendView *legend() const { return m_legend; }
    MapFloatingToolbar *toolbar() const { return m_toolbar; }
    MapControls *controls() const { return m_controls; }

    // Places (sidebar layout) or hides (narrow layout) the legend and the
    // bar; `geometry` holds the other panels' rectangles.
    void layout(const MapPanelGeometry &geometry);
    // Whether the legend's show rule holds now, map focus aside.
    bool legendWanted() const;
    // The controls' state follows the tools and the focus.
    void refreshControls();
    void fillGeometryInputs(MapPanelGeometryInputs &inputs) const;
    // The bottom of the strip the bar keeps at the top right of the map,
    // as high as the bar is: the panels on the right start under it.
    double stripBottom(const MapPanelGeometry &geometry) const;
    // The bar's place until the user moves it.
    static QRectF defaultRect(const MapPanelGeometry &geometry);
    // The legend's rows for the fleet the map shows now.
    QList<MapLegendRow> legendRows(const QDateTime &now) const;

private:
    void buildControls();
    QWidget *makeLegendBody();
    void placeLegend(const MapPanelGeometry &geometry);
    void placeToolbar(const MapPanelGeometry &geometry);
    void refreshLegend();
    void updateLegendInputs(double headerHeight);

    LiveMapScreen &m_screen;
    MapFloatingPanelsController &m_controller;
    MapFloatingPanel *m_legendFrame = nullptr;
    QWidget *m_legendBody = nullptr;
    MapLegendView *m_legend = nullptr;
    MapControls *m_controls = nullptr;
    MapFloatingToolbar *m_toolbar = nullptr;
    // The legend's rows are made again only for a new visible fleet, new
    // layer switches or a minute later (ages move statuses on).
    std::optional<quint64> m_legendRevision;
    // The fleet panel's filters the legend was made under.
    quint64 m_legendFilters = 0;
    QDateTime m_legendAt;
    bool m_legendFavourites = false;
    int m_legendLayersKey = -1;
};
