// The notifications hub: a maximal inbox page (100 alerts, 8,000-character
// bodies) and a maximal statistics reply read and verified, beside Qt's own
// parse of the same bytes.
#include "app/native_hub/native_hub_records.h"
#include "app/native_hub/native_hub_reply.h"
#include "app/native_hub/native_statistics.h"
#include "bench/bench_ratios.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Alerts get ids 5000 to 5099, while assets cycle through 40 ids and clients through three: index
// 45 becomes alert 5045 on asset 1006 for client 11. The statistics action repeats all three ids,
// and the four ordinary actions and the edit action repeat the asset and client, so a change to
// one id here has to reach them all.
QByteArray maximalInboxPage()
{
    QJsonArray items;
    for (int index = 0; index < 100; ++index) {
        // Ids are written as JSON strings, while counts and the version are numbers.
        const QString id = QString::number(5000 + index);
        const QString asset = QString::number(1001 + index % 40);
        const QString client = QString::number(11 + index % 3);
        items.append(QJsonObject {
            {"id", id},
            {"asset_id", asset},
            {"client_id", client},
            {"stats_action",
             QJsonObject {{"kind", "statistics"},
                          {"event_id", id},
                          {"notification_id", "700"},
                          {"asset_id", asset},
                          {"client_id", client}}},
            {"title", QStringLiteral("Overspeed: Truck %1").arg(index)},
            {"body", QString(7990, u'x') + QStringLiteral("\nline two")},
            {"occurred_at", "2026-03-01T10:00:00+10:00"},
            {"asset_name", QStringLiteral("Truck %1").arg(index)},
            {"read", index % 2 == 0},
            {"acknowledged", false},
            {"snoozed_until", QJsonValue()},
            {"actions",
             QJsonArray {
                 QJsonObject {{"kind", "map"}, {"asset_id", asset}, {"client_id", client}},
                 QJsonObject {{"kind", "history"}, {"asset_id", asset}, {"client_id", client}},
                 QJsonObject {{"kind", "prestart"}, {"asset_id", asset}, {"client_id", client}},
                 QJsonObject {{"kind", "web"},
                              {"asset_id", asset},
                              {"client_id", client},
                              {"path", "/asset-details/?asset_id=" + asset}}}},
            {"edit_action",
             QJsonObject {{"kind", "web"},
                          {"asset_id", asset},
                          {"client_id", client},
                          {"path", "/notifications/?edit=700"}}},
        });
    }
    // The unread count agrees with the items: read is true at even indexes, which leaves the 50
    // odd ones unread. The cursor, 4999, lies just below the lowest id on the page.
    return QJsonDocument(QJsonObject {{"version", 1},
                                      {"website_user_id", "101"},
                                      {"unread_count", 50},
                                      {"next_before", "4999"},
                                      {"items", items}})
        .toJson(QJsonDocument::Compact);
}

// The page is built on the first call and kept for the whole run, so Qt's parse and the reader
// work on the very same bytes.
const QByteArray &page()
{
    static const QByteArray bytes = maximalInboxPage();
    return bytes;
}

// A timeline entry has a body as long as an inbox alert's, 7,990 letters and a nine-character
// second line, but a single action and two further times, recorded and submitted. Asset and client
// are fixed at 1001 and 11, the ones the reply's context and the benchmark's action name; only the
// id varies.
QJsonObject inboxItem(int index)
{
    const QString id = QString::number(5000 + index);
    return QJsonObject {
        {"id", id},
        {"asset_id", "1001"},
        {"client_id", "11"},
        {"title", QStringLiteral("Overspeed: Truck 1")},
        {"body", QString(7990, u'x') + QStringLiteral("\nline two")},
        {"occurred_at", "2026-03-01T10:00:00+10:00"},
        {"asset_name", QStringLiteral("Truck 1")},
        {"read", true},
        {"acknowledged", false},
        {"snoozed_until", QJsonValue()},
        {"actions",
         QJsonArray {QJsonObject {{"kind", "history"}, {"asset_id", "1001"}, {"client_id", "11"}}}},
        {"recorded_at", "2026-03-01T00:00:04Z"},
        {"submitted_at", "2026-03-01T00:00:09Z"}};
}

// 91 days of 100 events each, every list at its largest.
QByteArray maximalStatistics()
{
    // Day 0 is 1 January 2026 and day 90 is 1 April, so the window further down ends at midnight
    // on 2 April. The start is in UTC, which keeps day steps free of clock changes and gives the
    // label keys their Z suffix.
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    QJsonArray daily;
    QJsonArray previous;
    for (int day = 0; day < 91; ++day) {
        daily.append(QJsonObject {{"date", start.addDays(day).date().toString(Qt::ISODate)},
                                  {"count", 100}});
        // The previous period is the same 91 days shifted back: day 0 gives 2 October 2025 and day
        // 90 gives 31 December, the day before the current period starts.
        previous.append(QJsonObject {{"date", start.addDays(day - 91).date().toString(Qt::ISODate)},
                                     {"count", 100}});
    }
    // 91 days of 100 events. The breakdowns below are chosen to add up to this total, so a change
    // to the days or the daily count means working them out again.
    const int total = 9100;
    QJsonArray weekdays;
    QJsonArray hours;
    QJsonArray heatmap;
    // 91 days are exactly 13 weeks, so each weekday occurs 13 times and holds 9100 / 7 = 1300
    // events, an average of 100 a day with no remainder.
    for (int weekday = 0; weekday < 7; ++weekday)
        weekdays.append(QJsonObject {{"weekday", weekday},
                                     {"count", total / 7},
                                     {"day_occurrences", 13},
                                     {"equivalent_days", 13.0},
                                     {"average_per_day", 100.0}});
    // Four hours of 2275 events make 9100; the other twenty are present with a zero count.
    for (int hour = 0; hour < 24; ++hour)
        hours.append(QJsonObject {{"hour", hour}, {"count", hour < 4 ? 2275 : 0}});
    // One cell for each hour of each weekday, 7 x 24 = 168. Cell 50 is weekday 2, hour 2, and
    // holds nothing; the seven cells at hour 0 hold 1300 each, again 9100.
    for (int cell = 0; cell < 168; ++cell)
        heatmap.append(QJsonObject {
            {"weekday", cell / 24}, {"hour", cell % 24}, {"count", cell % 24 == 0 ? 1300 : 0}});
    // Each group is two events within ten minutes, inside the 30-minute repeat gap. One event of
    // each pair counts as the repeat, so 50 groups give the 50 repeat events stated in the reply.
    QJsonArray groups;
    QJsonArray assets;
    for (int index = 0; index < 50; ++index) {
        groups.append(QJsonObject {{"asset_id", "1001"},
                                   {"asset_name", "Truck 1"},
                                   {"count", 2},
                                   {"start", "2026-01-02T00:00:00Z"},
                                   {"end", "2026-01-02T00:10:00Z"}});
        // 50 rows of 182 events make 9100.
        assets.append(
            QJsonObject {{"asset_id", "1001"}, {"asset_name", "Truck 1"}, {"count", 182}});
    }
    // Built from the highest index down, because the reply declares its order as id_desc: ids run
    // from 5099, the event named in the context, to 5000, which is also the next_before cursor.
    QJsonArray timeline;
    for (int index = 99; index >= 0; --index)
        timeline.append(inboxItem(index));
    // The keys are times an hour apart, since an object keeps one value per key and repeated times
    // would shrink it. The last, index 511, is 21 days and 7 hours after the start:
    // 2026-01-22T07:00:00Z.
    QJsonObject labels;
    for (int index = 0; index < 512; ++index)
        labels.insert(start.addSecs(3600LL * index).toString(Qt::ISODate), QStringLiteral("label"));
    // 28 numbered counters and four named ones make 32 entries. The same object serves as the
    // current engagement and as all six delivery sections, so it is written out seven times.
    QJsonObject counters;
    for (int index = 0; index < 28; ++index)
        counters.insert(QStringLiteral("counter_%1").arg(index), 1);
    for (const char *name : {"read", "acknowledged", "snoozed", "unread"})
        counters.insert(QLatin1StringView(name), 10);
    const QJsonObject times {
        {"responded_events", 10}, {"median_seconds", 60}, {"p90_seconds", 600}};
    // The parts have to agree with one another and with BM_ReadStatistics: the context carries the
    // four ids of its action, and the selection's range and the timeline's limit are those of its
    // query. The change is 0 percent because both periods have the same total, and 9100 events
    // leave 9099 intervals between them.
    return QJsonDocument(
               QJsonObject {
                   {"version", 1},
                   {"website_user_id", "101"},
                   {"context",
                    QJsonObject {{"event_id", "5099"},
                                 {"notification_id", "700"},
                                 {"asset_id", "1001"},
                                 {"client_id", "11"},
                                 {"notification_name", "Overspeed"},
                                 {"notification_type", "alert"},
                                 {"asset_name", "Truck 1"}}},
                   {"selection",
                    QJsonObject {{"timezone", "Australia/Brisbane"},
                                 {"as_of", "2026-04-02T00:00:00Z"},
                                 {"scope", "asset"},
                                 {"client_id", QJsonValue()},
                                 {"range", "90d"},
                                 {"clock", "occurrence"},
                                 {"repeat_gap_minutes", 30}}},
                   {"overview",
                    QJsonObject {{"recorded_events", total},
                                 {"previous_recorded_events", total},
                                 {"affected_assets", 1},
                                 {"average_per_day", 100.0},
                                 {"last_event_at", "2026-03-01T10:00:00Z"},
                                 {"change_percent", 0}}},
                   {"window",
                    QJsonObject {{"start", "2026-01-01T00:00:00Z"},
                                 {"end", "2026-04-02T00:00:00Z"},
                                 {"previous_start", "2025-10-02T00:00:00Z"},
                                 {"previous_end", "2026-01-01T00:00:00Z"},
                                 {"partial_days", false}}},
                   {"daily", daily},
                   {"previous_daily", previous},
                   {"weekdays", weekdays},
                   {"hours", hours},
                   {"heatmap", heatmap},
                   {"repeats",
                    QJsonObject {{"groups", 50},
                                 {"repeat_events", 50},
                                 {"largest_group", 2},
                                 {"interval_count", 9099},
                                 {"gap_minutes", 30},
                                 {"median_gap_seconds", 900},
                                 {"shortest_gap_seconds", 60},
                                 {"top_groups", groups}}},
                   {"assets", assets},
                   {"engagement",
                    QJsonObject {{"current", counters},
                                 {"history",
                                  QJsonObject {{"tracking_started_at", "2025-01-01T00:00:00Z"},
                                               {"eligible_events", total},
                                               {"historical_not_recorded", 0},
                                               {"first_read", times},
                                               {"first_ack", times}}}}},
                   {"delivery",
                    QJsonObject {{"email", counters},
                                 {"sms", counters},
                                 {"decisions", counters},
                                 {"push_attempts", counters},
                                 {"routes", counters},
                                 {"coverage", counters}}},
                   {"timeline",
                    QJsonObject {{"ordering", "id_desc"},
                                 {"items", timeline},
                                 {"next_before", "5000"},
                                 {"limit", 100}}},
                   {"time_labels", labels},
                   {"notices", QJsonArray {QString(1000, u'n')}},
               })
        .toJson(QJsonDocument::Compact);
}

// Kept like the inbox page: built once, then the same bytes for both statistics benchmarks.
const QByteArray &statistics()
{
    static const QByteArray bytes = maximalStatistics();
    return bytes;
}

// The baseline for BM_ReadStatistics: bytes to a generic JSON document, with no records made from
// it. Handing the document to DoNotOptimize keeps the parse from being dropped as unused work.
void BM_QtParseStatistics(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(statistics()));
}
BENCHMARK(BM_QtParseStatistics)->Unit(benchmark::kMillisecond);

void BM_ReadStatistics(benchmark::State &state)
{
    // The query and the action stay outside the loop, so only the reading and checking of the
    // reply is timed. Their values must follow those in maximalStatistics.
    const NativeStatisticsQuery query {.range = QStringLiteral("90d"), .timelineLimit = 100};
    const NativeNotificationStatisticsAction action {QStringLiteral("5099"), QStringLiteral("700"),
                                                     QStringLiteral("1001"), QStringLiteral("11")};
    for (auto _ : state) {
        // The reading takes three steps, all timed: the bytes become a reply, the reply's object
        // and values become the statistics, and these are verified against what was asked. Reply
        // and statistics are destroyed within the iteration, so freeing them counts too.
        const NativeStatisticsReply reply = readNativeStatisticsReply(statistics());
        const NativeNotificationStatistics read
            = NativeNotificationStatistics::fromJson(reply.object, *reply.values);
        read.verify(action, query);
        benchmark::DoNotOptimize(read.timeline.size());
    }
}
BENCHMARK(BM_ReadStatistics)->Unit(benchmark::kMillisecond);

void BM_QtParseInboxPage(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(page()));
}
BENCHMARK(BM_QtParseInboxPage)->Unit(benchmark::kMillisecond);

// Times the same path for the inbox, from bytes to reply to page of records, here without a verify
// step. BM_QtParseInboxPage is its baseline.
void BM_ReadInboxPage(benchmark::State &state)
{
    for (auto _ : state) {
        const NativeHubItemsReply reply = readNativeInboxReply(page());
        const NativeInboxPage read = NativeInboxPage::fromJson(reply.object, *reply.items);
        benchmark::DoNotOptimize(read.items.size());
    }
}
BENCHMARK(BM_ReadInboxPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The first name in a row is the benchmark judged; the second value is either another
    // benchmark to compare it with or a plain limit. The names must match the registered ones
    // exactly, so renaming a benchmark, or giving it a fixed iteration count, which adds a suffix
    // to its name, means changing its rows.
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_ReadInboxPage", std::string("BM_QtParseInboxPage"), "for the reader"},
         {"BM_ReadInboxPage", 5.0, "goal: under 5 ms"},
         {"BM_ReadStatistics", std::string("BM_QtParseStatistics"), "for the reader"},
         {"BM_ReadStatistics", 5.0, "goal: under 5 ms"}});
    return 0;
}
