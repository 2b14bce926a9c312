/*
 * Serves a made-up activity journal for one asset over a window of time. The handler admits the
 * caller, checks window, asset and limit, then builds the entries day by day from a fixed daily
 * pattern and keeps those that lie in the window and are over by now. Nothing is stored: ids and
 * times are worked out from the day number, so asking again for a past window gives the same
 * entries. The newest ones win when the limit cuts the list.
 */
#include "tools/demo_platform/routes/asset_activity_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kJournal = u"/map-view/native-asset-activity/"_s;
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
// The product is 64-bit because kDayMs is; 32 days in milliseconds would not fit an int.
constexpr qint64 kMaxWindowMs = 32 * kDayMs;
constexpr int kMaxLimit = 200;

DemoResponse refused(const QString &message, int status)
{
    return DemoResponse::json(QJsonObject {{"error", message}}, status);
}

// A time with its zone; the platform refuses local times.
std::optional<QDateTime> zoned(const QString &text)
{
    // A text ending in Z or in an offset such as +10:00 carries its zone and passes. Without
    // either, Qt reads it as local time, which is refused here, as is an empty or unreadable text.
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid() || time.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return time;
}

QString utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// The start is kept as a number beside the JSON, so the window test need not parse "occurred_at"
// back.
struct Entry
{
    qint64 at = 0;
    QJsonObject json;
};

// The result is in milliseconds, in spite of the name: minutes(6, 58) is 418 minutes, so 25080000.
// It is used as an offset from midnight UTC.
qint64 minutes(int hours, int minutes)
{
    return (hours * 60LL + minutes) * 60'000;
}

// The journal of one UTC day starting at `dayMs`.
QList<Entry> dayEntries(qint64 dayMs)
{
    // Days since the epoch. Ids are this number times ten plus a digit from 1 to 7, so they do not
    // clash between days: day 20000 has 200001 to 200007.
    const qint64 day = dayMs / kDayMs;
    const auto entry = [dayMs](qint64 offset, const QString &kind, const QString &id,
                               const QString &title, const QString &subtitle,
                               const QJsonValue &status, const QJsonObject &metadata,
                               std::optional<qint64> endOffset = std::nullopt) {
        // The kind goes in front of the number, as in "alert:200004", while "source_id" in the
        // metadata holds the bare number.
        QJsonObject json {
            {"kind", kind},        {"id", kind + u':' + id}, {"occurred_at", utc(dayMs + offset)},
            {"title", title},      {"subtitle", subtitle},   {"status", status},
            {"metadata", metadata}};
        if (endOffset)
            json.insert("ended_at", utc(dayMs + *endOffset));
        return Entry {dayMs + offset, json};
    };
    const QString passed = QString::number(day * 10 + 1);
    const QString failed = QString::number(day * 10 + 2);
    // Listed by start time, earliest first. The journal does no sorting and relies on this order
    // when it cuts to the newest entries, so a new entry must go in at its place.
    return {
        entry(minutes(6, 58), u"prestart"_s, passed, u"Pre-start passed"_s,
              u"Jo & Sam · 24 of 24 checks passed"_s, u"passed"_s,
              {{"source_id", passed}, {"operator", "Jo & Sam"}, {"failed_items", 0}}),
        entry(minutes(7, 10), u"defect"_s, QString::number(day * 10 + 3), u"Left mirror cracked"_s,
              u"Reported on the pre-start"_s, u"resolved"_s,
              {{"time_basis", "reported_at"}, {"severity", "minor"}}, minutes(9, 5)),
        entry(minutes(7, 31), u"alert"_s, QString::number(day * 10 + 4), u"Speeding"_s,
              u"115 km/h in an 80 km/h zone"_s, QJsonValue(), {{"speed_kmh", 115}}),
        entry(minutes(10, 0), u"workorder"_s, QString::number(day * 10 + 5),
              u"Work order: replace mirror"_s, u"Depot workshop"_s, u"completed"_s,
              {{"reference", u"WO-%1"_s.arg(day)}}, minutes(11, 0)),
        entry(minutes(10, 30), u"service"_s, QString::number(day * 10 + 6), u"250-hour service"_s,
              QString(), u"done"_s, {{"rule", "Engine hours"}}),
        entry(minutes(11, 50), u"prestart"_s, failed, u"Pre-start failed"_s,
              u"Jo & Sam · 2 of 24 checks failed"_s, u"failed"_s,
              {{"source_id", failed}, {"operator", "Jo & Sam"}, {"failed_items", 2}}),
        entry(minutes(11, 58), u"driverid"_s, QString::number(day * 10 + 7), u"Driver identified"_s,
              u"Jo & Sam"_s, QJsonValue(), {{"method", "tag"}}),
    };
}

DemoResponse journal(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, kJournal);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    const QString assetId = request.queryValue(u"asset_id"_s).value_or(QString());
    const QString startText = request.queryValue(u"start_date_time"_s).value_or(QString());
    const QString endText = request.queryValue(u"end_date_time"_s).value_or(QString());
    const auto start = zoned(startText);
    const auto end = zoned(endText);
    // The end must lie after the start, and a window of exactly 32 days still passes. Missing
    // parameters arrive here as empty texts and are refused too.
    if (!start || !end || *end <= *start || start->msecsTo(*end) > kMaxWindowMs)
        return refused(u"start_date_time or end_date_time is not valid."_s, 400);
    if (!callerSeesAsset(state, caller, assetId))
        return refused(u"This asset is not available."_s, 403);
    bool whole = false;
    // A limit above 200 is lowered, not refused: 500 becomes 200. A missing or non-numeric one
    // leaves `whole` false and gets the 400 below.
    const int limit
        = std::min(request.queryValue(u"limit"_s).value_or(QString()).toInt(&whole), kMaxLimit);
    if (!whole || limit < 1)
        return refused(u"limit is not valid."_s, 400);

    const qint64 from = start->toMSecsSinceEpoch();
    const qint64 to = end->toMSecsSinceEpoch();
    // What has happened: nothing of the day's journal after now.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<Entry> entries;
    // Starts at the midnight at or before the window's start, as the pattern is built by whole
    // days. For a window from 11:00 the 06:58 entry is built as well and dropped by the test
    // below.
    for (qint64 day = from - from % kDayMs; day < to; day += kDayMs) {
        for (const Entry &entry : dayEntries(day)) {
            // An entry with an end counts as happened once that end has passed: the defect of
            // 07:10 to 09:05 is still absent at 08:00. Others count from their start.
            const qint64 ended = entry.json.value("ended_at").isString()
                ? QDateTime::fromString(entry.json.value("ended_at").toString(), Qt::ISODateWithMs)
                      .toMSecsSinceEpoch()
                : entry.at;
            // The start is inside the window and the end outside, so two adjoining windows do not
            // both show an entry on their border.
            if (entry.at >= from && entry.at < to && ended <= now)
                entries.append(entry);
        }
    }
    const bool cut = entries.size() > limit;
    // Drops from the front, where the oldest are: 10 entries with a limit of 4 keep the last 4.
    if (cut)
        entries = entries.mid(entries.size() - limit);
    QJsonArray items;
    for (const Entry &entry : entries)
        items.append(entry.json);

    const DemoAssetActivity &knobs = state.feature<DemoAssetActivity>();
    // The id may be stored as a number or as text; the answer gives it as text in both cases. The
    // window's times are echoed just as the request wrote them.
    const QJsonValue clientId = state.feature<DemoFleet>().asset(assetId).value("client_id");
    return withClientScope(
        DemoResponse::json(QJsonObject {
            {"version", 1},
            {"state", items.isEmpty() ? "empty" : "ready"},
            {"website_user_id", QString::number(caller.account->websiteUserId)},
            {"asset_id", assetId},
            {"client_id",
             clientId.isDouble() ? QString::number(clientId.toInteger()) : clientId.toString()},
            {"window",
             QJsonObject {{"start", startText},
                          {"end", endText},
                          {"timezone", knobs.timezone.value_or(u"UTC"_s)}}},
            {"items", items},
            {"item_limit", limit},
            {"truncated", cut || knobs.truncated},
        }),
        caller);
}

} // namespace

void registerAssetActivityRoutes(Router &router, DemoState &state)
{
    addMapEndpoint(router, state, "GET", kJournal, kJournal, journal);
}
