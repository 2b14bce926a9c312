/*
 * Looks up a status's code, label and colour in one table whose row number is the enumerator's
 * value, and finds a status again from its code. The accessors return references into that static
 * table, so callers may keep them without copying while the program runs. The reverse lookup is a
 * hash filled from the same table on first use, so a new status needs its row here, its enumerator
 * and the count, but no change to the lookup.
 */
#include "app/platform_data/live_map_status.h"

#include <QHash>

namespace {

struct StatusInfo
{
    QString code;
    QString label;
    QString colour;
};

const std::array<StatusInfo, kLiveMapStatusCount> &statusTable()
{
    // Rows must follow the enumerators' order, since nothing ties a row to its status but its
    // position: swapping two rows would compile and mislabel both. Codes must differ from each
    // other because the reverse lookup is keyed by them; colours may repeat, as red_flashing does.
    static const std::array<StatusInfo, kLiveMapStatusCount> table {{
        {QStringLiteral("normal"), QStringLiteral("Normal"), QStringLiteral("green")},
        {QStringLiteral("active"), QStringLiteral("Ignition trip"),
         QStringLiteral("green_flashing")},
        {QStringLiteral("transporting"), QStringLiteral("Movement trip"),
         QStringLiteral("blue_flashing")},
        {QStringLiteral("immobilised"), QStringLiteral("Immobilised"),
         QStringLiteral("red_flashing")},
        {QStringLiteral("no_comms_24_hours"), QStringLiteral("No comms (>1 day)"),
         QStringLiteral("yellow")},
        {QStringLiteral("no_comms_72_hours"), QStringLiteral("No comms (>3 days)"),
         QStringLiteral("yellow_flashing")},
        {QStringLiteral("pre_started_in_use"), QStringLiteral("Pre-started (in use)"),
         QStringLiteral("pink_flashing")},
        {QStringLiteral("pre_started_std"), QStringLiteral("Pre-started (today)"),
         QStringLiteral("pink")},
        {QStringLiteral("pre_start_failed"), QStringLiteral("Pre-start failed"),
         QStringLiteral("red")},
        {QStringLiteral("pre_start_imb_active"), QStringLiteral("Ready (immobilised)"),
         QStringLiteral("purple")},
        {QStringLiteral("pre_started"), QStringLiteral("Pre-started (& mobilised)"),
         QStringLiteral("purple_flashing")},
        {QStringLiteral("pre_start_breach"), QStringLiteral("Pre-start breach"),
         QStringLiteral("red_flashing")},
        {QStringLiteral("service_due"), QStringLiteral("Reminder due"), QStringLiteral("black")},
        {QStringLiteral("service_overdue"), QStringLiteral("Reminder overdue"),
         QStringLiteral("black")},
        {QStringLiteral("service_not_required"), QStringLiteral("Reminder not required"),
         QStringLiteral("black")},
        {QStringLiteral("unknown"), QStringLiteral("Unknown"), QStringLiteral("grey")},
    }};
    return table;
}

const StatusInfo &info(LiveMapStatus status)
{
    // The index is not checked, so the status must be one of the enumerators, 0 to 15.
    return statusTable()[static_cast<std::size_t>(status)];
}

} // namespace

const std::array<LiveMapStatus, kLiveMapStatusCount> &allLiveMapStatuses()
{
    static const std::array<LiveMapStatus, kLiveMapStatusCount> statuses = [] {
        std::array<LiveMapStatus, kLiveMapStatusCount> all {};
        for (int i = 0; i < kLiveMapStatusCount; ++i)
            all[static_cast<std::size_t>(i)] = static_cast<LiveMapStatus>(i);
        return all;
    }();
    return statuses;
}

const QString &liveMapStatusCode(LiveMapStatus status)
{
    return info(status).code;
}

const QString &liveMapStatusLabel(LiveMapStatus status)
{
    return info(status).label;
}

const QString &liveMapStatusColour(LiveMapStatus status)
{
    return info(status).colour;
}

LiveMapStatus liveMapStatusFromCode(const QString &code)
{
    static const QHash<QString, LiveMapStatus> byCode = [] {
        QHash<QString, LiveMapStatus> map;
        for (LiveMapStatus status : allLiveMapStatuses())
            map.insert(liveMapStatusCode(status), status);
        return map;
    }();
    // The match is case-sensitive: "service_due" is found, "Service_Due" gives unknown.
    return byCode.value(code, LiveMapStatus::unknown);
}

LiveMapStatus liveMapStatusFromCode(const QJsonValue &code)
{
    // A missing, null or numeric JSON value ends here as unknown.
    if (!code.isString())
        return LiveMapStatus::unknown;
    return liveMapStatusFromCode(code.toString());
}
