#include "app/platform_data/map_asset_status_filter.h"

#include "app/platform_data/map_json.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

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

// What the pre-start and service members say, read once per record: the
// stream's reports set neither, and the header counts the whole fleet by
// status several times a second.
struct StatusExtras
{
    bool prestart = false;
    // The local calendar day the last pre-start started on.
    std::optional<QDate> prestartDay;
    bool prestartFailed = false;
    ServiceState service = ServiceState::none;
};

const QLatin1StringView kStatusExtraSources[] {QLatin1StringView("last_prestart"),
                                               QLatin1StringView("service_reminders")};

// Each member is read on its own: most records never build their whole
// JSON, and holding it for every asset with a pre-start or a reminder cost
// a fleet of 100,000 assets some 50 MiB.
StatusExtras statusExtrasOf(const LiveMapAsset &asset)
{
    StatusExtras extras;
    const QJsonValue prestart = asset.memberOnce(kStatusExtraSources[0]);
    if (prestart.isObject()) {
        const QJsonObject object = prestart.toObject();
        extras.prestart = true;
        const QString text = detail::jsonText(object.value(u"start_datetime"_s));
        if (const std::optional<QDateTime> started = detail::parseIsoDateTime(text, false))
            extras.prestartDay = started->toLocalTime().date();
        extras.prestartFailed = detail::jsonText(object.value(u"status"_s)) == u"1"_s;
    }
    extras.service = serviceState(asset.memberOnce(kStatusExtraSources[1]));
    return extras;
}

// The local day of `now`, worked out once for the many assets a pass asks
// about with the same instant.
QDate localDayOf(const QDateTime &now)
{
    thread_local QDateTime last;
    thread_local QDate day;
    if (now != last) {
        last = now;
        day = now.toLocalTime().date();
    }
    return day;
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
    if (!asset.mayHaveStatusExtras())
        return statuses;
    const StatusExtras &extras = asset.derived<StatusExtras>(
        LiveMapAsset::DerivedSlot::statusExtras, [&asset] { return statusExtrasOf(asset); },
        kStatusExtraSources);
    if (extras.prestart) {
        if (extras.prestartDay && *extras.prestartDay == localDayOf(now)) {
            if (effective == LiveMapStatus::normal)
                statuses.insert(LiveMapStatus::preStartedStd);
            else if (effective == LiveMapStatus::active || effective == LiveMapStatus::transporting)
                statuses.insert(LiveMapStatus::preStartedInUse);
        }
        if (extras.prestartFailed)
            statuses.insert(LiveMapStatus::preStartFailed);
    }
    switch (extras.service) {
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
