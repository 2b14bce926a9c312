// The demo's alert statistics: one list of events (the alerts of one
// notification in the window) gives every figure.
#include "tools/demo_platform/routes/native_hub_statistics_routes.h"

#include "tools/demo_platform/routes/platform_clock.h"

#include <QJsonArray>
#include <QMap>

#include <algorithm>

namespace {

struct Window
{
    // Both ends are in one time zone, and start is included while end is not. An event exactly on
    // the edge between two adjoining windows is therefore counted once, in the later one.
    QDateTime start;
    QDateTime end;
};

// Turns the "range" of the query into a window. A custom range covers whole calendar days and
// ignores now. The named ranges run back from now, so they usually start and end in the middle of
// a day. An absent or unknown name gives 30 days.
Window windowOf(const QUrlQuery &query, const QDateTime &now)
{
    const QString range = query.queryItemValue("range");
    if (range == QStringLiteral("custom")) {
        const QDate from = QDate::fromString(query.queryItemValue("from"), Qt::ISODate);
        const QDate to = QDate::fromString(query.queryItemValue("to"), Qt::ISODate);
        // The day after "to" is the excluded end, which makes "to" itself count in full: from 1
        // March to 3 March ends at the start of 4 March and spans three days.
        return {demoPlatformDayStart(from), demoPlatformDayStart(to.addDays(1))};
    }
    const qint64 days = range == QStringLiteral("24h") ? 1
        : range == QStringLiteral("7d")                ? 7
        : range == QStringLiteral("90d")               ? 90
                                                       : 30;
    const QDateTime end = now.toTimeZone(demoPlatformZone());
    // A day here is a fixed 86400 seconds, so across a clock change the start falls on another
    // wall-clock hour than the end.
    return {end.addSecs(-days * 86400), end};
}

// Writes UTC in whole seconds. Milliseconds are dropped, which is why the "as_of" of the reply is
// formatted separately.
QString iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// An absent value becomes JSON null, so the key stays in the reply.
QJsonValue nullable(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

// Counts the times per calendar day, in date order. The times must be in the zone of the window,
// because both are reduced to bare dates here and a different zone would move events to a
// neighbouring day.
QJsonArray dailyOf(const Window &window, const QList<QDateTime> &times)
{
    // Every day of the window is entered with zero first, so days without events still get a row.
    // One millisecond is taken off the end because it is excluded: a window ending on 4 March at
    // 00:00 has its last row on 3 March. A 24-hour window that starts at noon yields two rows.
    QMap<QDate, int> counts;
    for (QDate day = window.start.date(); day <= window.end.addMSecs(-1).date();
         day = day.addDays(1))
        counts.insert(day, 0);
    for (const QDateTime &time : times)
        ++counts[time.date()];
    QJsonArray daily;
    for (auto entry = counts.cbegin(); entry != counts.cend(); ++entry)
        daily.append(QJsonObject {{"date", entry.key().toString(Qt::ISODate)}, {"count", *entry}});
    return daily;
}

// A group is a chain of events of one asset in which each follows the one before within the
// allowed gap. An event with no such neighbour is a chain of one, which counts for largest but not
// for groups.
struct Repeats
{
    int groups = 0;
    // The events of a group beyond its first: a group of three adds two.
    int repeatEvents = 0;
    int largest = 0;
    int intervals = 0;
    // Seconds between neighbouring events of one asset, whether or not they fall in one group.
    // Sorted before it is returned, since the reply reads the shortest and the median by position.
    QList<qint64> gaps;
    QJsonArray top;
};

// Expects the events newest first. With a gap of 30 minutes, one asset's events at 10:00, 10:20,
// 10:45 and 12:00 have gaps of 20, 25 and 75 minutes. The first three form a group although they
// span 45 minutes, so groups is 1, repeatEvents 2, largest 3 and intervals 3.
Repeats repeatsOf(const QList<const DemoHubAlert *> &events,
                  const std::function<QDateTime(const DemoHubAlert &)> &occurrence, int gapMinutes)
{
    QMap<QString, QList<const DemoHubAlert *>> byAsset;
    // Prepending reverses the order, so each asset's list runs from oldest to newest and the gaps
    // below come out positive.
    for (const DemoHubAlert *event : events)
        byAsset[event->assetId].prepend(event);
    Repeats repeats;
    for (const QList<const DemoHubAlert *> &asset : byAsset) {
        // A list in byAsset holds at least one event, because it is created by the insertion of
        // one, so first() is valid.
        QList<const DemoHubAlert *> group {asset.first()};
        // Books the group gathered so far. It reads group by reference and must run before group
        // is replaced.
        const auto close = [&] {
            if (group.size() >= 2) {
                ++repeats.groups;
                repeats.repeatEvents += int(group.size()) - 1;
                // Caps the listed groups only; later ones still count in the totals.
                if (repeats.top.size() < 50)
                    repeats.top.append(QJsonObject {{"asset_id", group.first()->assetId},
                                                    {"asset_name", group.first()->assetName},
                                                    {"count", int(group.size())},
                                                    {"start", iso(occurrence(*group.first()))},
                                                    {"end", iso(occurrence(*group.last()))}});
            }
            repeats.largest = std::max(repeats.largest, int(group.size()));
        };
        for (qsizetype index = 1; index < asset.size(); ++index) {
            const qint64 gap
                = occurrence(*asset.at(index - 1)).secsTo(occurrence(*asset.at(index)));
            ++repeats.intervals;
            repeats.gaps.append(gap);
            // The limit is inclusive: with 30 minutes, a gap of exactly 1800 seconds continues the
            // group.
            if (gap <= gapMinutes * 60LL) {
                group.append(asset.at(index));
                continue;
            }
            close();
            group = {asset.at(index)};
        }
        // The loop closes a group when the next one starts, so the last one has to be closed here.
        close();
    }
    std::sort(repeats.gaps.begin(), repeats.gaps.end());
    return repeats;
}

// Counts the present state of the events. Read and unread add up to the number of events, while
// acknowledged and snoozed may overlap with either.
QJsonObject engagementOf(const QList<const DemoHubAlert *> &events)
{
    int read = 0;
    int acknowledged = 0;
    int snoozed = 0;
    for (const DemoHubAlert *event : events) {
        read += event->read ? 1 : 0;
        acknowledged += event->acknowledged ? 1 : 0;
        snoozed += event->snoozedUntil ? 1 : 0;
    }
    const int responded = read;
    // The durations are constants, not measured from the alerts. With nobody having responded they
    // are null rather than zero, since there is no time to report.
    const QJsonObject times = responded > 0 ? QJsonObject {{"responded_events", responded},
                                                           {"median_seconds", 240},
                                                           {"p90_seconds", 1800}}
                                            : QJsonObject {{"responded_events", 0},
                                                           {"median_seconds", QJsonValue()},
                                                           {"p90_seconds", QJsonValue()}};
    const int ackResponded = acknowledged;
    const QJsonObject ackTimes = ackResponded > 0 ? QJsonObject {{"responded_events", ackResponded},
                                                                 {"median_seconds", 900},
                                                                 {"p90_seconds", 7200}}
                                                  : QJsonObject {{"responded_events", 0},
                                                                 {"median_seconds", QJsonValue()},
                                                                 {"p90_seconds", QJsonValue()}};
    return QJsonObject {
        {"current",
         QJsonObject {{"acknowledged", acknowledged},
                      {"read", read},
                      {"unread", int(events.size()) - read},
                      {"snoozed", snoozed}}},
        {"history",
         QJsonObject {{"tracking_started_at", QJsonValue()},
                      {"eligible_events", int(events.size())},
                      {"historical_not_recorded", 0},
                      {"first_read", times},
                      {"first_ack", ackTimes}}},
    };
}

} // namespace

// Spreads the alerts over five notifications by id: alerts 12 and 17 both belong to 702.
int demoAlertNotification(const DemoHubAlert &alert)
{
    return 700 + alert.id % 5;
}

// Selects the events of the window and of the equally long one before it, then derives each
// section of the reply from these two lists. input.alert must not be null, both functions must be
// set, and visible must run newest first: the last event, the repeat gaps and the timeline cursor
// depend on that order.
QJsonObject demoAlertStatistics(const DemoNativeHub &hub, const DemoStatisticsInput &input)
{
    const QUrlQuery &query = input.query;
    const DemoHubAlert &alert = *input.alert;
    const bool assetScope = query.queryItemValue("scope") != QStringLiteral("all");
    // A missing or non-numeric value parses as 0 and is raised to 1. The same holds for the limit
    // below, which must be at least 1 for the cursor to find a last item.
    const int gapMinutes = std::clamp(query.queryItemValue("repeat_gap_minutes").toInt(), 1, 1440);
    const int limit = std::clamp(query.queryItemValue("timeline_limit").toInt(), 1, 100);
    // Full decoding restores characters such as an encoded colon or plus sign before the date is
    // parsed. The reply returns "as_of" in this same format, so a client that sends it back gets
    // the same window for further timeline pages.
    const QDateTime pinned = QDateTime::fromString(
        query.queryItemValue("as_of", QUrl::FullyDecoded), Qt::ISODateWithMs);
    // A minute on, so that the newest alert lies inside the window.
    const QDateTime asOf = pinned.isValid() ? pinned : input.now.addSecs(60);
    const Window window = windowOf(query, asOf);
    const qint64 length = window.start.secsTo(window.end);
    // Ends where the current window starts. For "7d" these are the seven days before the last
    // seven.
    const Window previous {window.start.addSecs(-length), window.start};
    QList<const DemoHubAlert *> events;
    QList<const DemoHubAlert *> earlier;
    for (const DemoHubAlert *event : input.visible) {
        // Any scope other than "all", including a missing one, narrows the events to the asset of
        // the alert.
        if (demoAlertNotification(*event) != demoAlertNotification(alert)
            || (assetScope && event->assetId != alert.assetId))
            continue;
        const QDateTime time = input.occurrence(*event);
        if (time >= window.start && time < window.end)
            events.append(event);
        else if (time >= previous.start && time < previous.end)
            earlier.append(event);
    }
    // times runs parallel to events: the same index means the same alert.
    QList<QDateTime> times;
    QList<QDateTime> earlierTimes;
    // Days, weekdays and hours in the zone the reply names.
    for (const DemoHubAlert *event : events)
        times.append(input.occurrence(*event).toTimeZone(demoPlatformZone()));
    for (const DemoHubAlert *event : earlier)
        earlierTimes.append(input.occurrence(*event).toTimeZone(demoPlatformZone()));

    int weekdayCounts[7] {};
    int hourCounts[24] {};
    int cells[7][24] {};
    QMap<QString, std::pair<QString, int>> assets;
    for (qsizetype index = 0; index < events.size(); ++index) {
        const QDateTime &time = times.at(index);
        // Qt numbers Monday to Sunday 1 to 7; the arrays and the reply use 0 to 6.
        const int weekday = time.date().dayOfWeek() - 1;
        ++weekdayCounts[weekday];
        ++hourCounts[time.time().hour()];
        ++cells[weekday][time.time().hour()];
        auto &asset = assets[events.at(index)->assetId];
        asset.first = events.at(index)->assetName;
        ++asset.second;
    }
    // At least one day, so the averages below never divide by zero or inflate a shorter window.
    const double days = std::max(1.0, length / 86400.0);
    QJsonArray weekdays;
    for (int weekday = 0; weekday < 7; ++weekday) {
        // The share of the window that falls on one weekday: 30 days give about 4.29, which is
        // rounded up to 5 day_occurrences. Ten events on Mondays then average about 2.33.
        const double equivalent = days / 7.0;
        weekdays.append(QJsonObject {{"weekday", weekday},
                                     {"count", weekdayCounts[weekday]},
                                     {"day_occurrences", std::min(92, int(std::ceil(equivalent)))},
                                     {"equivalent_days", equivalent},
                                     {"average_per_day", weekdayCounts[weekday] / equivalent}});
    }
    QJsonArray hours;
    QJsonArray heatmap;
    for (int hour = 0; hour < 24; ++hour)
        hours.append(QJsonObject {{"hour", hour}, {"count", hourCounts[hour]}});
    for (int weekday = 0; weekday < 7; ++weekday) {
        for (int hour = 0; hour < 24; ++hour)
            heatmap.append(QJsonObject {
                {"weekday", weekday}, {"hour", hour}, {"count", cells[weekday][hour]}});
    }
    QJsonArray assetList;
    for (auto entry = assets.cbegin(); entry != assets.cend() && assetList.size() < 50; ++entry)
        assetList.append(QJsonObject {
            {"asset_id", entry.key()}, {"asset_name", entry->first}, {"count", entry->second}});
    const Repeats repeats = repeatsOf(events, input.occurrence, gapMinutes);

    // The cursor of the timeline, where 0 means from the newest. It affects the timeline alone;
    // the other figures cover the whole window on each page.
    const int before = query.hasQueryItem("timeline_before")
        ? query.queryItemValue("timeline_before").toInt()
        : 0;
    QJsonArray timeline;
    QJsonValue nextBefore;
    for (const DemoHubAlert *event : events) {
        if (before && event->id >= before)
            continue;
        // Reached only when a further event exists beyond a full page, so the cursor stays null on
        // the last page. With a limit of 2 and the ids 9, 7 and 4, the first page holds 9 and 7
        // and gives 7; asking before 7 returns 4 and null.
        if (timeline.size() == limit) {
            nextBefore = timeline.last().toObject().value("id");
            break;
        }
        QJsonObject item = input.item(*event);
        item.insert("recorded_at", iso(input.occurrence(*event).addSecs(4)));
        item.insert("submitted_at", iso(input.occurrence(*event).addSecs(9)));
        timeline.append(item);
    }
    // With this switch the reply hands back the cursor it was asked with, so a client that follows
    // it gets the same page again. The first page, which has no cursor, is unaffected.
    if (hub.repeatStatisticsCursor && before)
        nextBefore = QString::number(before);

    const int recorded = int(events.size());
    const int prior = int(earlier.size());
    // Null without earlier events, as there is no base to compare with. Six events after four give
    // 50, three after four give -25.
    const QJsonValue change
        = prior > 0 ? QJsonValue((recorded - prior) * 100.0 / prior) : QJsonValue();
    const std::optional<QString> clientId
        = query.queryItemValue("client_id") == QStringLiteral("all")
        ? std::nullopt
        : std::optional<QString>(query.queryItemValue("client_id"));
    QJsonObject selection {
        {"timezone", demoPlatformZoneName()},
        {"as_of", asOf.toUTC().toString(Qt::ISODateWithMs)},
        {"today", asOf.toTimeZone(demoPlatformZone()).date().toString(Qt::ISODate)},
        {"scope", query.queryItemValue("scope")},
        {"client_id", nullable(clientId)},
        {"range", query.queryItemValue("range")},
        {"clock", query.queryItemValue("clock")},
        {"repeat_gap_minutes", gapMinutes},
        {"from",
         query.hasQueryItem("from") ? QJsonValue(query.queryItemValue("from")) : QJsonValue()},
        {"to", query.hasQueryItem("to") ? QJsonValue(query.queryItemValue("to")) : QJsonValue()}};
    // With inconsistentStatistics set, recorded_events is one more than the sum of the daily
    // counts; otherwise they agree. The median gap is the upper middle one when their number is
    // even: of 20 and 40 seconds it is 40.
    return QJsonObject {
        {"version", 1},
        {"website_user_id", input.websiteUserId},
        {"context",
         QJsonObject {{"event_id", QString::number(alert.id)},
                      {"notification_id", QString::number(demoAlertNotification(alert))},
                      {"asset_id", alert.assetId},
                      {"client_id", alert.clientId},
                      {"notification_name", alert.title.section(u':', 0, 0)},
                      {"notification_type", QStringLiteral("alert")},
                      {"asset_name", alert.assetName}}},
        {"selection", selection},
        {"overview",
         QJsonObject {
             {"recorded_events", recorded + (hub.inconsistentStatistics ? 1 : 0)},
             {"previous_recorded_events", prior},
             {"affected_assets", int(assets.size())},
             {"average_per_day", recorded / days},
             {"last_event_at", times.isEmpty() ? QJsonValue() : QJsonValue(iso(times.first()))},
             {"change_percent", change}}},
        {"window",
         QJsonObject {{"start", iso(window.start)},
                      {"end", iso(window.end)},
                      {"previous_start", iso(previous.start)},
                      {"previous_end", iso(previous.end)},
                      {"partial_days", query.queryItemValue("range") != QStringLiteral("custom")}}},
        {"daily", dailyOf(window, times)},
        {"previous_daily", dailyOf(previous, earlierTimes)},
        {"weekdays", weekdays},
        {"hours", hours},
        {"heatmap", heatmap},
        {"repeats",
         QJsonObject {
             {"groups", repeats.groups},
             {"repeat_events", repeats.repeatEvents},
             {"largest_group", repeats.largest},
             {"interval_count", repeats.intervals},
             {"gap_minutes", gapMinutes},
             {"median_gap_seconds",
              repeats.gaps.isEmpty()
                  ? QJsonValue()
                  : QJsonValue(double(repeats.gaps.at(repeats.gaps.size() / 2)))},
             {"shortest_gap_seconds",
              repeats.gaps.isEmpty() ? QJsonValue() : QJsonValue(double(repeats.gaps.first()))},
             {"top_groups", repeats.top}}},
        {"assets", assetList},
        {"engagement", engagementOf(events)},
        {"delivery",
         QJsonObject {{"email", QJsonObject {{"sent", recorded}}},
                      {"sms", QJsonObject {}},
                      {"decisions", QJsonObject {{"push_sms_fallback", 0}}},
                      {"push_attempts", QJsonObject {{"accepted", recorded}, {"failed", 0}}},
                      {"routes", QJsonObject {}},
                      {"coverage",
                       QJsonObject {{"without_accepted_timestamp", 0},
                                    {"recorded_events_in_window", recorded}}}}},
        {"timeline",
         QJsonObject {{"ordering", "id_desc"},
                      {"items", timeline},
                      {"next_before", nextBefore},
                      {"limit", limit}}},
        {"time_labels", QJsonObject {}},
        {"notices", QJsonArray {}},
    };
}
