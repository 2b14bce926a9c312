#include "app/live_map/map_asset_sort.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// What one asset is sorted by: a text or a time, then its id.
struct SortKey
{
    QString text;
    qint64 time = 0;
};

SortKey keyOf(MapAssetSort sort, const LiveMapAsset &asset, const QDateTime &now)
{
    switch (sort) {
    case MapAssetSort::reference:
        return {asset.reference().toLower()};
    case MapAssetSort::name:
        return {asset.name().toLower()};
    case MapAssetSort::updated:
        return {{}, asset.lastUpdated() ? asset.lastUpdated()->toMSecsSinceEpoch() : 0};
    case MapAssetSort::status:
        return {liveMapStatusLabel(asset.effectiveStatus(now))};
    case MapAssetSort::site:
        if (std::optional<QString> site = asset.siteName())
            return {std::move(*site)};
        return {asset.siteId().value_or(QString())};
    }
    return {};
}

int compareKeys(MapAssetSort sort, const SortKey &a, const SortKey &b)
{
    if (sort == MapAssetSort::updated) {
        // Newest first.
        if (a.time != b.time)
            return a.time > b.time ? -1 : 1;
        return 0;
    }
    return QString::compare(a.text, b.text, Qt::CaseSensitive);
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

int compareMapAssets(MapAssetSort sort, const LiveMapAsset &a, const LiveMapAsset &b,
                     const QDateTime &now)
{
    const int byKey = compareKeys(sort, keyOf(sort, a, now), keyOf(sort, b, now));
    if (byKey != 0)
        return sign(byKey);
    return sign(QString::compare(a.id(), b.id(), Qt::CaseSensitive));
}

void sortMapAssets(QList<LiveMapAsset> &assets, MapAssetSort sort, const QDateTime &now)
{
    std::vector<SortKey> keys;
    keys.reserve(static_cast<std::size_t>(assets.size()));
    for (const LiveMapAsset &asset : assets)
        keys.push_back(keyOf(sort, asset, now));
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype left, qsizetype right) {
        const int byKey = compareKeys(sort, keys[static_cast<std::size_t>(left)],
                                      keys[static_cast<std::size_t>(right)]);
        if (byKey != 0)
            return byKey < 0;
        return QString::compare(assets[left].id(), assets[right].id(), Qt::CaseSensitive) < 0;
    });
    QList<LiveMapAsset> sorted;
    sorted.reserve(assets.size());
    for (qsizetype index : order)
        sorted.append(assets[index]);
    assets = std::move(sorted);
}
