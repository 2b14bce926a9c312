// Who drove each trip: sign-in events of the history and of the server's
// trip summaries grouped into sign-ins, the rows of the trips view in time
// order, the texts the cards write.
#include "app/history/records/gauge_time.h"
#include "app/history/trips/history_operator_timeline.h"
#include "app/history/trips/history_trip_cards.h"
#include "app/prestart/prestart_answers.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Counts from midnight UTC on 3 May 2024. Hours outside the day are allowed: at(-3) is 21:00 on
// the day before and at(25) is 01:00 on the day after.
HistoryInstant at(int hours, int minutes = 0)
{
    return HistoryInstant(std::chrono::sys_days(std::chrono::year(2024) / 5 / 3))
        + std::chrono::hours(hours) + std::chrono::minutes(minutes);
}

// The window covers the day of at() up to 23:59, so a negative hour lies before it and at(25)
// after it.
const AssetHistoryWindow kWindow = AssetHistoryWindow::range(at(0), at(23, 59));

// Source and registered are the same for all events, so two sign-ins in these tests can differ
// only by time, name and id.
AssetHistoryOperatorEvent signIn(std::optional<HistoryInstant> time, const QString &name,
                                 std::optional<QString> id = std::nullopt)
{
    AssetHistoryOperatorEvent event;
    event.time = time;
    event.name = name;
    event.source = u"prestart"_s;
    event.registered = true;
    event.id = std::move(id);
    return event;
}

// Writes an event in the form a trip summary carries it. A missing time or id leaves its key out
// altogether instead of writing a null.
QJsonObject snapshot(const AssetHistoryOperatorEvent &event)
{
    QJsonObject json {
        {"name", event.name}, {"source", event.source}, {"registered", event.registered}};
    if (event.time)
        json.insert("time", historyInstantText(*event.time));
    if (event.id)
        json.insert("id", *event.id);
    return json;
}

// A server trip starting at `start`, with the operator it names (or none).
HistoryTripStopEntry trip(int number, HistoryInstant start,
                          std::optional<AssetHistoryOperatorEvent> named = std::nullopt)
{
    QJsonObject summary {{"start", historyInstantText(start)},
                         {"end", historyInstantText(start + 30min)},
                         {"type", "ignition"}};
    if (named)
        summary.insert("operator", snapshot(*named));
    HistoryTripStopEntry entry;
    // The entry and its summary hold the same start, so both agree on where the trip belongs in
    // time.
    entry.startTime = start;
    entry.tripNumber = number;
    entry.summary = summary;
    return entry;
}

// Only the operator events are filled in. With no tracker records, the trips come solely from the
// entries a test passes.
AssetHistory historyWith(std::vector<AssetHistoryOperatorEvent> events)
{
    return AssetHistory(std::vector<AssetHistoryRecord>(), {}, {}, {}, std::move(events));
}

// The rows as "sign-in:<name>" and "trip:<n>".
QStringList rowsOf(const HistoryOperatorTimeline &timeline,
                   const QList<HistoryTripStopEntry> &entries)
{
    QStringList rows;
    for (const HistoryOperatorTimeline::Row &row : timeline.rows()) {
        // A negative signIn marks a trip row, whose entry is an index into the list the timeline
        // was built from. The caller must therefore pass that same list, in the same order.
        rows << (row.signIn >= 0 ? u"sign-in:"_s + timeline.signIn(row.signIn).event.name
                                 : u"trip:"_s + QString::number(entries[row.entry].tripNumber));
    }
    return rows;
}

} // namespace

TEST(HistoryOperatorTimeline, aSummarysSnapshotIsTheSignInItDescribes)
{
    // The history's event has no id; the summary's snapshot of the same
    // sign-in has one, and a later summary names it by that id alone.
    const AssetHistory history = historyWith({signIn(at(6, 58), u"Jo"_s)});
    // Equal to the history's event in time, name and source, so the two become one sign-in and the
    // id is gained. The next event has no time and can be tied to that sign-in only through the
    // id.
    AssetHistoryOperatorEvent withId = signIn(at(6, 58), u"Jo"_s, u"prestart:12"_s);
    AssetHistoryOperatorEvent byIdOnly = signIn(std::nullopt, u"Jo"_s, u"prestart:12"_s);
    const QList<HistoryTripStopEntry> entries {trip(1, at(7)), trip(2, at(8), withId),
                                               trip(3, at(9), byIdOnly)};
    const HistoryOperatorTimeline timeline(entries, history, kWindow);
    EXPECT_EQ(rowsOf(timeline, entries),
              (QStringList {u"sign-in:Jo"_s, u"trip:1"_s, u"trip:2"_s, u"trip:3"_s}));
    // The rows compared above begin with the sign-in, so signIn is an index here and not the
    // negative mark of a trip row.
    const HistoryOperatorSignIn &group = timeline.signIn(timeline.rows().front().signIn);
    EXPECT_EQ(group.event.id, u"prestart:12"_s) << "the snapshot stands for the sign-in";
    // Trip 1 names nobody and is counted because it starts two minutes after the sign-in. Trip 3
    // is counted by its id, although it gets no relation text below.
    EXPECT_EQ(group.tripNumbers, (QList<int> {1, 2, 3}));
    EXPECT_EQ(group.appliesTo(), u"Applies to trips 1, 2, 3"_s);
    EXPECT_EQ(timeline.relationFor(1), u"First trip in this range for this sign-in"_s);
    EXPECT_EQ(timeline.relationFor(2), u"Same sign-in as trip 1"_s);
    EXPECT_EQ(timeline.relationFor(3), std::nullopt) << "a snapshot without a time relates nothing";
}

TEST(HistoryOperatorTimeline, signInsShowByTheirTimeAgainstTheWindow)
{
    struct Case
    {
        const char *name;
        std::vector<AssetHistoryOperatorEvent> events;
        QList<HistoryTripStopEntry> entries;
        QStringList rows;
    };
    // A sign-in gets a row when its time lies in the window, or when it lies before the window and
    // a trip started under it. Early at 21:00 is five hours before the trip at 02:00 and is
    // carried in; at 18:00 it is thirteen hours before the trip at 07:00 and gets no row. At equal
    // times the sign-in comes first. Different ids keep sign-ins apart even if all other fields
    // agree.
    const std::vector<Case> cases {
        {"two ids, same fields: two sign-ins",
         {signIn(at(6), u"Jo"_s, u"prestart:1"_s), signIn(at(6), u"Jo"_s, u"prestart:2"_s)},
         {},
         {u"sign-in:Jo"_s, u"sign-in:Jo"_s}},
        {"before the window without trips: no card",
         {signIn(at(-6), u"Early"_s)},
         {trip(1, at(7))},
         {u"trip:1"_s}},
        {"before the window with a trip: carried in",
         {signIn(at(-3), u"Early"_s)},
         {trip(1, at(2))},
         {u"sign-in:Early"_s, u"trip:1"_s}},
        {"after the window: no card, though a trip names it",
         {},
         {trip(1, at(7), signIn(at(25), u"Late"_s))},
         {u"trip:1"_s}},
        {"at a trip's start: before the trip",
         {signIn(at(7), u"Jo"_s)},
         {trip(1, at(7))},
         {u"sign-in:Jo"_s, u"trip:1"_s}},
        {"no time: no card", {}, {trip(1, at(7), signIn(std::nullopt, u"Jo"_s))}, {u"trip:1"_s}},
    };
    for (const Case &c : cases) {
        // The history is a temporary that ends with this statement, so the timeline must keep what
        // it needs from the events for the rows read below.
        const HistoryOperatorTimeline timeline(c.entries, historyWith(c.events), kWindow);
        EXPECT_EQ(rowsOf(timeline, c.entries), c.rows) << c.name;
    }
    // Repeats the carried-in case to check what the rows don't show: the flag, and a relation text
    // that takes the place of the one for a first trip.
    const QList<HistoryTripStopEntry> carried {trip(1, at(2))};
    const HistoryOperatorTimeline timeline(carried, historyWith({signIn(at(-3), u"Early"_s)}),
                                           kWindow);
    EXPECT_TRUE(timeline.signIn(timeline.rows().front().signIn).carriedIn);
    EXPECT_EQ(timeline.relationFor(1), u"Sign-in carried into this range"_s);
}

TEST(HistoryOperatorTimeline, aTripLongAfterTheLastSignInHasNoOperator)
{
    // The trip starts fourteen hours after the sign-in at 06:00, too long for the sign-in to cover
    // it. The sign-in is inside the window, so it still has a row, with no trips under it.
    const QList<HistoryTripStopEntry> entries {trip(1, at(20))};
    const HistoryOperatorTimeline timeline(entries, historyWith({signIn(at(6), u"Jo"_s)}), kWindow);
    EXPECT_FALSE(timeline.operatorFor(1));
    EXPECT_EQ(historyOperatorDetails(timeline.operatorFor(1), timeline.relationFor(1)),
              QStringList {u"Operator not identified"_s});
    EXPECT_EQ(timeline.signIn(timeline.rows().front().signIn).appliesTo(),
              u"No trips started under this sign-in in this range"_s);
}

TEST(HistoryTripCards, aServerSummaryWritesWhatItSent)
{
    // Mixes readable and unreadable values. The distance and 3600 seconds become 12 km and 1h 0m,
    // the speed sent as text becomes a dash, and the empty classification writes no line.
    const QJsonObject summary {
        {"start", "2024-05-03T07:00:00Z"},
        {"end", "not a time"},
        {"type", "movement"},
        {"distance_km", 12},
        {"duration_seconds", 3600},
        {"avg_speed", "fast"},
        {"logbook",
         QJsonObject {{"classification", ""}, {"purpose", " Depot run"}, {"locked", true}}}};
    const HistoryTripCardText card = HistoryTripCardText::server(
        summary, 2, historyWith({}), nullptr, std::nullopt, std::nullopt);
    EXPECT_FALSE(card.trip) << "an end that does not read gives no trip";
    EXPECT_TRUE(card.title.startsWith(u"Trip 2 · "_s));
    // The end can't be read as a time, so the title repeats the text as it was sent.
    EXPECT_TRUE(card.title.endsWith(u" – not a time"_s)) << qPrintable(card.title);
    // The order of the lines matters here. Purpose has two spaces after its colon because the text
    // was sent with a leading space and is not trimmed.
    EXPECT_EQ(card.lines,
              (QStringList {u"Movement trip"_s, u"12 km · 1h 0m"_s, u"Average — km/h"_s,
                            u"Operator not identified"_s, u"Purpose:  Depot run"_s,
                            u"Logbook locked"_s, u"No map locations in this trip interval"_s}));
}

TEST(HistoryTripCards, headingsAndHints)
{
    const AssetHistory history = historyWith({});
    struct Case
    {
        QJsonObject section;
        bool loading;
        QString heading;
        std::optional<QString> hint;
    };
    // The heading takes total_items and not the length of items: 120 trips with a single item
    // present. A ready section has no hint; otherwise a message from the server, trimmed, is the
    // hint, and without one the text depends on whether the summaries are still loading.
    const std::vector<Case> cases {
        {{{"state", "ready"}, {"total_items", 120}, {"items", QJsonArray {QJsonObject()}}},
         false,
         u"120 trips · 0 stops"_s,
         std::nullopt},
        {{{"state", "ready"}, {"total_items", 1}}, false, u"1 trip · 0 stops"_s, std::nullopt},
        {{{"state", "pending"}},
         true,
         u"0 trips · 0 stops"_s,
         u"Preparing trip summaries. The calculated preview below uses the loaded tracker "
         "records."_s},
        {{},
         false,
         u"0 trips · 0 stops"_s,
         u"Calculated preview from the loaded tracker records. Server trip summaries are not "
         "available yet."_s},
        {{{"state", "unsupported"}, {"message", " Not enabled. "}},
         false,
         u"0 trips · 0 stops"_s,
         u"Not enabled."_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(historyTripsHeading(c.section, history), c.heading);
        EXPECT_EQ(historyTripsNotReadyHint(c.section, c.loading, std::nullopt), c.hint);
    }
}

TEST(HistoryTripCards, theLocationSignatureIgnoresTheItemsOrder)
{
    const QJsonObject a {{"id", "1"}, {"start", "2024-05-03T07:00:00Z"}, {"start_lat", -27.4}};
    const QJsonObject b {{"id", "2"}, {"start", "2024-05-03T09:00:00Z"}};
    // Wraps the items in a whole analysis, because the signature is taken from that and covers the
    // state of the trips section as well as its items.
    const auto analysis = [](const QString &state, const QJsonArray &items) {
        return std::optional(QJsonObject {
            {"trips", QJsonObject {{"state", state}, {"items", items}, {"total_items", 2}}}});
    };
    const QString ready = historyTripLocationSignature(analysis(u"ready"_s, {a, b}));
    EXPECT_EQ(historyTripLocationSignature(analysis(u"ready"_s, {b, a})), ready);
    EXPECT_NE(historyTripLocationSignature(analysis(u"pending"_s, {a, b})), ready);
    // Only the start latitude changes, from -27.4 to -27.5; the id and the time stay. The
    // signature must still differ, so it can't rest on the ids alone.
    QJsonObject moved = a;
    moved.insert("start_lat", -27.5);
    EXPECT_NE(historyTripLocationSignature(analysis(u"ready"_s, {moved, b})), ready);
}

TEST(PrestartAnswers, theTabNamesTheAssetPlainly)
{
    // Control characters don't count as a name, so nothing is left of this one and the id is used.
    // Within a name a tab becomes a space, and a long name is cut to 512 characters.
    EXPECT_EQ(prestartAnswersLabel(u"\u0001\u001f\u007f"_s, u"42"_s), u"Asset #42"_s);
    EXPECT_EQ(prestartAnswersLabel(u" Truck\t7 "_s, u"42"_s), u"Truck 7"_s);
    EXPECT_EQ(prestartAnswersLabel(QString(600, u'x'), u"42"_s).size(), 512);
}
