#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QDateTime>
#include <QList>

// The orders of fleet lists. Ties are broken by asset id as text; texts
// compare by character codes.
enum class MapAssetSort {
    reference, // lower-cased reference
    name, // lower-cased name
    updated, // newest report first
    status, // label of the status shown at the time of sorting
    site, // site name, else site id, as written
};

// Negative, zero or positive. `now` is the time at which "status" reads the
// effective status; take it once for a whole sort.
int compareMapAssets(MapAssetSort sort, const LiveMapAsset &a, const LiveMapAsset &b,
                     const QDateTime &now = QDateTime::currentDateTimeUtc());

// Sorts stably by `sort`, reading each asset's key once.
void sortMapAssets(QList<LiveMapAsset> &assets, MapAssetSort sort,
                   const QDateTime &now = QDateTime::currentDateTimeUtc());
