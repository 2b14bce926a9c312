#pragma once

#include "toolkit/map/lat_lng.h"
#include "toolkit/map/map_overlay.h"
#include "toolkit/map/map_sprite.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>

// A group of items shown as one round badge with their count.
struct MapCluster
{
    QString id;
    LatLng position;
    int count = 0;
};

// Cluster badges, painted like markers from sprites that the layer makes
// once per count text; a badge grows with the digits of its count. A tap
// finds the topmost badge whose circle holds the point.
class ClusterLayer : public MapOverlay
{
public:
    struct Style
    {
        QColor fill = QColor(0x1f, 0x6f, 0xd1);
        QColor text = Qt::white;
        // Badge diameters for counts of up to 2, 3 and more digits.
        double smallDiameter = 30;
        double mediumDiameter = 36;
        double largeDiameter = 44;
    };

    const QList<MapCluster> &clusters() const { return m_clusters; }
    // The owner repaints the map afterwards (TileMapWidget::update()).
    void setClusters(QList<MapCluster> clusters);
    const Style &style() const { return m_style; }
    void setStyle(const Style &style);

    // What a badge says: the count, or thousands as "12k" from 10,000 on.
    static QString countText(int count);
    double diameterFor(int count) const;

    void paint(QPainter &painter, const MapTransform &transform) const override;
    QString itemAt(const QPointF &viewPoint, const MapTransform &transform) const override;

private:
    const MapSprite &spriteFor(int count) const;

    QList<MapCluster> m_clusters;
    // Each item's position projected at zoom 0, in the same order.
    QList<QPointF> m_projected;
    Style m_style;
    mutable QHash<QString, MapSprite> m_sprites;
    mutable QHash<int, MapSprite> m_spritesByCount;
};
