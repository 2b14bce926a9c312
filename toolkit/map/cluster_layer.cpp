#include "toolkit/map/cluster_layer.h"

#include "toolkit/map/map_transform.h"

#include <QPainter>

void ClusterLayer::setStyle(const Style &style)
{
    m_style = style;
    m_sprites.clear();
}

QString ClusterLayer::countText(int count)
{
    if (count < 10000)
        return QString::number(count);
    return QString::number(count / 1000) + u'k';
}

double ClusterLayer::diameterFor(int count) const
{
    if (count < 100)
        return m_style.smallDiameter;
    if (count < 1000)
        return m_style.mediumDiameter;
    return m_style.largeDiameter;
}

const MapSprite &ClusterLayer::spriteFor(int count) const
{
    const QString text = countText(count);
    auto sprite = m_sprites.find(text);
    if (sprite == m_sprites.end())
        sprite = m_sprites.insert(
            text, MapSprite::badge(text, m_style.fill, m_style.text, diameterFor(count)));
    return *sprite;
}

void ClusterLayer::paint(QPainter &painter, const MapTransform &transform) const
{
    const QRectF area = transform.paintArea(m_style.largeDiameter);
    for (const MapCluster &cluster : m_clusters) {
        const QPointF point = transform.toView(cluster.position);
        if (area.contains(point))
            spriteFor(cluster.count).paint(painter, point);
    }
}

QString ClusterLayer::itemAt(const QPointF &viewPoint, const MapTransform &transform) const
{
    for (auto cluster = m_clusters.crbegin(); cluster != m_clusters.crend(); ++cluster) {
        const QPointF offset = viewPoint - transform.toView(cluster->position);
        const double radius = diameterFor(cluster->count) / 2;
        if (QPointF::dotProduct(offset, offset) <= radius * radius)
            return cluster->id;
    }
    return {};
}
