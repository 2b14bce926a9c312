#include "app/live_map/map_asset_sort.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace {

// What one asset is sorted by: a text or a number, then its id. The id is
// kept here too, so that the many ties compare without going back to the
// records.
struct SortKey
{
    QString text;
    qint64 number = 0;
    QString id;
};

// The place of each status's label in the order of the labels: statuses
// sort by label, and comparing two numbers is cheaper than two texts.
qint64 statusLabelRank(LiveMapStatus status)
{
    static const std::array<qint64, kLiveMapStatusCount> ranks = [] {
        std::array<qint64, kLiveMapStatusCount> ranked {};
        for (int i = 0; i < kLiveMapStatusCount; ++i) {
            const QString &label = liveMapStatusLabel(static_cast<LiveMapStatus>(i));
            for (int j = 0; j < kLiveMapStatusCount; ++j) {
                if (liveMapStatusLabel(static_cast<LiveMapStatus>(j)) < label)
                    ++ranked[std::size_t(i)];
            }
        }
        return ranked;
    }();
    return ranks[std::size_t(status)];
}

SortKey keyOf(MapAssetSort sort, const LiveMapAsset &asset, const QDateTime &now)
{
    switch (sort) {
    case MapAssetSort::reference:
        return {asset.reference().toLower(), 0, asset.id()};
    case MapAssetSort::name:
        return {asset.name().toLower(), 0, asset.id()};
    case MapAssetSort::updated:
        return {{}, asset.lastUpdated() ? asset.lastUpdated()->toMSecsSinceEpoch() : 0, asset.id()};
    case MapAssetSort::status:
        return {{}, statusLabelRank(asset.effectiveStatus(now)), asset.id()};
    case MapAssetSort::site:
        if (std::optional<QString> site = asset.siteName())
            return {std::move(*site), 0, asset.id()};
        return {asset.siteId().value_or(QString()), 0, asset.id()};
    }
    return {};
}

int compareKeys(MapAssetSort sort, const SortKey &a, const SortKey &b)
{
    if (sort == MapAssetSort::updated) {
        // Newest first.
        if (a.number != b.number)
            return a.number > b.number ? -1 : 1;
        return 0;
    }
    if (sort == MapAssetSort::status)
        return a.number == b.number ? 0 : (a.number < b.number ? -1 : 1);
    return QString::compare(a.text, b.text, Qt::CaseSensitive);
}

// Keys first, then ids.
int compareSortKeys(MapAssetSort sort, const SortKey &a, const SortKey &b)
{
    const int byKey = compareKeys(sort, a, b);
    if (byKey != 0)
        return byKey;
    return QString::compare(a.id, b.id, Qt::CaseSensitive);
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

int compareMapAssets(MapAssetSort sort, const LiveMapAsset &a, const LiveMapAsset &b,
                     const QDateTime &now)
{
    return sign(compareSortKeys(sort, keyOf(sort, a, now), keyOf(sort, b, now)));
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
        return compareSortKeys(sort, keys[static_cast<std::size_t>(left)],
                               keys[static_cast<std::size_t>(right)])
            < 0;
    });
    QList<LiveMapAsset> sorted;
    sorted.reserve(assets.size());
    for (qsizetype index : order)
        sorted.append(assets[index]);
    assets = std::move(sorted);
}
