#pragma once

#include "app/live_map/canvas/map_panel_geometry.h"
#include "app/live_map/panels/map_panel_arrangement.h"
#include "app/map_preferences/map_floating_panel_layout.h"

#include <QObject>
#include <QPointer>
#include <QRegion>

#include <optional>

class LiveMapFloatingControls;
class LiveMapScreen;
class MapFloatingPanel;
class MapFloatingPanelsController;
class MapToolPanels;
class QTimer;

// The live map's floating panels on the sidebar layout: the fleet list, the
// asset details, the map layers, the colour legend and the measurement each
// float in a movable frame over the map, the map controls in their bar, placed by the screen's
// panels controller within the panel bounds, stacked in its order and hidden while the map is
// focused. On the narrow layout the screen lays out the list and the details and the map tools
// their panels, without frames. Also answers the options menu's workspace entries and carries the
// layouts and edge snapping in and out of the map view.
class LiveMapFloatingPanels : public QObject
{
    Q_OBJECT

public:
    explicit LiveMapFloatingPanels(LiveMapScreen &screen);

    MapFloatingPanelsController &controller() const { return *m_controller; }
    // The frame of the fleet list, the details, the layers, the legend or
    // the measurement; null for the controls, which float in their own bar.
    MapFloatingPanel *panel(MapFloatingPanelKind kind) const;

    // Part of the screen's layout pass, after it placed the fleet list and
    // the details for its layout: on the sidebar layout they and the tools'
    // panels go into their frames at the controller's places; on the narrow
    // layout they go back where the screen and the tools place them.
    void layout(const MapPanelGeometry &geometry);
    // The frames bottom to top while they float (the controller's order),
    // then the floating controls, for the screen to stack above the map;
    // none on the narrow layout.
    QList<QWidget *> stackOrder() const;
    // The frames' rectangles and map focus for the screen's layout rules.
    void fillGeometryInputs(MapPanelGeometryInputs &inputs) const;
    // On the sidebar layout the Mapbox mark keeps its height and moves
    // right past the panels that would cover it, as it sat beside the
    // docked sidebar; again whenever a panel moves.
    void placeAttribution();
    // Where the map's marker changes cannot show, in the map's coordinates.
    QRegion markerCover() const;

private:
    void installHooks();
    void controllerChanged();
    void place(MapFloatingPanel *frame, bool wanted, const QRectF &area, const QRectF &initial);
    void placeToolPanels(const MapPanelGeometry &geometry);
    void giveBack(MapFloatingPanel *frame, QWidget *home, bool shown);
    // A body in a frame leaves its title to the frame's header.
    void showOwnTitle(const MapFloatingPanel *frame, bool shown);
    void toolsChanged();
    bool toolWanted(MapFloatingPanelKind kind) const;
    void updateInputs();
    void updateToolInputs(double headerHeight);
    QWidget *bodyOf(const MapFloatingPanel *frame) const;
    // A layout pass of the panels' own, without the screen's: it stacks
    // the frames itself.
    void layoutOnItsOwn(const MapPanelGeometry &geometry);
    bool holds(const MapFloatingPanel *frame) const;
    QList<MapFloatingPanel *> frames() const;

    LiveMapScreen &m_screen;
    MapFloatingPanelsController *m_controller = nullptr;
    MapFloatingPanel *m_fleet = nullptr;
    MapFloatingPanel *m_details = nullptr;
    MapFloatingPanel *m_layers = nullptr;
    MapFloatingPanel *m_measurement = nullptr;
    LiveMapFloatingControls *m_floatingControls = nullptr;
    QPointer<QWidget> m_fleetBody;
    QPointer<QWidget> m_detailsBody;
    QPointer<QWidget> m_layersBody;
    QPointer<QWidget> m_measurementBody;
    // Where the tools' panels live outside their frames.
    QPointer<MapToolPanels> m_toolPanels;
    std::optional<MapPanelGeometry> m_lastGeometry;
    bool m_shownFocus = false;
    bool m_shownFleetCollapsed = false;
    MapFloatingPanelLayouts m_shownLayouts;
    bool m_shownSnapping = false;
    // The user's panel changes are saved with the view once a drag settles.
    QTimer *m_viewChange = nullptr;
};
