#pragma once

#include "app/asset_inspector/activity/asset_activity_item.h"
#include "app/history/records/asset_history.h"

#include <QJsonObject>
#include <QList>

#include <optional>

// One list, oldest first, of the history's trips (the platform's summaries
// once `tripsSection` is "ready", else the calculated ones), stops and
// refuels inside `window`, followed in time by the journal's rows. On equal
// times trips come before stops, and stops before everything else.
//
// Throws LiveMapFormatException (kAssetActivityInvalid) for a ready section
// whose "items" are not objects, a summary with a bad "type", "start" or
// "end", or a trip figure that is present but not a non-negative number.
QList<AssetActivityItem> mergeAssetActivity(const std::optional<AssetHistory> &history,
                                            const QList<AssetActivityItem> &journalItems,
                                            const std::optional<QJsonObject> &tripsSection,
                                            const AssetHistoryWindow &window);
