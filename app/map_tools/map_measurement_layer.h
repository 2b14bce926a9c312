#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>

class MapMeasurementController;
class MapMeasurementLayer;
class TileMapWidget;

// One measured point on the map: a numbered amber ring in a 44 px touch
// area, centred on the point, that drags the point.
class MapMeasurementHandle : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTouchSize = 44;

    MapMeasurementHandle(MapMeasurementController &controller, MapMeasurementLayer &layer,
                         QWidget *parent);

    qsizetype index() const { return m_index; }
    void setIndex(qsizetype index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    MapMeasurementController &m_controller;
    MapMeasurementLayer &m_layer;
    qsizetype m_index = -1;
    // The pointer's offset from the handle's centre while dragging, in the
    // layer's coordinates.
    std::optional<QPointF> m_grab;
};

// The measurement drawn over the map while it is shown: the path in amber
// (in area mode the polygon, lightly filled) and a handle per point that
// drags it, also after the measurement is finished. The drawing ignores the
// pointer, so taps reach the map; the handles take theirs.
class MapMeasurementLayer : public QWidget
{
    Q_OBJECT

public:
    // Lies over `map`, whose child it becomes, and follows its camera.
    MapMeasurementLayer(MapMeasurementController &controller, TileMapWidget &map);
    ~MapMeasurementLayer() override;

    TileMapWidget &map() const { return m_map; }
    QList<MapMeasurementHandle *> handles() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void placeHandles();

    MapMeasurementController &m_controller;
    TileMapWidget &m_map;
    // The handles are the map's children: a widget that lets the pointer
    // through lets it through for its children too.
    QList<QPointer<MapMeasurementHandle>> m_handles;
};
