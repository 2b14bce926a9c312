#pragma once

#include "app/asset_control/records/asset_control_records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Asset counts per hierarchy scope (its key, "all" for the whole fleet)
// and lifecycle status.
class AssetControlHierarchyCounts
{
public:
    AssetControlHierarchyCounts() = default;
    explicit AssetControlHierarchyCounts(QHash<QString, AssetControlCounts> counts)
        : m_counts(std::move(counts))
    { }

    // None for a scope that was not counted.
    std::optional<qint64> countFor(const AssetControlScope &scope, AssetControlStatus status) const;
    const QHash<QString, AssetControlCounts> &counts() const { return m_counts; }

    friend bool operator==(const AssetControlHierarchyCounts &, const AssetControlHierarchyCounts &)
        = default;

private:
    QHash<QString, AssetControlCounts> m_counts;
};

// Zero counts for the whole fleet and every scope.
QHash<QString, AssetControlCounts> assetControlZeroCounts(const QList<AssetControlScope> &scopes);
// Adds one asset, by its status, to "all" and to each of its client,
// customer and site that the counts hold.
void addAssetControlCount(QHash<QString, AssetControlCounts> &counts,
                          const AssetControlAsset &asset);
// The counts of these favourite assets (each id once) over the scopes.
AssetControlHierarchyCounts
assetControlFavouriteHierarchyCounts(const QList<AssetControlAsset> &assets,
                                     const QList<AssetControlScope> &scopes);
