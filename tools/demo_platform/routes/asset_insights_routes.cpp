/*
 * Answers one GET with the fuel, utilisation and energy figures of an asset, day by day over a
 * range of dates. The handler checks the caller, the asset and the range, and then makes one list
 * of days that every section is built from, so their rows match. The figures are computed from the
 * day of the year and the asset id, so a past day gives the same numbers on every request. Today
 * is different: its utilisation grows with the clock and its time stamps stop at the present
 * moment.
 */
#include "tools/demo_platform/routes/asset_insights_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/platform_clock.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kInsights = u"/map-view/native-asset-insights/"_s;
const QString kZone = demoPlatformZoneName();

// The pattern fixes the form and the conversion then checks the calendar: 30 February matches the
// pattern but is not a valid day. Missing, misshapen and impossible dates all come back as no
// value.
std::optional<QDate> dayOf(const std::optional<QString> &text)
{
    static const QRegularExpression pattern(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    if (!text || !pattern.match(*text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(*text, Qt::ISODate);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

// A moment of the day in the platform's zone, or now when that is earlier:
// today's figures are as of now.
QString stamp(QDate day, const QString &time)
{
    const QDateTime at(day, QTime::fromString(time, Qt::ISODate), demoPlatformZone());
    const QDateTime now = QDateTime::currentDateTimeUtc().toTimeZone(demoPlatformZone());
    // At noon today a stamp for 17:45 gives 12:00, while on a past day it stays 17:45. The present
    // moment is put on the offset of the requested time before it is written out.
    return std::min(at, now).toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate);
}

// Minutes of today gone by in the platform's zone, which no figure of
// today's can pass.
double minutesSoFar(QDate day)
{
    // At six in the morning this is 360. For an earlier day it passes 1440, so the caller has to
    // cap it.
    return double(demoPlatformDayStart(day).secsTo(QDateTime::currentDateTimeUtc())) / 60;
}

// Days without a summary: a fixed pattern, so that every range has gaps.
bool missing(QDate day, int seed)
{
    // With asset id 2 the 100th day of the year is a gap, since 102 divides by 6, and the next one
    // is day 106.
    return (day.dayOfYear() + seed) % 6 == 0;
}

// An even asset id reports its tank level in percent and an odd one in litres. In each row just
// one of the two end levels has a value and the other is null.
QJsonObject fuel(const QList<QDate> &days, int seed)
{
    const bool percent = seed % 2 == 0;
    QJsonArray rows;
    double consumed = 0;
    double refuelled = 0;
    double drained = 0;
    int refuels = 0;
    int drains = 0;
    double level = 0;
    for (const QDate &day : days) {
        // With n = 33 the day uses 18.5 + 6 = 24.5 litres, takes on 60, because 33 divides by 3,
        // and loses 4.2, because it divides by 11.
        const int n = day.dayOfYear() + seed;
        const double used = 18.5 + (n * 7) % 15;
        const double added = n % 3 == 0 ? 60.0 : 0.0;
        const double drain = n % 11 == 0 ? 4.2 : 0.0;
        // The level has its own formula and does not follow from the litres used and added. It
        // runs from 25 to 89 percent or from 70 to 209 litres. It is declared outside the loop so
        // that the last day's value is left over as the latest level.
        level = percent ? 25 + (n * 13) % 65 : 70 + (n * 13) % 140;
        consumed += used;
        refuelled += added;
        drained += drain;
        // The comparison adds 1 or 0, so these count the days with an event.
        refuels += added > 0;
        drains += drain > 0;
        rows.append(QJsonObject {
            {"date", day.toString(Qt::ISODate)},
            {"fuel_consumed_l", used},
            {"fuel_refuelled_l", added},
            {"refuel_events", added > 0 ? 1 : 0},
            {"suspected_drain_l", drain},
            {"drain_events", drain > 0 ? 1 : 0},
            {"level", level},
            {"litres_available", true},
            {"last_reading_at", stamp(day, u"17:45:00"_s)},
            {"end_fuel_level_pct", percent ? QJsonValue(level) : QJsonValue()},
            {"end_fuel_level_l", percent ? QJsonValue() : QJsonValue(level)},
            {"last_updated", stamp(day, u"23:59:00"_s)},
        });
    }
    // Without rows the state is "empty" and the latest level is null, so that the starting 0 is
    // not passed off as a reading.
    return QJsonObject {
        {"state", rows.isEmpty() ? "empty" : "ready"},
        {"rows", rows},
        {"has_any_data", true},
        {"litres_available", true},
        {"level_mode", percent ? "pct" : "l"},
        {"latest_level", rows.isEmpty() ? QJsonValue() : QJsonValue(level)},
        {"totals",
         QJsonObject {{"consumed", consumed},
                      {"refuelled", refuelled},
                      {"drained", drained},
                      {"refuel_events", refuels},
                      {"drain_events", drains},
                      {"days", rows.size()}}},
    };
}

QJsonObject utilisation(const QList<QDate> &days, int seed, QDate today)
{
    QJsonArray rows;
    double operating = 0;
    double idle = 0;
    double moving = 0;
    for (const QDate &day : days) {
        const int n = day.dayOfYear() + seed;
        const bool live = day == today;
        // Scales today by the part of the day gone by: 360 of 1440 minutes at six in the morning
        // makes 0.25, and 231 operating minutes become 57.75. A full day adds up to at most 389 +
        // 74.5 + 12.5 = 476 minutes, so the scaled figures stay below the time elapsed. The cap
        // matters on a day longer than 24 hours.
        const double share = live ? std::min(1.0, minutesSoFar(day) / (24 * 60)) : 1.0;
        const double on = (150 + (n * 17) % 240) * share;
        const double idling = (15.5 + (n * 7) % 60) * share;
        const double towed = n % 4 == 0 ? 12.5 * share : 0.0;
        operating += on;
        idle += idling;
        moving += towed;
        rows.append(QJsonObject {
            {"source", live ? "live_reconstruction" : "daily_rollup"},
            {"date", day.toString(Qt::ISODate)},
            {"operating_minutes", on},
            {"idle_minutes", idling},
            {"moving_minutes", towed},
            {"updated_at", live ? stamp(day, u"12:30:00"_s) : QJsonValue()},
        });
    }
    QJsonObject totals {
        {"operating_minutes", operating}, {"idle_minutes", idle}, {"moving_minutes", moving}};
    // Without any minutes the percentage is left out, as it would divide by zero. 231 operating
    // and 66.5 idle minutes give about 77.6.
    if (operating + idle > 0)
        totals.insert("utilisation_pct", operating / (operating + idle) * 100);
    QJsonObject section {
        {"state", rows.isEmpty() ? "empty" : "ready"},
        {"rows", rows},
        {"totals", totals},
        {"idle_definition",
         QJsonObject {{"radius_m", 50}, {"min_minutes", 5}, {"asset_strategy", "radius"}}},
        {"data_timezone", kZone},
    };
    // Today is in the list only when the range reaches it, and then its row is the live one.
    if (days.contains(today))
        section.insert("reconstruction_note",
                       "Today is reconstructed from telemetry and may still change.");
    return section;
}

QJsonObject energy(const QList<QDate> &days, int seed)
{
    QJsonArray rows;
    double last = 0;
    QString lastAt;
    for (const QDate &day : days) {
        const int n = day.dayOfYear() + seed;
        // Gives 12 to 91 percent. The spread around it is held within 0 and 100: a last value of
        // 91 would otherwise have a maximum of 106, and one of 12 a minimum of -18.
        last = 12 + (n * 23) % 80;
        lastAt = stamp(day, u"18:10:00"_s);
        rows.append(QJsonObject {
            {"date", day.toString(Qt::ISODate)},
            {"min_value", std::max(0.0, last - 30)},
            {"max_value", std::min(100.0, last + 15)},
            {"avg_value", last + 2.5},
            {"last_value", last},
            {"samples", 40 + n % 30},
            {"last_reading_at", lastAt},
            {"last_updated", stamp(day, u"23:59:00"_s)},
        });
    }
    return QJsonObject {
        {"metric_key", "ev_soc_pct"},
        {"unit", "%"},
        {"state", rows.isEmpty() ? "empty" : "ready"},
        {"rows", rows},
        {"has_any_data", true},
        {"low_threshold", 20},
        {"critical_threshold", 10},
        {"latest_percent", rows.isEmpty() ? QJsonValue() : QJsonValue(last)},
        {"latest_recorded_at", rows.isEmpty() ? QJsonValue() : QJsonValue(lastAt)},
        {"energy_kwh_available", false},
    };
}

DemoResponse insights(DemoState &state, const DemoRequest &request)
{
    const DemoAdmission admitted = admitMapEndpoint(state, request, kInsights);
    if (const auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller &caller = std::get<DemoCaller>(admitted);
    const QString assetId = request.queryValue(u"asset_id"_s).value_or(QString());
    // An asset the caller may not see gets a 404 and not a 403.
    if (!callerSeesAsset(state, caller, assetId))
        return DemoResponse::json(QJsonObject {{"error", "No such asset."}}, 404);
    const std::optional<QDate> from = dayOf(request.queryValue(u"from"_s));
    const std::optional<QDate> to = dayOf(request.queryValue(u"to"_s));
    // Both ends count, so a difference of 91 days is the longest range and covers 92 days. The
    // same day twice is a valid range of one.
    if (!from || !to || *to < *from || from->daysTo(*to) >= 92)
        return DemoResponse::json(QJsonObject {{"error", "Invalid date range."}}, 400);
    const DemoFleet &fleet = state.feature<DemoFleet>();
    const DemoAssetInsights &knobs = state.feature<DemoAssetInsights>();
    const int seed = assetId.toInt();
    const QDate today = demoPlatformToday();
    QList<QDate> days;
    // The list ends at today, so a range wholly in the future is accepted and gives empty
    // sections. Today is kept even where the gap pattern would drop it.
    for (QDate day = *from; day <= *to && day <= today; day = day.addDays(1)) {
        if (!missing(day, seed) || day == today)
            days.append(day);
    }
    QJsonObject fuelSection = fuel(days, seed);
    // The switch replaces the state with "pending", a value fuel() does not produce itself.
    if (knobs.invalid)
        fuelSection.insert("state", "pending");
    const QStringList managerAssets = fleet.assetsOf({DemoFleet::kManagerClientId});
    // Only the first asset of the manager's client has energy figures; for the others the section
    // is null.
    const bool charged = !managerAssets.isEmpty() && managerAssets.first() == assetId;
    // With the switch on, the reply names the next asset id, while the client and the figures
    // remain those of the asset asked for.
    const QString echoed = knobs.foreignEcho ? QString::number(seed + 1) : assetId;
    return withClientScope(DemoResponse::json(QJsonObject {
                               {"version", 1},
                               {"website_user_id", QString::number(caller.account->websiteUserId)},
                               {"asset_id", echoed},
                               {"client_id", fleet.clientOf(assetId)},
                               {"window",
                                QJsonObject {{"from", from->toString(Qt::ISODate)},
                                             {"to", to->toString(Qt::ISODate)},
                                             {"timezone", kZone},
                                             {"granularity", "calendar_day"}}},
                               {"fuel", fuelSection},
                               {"utilisation", utilisation(days, seed, today)},
                               {"energy", charged ? QJsonValue(energy(days, seed)) : QJsonValue()},
                           }),
                           caller);
}

} // namespace

// Registers the handler under the same path that it passes on for admission, so the two have to
// change together.
void registerAssetInsightsRoutes(Router &router, DemoState &state)
{
    addMapEndpoint(router, state, "GET", kInsights, kInsights, insights);
}
