/*
 * Checks three layers of the asset activity code: reading a journal reply, the helpers on a single
 * item, and the merge of journal rows with tracker history and trip summaries. The journal tests
 * start from one valid reply and make one change per case, so a failing row points to one rule.
 * The merge tests build a demo day once per test and pass it to mergeAssetActivity with or without
 * a summary section, which decides where the trips come from. Where the demo day cannot give an
 * exact edge, such as a stop on the antimeridian or a record five minutes from a refuel, the test
 * builds its own records. Rejections are recognised by exception type and message together.
 */
#include "app/asset_inspector/activity/asset_activity_merge.h"
#include "app/asset_inspector/activity/native_asset_activity_journal.h"
#include "app/platform_data/live_map_exception.h"
#include "tools/demo_platform/routes/history_fixture.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

// Uses the library's own time parser, so expected instants and parsed ones follow the same reading
// of the text.
HistoryInstant at(const QString &text)
{
    return assetActivityTime(QJsonValue(text));
}

// The kind is also the prefix of the id, so "prestart" and "42" give "prestart:42". The reply is
// refused when the two disagree, so a case that changes just one of them tests that rule.
QJsonObject journalItem(const QString &kind, const QString &id, const QString &occurredAt)
{
    return QJsonObject {{"kind", kind},
                        {"id", kind + u':' + id},
                        {"occurred_at", occurredAt},
                        {"title", "Pre-start passed"},
                        {"subtitle", ""},
                        {"metadata", QJsonObject()}};
}

// The valid starting point of the journal cases. Several of them depend on its details: the first
// item is prestart:42 at 06:58, the second is defect:7, and both lie inside the UTC day of the
// window. Changing these values can make a case pass or fail for another reason than the one in
// its name.
QJsonObject journalReply()
{
    return QJsonObject {
        {"version", 1},
        {"state", "ready"},
        {"window",
         QJsonObject {{"start", "2024-03-04T00:00:00Z"},
                      {"end", "2024-03-05T00:00:00Z"},
                      {"timezone", "UTC"}}},
        {"items",
         QJsonArray {journalItem(u"prestart"_s, u"42"_s, u"2024-03-04T06:58:00Z"_s),
                     journalItem(u"defect"_s, u"7"_s, u"2024-03-04T07:10:00Z"_s)}},
        {"item_limit", 100},
        {"truncated", false},
        {"website_user_id", "101"},
        {"asset_id", "5001"},
        {"client_id", "12"},
    };
}

// `reply` with one change made by `edit`.
QJsonObject changed(const std::function<void(QJsonObject &)> &edit)
{
    // A new reply for each call, so an edit cannot leak into the next case.
    QJsonObject reply = journalReply();
    edit(reply);
    return reply;
}

// An edit of the first item, prestart:42; the second stays as it was. Undefined takes the key out,
// which is a different case from null: a null ended_at is accepted, while a missing metadata is
// not.
std::function<void(QJsonObject &)> itemField(const QString &key, const QJsonValue &value)
{
    return [key, value](QJsonObject &reply) {
        QJsonArray items = reply.value("items").toArray();
        QJsonObject item = items.at(0).toObject();
        if (value.isUndefined())
            item.remove(key);
        else
            item.insert(key, value);
        // Qt's JSON containers hand out copies, so the changed item has to go back into the array
        // and the array back into the reply. Without both steps the edit would be lost.
        items.replace(0, item);
        reply.insert("items", items);
    };
}

// The same kind of edit for a key at the top level of the reply, again with Undefined meaning that
// the key is absent.
std::function<void(QJsonObject &)> field(const QString &key, const QJsonValue &value)
{
    return [key, value](QJsonObject &reply) {
        if (value.isUndefined())
            reply.remove(key);
        else
            reply.insert(key, value);
    };
}

// Turns the parser's exception into a yes or no that the table can compare. An exception of
// another type is not caught here and fails the test.
bool accepted(const QJsonObject &reply)
{
    try {
        NativeAssetActivityJournal::fromJson(reply);
        return true;
    } catch (const LiveMapFormatException &error) {
        // A refusal with another message still returns false but marks the test as failed, so a
        // case cannot pass on an unexpected text.
        EXPECT_EQ(error.message(), kAssetActivityInvalid);
        return false;
    }
}

// Ids run from alert:1 to alert:count because a repeated id must not be what decides the case. The
// times are all equal, which the parser has to accept.
QJsonArray manyItems(int count)
{
    QJsonArray items;
    for (int i = 1; i <= count; ++i)
        items.append(journalItem(u"alert"_s, QString::number(i), u"2024-03-04T08:00:00Z"_s));
    return items;
}

} // namespace

// The limits are tested from both sides where they have an edge. The window includes its start and
// leaves out its end: 10:00 at +10:00 is 00:00 UTC, the first instant of the day, and is accepted,
// while midnight of the next day is not. For the id length, "prestart:" has 9 characters, so 131
// digits make the permitted 140 and 132 make 141.
TEST(AssetActivityJournalTest, EveryRuleOfTheReplyIsChecked)
{
    const struct
    {
        const char *name;
        std::function<void(QJsonObject &)> edit;
        // Whether the reply must be read without an exception after the edit.
        bool accepted;
    } cases[] = {
        {"as sent", [](QJsonObject &) {}, true},
        {"version 2", field(u"version"_s, 2), false},
        {"ready without items", field(u"items"_s, QJsonArray()), false},
        {"empty and no items",
         [](QJsonObject &reply) {
             // State and items have to change together: "empty" demands an empty list and "ready"
             // a filled one, as the neighbouring cases show by changing one of the two.
             reply.insert("state", "empty");
             reply.insert("items", QJsonArray());
         },
         true},
        {"empty with an item", field(u"state"_s, u"empty"_s), false},
        {"limit 0", field(u"item_limit"_s, 0), false},
        {"limit 201", field(u"item_limit"_s, 201), false},
        {"limit 1.5", field(u"item_limit"_s, 1.5), false},
        {"more items than the limit", field(u"item_limit"_s, 1), false},
        {"200 items at limit 200",
         [](QJsonObject &reply) {
             // Both the list and the limit are raised to 200, the highest limit accepted. With the
             // limit left at 100 the list would be too long for it.
             reply.insert("items", manyItems(200));
             reply.insert("item_limit", 200);
         },
         true},
        {"truncated not a boolean", field(u"truncated"_s, u"false"_s), false},
        {"at the window start", itemField(u"occurred_at"_s, u"2024-03-04T00:00:00Z"_s), true},
        {"at the window end", itemField(u"occurred_at"_s, u"2024-03-05T00:00:00Z"_s), false},
        {"with an offset", itemField(u"occurred_at"_s, u"2024-03-04T10:00:00+10:00"_s), true},
        {"offset without colon", itemField(u"occurred_at"_s, u"2024-03-04T10:00:00+1000"_s), false},
        {"without a zone", itemField(u"occurred_at"_s, u"2024-03-04T10:00:00"_s), false},
        {"a date alone", itemField(u"occurred_at"_s, u"2024-03-04Z"_s), false},
        {"ended before it began", itemField(u"ended_at"_s, u"2024-03-04T06:00:00Z"_s), false},
        {"ended null", itemField(u"ended_at"_s, QJsonValue::Null), true},
        {"id of 140", itemField(u"id"_s, u"prestart:"_s + QString(131, u'1')), true},
        {"id of 141", itemField(u"id"_s, u"prestart:"_s + QString(132, u'1')), false},
        {"id of another kind", itemField(u"id"_s, u"defect:42"_s), false},
        {"id repeated", itemField(u"id"_s, u"defect:7"_s), false},
        {"kind trip", itemField(u"kind"_s, u"trip"_s), false},
        {"kind unknown", itemField(u"kind"_s, u"note"_s), false},
        {"title blank", itemField(u"title"_s, u"  "_s), false},
        {"subtitle of 1000 blanks", itemField(u"subtitle"_s, QString(1000, u' ')), true},
        {"subtitle of 1001", itemField(u"subtitle"_s, QString(1001, u'a')), false},
        {"status of 161", itemField(u"status"_s, QString(161, u'a')), false},
        {"metadata missing", itemField(u"metadata"_s, QJsonValue::Undefined), false},
        {"metadata a list", itemField(u"metadata"_s, QJsonArray()), false},
        {"user id with a leading zero", field(u"website_user_id"_s, u"0101"_s), false},
        {"user id a number", field(u"website_user_id"_s, 101), false},
        {"asset id of 11 digits", field(u"asset_id"_s, u"12345678901"_s), false},
        {"client id null", field(u"client_id"_s, QJsonValue::Null), true},
        {"client id absent", field(u"client_id"_s, QJsonValue::Undefined), true},
        {"client id blank", field(u"client_id"_s, u""_s), false},
        {"time zone blank",
         [](QJsonObject &reply) {
             // The window is a nested object, so it is copied out, changed and inserted again;
             // field() would replace it whole.
             QJsonObject window = reply.value("window").toObject();
             window.insert("timezone", " ");
             reply.insert("window", window);
         },
         false},
        {"window backwards",
         [](QJsonObject &reply) {
             // The end becomes a day earlier than the start of 2024-03-04. The items are
             // untouched.
             QJsonObject window = reply.value("window").toObject();
             window.insert("end", "2024-03-03T00:00:00Z");
             reply.insert("window", window);
         },
         false},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the name tells
    // which row it was.
    for (const auto &item : cases)
        EXPECT_EQ(accepted(changed(item.edit)), item.accepted) << item.name;

    // The table shows just that a reply is accepted. The unedited reply is read once more to check
    // that its values arrive in the right members.
    const NativeAssetActivityJournal journal = NativeAssetActivityJournal::fromJson(journalReply());
    EXPECT_EQ(journal.clientId, u"12"_s);
    EXPECT_EQ(journal.timezone, u"UTC"_s);
    ASSERT_EQ(journal.items.size(), 2);
    EXPECT_EQ(journal.items[0].source, AssetActivitySource::platform);
    EXPECT_EQ(journal.items[1].kind, AssetActivityKind::defect);
    EXPECT_EQ(journal.items[1].occurredAt, at(u"2024-03-04T07:10:00Z"_s));
}

// Covers what an item works out from its own members: the places to show when none were recorded,
// the id of a pre-start, and whether a place has usable coordinates.
TEST(AssetActivityItemTest, JournalRowsGetPlaceholderPlacesAndPrestartIds)
{
    AssetActivityItem defect;
    defect.kind = AssetActivityKind::defect;
    // ASSERT, because the next line indexes the list.
    ASSERT_EQ(defect.locations().size(), 1);
    EXPECT_EQ(defect.locations()[0], AssetActivityLocation::placeholder(u"Location"_s));
    // The value of the end does not matter here, just that there is one: the single "Location"
    // then becomes a "Start" and an "End".
    defect.endedAt = HistoryInstant();
    ASSERT_EQ(defect.locations().size(), 2);
    EXPECT_EQ(defect.locations()[0].label, u"Start"_s);
    EXPECT_EQ(defect.locations()[1].label, u"End"_s);
    AssetActivityItem stop;
    stop.kind = AssetActivityKind::stop;
    // A stop without recorded places gets no placeholder, unlike the defect above.
    EXPECT_TRUE(stop.locations().isEmpty());

    // The number after "prestart:" is the id, and a source_id in the metadata may confirm it but
    // not contradict it. A missing or null source_id leaves the number standing; "43" beside
    // prestart:42 gives nothing, and so does the JSON number 42, since text is required. A leading
    // zero or 11 digits also give nothing.
    const struct
    {
        QString id;
        QJsonValue sourceId;
        std::optional<QString> expected;
    } cases[] = {
        {u"prestart:42"_s, QJsonValue::Undefined, u"42"_s},
        {u"prestart:42"_s, u"42"_s, u"42"_s},
        {u"prestart:42"_s, QJsonValue::Null, u"42"_s},
        {u"prestart:42"_s, 42, std::nullopt},
        {u"prestart:42"_s, u"43"_s, std::nullopt},
        {u"prestart:042"_s, QJsonValue::Undefined, std::nullopt},
        {u"prestart:12345678901"_s, QJsonValue::Undefined, std::nullopt},
    };
    for (const auto &item : cases) {
        AssetActivityItem prestart;
        prestart.kind = AssetActivityKind::prestart;
        prestart.id = item.id;
        // Undefined means the metadata has no source_id at all, so nothing is inserted.
        if (!item.sourceId.isUndefined())
            prestart.metadata.insert("source_id", item.sourceId);
        EXPECT_EQ(prestart.prestartId(), item.expected) << item.id.toStdString();
    }

    // Latitude 0 with longitude 0 counts as no position, although both numbers are in range. A
    // zero latitude alone is fine, and longitude 180 is the last one accepted.
    AssetActivityLocation place;
    place.latitude = 0;
    place.longitude = 0;
    EXPECT_FALSE(place.hasPosition());
    place.longitude = 180;
    EXPECT_TRUE(place.hasPosition());
    place.longitude = 180.0001;
    EXPECT_FALSE(place.hasPosition());
}

// Pins the rounding of the texts, which differs between the two helpers: durations are cut off,
// figures are rounded.
TEST(AssetActivityItemTest, DurationsAndFiguresReadAsThePanelShowsThem)
{
    // Parts of a second are dropped, so 59.9 seconds stays "59s" and does not become a minute.
    // From one hour on the seconds are dropped as well: 7439 seconds are 2 h 3 min 59 s and read
    // "2h 3m", the same as 7380.
    const struct
    {
        microseconds duration;
        QString text;
    } durations[] = {
        {milliseconds(59'900), u"59s"_s}, {seconds(60), u"1m 0s"_s},   {seconds(725), u"12m 5s"_s},
        {seconds(3599), u"59m 59s"_s},    {seconds(3600), u"1h 0m"_s}, {seconds(7380), u"2h 3m"_s},
        {seconds(7439), u"2h 3m"_s},
    };
    for (const auto &item : durations)
        EXPECT_EQ(assetActivityDuration(item.duration), item.text);

    // At most two decimals, with trailing zeros removed: 2.999 rounds to 3.00 and reads "3". The
    // zero in 70 is part of the whole number and has to stay.
    const struct
    {
        double value;
        QString text;
    } numbers[] = {{12, u"12"_s},   {12.5, u"12.5"_s}, {12.345, u"12.35"_s},
                   {2.999, u"3"_s}, {0.1, u"0.1"_s},   {70, u"70"_s}};
    for (const auto &item : numbers)
        EXPECT_EQ(assetActivityNumberText(item.value), item.text) << item.value;
}

namespace {

// Both the recorded track and the trip summaries are generated from this place, which keeps the
// two accounts of the day consistent.
const demohistory::Place kHome {-27.47, 153.02};

// A history together with the window it was made for. The initial window is a placeholder that
// demoDay replaces.
struct Day
{
    AssetHistoryWindow window = AssetHistoryWindow::range({}, {});
    AssetHistory history;
};

// The demo platform's history of 2024-03-04 (UTC).
Day demoDay()
{
    // The day is fixed in UTC, so the generated history does not depend on the time zone of the
    // machine. The end is start + 86,400,000 ms, which is the midnight that follows.
    const qint64 start = QDateTime(QDate(2024, 3, 4), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 end = start + 24LL * 3600 * 1000;
    return {AssetHistoryWindow::range(HistoryInstant(milliseconds(start)),
                                      HistoryInstant(milliseconds(end))),
            AssetHistory::fromJson(demohistory::tripsReply(kHome, start, end, 1440))};
}

// A summary section in the "ready" state for the same day. Passing it to the merge replaces the
// trips calculated from the history.
QJsonObject readySection(const Day &day)
{
    // The generator takes milliseconds since the epoch. The window was built from whole
    // milliseconds, so the cast loses nothing.
    const auto ms = [](HistoryInstant instant) {
        return duration_cast<milliseconds>(instant.time_since_epoch()).count();
    };
    return QJsonObject {
        {"state", "ready"},
        {"items", demohistory::tripSummaries(kHome, ms(day.window.start()), ms(day.window.end()))}};
}

// Keeps the order and the repeats of the rows.
QStringList kindsOf(const QList<AssetActivityItem> &rows)
{
    QStringList kinds;
    for (const AssetActivityItem &row : rows)
        kinds.append(assetActivityKindName(row.kind));
    return kinds;
}

// True when the merge throws a format error with the expected message. It is false both when
// nothing is thrown and when the message differs, so a case that expects a rejection fails in
// either event.
bool isFormatError(const std::function<void()> &merge)
{
    try {
        merge();
    } catch (const LiveMapFormatException &error) {
        return error.message() == kAssetActivityInvalid;
    }
    return false;
}

} // namespace

// Without a summary section the merge has to find trips, stops and refuels in the history itself
// and place the journal's pre-start among them.
TEST(AssetActivityMergeTest, TheDayReadsInTimeOrderWithTripsStopsAndTheRefuel)
{
    const Day day = demoDay();
    AssetActivityItem prestart;
    prestart.id = u"prestart:1"_s;
    prestart.kind = AssetActivityKind::prestart;
    prestart.occurredAt = at(u"2024-03-04T06:58:00Z"_s);

    // std::nullopt means there are no summaries, so the trips below must be calculated ones.
    const QList<AssetActivityItem> rows
        = mergeAssetActivity(day.history, {prestart}, std::nullopt, day.window);
    // Neighbours may share an instant, as a stop can begin when a trip ends, so equal times pass.
    for (qsizetype i = 1; i < rows.size(); ++i)
        EXPECT_LE(rows[i - 1].occurredAt, rows[i].occurredAt) << i;
    EXPECT_TRUE(kindsOf(rows).contains(u"trip"_s));
    EXPECT_TRUE(kindsOf(rows).contains(u"stop"_s));
    EXPECT_EQ(rows.back().kind, AssetActivityKind::stop) << "parked at home until midnight";

    const auto refuel = std::find_if(rows.begin(), rows.end(), [](const AssetActivityItem &row) {
        return row.kind == AssetActivityKind::refuel;
    });
    // ASSERT, because the lines below read through the iterator.
    ASSERT_NE(refuel, rows.end());
    // The added amount is the difference between the two levels: 111.5 - 41.5 = 70. It is checked
    // as text here and as a number in the metadata below.
    EXPECT_EQ(refuel->subtitle, u"+70 L added · 41.5 L → 111.5 L"_s);
    EXPECT_EQ(refuel->source, AssetActivitySource::fuelLevel);
    // A refuel is a moment rather than a span, which is why it has one place and no end.
    EXPECT_FALSE(refuel->endedAt);
    EXPECT_EQ(refuel->metadata.value("litres_added").toDouble(), 70);
    ASSERT_EQ(refuel->recordedLocations.size(), 1);
    // Asks for a nearby service station to be looked up, which needs the coordinates checked on
    // the next line.
    EXPECT_TRUE(refuel->recordedLocations[0].stationLookup);
    EXPECT_TRUE(refuel->recordedLocations[0].hasPosition());
    EXPECT_TRUE(refuel->id.startsWith(u"refuel:"_s));

    const auto trip = std::find_if(rows.begin(), rows.end(), [](const AssetActivityItem &row) {
        return row.kind == AssetActivityKind::trip;
    });
    EXPECT_EQ(trip->source, AssetActivitySource::calculatedPreview);
    EXPECT_EQ(trip->title, u"Trip 1"_s);
    // One place for the start and one for the end.
    EXPECT_EQ(trip->recordedLocations.size(), 2);
    EXPECT_TRUE(trip->subtitle.contains(u" km · "_s)) << trip->subtitle.toStdString();
}

// Checks first where the trips come from, then how rows at the same instant are ordered and how a
// repeated journal id is settled.
TEST(AssetActivityMergeTest, ReadySummariesReplaceCalculatedTripsAndOrderTiesByKind)
{
    const Day day = demoDay();
    const QList<AssetActivityItem> rows
        = mergeAssetActivity(day.history, {}, readySection(day), day.window);
    QList<AssetActivityItem> trips;
    for (const AssetActivityItem &row : rows) {
        if (row.kind == AssetActivityKind::trip)
            trips.append(row);
    }
    ASSERT_FALSE(trips.isEmpty());
    // No calculated trip may remain beside the summaries, or the same journey would be listed
    // twice.
    for (const AssetActivityItem &trip : trips)
        EXPECT_EQ(trip.source, AssetActivitySource::tripSummary);
    // The id counts from 0 and the title from 1, so the first trip ends in ":0" and is called
    // "Trip 1".
    EXPECT_TRUE(trips[0].id.endsWith(u":0"_s)) << trips[0].id.toStdString();
    EXPECT_EQ(trips[0].title, u"Trip 1"_s);

    // A journal row and a stop at a trip's start: the trip first, then the
    // stop, then the journal row, whatever order they came in.
    AssetActivityItem alert;
    alert.id = u"alert:1"_s;
    alert.kind = AssetActivityKind::alert;
    alert.occurredAt = trips[0].occurredAt;
    // Two rows with the id alert:1 and different titles. They are passed with alert:2 between
    // them, so the result shows both which copy survives and where it is placed.
    AssetActivityItem replaced = alert;
    replaced.title = u"first"_s;
    alert.title = u"second"_s;
    AssetActivityItem other;
    other.id = u"alert:2"_s;
    other.kind = AssetActivityKind::alert;
    other.occurredAt = trips[0].occurredAt;
    const QList<AssetActivityItem> merged
        = mergeAssetActivity(day.history, {replaced, other, alert}, readySection(day), day.window);
    // The first row at the instant of the tie, whichever kind it is; the check below then demands
    // a trip.
    const auto first
        = std::find_if(merged.begin(), merged.end(), [&](const AssetActivityItem &row) {
              return row.occurredAt == trips[0].occurredAt;
          });
    ASSERT_NE(first, merged.end());
    EXPECT_EQ(first->kind, AssetActivityKind::trip);
    QStringList journal;
    for (const AssetActivityItem &row : merged) {
        if (row.kind == AssetActivityKind::alert)
            journal.append(row.id + u'=' + row.title);
    }
    // The later copy of alert:1 wins, yet it stands before alert:2, although it was passed after
    // it. The second entry ends at "=" because that row has no title.
    EXPECT_EQ(journal, (QStringList {u"alert:1=second"_s, u"alert:2="_s}));
}

// A stop belongs to a window when it ends at or after the window's start and begins before its
// end. For a stop from 10:00 to 10:30, the window 10:30 to 10:31 has it and 09:59 to 10:00:01 has
// it, but 09:59 to 10:00 does not.
TEST(AssetActivityMergeTest, StopsCountWhenTheyTouchTheWindowFromInside)
{
    const Day day = demoDay();
    const QList<AssetActivityItem> all
        = mergeAssetActivity(day.history, {}, std::nullopt, day.window);
    // Skips the first row, so the chosen stop has another row before it in the day.
    const auto stop = std::find_if(all.begin() + 1, all.end(), [](const AssetActivityItem &row) {
        return row.kind == AssetActivityKind::stop;
    });
    ASSERT_NE(stop, all.end());
    // Merges the same history again for another window. Comparing by id relies on a stop keeping
    // its id when the window around it changes.
    const auto stopsIn = [&](HistoryInstant start, HistoryInstant end) {
        QStringList ids;
        for (const AssetActivityItem &row : mergeAssetActivity(
                 day.history, {}, std::nullopt, AssetHistoryWindow::range(start, end))) {
            if (row.kind == AssetActivityKind::stop)
                ids.append(row.id);
        }
        return ids;
    };
    EXPECT_TRUE(stopsIn(*stop->endedAt, *stop->endedAt + minutes(1)).contains(stop->id));
    EXPECT_TRUE(
        stopsIn(stop->occurredAt - minutes(1), stop->occurredAt + seconds(1)).contains(stop->id));
    EXPECT_FALSE(stopsIn(stop->occurredAt - minutes(1), stop->occurredAt).contains(stop->id));
    EXPECT_EQ(stop->subtitle, assetActivityDuration(*stop->endedAt - stop->occurredAt));
}

// The positions alternate between 179.9998 and -179.9998 degrees, just 0.0004 degrees apart on the
// ground. A plain average of the six pairs would be 0, half the world away.
TEST(AssetActivityMergeTest, AStopOnTheAntimeridianStaysThere)
{
    std::vector<AssetHistoryRecord> records;
    const HistoryInstant start = at(u"2024-03-04T10:00:00Z"_s);
    // Twelve standing records, one a minute from 10:00 to 10:11, all with speed 0, so they form
    // one stop.
    for (int i = 0; i < 12; ++i) {
        records.emplace_back(start + minutes(i), -16.5, i % 2 ? -179.9998 : 179.9998,
                             QJsonObject {{"speed", 0}});
    }
    const AssetHistory history(std::move(records));
    const QList<AssetActivityItem> rows = mergeAssetActivity(
        history, {}, std::nullopt, AssetHistoryWindow::range(start, start + hours(1)));
    const auto stop = std::find_if(rows.begin(), rows.end(), [](const AssetActivityItem &row) {
        return row.kind == AssetActivityKind::stop;
    });
    ASSERT_NE(stop, rows.end());
    // Either sign is right this close to the line, so the distance from zero is compared.
    EXPECT_GT(std::abs(*stop->recordedLocations[0].longitude), 179.999);
    EXPECT_NEAR(*stop->recordedLocations[0].latitude, -16.5, 1e-9);
}

// One malformed summary makes the merge throw instead of leaving that trip out.
TEST(AssetActivityMergeTest, MalformedSummariesRejectTheWholeList)
{
    const Day day = demoDay();
    // Starts from a fresh valid section and changes one key of its first trip, putting each copy
    // back into the container it came from.
    const auto withFirstItem = [&](const QString &key, const QJsonValue &value) {
        QJsonObject section = readySection(day);
        QJsonArray items = section.value("items").toArray();
        QJsonObject item = items.at(0).toObject();
        item.insert(key, value);
        items.replace(0, item);
        section.insert("items", items);
        return section;
    };
    const struct
    {
        const char *name;
        QJsonObject section;
        // A null fuel figure is allowed, as is a pending section without items; a ready section
        // must have them.
        bool rejected;
    } cases[] = {
        {"as sent", readySection(day), false},
        {"type combined", withFirstItem(u"type"_s, u"combined"_s), true},
        {"start without a zone", withFirstItem(u"start"_s, u"2024-03-04T07:00:00"_s), true},
        {"end before start", withFirstItem(u"end"_s, u"2024-03-04T00:00:01Z"_s), true},
        {"negative distance", withFirstItem(u"distance_km"_s, -1), true},
        {"distance as text", withFirstItem(u"distance_km"_s, u"12"_s), true},
        {"null fuel", withFirstItem(u"fuel_litres"_s, QJsonValue::Null), false},
        {"items not objects", QJsonObject {{"state", "ready"}, {"items", QJsonArray {1}}}, true},
        {"items missing", QJsonObject {{"state", "ready"}}, true},
        {"pending without items", QJsonObject {{"state", "pending"}}, false},
    };
    // The merged rows are not needed here, just whether the call throws.
    for (const auto &item : cases) {
        EXPECT_EQ(
            isFormatError([&] { mergeAssetActivity(day.history, {}, item.section, day.window); }),
            item.rejected)
            << item.name;
    }
}

// The refuel is dated by the second reading, at 10:04. A record at 10:09:00 or 09:59:00 is exactly
// 300 seconds away and lends its place; one at 10:09:01 does not.
TEST(AssetActivityMergeTest, ARefuelTakesARecordsPlaceOnlyWithinFiveMinutes)
{
    const HistoryInstant start = at(u"2024-03-04T10:00:00Z"_s);
    // Wraps a fuel level in the nested form that the reader of CAN records takes.
    const auto fuel = [](const QString &time, double litres) {
        return *AssetHistoryCanRecord::fromJson(
            QJsonObject {{"record_time", time},
                         {"can_data_decoded",
                          QJsonObject {{"fields",
                                        QJsonObject {{"Fuel Level (L)",
                                                      QJsonObject {{"value", litres}}}}}}}},
            u"0"_s);
    };
    const struct
    {
        seconds away;
        bool placed;
    } cases[] = {{seconds(300), true}, {seconds(301), false}, {seconds(-300), true}};
    for (const auto &item : cases) {
        SCOPED_TRACE(item.away.count());
        std::vector<AssetHistoryRecord> records;
        // The blanks around the address must be gone in the result. With -300 seconds this record
        // lies at 09:59, a minute before the window, and is still used for the place.
        records.emplace_back(start + minutes(4) + item.away, -27.5, 153.0,
                             QJsonObject {{"address", " 9 Pump Street "}});
        // The level rises from 40 to 110 litres between the readings, which is the +70 L expected
        // below.
        std::vector<AssetHistoryCanRecord> readings {fuel(u"2024-03-04T10:00:00Z"_s, 40),
                                                     fuel(u"2024-03-04T10:04:00Z"_s, 110)};
        const AssetHistory history(std::move(records), std::move(readings));
        const QList<AssetActivityItem> rows = mergeAssetActivity(
            history, {}, std::nullopt, AssetHistoryWindow::range(start, start + hours(1)));
        // A single record makes neither a trip nor a stop, so the refuel is the one row.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].occurredAt, start + minutes(4));
        EXPECT_EQ(rows[0].subtitle, u"+70 L added · 40 L → 110 L"_s);
        // A refuel without a record near enough is still listed, with the placeholder in place of
        // an address.
        AssetActivityLocation expected = AssetActivityLocation::placeholder(u"Location"_s);
        if (item.placed)
            expected = {u"Location"_s, u"9 Pump Street"_s, -27.5, 153.0, true};
        EXPECT_EQ(rows[0].recordedLocations, QList {expected});
    }
}
