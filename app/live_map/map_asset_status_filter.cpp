#include "app/live_map/map_asset_status_filter.h"

#include "app/live_map/map_json.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

bool startedOnDayOf(const QJsonObject &prestart, const QDateTime &now)
{
    const QString text = detail::jsonText(prestart.value(u"start_datetime"_s));
    const std::optional<QDateTime> started = detail::parseIsoDateTime(text, false);
    return started && started->toLocalTime().date() == now.toLocalTime().date();
}

enum class ServiceState { none, due, overdue };

// Each reminder's "is_due" holds [rule, due, overdue] entries.
ServiceState serviceState(const QJsonValue &reminders)
{
    bool due = false;
    for (const QJsonValue &reminder : reminders.toArray()) {
        const QJsonValue entries = reminder.toObject().value(u"is_due"_s);
        if (!entries.isArray())
            continue;
        for (const QJsonValue &entry : entries.toArray()) {
            const QJsonArray flags = entry.toArray();
            if (flags.size() < 3)
                continue;
            if (flags.at(2) == QJsonValue(true))
                return ServiceState::overdue;
            due = due || (flags.at(1) == QJsonValue(true) && flags.at(2) == QJsonValue(false));
        }
    }
    return due ? ServiceState::due : ServiceState::none;
}

} // namespace

LiveMapStatusSet::LiveMapStatusSet(std::initializer_list<LiveMapStatus> statuses)
{
    for (LiveMapStatus status : statuses)
        insert(status);
}

LiveMapStatusSet mapAssetStatuses(const LiveMapAsset &asset, const QDateTime &now)
{
    const LiveMapStatus effective = asset.effectiveStatus(now);
    LiveMapStatusSet statuses {effective};
    const QJsonObject &json = asset.json();
    const QJsonValue prestart = json.value(u"last_prestart"_s);
    if (prestart.isObject()) {
        const QJsonObject object = prestart.toObject();
        if (startedOnDayOf(object, now)) {
            if (effective == LiveMapStatus::normal)
                statuses.insert(LiveMapStatus::preStartedStd);
            else if (effective == LiveMapStatus::active || effective == LiveMapStatus::transporting)
                statuses.insert(LiveMapStatus::preStartedInUse);
        }
        if (detail::jsonText(object.value(u"status"_s)) == u"1"_s)
            statuses.insert(LiveMapStatus::preStartFailed);
    }
    switch (serviceState(json.value(u"service_reminders"_s))) {
    case ServiceState::overdue:
        statuses.insert(LiveMapStatus::serviceOverdue);
        break;
    case ServiceState::due:
        statuses.insert(LiveMapStatus::serviceDue);
        break;
    case ServiceState::none:
        break;
    }
    return statuses;
}

bool mapAssetMatchesStatuses(const LiveMapAsset &asset, const LiveMapStatusSet &selected,
                             const QDateTime &now)
{
    return selected.isEmpty() || selected.intersects(mapAssetStatuses(asset, now));
}
