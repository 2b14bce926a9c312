#include "app/live_map/map_asset_statuses.h"

#include "app/live_map/map_json.h"

#include <QJsonArray>

QSet<LiveMapStatus> mapAssetStatuses(const LiveMapAsset &asset, const QDateTime &now)
{
    const LiveMapStatus effective = asset.effectiveStatus(now);
    QSet<LiveMapStatus> statuses {effective};
    const QJsonObject &json = asset.json();
    const QJsonObject prestart = json.value(QLatin1StringView("last_prestart")).toObject();
    const std::optional<QDateTime> started = detail::parseIsoDateTime(
        detail::jsonText(prestart.value(QLatin1StringView("start_datetime"))), false);
    if (started && started->toLocalTime().date() == now.toLocalTime().date()) {
        if (effective == LiveMapStatus::normal)
            statuses.insert(LiveMapStatus::preStartedStd);
        else if (effective == LiveMapStatus::active || effective == LiveMapStatus::transporting)
            statuses.insert(LiveMapStatus::preStartedInUse);
    }
    if (detail::jsonText(prestart.value(QLatin1StringView("status"))) == u"1")
        statuses.insert(LiveMapStatus::preStartFailed);
    bool due = false;
    bool overdue = false;
    for (const QJsonValue &reminder :
         json.value(QLatin1StringView("service_reminders")).toArray()) {
        for (const QJsonValue &item :
             reminder.toObject().value(QLatin1StringView("is_due")).toArray()) {
            const QJsonArray flags = item.toArray();
            if (flags.size() < 3)
                continue;
            if (flags[2] == QJsonValue(true))
                overdue = true;
            else if (flags[1] == QJsonValue(true) && flags[2] == QJsonValue(false))
                due = true;
        }
    }
    if (overdue)
        statuses.insert(LiveMapStatus::serviceOverdue);
    else if (due)
        statuses.insert(LiveMapStatus::serviceDue);
    return statuses;
}

bool mapAssetMatchesStatuses(const LiveMapAsset &asset, const QSet<LiveMapStatus> &selected,
                             const QDateTime &now)
{
    if (selected.isEmpty())
        return true;
    return mapAssetStatuses(asset, now).intersects(selected);
}
