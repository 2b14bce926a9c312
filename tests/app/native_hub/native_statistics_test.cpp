// An alert's statistics: the query's parameters and refusals, a valid reply
// and single-field mutations that each break one rule, and the check that
// a reply answers the query it was asked.
#include "app/native_hub/native_hub_reply.h"
#include "app/native_hub/native_statistics.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"

#include <QByteArrayList>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Apart from one text that is not JSON, the replies here start from validReply(), are altered as
// an object by put() or as text by sentLast() and edited(), and end in
// NativeNotificationStatistics::fromJson. That parser is reached by two roads: from a decoded JSON
// object, or from the reply's text through readNativeStatisticsReply. Both must come to the same
// result, so the tests compare refusal messages, or a digest of what was read. On the query side,
// parameters() must refuse a bad selection, and verify() must refuse a reply that does not match
// the selection; kAction holds the ids that validReply() repeats in its context.
const NativeNotificationStatisticsAction kAction {u"5001"_s, u"700"_s, u"1001"_s, u"11"_s};

// The id is not in the shared text but inserted on each call, so the two timeline entries differ
// in nothing else. The asset and client ids are those of kAction.
QJsonObject item(const QString &id)
{
    QJsonObject json = QJsonDocument::fromJson(R"({
      "asset_id": "1001", "client_id": "11", "title": "Overspeed", "body": "",
      "occurred_at": "2026-03-01T10:00:00Z", "asset_name": "Truck 1", "read": true,
      "acknowledged": false, "snoozed_until": null,
      "actions": [{"kind": "history", "asset_id": "1001", "client_id": "11"}],
      "recorded_at": "2026-03-01T10:00:04Z", "submitted_at": null})")
                           .object();
    json.insert("id"_L1, id);
    return json;
}

// Builds either of the two forms the parser accepts: with responses, a median no greater than
// p90_seconds; with none, both times null rather than 0. validReply() uses response(2) and
// response(0), so both forms get read.
QJsonObject response(int responded)
{
    return responded ? QJsonObject {{"responded_events", responded},
                                    {"median_seconds", 60},
                                    {"p90_seconds", 600}}
                     : QJsonObject {{"responded_events", 0},
                                    {"median_seconds", QJsonValue()},
                                    {"p90_seconds", QJsonValue()}};
}

// Two events on a Sunday at 10:00 in a window of 2026-02-01 to 2026-03-03.
QJsonObject validReply()
{
    // These three lists split the same two events in different ways, so the counts of each add up
    // to 2, the value of recorded_events. Change them together: recorded_events set to 3 on its
    // own is refused as inconsistent.
    QJsonArray weekdays;
    QJsonArray hours;
    QJsonArray heatmap;
    // Weekdays count from Monday as 0, so Sunday 2026-03-01 is 6. The window has 30 days, which
    // gives 30 / 7 or about 4.3 equivalent days for each weekday, and 2 / 4.3 or about 0.47 events
    // per day on Sundays.
    for (int weekday = 0; weekday < 7; ++weekday)
        weekdays.append(QJsonObject {{"weekday", weekday},
                                     {"count", weekday == 6 ? 2 : 0},
                                     {"day_occurrences", 4},
                                     {"equivalent_days", 4.3},
                                     {"average_per_day", weekday == 6 ? 0.47 : 0.0}});
    for (int hour = 0; hour < 24; ++hour)
        hours.append(QJsonObject {{"hour", hour}, {"count", hour == 10 ? 2 : 0}});
    // Cells with no events are sent too, so the heatmap has 7 * 24 = 168 entries, ordered by
    // weekday and then by hour.
    for (int weekday = 0; weekday < 7; ++weekday) {
        for (int hour = 0; hour < 24; ++hour)
            heatmap.append(QJsonObject {{"weekday", weekday},
                                        {"hour", hour},
                                        {"count", weekday == 6 && hour == 10 ? 2 : 0}});
    }
    // A counter at zero is still sent: the mutation table shows that leaving out snoozed makes the
    // reply inconsistent.
    const QJsonObject counters {{"read", 2}, {"acknowledged", 0}, {"snoozed", 0}, {"unread", 0}};
    // Many values here depend on each other. The window and the period before it are 30 days each
    // and meet at 2026-02-01; 2 events after 1 give change_percent 100, and 2 / 30 gives 0.07;
    // next_before is the id of the last timeline item. The mutations count on one change breaking
    // one rule, so after an edit here check that each case still fails for its own reason.
    return QJsonObject {
        {"version", 1},
        {"website_user_id", "101"},
        {"context",
         QJsonObject {{"event_id", "5001"},
                      {"notification_id", "700"},
                      {"asset_id", "1001"},
                      {"client_id", "11"},
                      {"notification_name", "Overspeed"},
                      {"notification_type", "alert"},
                      {"asset_name", "Truck 1"}}},
        {"selection",
         QJsonObject {{"timezone", "Australia/Brisbane"},
                      {"as_of", "2026-03-03T00:00:00Z"},
                      {"today", "2026-03-02"},
                      {"scope", "asset"},
                      {"client_id", QJsonValue()},
                      {"range", "30d"},
                      {"clock", "occurrence"},
                      {"repeat_gap_minutes", 30}}},
        {"overview",
         QJsonObject {{"recorded_events", 2},
                      {"previous_recorded_events", 1},
                      {"affected_assets", 1},
                      {"average_per_day", 0.07},
                      {"last_event_at", "2026-03-01T10:00:00Z"},
                      {"change_percent", 100}}},
        {"window",
         QJsonObject {{"start", "2026-02-01T00:00:00Z"},
                      {"end", "2026-03-03T00:00:00Z"},
                      {"previous_start", "2026-01-02T00:00:00Z"},
                      {"previous_end", "2026-02-01T00:00:00Z"},
                      {"partial_days", false}}},
        {"daily", QJsonArray {QJsonObject {{"date", "2026-03-01"}, {"count", 2}}}},
        {"previous_daily", QJsonArray {QJsonObject {{"date", "2026-01-20"}, {"count", 1}}}},
        {"weekdays", weekdays},
        {"hours", hours},
        {"heatmap", heatmap},
        {"repeats",
         QJsonObject {{"groups", 1},
                      {"repeat_events", 1},
                      {"largest_group", 2},
                      {"interval_count", 1},
                      {"gap_minutes", 30},
                      {"median_gap_seconds", 300},
                      {"shortest_gap_seconds", 300},
                      {"top_groups",
                       QJsonArray {QJsonObject {{"asset_id", "1001"},
                                                {"asset_name", "Truck 1"},
                                                {"count", 2},
                                                {"start", "2026-03-01T10:00:00Z"},
                                                {"end", "2026-03-01T10:05:00Z"}}}}}},
        {"assets",
         QJsonArray {QJsonObject {{"asset_id", "1001"}, {"asset_name", "Truck 1"}, {"count", 2}}}},
        {"engagement",
         QJsonObject {{"current", counters},
                      {"history",
                       QJsonObject {{"tracking_started_at", QJsonValue()},
                                    {"eligible_events", 2},
                                    {"historical_not_recorded", 0},
                                    {"first_read", response(2)},
                                    {"first_ack", response(0)}}}}},
        {"delivery",
         QJsonObject {{"email", QJsonObject {{"sent", 2}}},
                      {"sms", QJsonObject {}},
                      {"decisions", QJsonObject {}},
                      {"push_attempts", QJsonObject {{"accepted", 2}}},
                      {"routes", QJsonObject {}},
                      {"coverage", QJsonObject {{"without_accepted_timestamp", 0}}}}},
        {"timeline",
         QJsonObject {{"ordering", "id_desc"},
                      {"items", QJsonArray {item(u"5001"_s), item(u"4990"_s)}},
                      {"next_before", "4990"},
                      {"limit", 20}}},
        {"time_labels", QJsonObject {{"2026-02-01T00:00:00Z", "1 Feb, 10:00 am"}}},
        {"notices", QJsonArray {"Counts before March are partial."}},
    };
}

// Sets the value at a path of object keys ("a/b/c").
void put(QJsonObject &json, const QString &path, const QJsonValue &value)
{
    // Only the first slash is split off, and the rest of the path is left to the recursive call.
    // "window/start" thus becomes the key "window" here and the plain key "start" one level down,
    // where the value is set.
    const qsizetype slash = path.indexOf(u'/');
    if (slash < 0) {
        // Undefined means that the key goes away, which is not the same as null: last_event_at set
        // to QJsonValue() is still sent, as null, while snoozed set to kGone is absent.
        if (value.isUndefined())
            json.remove(path);
        else
            json.insert(path, value);
        return;
    }
    const QString key = path.left(slash);
    // toObject() gives a copy, so the change to inner reaches json only through the insert below.
    // A missing key, or one that holds something other than an object, gives an empty object, so
    // the path is created as it is walked.
    QJsonObject inner = json.value(key).toObject();
    put(inner, path.mid(slash + 1), value);
    json.insert(key, inner);
}

// Turns a refusal into its message, and a call that returns into "(accepted)", so that one string
// comparison covers both outcomes. Only LiveMapFormatException is caught; an exception that is not
// one leaves this function and fails the test instead of passing as a refusal.
QString formatFailureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const LiveMapFormatException &error) {
        return error.message();
    }
    return u"(accepted)"_s;
}

TEST(NativeStatistics, aValidReplyReadsWhole)
{
    const NativeNotificationStatistics stats = NativeNotificationStatistics::fromJson(validReply());
    EXPECT_EQ(stats.context.assetName, u"Truck 1"_s);
    EXPECT_EQ(stats.timezone(), u"Australia/Brisbane"_s);
    EXPECT_EQ(stats.today(), u"2026-03-02"_s);
    EXPECT_EQ(stats.timeline.size(), 2);
    EXPECT_EQ(stats.nextBefore, u"4990"_s);
    EXPECT_EQ(stats.heatmap.size(), 168);
    EXPECT_EQ(nativeStatisticsCounter(stats.engagement, u"read"_s), 2);
    // Labels are looked up by moment, not by the text that was sent, so the key
    // "2026-02-01T00:00:00Z" is found through an equal QDateTime.
    EXPECT_EQ(stats.timeLabels.value(QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC)),
              u"1 Feb, 10:00 am"_s);
    // The default query names no timezone and no client, and the reply's Australia/Brisbane and
    // null client_id are accepted for it.
    EXPECT_NO_THROW(stats.verify(kAction, NativeStatisticsQuery {}));
}

// One change to the valid reply: path is in the form put() takes, and an undefined value removes
// the key. The message is the whole text of the expected refusal, or "(accepted)" for a change
// that must be allowed.
struct BrokenStatisticsField
{
    const char *path;
    QJsonValue value;
    const char *message;
};

class StatisticsMutation : public ::testing::TestWithParam<BrokenStatisticsField>
{
};

// Applies one change and expects the same message from both roads, first from the object and then
// from that object written out as text.
TEST_P(StatisticsMutation, breaksWithItsMessage)
{
    QJsonObject json = validReply();
    put(json, QString::fromLatin1(GetParam().path), GetParam().value);
    EXPECT_EQ(formatFailureOf([&] { NativeNotificationStatistics::fromJson(json); }),
              QString::fromUtf8(GetParam().message))
        << GetParam().path;
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    EXPECT_EQ(formatFailureOf([&] {
                  // The text is read inside the lambda so that a refusal by the reader itself
                  // counts too. values is dereferenced without a check, so a case added to this
                  // table must produce text for which the reader fills it; StatisticsRoads is the
                  // place for texts where it may be empty.
                  const NativeStatisticsReply reply = readNativeStatisticsReply(text);
                  NativeNotificationStatistics::fromJson(reply.object, *reply.values);
              }),
              QString::fromUtf8(GetParam().message))
        << GetParam().path << ", read from the reply's text";
}

// Makes put() remove the key, for cases about a missing member.
const QJsonValue kGone = QJsonValue(QJsonValue::Undefined);

// Some cases sit right at a rule's edge. 2000-02-29 exists but 2100-02-29 does not, as a century
// year is a leap year only when divisible by 400. "2026-3-01 " has the ten characters of a real
// date, so its length alone must not let it pass. A last event at the very end of the window is
// refused, so the end is exclusive. A p90_seconds of 10 is below the median of 60, and a limit of
// 1 is below the two items sent. "Sent" adds a second counter beside "sent", because keys are
// case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Table, StatisticsMutation,
    ::testing::Values(
        BrokenStatisticsField {"version", 2, "Invalid statistics version."},
        BrokenStatisticsField {"overview", QJsonArray {}, "Invalid statistics object."},
        BrokenStatisticsField {"time_labels", QJsonValue(), "(accepted)"},
        BrokenStatisticsField {"window/partial_days", 1,
                               "Invalid statistics window or timeline ordering."},
        BrokenStatisticsField {"timeline/ordering", "id_asc",
                               "Invalid statistics window or timeline ordering."},
        BrokenStatisticsField {"context/event_id", 5001, "Invalid statistics text."},
        BrokenStatisticsField {"context/event_id", "0123", "Invalid statistics identifier."},
        BrokenStatisticsField {"context/event_id", "12345678901", "Invalid statistics text."},
        BrokenStatisticsField {"context/notification_name", "Over\u007fspeed",
                               "Invalid statistics text."},
        BrokenStatisticsField {"context/notification_type", "a-very-long-type",
                               "Invalid statistics text."},
        BrokenStatisticsField {"window/start", "2026-02-01T00:00:00",
                               "Statistics time needs an offset."},
        BrokenStatisticsField {"window/start", "2026-02-31T00:00:00Z", "Invalid statistics time."},
        BrokenStatisticsField {"overview/average_per_day", -1, "Invalid statistics value."},
        BrokenStatisticsField {"overview/change_percent", -12.5, "(accepted)"},
        BrokenStatisticsField {"overview/recorded_events", 2.5, "Invalid statistics count."},
        BrokenStatisticsField {"overview/recorded_events", 3,
                               "Inconsistent notification statistics."},
        BrokenStatisticsField {"repeats/gap_minutes", 1441, "Invalid statistics count."},
        BrokenStatisticsField {"delivery/email/Sent", 1, "Invalid statistics counter."},
        BrokenStatisticsField {"engagement/history/first_ack/median_seconds", 0,
                               "Invalid response-time distribution."},
        BrokenStatisticsField {"engagement/history/first_read/p90_seconds", 10,
                               "Invalid response-time distribution."},
        BrokenStatisticsField {"timeline/next_before", "5001",
                               "Inconsistent notification statistics."},
        BrokenStatisticsField {"timeline/limit", 1, "Inconsistent notification statistics."},
        BrokenStatisticsField {"window/previous_end", "2026-02-01T00:00:01Z",
                               "Inconsistent notification statistics."},
        BrokenStatisticsField {"window/start", "2025-12-01T00:00:00Z",
                               "Inconsistent notification statistics."},
        BrokenStatisticsField {"selection/as_of", "yesterday", "Statistics time needs an offset."},
        BrokenStatisticsField {"selection/today", "2026-02-30", "Invalid statistics date."},
        BrokenStatisticsField {"selection/today", "2024-02-29", "(accepted)"},
        BrokenStatisticsField {"selection/today", "2000-02-29", "(accepted)"},
        BrokenStatisticsField {"selection/today", "2100-02-29", "Invalid statistics date."},
        BrokenStatisticsField {"selection/today", "2026-04-31", "Invalid statistics date."},
        BrokenStatisticsField {"selection/today", "2026-00-10", "Invalid statistics date."},
        BrokenStatisticsField {"selection/today", "0000-01-01", "Invalid statistics date."},
        BrokenStatisticsField {"selection/today", "2026-3-01 ", "Invalid statistics date."},
        BrokenStatisticsField {"overview/last_event_at", "2026-03-03T00:00:00Z",
                               "Inconsistent statistics coverage."},
        BrokenStatisticsField {"overview/last_event_at", QJsonValue(),
                               "Inconsistent statistics coverage."},
        BrokenStatisticsField {"engagement/current/snoozed", kGone,
                               "Inconsistent statistics coverage."},
        BrokenStatisticsField {"overview/affected_assets", 3,
                               "Inconsistent statistics coverage."}));

TEST(NativeStatistics, windowsUpToNinetyOneDaysAndPriorPeriodsEndingAtTheStartPass)
{
    QJsonObject json = validReply();
    // 2025-12-02 to 2026-03-03 is 91 days.
    put(json, u"window/start"_s, u"2025-12-02T00:00:00Z"_s);
    // The earlier period has to move along with the start: left at 2026-02-01 its end would lie
    // inside the longer window, which is refused. Ending exactly at the start is allowed.
    put(json, u"window/previous_end"_s, u"2025-12-02T00:00:00Z"_s);
    // This makes the earlier period 31 days against a window of 91, so the two need not be equally
    // long.
    put(json, u"window/previous_start"_s, u"2025-11-01T00:00:00Z"_s);
    EXPECT_EQ(formatFailureOf([&] { NativeNotificationStatistics::fromJson(json); }),
              u"(accepted)"_s);
    // One millisecond more than 91 days is enough for a refusal, so the length is not rounded down
    // to whole days.
    put(json, u"window/end"_s, u"2026-03-03T00:00:00.001Z"_s);
    EXPECT_EQ(formatFailureOf([&] { NativeNotificationStatistics::fromJson(json); }),
              u"Inconsistent notification statistics."_s);
}

TEST(NativeStatistics, tooManyTimeLabelsAreRefused)
{
    QJsonObject labels;
    // The labels are a minute apart, from 00:00 to 08:32, so all 513 keys are different and none
    // is lost when inserted into the object.
    for (int minute = 0; minute < 513; ++minute)
        labels.insert(QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC)
                          .addSecs(60 * minute)
                          .toString(Qt::ISODate),
                      u"label"_s);
    QJsonObject json = validReply();
    json.insert("time_labels"_L1, labels);
    EXPECT_EQ(formatFailureOf([&] { NativeNotificationStatistics::fromJson(json); }),
              u"Too many statistics time labels."_s);
}

// What a reply reads as, for comparing the two roads: the lists and maps
// in their order, or the refusal.
QString digestOf(const NativeNotificationStatistics &stats)
{
    // Only what is added to parts is compared between the two roads. A list or map added to the
    // statistics needs a line here, or a difference in it will go unseen.
    QStringList parts;
    for (const QList<NativeStatisticsDay> *days : {&stats.daily, &stats.previousDaily}) {
        for (const NativeStatisticsDay &day : *days)
            parts << day.date + u'=' + QString::number(day.count);
    }
    // An absent average is written as -1, which keeps it apart from a real average of 0.
    for (const NativeStatisticsWeekday &weekday : stats.weekdays)
        parts << QString::number(weekday.count) + u'/' + QString::number(weekday.equivalentDays)
                + u'/' + QString::number(weekday.averagePerDay.value_or(-1));
    for (const NativeStatisticsHour &hour : stats.hours)
        parts << QString::number(hour.hour * 1000 + hour.count);
    // Packs the cell and its count into one number: weekday 6, hour 10 and count 2 give (6 * 24 +
    // 10) * 1000 + 2 = 154002. The parts stay distinct while counts are below 1000, as they are
    // here.
    for (const NativeStatisticsCell &cell : stats.heatmap)
        parts << QString::number((cell.weekday * 24 + cell.hour) * 1000 + cell.count);
    for (const NativeStatisticsRepeatGroup &group : stats.topGroups)
        parts << group.assetName + group.start.toString(Qt::ISODate)
                + group.end.toString(Qt::ISODate);
    for (const NativeStatisticsAsset &asset : stats.assets)
        parts << asset.assetId + u'/' + asset.assetName + u'/' + QString::number(asset.count);
    // Engagement and the delivery maps share one type, so one loop can write them all, with
    // engagement first.
    QList<NativeStatisticsCounters> counters {stats.engagement};
    counters.append(stats.delivery.values());
    for (const NativeStatisticsCounters &map : counters) {
        for (const auto &[name, value] : map)
            parts << name + u'=' + QString::number(value);
    }
    for (auto label = stats.timeLabels.constBegin(); label != stats.timeLabels.constEnd(); ++label)
        parts << label.key().toString(Qt::ISODate) + u'=' + label.value();
    for (const NativeStatisticsTimelineItem &entry : stats.timeline)
        parts << entry.item.id + entry.recordedAt.toString(Qt::ISODate);
    return parts.join(u'|');
}

// Gives a digest or the refusal's message, so two roads agree only if they read the same values or
// refuse with the same words. The prefix keeps a refusal from being taken for a digest.
QString roadOutcome(const std::function<NativeNotificationStatistics()> &read)
{
    try {
        return digestOf(read());
    } catch (const AppException &error) {
        return u"refused: "_s + error.message();
    }
}

// The compact form has no spaces, and QJsonObject keeps its keys sorted, so "count" comes before
// "date". The search texts given to edited() rely on both.
QByteArray replyText(const QJsonObject &json = validReply())
{
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// The valid reply's text with `members` sent last, after what it has.
QByteArray sentLast(const QByteArray &members)
{
    // Removes the closing brace, adds the members after a comma and closes the object again. Where
    // a member has a name the valid reply already uses, the text holds that name twice, which a
    // QJsonObject could not express; that is why these bodies are built as text.
    QByteArray text = replyText();
    text.chop(1);
    return text + ',' + members + '}';
}

// The valid reply's text with `from` (once) replaced.
QByteArray edited(const QByteArray &from, const QByteArray &to)
{
    QByteArray text = replyText();
    // Only the first match is replaced. If there is none the result is empty, and the test stops
    // at its check for an empty body instead of comparing an unchanged reply.
    const qsizetype at = text.indexOf(from);
    return at < 0 ? QByteArray() : text.replace(at, from.size(), to);
}

// Sent after the full "repeats" object, this one lacks the list of groups. A road that held on to
// the earlier list would end up with a different digest from one that let the later object replace
// it.
QByteArray repeatsWithoutTopGroups()
{
    QJsonObject repeats = validReply().value("repeats"_L1).toObject();
    repeats.remove("top_groups"_L1);
    return R"("repeats":)" + QJsonDocument(repeats).toJson(QJsonDocument::Compact);
}

// Writes the labels as text so that the last one can appear twice. With 512 and a repeat, the text
// has 513 members but only 512 different names, which tells counting members from counting names.
QByteArray manyLabels(int count, bool repeatLast)
{
    QByteArrayList labels;
    for (int minute = 0; minute < count; ++minute)
        labels << R"(")"
                + QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC)
                      .addSecs(60 * minute)
                      .toString(Qt::ISODate)
                      .toLatin1()
                + R"(":"label")";
    if (repeatLast)
        labels << labels.last();
    return R"("time_labels":{)" + labels.join(',') + '}';
}

// The name becomes part of the test's name, so it may contain only letters, digits and
// underscores. The body is the raw reply text and may be malformed on purpose.
struct RoadCase
{
    const char *name;
    QByteArray body;
};

class StatisticsRoads : public ::testing::TestWithParam<RoadCase>
{
};

// No expected result is written down: decoding with LiveMapApi sets the standard, and reading from
// the text has to match it, in the values as well as in the refusal.
TEST_P(StatisticsRoads, readAndRefuseAlike)
{
    const QByteArray &body = GetParam().body;
    // An empty body means that edited() did not find its text, most likely because validReply()
    // changed. Without this stop, both roads would get the same empty input and could agree
    // without testing anything.
    ASSERT_FALSE(body.isEmpty());
    const QString qt = roadOutcome([&body] {
        LiveMapResponse response;
        response.body = body;
        return NativeNotificationStatistics::fromJson(LiveMapApi::decodeJson(response));
    });
    // When the reader returns no values, the object alone is parsed, as on the other road.
    const QString text = roadOutcome([&body] {
        const NativeStatisticsReply reply = readNativeStatisticsReply(body);
        return reply.values ? NativeNotificationStatistics::fromJson(reply.object, *reply.values)
                            : NativeNotificationStatistics::fromJson(reply.object);
    });
    EXPECT_EQ(text, qt);
}

// Many cases turn on order. With "sent" before "Sent", the text's order differs from the sorted
// order of a QJsonObject, where capitals come first, so the message tells which entry was checked
// first; "1" after "2026-..." does the same for labels. 10:00+10:00 and 00:00Z are one moment
// under two names, so the reading order can decide which label stays. The repeated members put a
// bad value before a good one or the other way round, to show whether both roads let the same one
// count.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatisticsRoads,
    ::testing::Values(
        RoadCase {"valid", replyText()},
        RoadCase {"repeatedDailyLastGood", edited(R"("daily":)", R"("daily":"x","daily":)")},
        RoadCase {"repeatedDailyLastEmpty", sentLast(R"("daily":[])")},
        RoadCase {"dayNotAnObject", edited(R"("daily":[)", R"("daily":[1,)")},
        RoadCase {"weekdaysNotAList", sentLast(R"("weekdays":{})")},
        RoadCase {"repeatedKeyInEntry",
                  edited(R"({"count":2,"date":"2026-03-01"})",
                         R"({"count":2,"date":"x","date":"2026-03-01","count":2})")},
        RoadCase {"laterRepeatsWithoutTopGroups", sentLast(repeatsWithoutTopGroups())},
        RoadCase {"repeatedTopGroups",
                  edited(R"("top_groups":)", R"("top_groups":[1],"top_groups":)")},
        RoadCase {"repeatedCounter", edited(R"({"sent":2})", R"({"sent":-1,"sent":2})")},
        RoadCase {"counterOrderAscii", edited(R"({"sent":2})", R"({"sent":-1,"Sent":2})")},
        RoadCase {"counterOrderNonAscii",
                  edited(R"({"sent":2})", "{\"\xc3\xa9t\xc3\xa9\":1,\"sent\":-1}")},
        RoadCase {"counterNameWithLineFeed", edited(R"({"sent":2})", R"({"sent\n":2})")},
        RoadCase {"repeatedDeliveryFirstBad",
                  edited(R"("delivery":)", R"("delivery":{"email":{"sent":-1}},"delivery":)")},
        RoadCase {"repeatedDeliveryLastEmpty", sentLast(R"("delivery":{})")},
        RoadCase {"deliveryNotAnObject", sentLast(R"("delivery":[])")},
        RoadCase {"repeatedEngagementLastWithoutCurrent",
                  sentLast(R"("engagement":{"history":{}})")},
        RoadCase {"oneInstantTwoLabels",
                  sentLast(R"("time_labels":{"2026-02-01T10:00:00+10:00":"b",)"
                           R"("2026-02-01T00:00:00Z":"a"})")},
        RoadCase {"repeatedLabel",
                  sentLast(R"("time_labels":{"2026-02-01T00:00:00Z":"a",)"
                           R"("2026-02-01T00:00:00Z":"b"})")},
        RoadCase {"labelOrderDecidesTheRefusal",
                  sentLast("\"time_labels\":{\"2026-02-01T00:00:00Z\":\"a\\u0001\",\"1\":\"b\"}")},
        RoadCase {"nonAsciiLabel", sentLast("\"time_labels\":{\"\xc3\xa9\":\"b\"}")},
        RoadCase {"labelsNull", sentLast(R"("time_labels":null)")},
        RoadCase {"labelsAList", sentLast(R"("time_labels":[])")},
        RoadCase {"512LabelsOnceRepeated", sentLast(manyLabels(512, true))},
        RoadCase {"513Labels", sentLast(manyLabels(513, false))},
        RoadCase {"repeatedTimelineFirstBad",
                  edited(R"("timeline":)", R"("timeline":{"items":[1]},"timeline":)")},
        RoadCase {"notJson", "{\"version\":1,"}),
    [](const ::testing::TestParamInfo<RoadCase> &info) { return std::string(info.param.name); });

// Counter names follow their pattern as QRegularExpression reads it.
TEST(NativeStatistics, counterNamesFollowTheirPattern)
{
    // In this pattern $ also matches just before a final line feed, so "sent\n" is a valid name
    // while "sent\n\n" and "sent\r\n" are not. The length limit is 64: one letter and up to 63
    // more characters.
    const QRegularExpression pattern(u"^[a-z][a-z0-9_]{0,63}$"_s);
    for (const QString &name :
         {u"sent"_s, u"a"_s, u"push_2"_s, QString(64, u'a'), QString(65, u'a'), u"Sent"_s,
          u"_sent"_s, u"2sent"_s, u"sent-2"_s, u"sent\n"_s, u"sent\n\n"_s, u"sent\r\n"_s, u"\n"_s,
          u"s\u00e9nt"_s}) {
        QJsonObject json = validReply();
        // The sms map is empty in the valid reply, so the name under test is its only counter.
        // None of the names has a slash, which put() would take for another level.
        put(json, u"delivery/sms/"_s + name, 1);
        const bool accepted = formatFailureOf([&] { NativeNotificationStatistics::fromJson(json); })
            == u"(accepted)"_s;
        EXPECT_EQ(accepted, pattern.match(name).hasMatch()) << name.toStdString();
    }
}

// One change to a default query, which is valid before it, and the message parameters() must then
// refuse with, or "(accepted)".
struct QueryCase
{
    const char *name;
    std::function<void(NativeStatisticsQuery &)> change;
    const char *message;
};

class StatisticsQuery : public ::testing::TestWithParam<QueryCase>
{
};

TEST_P(StatisticsQuery, refusesBeforeSending)
{
    NativeStatisticsQuery query;
    GetParam().change(query);
    EXPECT_EQ(formatFailureOf([&] { query.parameters(kAction); }),
              QString::fromUtf8(GetParam().message));
}

// The cases differ from a default query by a single choice, except that a custom range needs its
// two dates set as well. The client "12" is a well-formed identifier and is refused only because
// the alert belongs to client "11"; "012" already fails for its leading zero.
INSTANTIATE_TEST_SUITE_P(
    Table, StatisticsQuery,
    ::testing::Values(
        QueryCase {"scope", [](auto &q) { q.scope = u"fleet"_s; }, "Invalid statistics selection."},
        QueryCase {"gap", [](auto &q) { q.repeatGapMinutes = 0; }, "Invalid statistics selection."},
        QueryCase {"client", [](auto &q) { q.clientId = u"012"_s; },
                   "Invalid statistics identifier."},
        QueryCase {"other client", [](auto &q) { q.clientId = u"12"_s; },
                   "The alert belongs to another client."},
        QueryCase {"zone", [](auto &q) { q.timezone = u"Europe/Lon don"_s; },
                   "Invalid statistics timezone."},
        QueryCase {"dates without custom", [](auto &q) { q.from = u"2024-01-01"_s; },
                   "Custom dates need a custom range."},
        QueryCase {"90 days",
                   [](auto &q) {
                       // Both end dates count: 31 days in January, 29 in the leap February of 2024
                       // and 30 in March make exactly 90.
                       q.range = u"custom"_s;
                       q.from = u"2024-01-01"_s;
                       q.to = u"2024-03-30"_s;
                   },
                   "(accepted)"},
        QueryCase {"91 days",
                   [](auto &q) {
                       // One day later than the case above makes 91, the first length that is
                       // refused.
                       q.range = u"custom"_s;
                       q.from = u"2024-01-01"_s;
                       q.to = u"2024-03-31"_s;
                   },
                   "Choose at most 90 calendar days."},
        QueryCase {"1969",
                   [](auto &q) {
                       // This range is only three days long, yet it is refused with the message
                       // for long ranges; the case pins that result for a start before 1970.
                       q.range = u"custom"_s;
                       q.from = u"1969-12-31"_s;
                       q.to = u"1970-01-02"_s;
                   },
                   "Choose at most 90 calendar days."},
        QueryCase {"cursor", [](auto &q) { q.timelineBefore = u"0"_s; },
                   "Invalid statistics identifier."}),
    [](const auto &info) {
        QString name = QString::fromLatin1(info.param.name);
        // A gtest parameter name may not contain spaces, so "other client" is registered as
        // "other_client".
        name.replace(u' ', u'_');
        return name.toStdString();
    });

TEST(NativeStatistics, parametersFollowThePlatformsOrder)
{
    // Only the optional values are set here; the remaining ones in the expected text, such as the
    // range of 30d and the gap of 30 minutes, are the query's defaults.
    NativeStatisticsQuery query {.timezone = u"Australia/Brisbane"_s,
                                 .timelineBefore = u"4990"_s,
                                 .asOf = QDateTime(QDate(2026, 3, 3), QTime(0, 0), Qt::UTC)};
    QStringList keys;
    // The parameters are joined just as they are returned, so the expected text fixes their order
    // as well as their values. The slash of the timezone is not yet escaped, and as_of carries
    // milliseconds even when they are zero.
    for (const auto &[key, value] : query.parameters(kAction))
        keys.append(key + u'=' + value);
    EXPECT_EQ(keys.join(u'&'),
              u"event_id=5001&scope=asset&client_id=all&range=30d&clock=occurrence&"
              "repeat_gap_minutes=30&timeline_limit=20&timezone=Australia/Brisbane&"
              "timeline_before=4990&as_of=2026-03-03T00:00:00.000Z"_s);
}

TEST(NativeStatistics, aReplyForAnotherQueryIsRefused)
{
    const NativeNotificationStatistics stats = NativeNotificationStatistics::fromJson(validReply());
    const QString changed = u"Notification statistics scope changed."_s;
    // Checks one changed query or action against the same parsed reply, so a refusal can come only
    // from the mismatch and not from the reply's content.
    const auto check
        = [&](NativeStatisticsQuery query, NativeNotificationStatisticsAction action = kAction) {
              return formatFailureOf([&] { stats.verify(action, query); });
          };
    EXPECT_EQ(check({.clientId = u"11"_s}), changed) << "all echoes a null client";
    EXPECT_EQ(check({.clock = u"recorded"_s}), changed);
    EXPECT_EQ(check({.timezone = u"Europe/London"_s}), changed);
    EXPECT_EQ(check({.repeatGapMinutes = 60}), changed);
    // A cursor asks for entries with lower ids. The reply starts at 5001, so a cursor of 5001 does
    // not fit it, while 5002 in the next check does.
    EXPECT_EQ(check({.timelineBefore = u"5001"_s}), changed) << "the cursor's own id";
    EXPECT_EQ(check({.timelineBefore = u"5002"_s}), u"(accepted)"_s);
    // The query is unchanged here; the action's asset 1002 is what differs from the reply's 1001.
    EXPECT_EQ(check({}, {u"5001"_s, u"700"_s, u"1002"_s, u"11"_s}), changed);
    EXPECT_EQ(check({.asOf = QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC)}), changed);
}

} // namespace
