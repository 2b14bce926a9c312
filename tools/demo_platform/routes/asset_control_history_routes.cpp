// An asset's change log and device log.
#include "tools/demo_platform/routes/asset_control_fixture.h"

namespace demo_asset_control {

// Builds two logs for one asset: a change log paged by number, and a device log paged by a limit
// and an offset cursor. Both handlers settle admission first, build their entries newest first,
// drop those outside the asked days, then cut one page and wrap it with the echoed request.
// Nothing is kept between requests, so a page is a window on a list that is built again each time.
// Times are sent as UTC, but the day filter works on calendar days in the zone named here, which
// the replies also name.
const QString kZone = QStringLiteral("Australia/Brisbane");

// The day depends on the zone: 15:00 UTC on the 1st is 01:00 on the 2nd in Brisbane, which is ten
// hours ahead all year, so that entry belongs to the 2nd.
QDate localDay(const QString &time)
{
    return QDateTime::fromString(time, Qt::ISODate).toTimeZone(QTimeZone(kZone.toUtf8())).date();
}

// Both ends are inclusive, because whole days are compared and not instants: an entry late on the
// date_to day still passes. A bound that the request leaves out keeps that side open.
bool inDays(const QString &time, const DemoRequest &request)
{
    const QDate day = localDay(time);
    const std::optional<QString> from = request.queryValue("date_from");
    const std::optional<QString> to = request.queryValue("date_to");
    return (!from || day >= QDate::fromString(*from, Qt::ISODate))
        && (!to || day <= QDate::fromString(*to, Qt::ISODate));
}

QJsonObject datesEcho(const DemoRequest &request)
{
    // A bound that was not sent stays out of the echo, and one that was sent goes back as the text
    // received. Both handlers add their own parameters to this object.
    QJsonObject echo {{"timezone", kZone}};
    for (const char *key : {"date_from", "date_to"}) {
        if (const std::optional<QString> value = request.queryValue(QString::fromLatin1(key)))
            echo.insert(QLatin1StringView(key), *value);
    }
    return echo;
}

// The asset's change log, newest first: what the writes added, then a
// fixed past.
QList<QJsonObject> changeLogOf(DemoState &state, const QString &assetId)
{
    // The list is a local copy, so reversing it leaves the stored order alone and later writes can
    // go on appending.
    QList<QJsonObject> entries = control(state).changeEntries.value(assetId);
    std::reverse(entries.begin(), entries.end());
    // The generated times count back from the moment of the request, seven hours apart: index 0 is
    // 7 hours old and index 39 is 280 hours old. The same entry id therefore carries a later time
    // on a later request.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QStringList actors {QStringLiteral("Dana Fleet"), QStringLiteral("System"),
                              QStringLiteral("Sam Workshop")};
    for (int index = 0; index < 40; ++index) {
        // Remainder 1 is also the slot of "System" in the actors list, which keeps the actor's
        // name and kind in agreement. Reordering that list means changing this test as well.
        const bool system = index % 3 == 1;
        const bool categories = index % 4 == 0;
        QJsonObject row = changeRow(
            categories ? QStringLiteral("Categories") : QStringLiteral("Site"),
            categories ? QJsonValue(QJsonArray {"Excavators"}) : QJsonValue("North depot"),
            categories ? QJsonValue(QJsonArray {"Excavators", "Hire fleet"})
                       : QJsonValue("South depot"));
        // Only the Categories rows hold lists. "added" names what the second list has and the
        // first lacks, so it must follow any change to those two lists.
        if (categories) {
            row.insert("added", QJsonArray {"Hire fleet"});
            row.insert("is_list", true);
        }
        // The id is made of the asset and the index, so asset 12 at index 5 is "c12-5" on every
        // request. Special cases sit at fixed places: indexes 36 to 39 are legacy, index 5 has
        // truncated details, and indexes 2, 11, 20, 29 and 38 carry a file.
        entries.append({
            {"id", QStringLiteral("c%1-%2").arg(assetId).arg(index)},
            {"actor", actors[index % 3]},
            {"actor_kind", system ? "system" : "person"},
            {"actor_kind_label", system ? "System" : "Person"},
            {"source", system ? "Telemetry sync" : "Asset Control"},
            {"summary",
             categories ? QStringLiteral("Categories changed")
                        : QStringLiteral("Moved to South depot")},
            {"action", "update"},
            {"object_label", categories ? "Categories" : "Site allocation"},
            {"object_type", categories ? "categories" : "allocation"},
            {"legacy", index >= 36},
            {"details_truncated", index == 5},
            {"occurred_at", isoUtc(now.addSecs(-3600 * 7 * (index + 1)))},
            {"rows", QJsonArray {row}},
            {"files",
             index % 9 == 2
                 ? QJsonArray {QJsonObject {{"name", "handover.pdf"}, {"event_id", "9001"}}}
                 : QJsonArray {}},
        });
    }
    return entries;
}

// Page numbers count from the newest matching entry in a log built for this request. A write
// between two requests therefore moves the older entries down by one, and the last entry of page 1
// can come back as the first of page 2.
DemoResponse changes(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitAsset(state, request, DemoAssetControl::kChanges);
    // The refusal has to be returned before the std::get below, which throws when the variant
    // holds the other type.
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const auto &[accountOf, assetId] = std::get<AssetRead>(admitted);
    const DemoAccount &account = *accountOf;
    // toInt gives 0 for text that is not a number, so the check below refuses "abc" together with
    // 0 and negative pages. A request without the parameter gets page 1.
    const int page = request.queryValue("page").value_or(QStringLiteral("1")).toInt();
    if (page < 1)
        return DemoResponse::error(400, QStringLiteral("Unknown page."));
    // An empty value and an absent one mean the same for these four: no filter.
    const QString who = request.queryValue("who").value_or(QString());
    const QString kind = request.queryValue("kind").value_or(QString());
    const QString what = request.queryValue("what").value_or(QString());
    const QString field = request.queryValue("field").value_or(QString());
    QList<QJsonObject> matching;
    for (const QJsonObject &entry : changeLogOf(state, assetId)) {
        const bool system = entry.value("actor_kind") == QJsonValue("system");
        // An entry must pass every filter that is set. "who" matches part of a name in either
        // case, "what" must equal the object type, and a "kind" other than people or system
        // filters nothing. "field" is compared with the lower-cased label of the entry's first row
        // only, so it has to arrive in lower case, and an entry without rows never matches it.
        if ((!who.isEmpty() && !entry.value("actor").toString().contains(who, Qt::CaseInsensitive))
            || (kind == u"people" && system) || (kind == u"system" && !system)
            || (!what.isEmpty() && entry.value("object_type").toString() != what)
            || (!field.isEmpty()
                && entry.value("rows")
                        .toArray()
                        .first()
                        .toObject()
                        .value("label")
                        .toString()
                        .toLower()
                    != field)
            || !inDays(entry.value("occurred_at").toString(), request))
            continue;
        matching.append(entry);
    }
    QJsonArray items;
    // With 40 matches, page 2 runs from index 25 to 39 and holds 15 items. Page 3 would start at
    // 50, past the end, so the loop does not run and the page is empty.
    for (qsizetype index = (page - 1) * 25; index < std::min<qsizetype>(page * 25, matching.size());
         ++index)
        items.append(matching[index]);
    // The strict comparison matters when the last page is full: with exactly 25 matches, page 1
    // reports no more pages and next_page is null.
    const bool more = page * 25 < matching.size();
    QJsonObject echo = datesEcho(request);
    echo.insert("page", page);
    echo.insert("who", who);
    echo.insert("kind", kind);
    echo.insert("what", what);
    echo.insert("field", field);
    // The keys offered here are what a client sends back: those in field_choices must equal the
    // lower-cased row labels, and those in record_groups the object types, or choosing one would
    // match nothing.
    QJsonObject body {
        {"asset_id", assetId},
        {"timezone", kZone},
        {"client_id", clientIdOf(state, assetId)},
        {"items", items},
        {"page", page},
        {"next_page", more ? QJsonValue(page + 1) : QJsonValue()},
        {"has_more", more},
        {"started_at", isoUtc(QDateTime::currentDateTimeUtc().addDays(-400))},
        {"field_choices",
         QJsonArray {QJsonObject {{"key", "site"}, {"label", "Site"}},
                     QJsonObject {{"key", "categories"}, {"label", "Categories"}}}},
        {"record_groups",
         QJsonArray {QJsonObject {{"key", "allocation"}, {"label", "Site allocation"}},
                     QJsonObject {{"key", "categories"}, {"label", "Categories"}}}},
        {"request", echo},
    };
    return enveloped(state, account, body);
}

// The keys must stay equal to those that deviceLog() puts in each record's "values", since they
// tie a column to its data.
QJsonArray deviceColumns()
{
    QJsonArray columns;
    // Each entry is spelled as a std::tuple so that all of them deduce to one type, which a loop
    // over a braced list requires.
    for (auto [key, label, type, visible] :
         {std::tuple {"record_time", "Record time", "datetime", true},
          std::tuple {"speed", "Speed (km/h)", "number", true},
          std::tuple {"ignition", "Ignition", "bool", true},
          std::tuple {"voltage", "Supply (V)", "number", true},
          std::tuple {"satellites", "Satellites", "number", false},
          std::tuple {"event", "Event", "text", true}})
        columns.append(QJsonObject {
            {"key", key}, {"label", label}, {"type", type}, {"default_visible", visible}});
    return columns;
}

DemoResponse deviceLog(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitAsset(state, request, DemoAssetControl::kDeviceLog);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const auto &[accountOf, assetId] = std::get<AssetRead>(admitted);
    const DemoAccount &account = *accountOf;
    // As with the page number, text that is not a number reads as 0 and is refused by the lower
    // bound.
    const int limit = request.queryValue("limit").value_or(QStringLiteral("50")).toInt();
    const QString cursor = request.queryValue("cursor").value_or(QString());
    if (limit < 1 || limit > 100 || (!cursor.isEmpty() && !cursor.startsWith(u'd')))
        return DemoResponse::error(400, QStringLiteral("Unknown limit or cursor."));
    const QJsonObject platform = platformAsset(state, assetId);
    // The log hangs on the asset's last receive time and not on the present. An asset without one
    // gives an invalid time, the loop below never starts, and the reply is a normal one with no
    // items.
    const QDateTime latest = QDateTime::fromString(
        platform.value("location").toObject().value("receive_time").toString(), Qt::ISODate);
    QList<QJsonObject> records;
    const int index = assetId.toInt() - DemoFleet::kFirstAssetId;
    // Three days at four records an hour make 288 steps, the oldest 71 hours and 45 minutes before
    // the latest.
    for (int step = 0; latest.isValid() && step < 4 * 24 * 3; ++step) {
        const QString time = isoUtc(latest.addSecs(-900LL * step));
        if (!inDays(time, request))
            continue;
        // One step in five is a moving one, shifted by the asset's index so that neighbouring
        // assets differ. For index 2, step 3 moves, since 5 % 5 is 0, and its speed is 35 + 3 =
        // 38.
        const bool moving = (step + index) % 5 == 0;
        // Each asset has a block of 1000 ids, more than the 288 steps use, so ids of different
        // assets do not meet: index 2, step 3 gives 800002003. The id comes from the step and not
        // from the place in the filtered list, so a date filter does not change it.
        records.append({
            {"id", QString::number(800000000LL + index * 1000LL + step)},
            {"recorded_at", time},
            {"values",
             // The tracker's own clock runs a little behind the store's.
             QJsonObject {{"record_time", isoUtc(latest.addSecs(-900LL * step - 20))},
                          {"speed", moving ? 35 + step % 40 : 0},
                          {"ignition", moving},
                          {"voltage", 12.1 + (step % 9) / 10.0},
                          {"satellites", 6 + step % 8},
                          {"event", moving ? QJsonValue("Trip") : QJsonValue()}}},
            {"display_values", QJsonObject {{"ignition", moving ? "On" : "Off"}}},
            {"latitude", 0},
            {"longitude", 0},
        });
    }
    // The cursor is the letter d and the offset of the next record: "d50" starts at the 51st
    // match.
    const int offset = cursor.isEmpty() ? 0 : cursor.mid(1).toInt();
    QJsonArray items;
    for (int at = offset; at < std::min<int>(offset + limit, int(records.size())); ++at)
        items.append(records[at]);
    const bool more = offset + limit < records.size();
    QJsonObject echo = datesEcho(request);
    echo.insert("limit", limit);
    QJsonObject body {
        {"asset_id", assetId},
        {"timezone", kZone},
        {"client_id", clientIdOf(state, assetId)},
        {"source",
         QJsonObject {{"backend", "telemetry"},
                      {"tracker_id", platform.value("serial_number").toString()},
                      {"ordering", "recorded_at_desc"},
                      {"corrections", "canonical_map_neighbours"},
                      {"live_mode", "manual"}}},
        {"has_more", more},
        {"columns", deviceColumns()},
        {"items", items},
        {"request", echo},
    };
    // The key is left out on the last page. With repeatCursor on, a follow-up page hands back the
    // cursor it was asked with, so a client that follows it gets the same page again; the first
    // page has no cursor to repeat and still answers with its limit, such as "d50".
    if (more)
        body.insert("next_cursor",
                    control(state).repeatCursor && !cursor.isEmpty()
                        ? cursor
                        : QStringLiteral("d%1").arg(offset + limit));
    return enveloped(state, account, body);
}

} // namespace demo_asset_control
