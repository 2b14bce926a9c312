#pragma once

#include "app/live_map/canvas/map_panel_geometry.h"
#include "app/live_map/map_floating_panel_layout.h"
#include "app/live_map/panels/map_panel_arrangement.h"

#include <QObject>
#include <QPointer>

#include <optional>

class LiveMapScreen;
class MapFloatingPanel;
class MapFloatingPanelsController;
class QTimer;

// The live map's floating panels on the sidebar layout: the fleet list and
// the asset details each float in a movable frame over the map, placed by
// the screen's panels controller within the panel bounds, stacked in its
// order and hidden while the map is focused. On the narrow layout the
// screen lays the two out itself, without frames. Also answers the options
// menu's workspace entries and carries the layouts and edge snapping in and
// out of the map view.
class LiveMapFloatingPanels : public QObject
{
    Q_OBJECT

public:
    explicit LiveMapFloatingPanels(LiveMapScreen &screen);

    MapFloatingPanelsController &controller() const { return *m_controller; }
    // The frame of the fleet list or the details; null for other kinds.
    MapFloatingPanel *panel(MapFloatingPanelKind kind) const;

    // Part of the screen's layout pass, after it placed the fleet list and
    // the details for its layout: on the sidebar layout they go into their
    // frames at the controller's places; on the narrow layout they leave
    // them as the screen placed them.
    void layout(const MapPanelGeometry &geometry);
    // The frames' rectangles and map focus for the screen's layout rules.
    void fillGeometryInputs(MapPanelGeometryInputs &inputs) const;

private:
    void installHooks();
    void controllerChanged();
    void place(MapFloatingPanel *frame, QWidget *body, bool wanted, const QRectF &area,
               const QRectF &initial);
    void updateInputs();
    bool holds(const MapFloatingPanel *frame) const;

    LiveMapScreen &m_screen;
    MapFloatingPanelsController *m_controller = nullptr;
    MapFloatingPanel *m_fleet = nullptr;
    MapFloatingPanel *m_details = nullptr;
    QPointer<QWidget> m_fleetBody;
    QPointer<QWidget> m_detailsBody;
    std::optional<MapPanelGeometry> m_lastGeometry;
    bool m_shownFocus = false;
    MapFloatingPanelLayouts m_shownLayouts;
    bool m_shownSnapping = false;
    // The user's panel changes are saved with the view once a drag settles.
    QTimer *m_viewChange = nullptr;
};
