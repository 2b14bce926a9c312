#include "toolkit/map/cluster_layer.h"

#include "toolkit/map/map_transform.h"
#include "toolkit/map/web_mercator.h"

#include <QPainter>

namespace {

constexpr qsizetype kMaxSprites = 1024;

} // namespace

void ClusterLayer::setStyle(const Style &style)
{
    m_style = style;
    m_sprites.clear();
    m_spritesByCount.clear();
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
    // By count, so that a frame looks up numbers rather than texts; counts
    // that read alike share one picture.
    auto sprite = m_spritesByCount.find(count);
    if (sprite != m_spritesByCount.end())
        return *sprite;
    // Badges of counts no longer shown would pile up over a long session.
    if (m_sprites.size() >= kMaxSprites) {
        m_sprites.clear();
        m_spritesByCount.clear();
    }
    const QString text = countText(count);
    auto byText = m_sprites.find(text);
    if (byText == m_sprites.end())
        byText = m_sprites.insert(
            text, MapSprite::badge(text, m_style.fill, m_style.text, diameterFor(count)));
    return *m_spritesByCount.insert(count, *byText);
}

void ClusterLayer::setClusters(QList<MapCluster> clusters)
{
    m_clusters = std::move(clusters);
    m_projected.clear();
    m_projected.reserve(m_clusters.size());
    for (const MapCluster &item : std::as_const(m_clusters))
        m_projected.append(WebMercator::project(item.position, 0));
}

void ClusterLayer::paint(QPainter &painter, const MapTransform &transform) const
{
    const QRectF area = transform.paintArea(m_style.largeDiameter);
    const qreal ratio = MapSprite::devicePixelRatioOf(painter);
    for (qsizetype i = 0; i < m_clusters.size(); ++i) {
        const QPointF point = transform.worldToView(m_projected[i]);
        if (area.contains(point))
            spriteFor(m_clusters[i].count).paint(painter, point, ratio);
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
