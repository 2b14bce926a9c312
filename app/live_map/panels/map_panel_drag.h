#pragma once

#include "app/map_preferences/map_floating_panel_layout.h"

#include <QPointF>

#include <optional>

class MapFloatingPanelsController;
class QEvent;
class QWidget;

// Moves a floating panel, or the controls bar, by its grip: a left press on
// an unlocked grip starts the drag, each move shifts the panel by the
// pointer's travel since the last one, and the release lets the controller
// settle it (snapping, saving).
class MapPanelDrag
{
public:
    MapPanelDrag(MapFloatingPanelsController &controller, MapFloatingPanelKind kind);

    // True when the grip's mouse event belonged to the drag.
    bool handle(QEvent *event, QWidget *grip);

private:
    MapFloatingPanelsController &m_controller;
    MapFloatingPanelKind m_kind;
    std::optional<QPointF> m_from;
};
