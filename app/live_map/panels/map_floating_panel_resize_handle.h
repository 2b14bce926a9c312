#pragma once

#include "app/live_map/panels/map_floating_panels_controller.h"
#include "app/map_preferences/map_floating_panel_layout.h"

#include <QPointF>
#include <QWidget>

#include <optional>

// One edge or corner grip of a floating panel: a drag that starts at the
// first press and resizes the panel through the controller by the pointer's
// global movement since the last update.
class MapFloatingPanelResizeHandle : public QWidget
{
    Q_OBJECT

public:
    MapFloatingPanelResizeHandle(MapFloatingPanelsController &controller, MapFloatingPanelKind kind,
                                 MapFloatingPanelResizeEdge edge, QWidget *parent = nullptr);

    MapFloatingPanelResizeEdge edge() const { return m_edge; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    MapFloatingPanelsController &m_controller;
    MapFloatingPanelKind m_kind;
    MapFloatingPanelResizeEdge m_edge;
    std::optional<QPointF> m_last;
};
