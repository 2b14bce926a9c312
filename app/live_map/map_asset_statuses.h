#pragma once

#include "app/live_map/live_map_asset.h"
#include "app/live_map/live_map_status.h"

#include <QDateTime>
#include <QSet>

// Every status an asset shows at `now`: its effective status, a pre-start
// of today (in use while it moves, else standing), a failed pre-start, and
// a service that is overdue or due.
QSet<LiveMapStatus> mapAssetStatuses(const LiveMapAsset &asset,
                                     const QDateTime &now = QDateTime::currentDateTimeUtc());

// True when nothing is selected or one of the asset's statuses is.
bool mapAssetMatchesStatuses(const LiveMapAsset &asset, const QSet<LiveMapStatus> &selected,
                             const QDateTime &now = QDateTime::currentDateTimeUtc());

inline size_t qHash(LiveMapStatus status, size_t seed = 0)
{
    return ::qHash(int(status), seed);
}
