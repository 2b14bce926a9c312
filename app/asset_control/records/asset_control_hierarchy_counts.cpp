/*
 * Counts assets by status under string keys, one for the whole fleet and one for each scope asked
 * for. The zero table is made first and decides which keys exist; adding an asset only raises
 * entries already there. A lookup can therefore tell a scope with no assets, which gives 0, from
 * one that was not counted, which gives none.
 */
#include "app/asset_control/records/asset_control_hierarchy_counts.h"

#include <QSet>

std::optional<qint64> AssetControlHierarchyCounts::countFor(const AssetControlScope &scope,
                                                            AssetControlStatus status) const
{
    const auto found = m_counts.constFind(scope.key());
    if (found == m_counts.constEnd())
        return std::nullopt;
    return found->of(status);
}

QHash<QString, AssetControlCounts> assetControlZeroCounts(const QList<AssetControlScope> &scopes)
{
    QHash<QString, AssetControlCounts> counts;
    counts.reserve(scopes.size() + 1);
    counts.insert(QStringLiteral("all"), {});
    for (const AssetControlScope &scope : scopes)
        counts.insert(scope.key(), {});
    return counts;
}

void addAssetControlCount(QHash<QString, AssetControlCounts> &counts,
                          const AssetControlAsset &asset)
{
    const auto add = [&](const QString &key) {
        const auto found = counts.find(key);
        // Skipped rather than created, since a new entry would make a scope nobody asked for look
        // fully counted.
        if (found == counts.end())
            return;
        found->add(AssetControlStatus::all);
        found->add(asset.status);
    };
    add(QStringLiteral("all"));
    // These keys must be spelled as scope.key() spells them, or the asset is silently left out. An
    // asset with client 3 and site 7 but no customer raises "all", "client:3" and "site:7".
    if (asset.clientId)
        add(QStringLiteral("client:") + *asset.clientId);
    if (asset.customerId)
        add(QStringLiteral("customer:") + *asset.customerId);
    if (asset.siteId)
        add(QStringLiteral("site:") + *asset.siteId);
}

AssetControlHierarchyCounts
assetControlFavouriteHierarchyCounts(const QList<AssetControlAsset> &assets,
                                     const QList<AssetControlScope> &scopes)
{
    QHash<QString, AssetControlCounts> counts = assetControlZeroCounts(scopes);
    QSet<QString> seen;
    for (const AssetControlAsset &asset : assets) {
        // The adding function does not notice repeats, so an asset listed twice is stopped here;
        // its first entry supplies the status and scopes.
        if (seen.contains(asset.id))
            continue;
        seen.insert(asset.id);
        addAssetControlCount(counts, asset);
    }
    return AssetControlHierarchyCounts(std::move(counts));
}
