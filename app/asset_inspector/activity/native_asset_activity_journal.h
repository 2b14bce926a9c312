#pragma once

#include "app/asset_inspector/activity/asset_activity_item.h"
#include "app/history/records/asset_history_window.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The platform's operational journal of one asset over one window, as
// "/map-view/native-asset-activity/" answers it, validated field by field.
struct NativeAssetActivityJournal
{
    QString websiteUserId;
    QString assetId;
    std::optional<QString> clientId;
    AssetHistoryWindow window = AssetHistoryWindow::range({}, {});
    QString timezone;
    // In reply order, each with source platform.
    QList<AssetActivityItem> items;
    bool truncated = false;
    int itemLimit = 1;

    // The first broken rule rejects the whole reply with
    // LiveMapFormatException (kAssetActivityInvalid).
    static NativeAssetActivityJournal fromJson(const QJsonObject &reply);
};
