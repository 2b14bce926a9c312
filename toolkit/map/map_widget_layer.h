#pragma once

#include <QWidget>

class MapTransform;

// A layer of a TileMapWidget that is a widget of its own (a map drawn by
// another engine, a web page), stacked above the map's tiles and below its
// painted overlays, filling the map. It never takes pointer input: panning
// and zooming stay with the map, whose camera the layer mirrors.
class MapWidgetLayer : public QWidget
{
    Q_OBJECT
public:
    explicit MapWidgetLayer(QWidget *parent = nullptr);

protected:
    friend class TileMapWidget;
    // The map's camera or size changed, or the layer was just added: make
    // the layer show what `transform` shows. The layer already has the map's
    // size.
    virtual void followMap(const MapTransform &transform) = 0;
};
