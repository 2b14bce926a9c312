#pragma once

#include <QWidget>

class MapCircleSelectionController;
class TileMapWidget;

// The circle selection drawn over the map: a cyan circle of the radius in
// metres with a dot at its centre. While the user places the radius the
// circle follows the pointer, and while picking the pointer is a
// cross-hair. The drawing ignores the pointer, so the map gets the clicks
// that place the centre and the radius.
class MapCircleSelectionLayer : public QWidget
{
    Q_OBJECT

public:
    // Lies over `map`, whose child it becomes, and follows its camera.
    MapCircleSelectionLayer(MapCircleSelectionController &controller, TileMapWidget &map);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();

    MapCircleSelectionController &m_controller;
    TileMapWidget &m_map;
    bool m_crossHair = false;
};
