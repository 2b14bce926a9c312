/*
 * Filters a list of favourite assets in memory and works out the counts shown beside the filters.
 * build() walks the full list twice, once for the page and its status counts and once for the
 * category counts, then stores the list itself in the result. filter() starts again from that
 * stored list, so changing a filter can bring back assets the previous one hid.
 */
#include "app/asset_control/records/asset_control_favourite_query.h"

#include <QHash>

#include <algorithm>

namespace {

bool inCategory(const AssetControlAsset &asset, const QString &category)
{
    if (category == u"all")
        return true;
    if (category == u"uncategorised")
        return asset.categories.isEmpty();
    return asset.categoryIds().contains(category);
}

} // namespace

AssetControlFavouriteQuery AssetControlFavouriteQuery::filter(const QString &category,
                                                              AssetControlStatus status) const
{
    // Category and status are replaced; search, scope and sort are only carried over from the
    // current page, and the assets are not searched or sorted again.
    return build(assets, assetControlCategoryFilter(category), page.query, page.scope, page.sort,
                 status);
}

AssetControlFavouriteQuery
AssetControlFavouriteQuery::build(QList<AssetControlAsset> assets, const QString &category,
                                  const QString &search, const AssetControlScope &scope,
                                  const QString &sort, AssetControlStatus status)
{
    const bool everyStatus = status == AssetControlStatus::all;
    AssetControlCounts counts;
    QList<AssetControlAsset> shown;
    for (const AssetControlAsset &asset : assets) {
        if (!inCategory(asset, category))
            continue;
        // Counted before the status test, so each status shows what choosing it would give within
        // this category. With 3 active and 2 other assets, filtering by active lists 3 while the
        // total stays 5.
        counts.add(AssetControlStatus::all);
        counts.add(asset.status);
        if (everyStatus || asset.status == status)
            shown.append(asset);
    }

    QHash<QString, AssetControlCategory> byId;
    qint64 all = 0;
    qint64 uncategorised = 0;
    for (const AssetControlAsset &asset : assets) {
        // The reverse of the first pass: the status applies and the chosen category does not. An
        // asset in two categories adds one to each but only one to the total, so category counts
        // may sum to more than it.
        if (!everyStatus && asset.status != status)
            continue;
        ++all;
        if (asset.categories.isEmpty())
            ++uncategorised;
        for (const AssetControlCategory &category : asset.categories) {
            AssetControlCategory &counted = byId[category.id];
            counted.id = category.id;
            counted.name = category.name;
            counted.count = counted.count.value_or(0) + 1;
        }
    }
    QList<AssetControlCategory> sorted = byId.values();
    // The hash has no fixed order. Names compare without regard to case, and the id, compared as
    // text, settles equal names so that the order stays the same between calls.
    std::sort(sorted.begin(), sorted.end(),
              [](const AssetControlCategory &a, const AssetControlCategory &b) {
                  const int byName = QString::compare(a.name.toLower(), b.name.toLower());
                  return byName != 0 ? byName < 0 : a.id < b.id;
              });

    AssetControlFavouriteQuery query;
    query.page.items = shown;
    query.page.counts = counts;
    query.page.scope = scope;
    query.page.query = search;
    query.page.status = status;
    query.page.sort = sort;
    query.page.category = category;
    query.page.totalMatching = shown.size();
    query.categories = {scope, search, status, all, uncategorised, sorted};
    query.assets = std::move(assets);
    return query;
}
