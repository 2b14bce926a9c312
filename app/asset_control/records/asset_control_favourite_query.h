#pragma once

#include "app/asset_control/records/asset_control_records.h"

#include <QList>
#include <QString>

// The favourite assets of one scope and search, filtered here by category
// and status into the page and category counts the platform would give
// for an ordinary list, in one complete page.
struct AssetControlFavouriteQuery
{
    // Every favourite found, in the order the platform listed them.
    QList<AssetControlAsset> assets;
    AssetControlPage page;
    AssetControlCategories categories;

    // `category` "all", "uncategorised" or an id (its format error
    // otherwise).
    AssetControlFavouriteQuery filter(const QString &category, AssetControlStatus status) const;

    static AssetControlFavouriteQuery build(QList<AssetControlAsset> assets,
                                            const QString &category, const QString &search,
                                            const AssetControlScope &scope, const QString &sort,
                                            AssetControlStatus status);
};
