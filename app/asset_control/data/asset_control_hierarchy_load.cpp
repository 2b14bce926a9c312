/*
 * Produces asset counts per scope, either straight from the bootstrap or by paging through the
 * client's fleet list and tallying. The walk remembers seen assets and cursors, so repeats are
 * neither counted twice nor followed forever. The caller's check runs again around each page
 * request, and the tally is returned only if it matches the totals of the last page.
 */
#include "app/asset_control/data/asset_control_hierarchy_load.h"

#include "app/asset_control/data/native_asset_control_api.h"

#include <QSet>

namespace {

// A missing callback counts as no longer current and throws too.
void checkCurrent(const std::function<bool()> &isCurrent)
{
    if (!isCurrent || !isCurrent())
        throw AssetControlException(
            QStringLiteral("The asset hierarchy changed. Refresh to update counts."));
}

// All or nothing: one scope without counts discards the others, and the caller then counts the
// fleet page by page.
std::optional<AssetControlHierarchyCounts> bootstrapCounts(const AssetControlBootstrap &bootstrap)
{
    if (!bootstrap.assetCounts)
        return std::nullopt;
    QHash<QString, AssetControlCounts> counts {{QStringLiteral("all"), *bootstrap.assetCounts}};
    for (const AssetControlScope &scope : bootstrap.scopes) {
        if (!scope.assetCounts)
            return std::nullopt;
        counts.insert(scope.key(), *scope.assetCounts);
    }
    return AssetControlHierarchyCounts(std::move(counts));
}

} // namespace

QCoro::Task<AssetControlHierarchyCounts>
loadAssetControlHierarchyCounts(NativeAssetControlApi &client, AssetControlBootstrap bootstrap,
                                std::function<bool()> isCurrent,
                                AssetControlHierarchyVisibility visibility)
{
    checkCurrent(isCurrent);
    if (std::optional<AssetControlHierarchyCounts> given = bootstrapCounts(bootstrap))
        co_return *given;

    QHash<QString, AssetControlCounts> counts = assetControlZeroCounts(bootstrap.scopes);
    QSet<QString> seenAssets;
    QSet<QString> seenCursors;
    std::optional<QString> cursor;
    AssetControlCounts last;
    const AssetControlScope fleet = AssetControlScope::all();
    while (true) {
        checkCurrent(isCurrent);
        const AssetControlPage page
            = co_await client.list(cursor, fleet, AssetControlStatus::all, visibility, 100);
        checkCurrent(isCurrent);
        last = page.counts;
        // The page must echo what was asked for. A further cursor on an empty page is refused,
        // since following it would make no progress.
        if (page.scope != fleet || !page.query.isEmpty() || page.status != AssetControlStatus::all
            || page.category != u"all" || page.sort != u"reference"
            || (page.nextCursor && page.items.isEmpty()))
            AssetControlJson::fail("Invalid hierarchy asset page.");
        for (const AssetControlAsset &asset : page.items) {
            if (seenAssets.contains(asset.id))
                continue;
            seenAssets.insert(asset.id);
            addAssetControlCount(counts, asset);
        }
        if (!page.nextCursor)
            break;
        if (seenCursors.contains(*page.nextCursor))
            AssetControlJson::fail("Repeated hierarchy asset page.");
        seenCursors.insert(*page.nextCursor);
        cursor = page.nextCursor;
    }
    checkCurrent(isCurrent);
    // If the last page announces 120 assets and only 119 distinct ones were met, the load fails
    // rather than return a partial tally.
    if (!(last == counts.value(QStringLiteral("all"))))
        AssetControlJson::fail("The asset hierarchy changed while loading.");
    co_return AssetControlHierarchyCounts(std::move(counts));
}
