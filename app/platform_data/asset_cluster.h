#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// The screen point of an asset for the current camera.
using AssetProjection = std::function<QPointF(const LiveMapAsset &)>;

// Which assets must stay single markers, and what part of the view counts.
struct AssetClusterOptions
{
    bool clustering = true;
    std::optional<QString> followedAssetId;
    std::optional<QString> selectedAssetId;
    // Further assets that stay single (the live map's multi-selection).
    QSet<QString> singleAssetIds;
    // Assets outside it are left out unless they stay single. Left and top
    // edges are inside, right and bottom edges outside.
    std::optional<QRectF> viewport;
};

inline constexpr double kAssetClusterRadius = 50;

// Whether a pass with `viewport` keeps a point that does not stay single:
// it is finite and inside (left and top edges in, right and bottom out).
// Inline: the plans call it for each of a fleet's points.
inline bool assetClusterViewportHolds(const QRectF &viewport, QPointF point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y()) && point.x() >= viewport.left()
        && point.x() < viewport.right() && point.y() >= viewport.top()
        && point.y() < viewport.bottom();
}

// Asset markers that would overlap on screen, drawn as one. Points are in
// the view's logical pixels for the camera the cluster was made for.
class AssetCluster
{
public:
    AssetCluster(LiveMapAsset first, QPointF anchor);

    // The first is the asset that started the cluster.
    const QList<LiveMapAsset> &assets() const { return m_assets; }
    // The first asset's point; membership is measured from it, so it never
    // moves as assets join.
    QPointF anchor() const { return m_anchor; }
    // The mean point of the cluster's assets.
    QPointF centre() const;

    void add(LiveMapAsset asset, QPointF point);

private:
    friend QList<AssetCluster> clusterAssets(const QList<LiveMapAsset> &, const AssetProjection &,
                                             const AssetClusterOptions &);
    // Empty, with room for `size` assets, for clusterAssets() to fill.
    AssetCluster(QPointF anchor, QPointF sum, qsizetype size);

    QList<LiveMapAsset> m_assets;
    QPointF m_anchor;
    // Of every asset but the first.
    QPointF m_sum;
};

// Merges the markers of assets with their own GPS position into clusters of
// at most kAssetClusterRadius from their first asset, in one pass in the
// given order. The followed, the selected and the single assets each form a
// cluster of their own that no other asset joins. Clusters come in the order
// they were started.
QList<AssetCluster> clusterAssets(const QList<LiveMapAsset> &assets, const AssetProjection &project,
                                  const AssetClusterOptions &options = {});

// The same pass as clusterAssets(), told by index: the cluster each asset
// joined (-1 for assets left out) and each cluster's first point, mean
// point and size, in the order the clusters were started.
struct AssetClusterMembership
{
    struct Cluster
    {
        QPointF anchor;
        QPointF centre;
        int size = 0;
    };
    std::vector<int> clusterOf;
    std::vector<Cluster> clusters;
};
// The same pass over points the caller projected, for layers that keep
// them beside their records: point i stands for asset i (non-finite ones are
// left out) and stays single where `single[i]` is not 0. Reads no record.
// Made in the storage of `recycled`, an earlier answer it replaces: a pass
// at every camera move over a fleet of 100,000 would otherwise take and
// give back its tables each time.
AssetClusterMembership clusterPointIndices(std::span<const QPointF> points,
                                           std::span<const std::uint8_t> single, bool clustering,
                                           const std::optional<QRectF> &viewport = std::nullopt,
                                           AssetClusterMembership recycled = {});
