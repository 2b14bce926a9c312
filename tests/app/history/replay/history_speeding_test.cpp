/*
 * Builds speeding overlays from one small history and hand-made report sections, then compares the
 * resulting stretches: where they lie, how they are keyed and coloured, and how they are found
 * again. The stretch helpers nest: they take an optional object, add their keys and return it, so
 * a stretch is built from the inside out and then wrapped by tripWith and section. Record ids and
 * times in the cases refer to speedingHistory. Times without a zone need the process to run ten
 * hours east of UTC, which main sets before it runs the tests.
 */
#include "app/history/replay/history_speeding.h"
#include "tests/app/history/replay/history_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using Line = std::vector<LatLng>;

// The object is taken by value, so the caller's copy keeps its old content. A key that is already
// there is replaced, which the trip lookup test uses to rewrite a start time.
QJsonObject withProperty(const char *key, QJsonValue value, QJsonObject properties = {})
{
    properties.insert(QString::fromLatin1(key), value);
    return properties;
}

// Goes through the same Place arithmetic as the records, so expected and actual positions can be
// compared exactly. along(0) to along(4) are the positions of records 1001 to 1005.
LatLng along(int i)
{
    const Place place = Place().north(100.0 * i);
    return {place.latitude, place.longitude};
}

// Records 1001 to 1010: 1001-1004 ten seconds apart, 1005 six minutes
// later, 1006 positioned but without a fix by its own counters, 1007-1010
// crossing the antimeridian.
AssetHistory speedingHistory()
{
    std::vector<RecordInput> inputs;
    const auto add = [&](HistoryInstant time, Place place, QJsonObject properties = {}) {
        // The size is read before the push, so the first record gets 1001. The cases name records
        // by these ids, so a record added in the middle would renumber those after it.
        const QString id = QString::number(1001 + inputs.size());
        inputs.push_back({time, place, withProperty("id", id, properties)});
    };
    for (int i = 0; i < 4; ++i)
        add(at(10, 0, 10 * i), Place().north(100.0 * i));
    // 1004 is at 10:00:30, so this gap is exactly six minutes, long enough that no line is drawn
    // across it.
    add(at(10, 6, 30), Place().north(400));
    add(at(10, 6, 40), Place().north(500),
        withProperty("device_odo", 1000, withProperty("fix_status", QStringLiteral(" 0"))));
    int second = 50;
    // The seconds run from 50 to 53, so these four records are one second apart and only the
    // change of sign in the longitude can split their line.
    for (const double longitude : {179.8, 179.9, -179.9, -179.8})
        add(at(10, 6) + std::chrono::seconds(second++), Place {-16.5, longitude});
    return makeHistory(inputs);
}

QJsonObject section(QJsonArray trips)
{
    return {{QStringLiteral("state"), QStringLiteral("ready")}, {QStringLiteral("trips"), trips}};
}

QJsonObject tripWith(QJsonArray stretches, QJsonObject trip = {})
{
    trip.insert(QStringLiteral("stretches"), stretches);
    return trip;
}

QJsonObject coordinatesOf(const char *prefix, LatLng position, QJsonObject stretch = {})
{
    stretch.insert(QStringLiteral("%1_lat").arg(QLatin1StringView(prefix)), position.latitude);
    stretch.insert(QStringLiteral("%1_lon").arg(QLatin1StringView(prefix)), position.longitude);
    return stretch;
}

// The ids are JSON values rather than strings so that a case can send a number, a text or a
// mixture.
QJsonObject recordIds(QJsonValue start, QJsonValue end, QJsonObject stretch = {})
{
    stretch.insert(QStringLiteral("start_record_id"), start);
    stretch.insert(QStringLiteral("end_record_id"), end);
    return stretch;
}

// The times stay as written, with or without a zone, because how they are read is part of what is
// tested.
QJsonObject times(const char *start, const char *end, QJsonObject stretch = {})
{
    stretch.insert(QStringLiteral("start"), QString::fromLatin1(start));
    stretch.insert(QStringLiteral("end"), QString::fromLatin1(end));
    return stretch;
}

TEST(HistorySpeedingOverlayTest, placesStretchesOnNamedRecordsElseTheirTimeElseTheirCoordinates)
{
    const LatLng start {-27.0, 153.0};
    const LatLng peak {-27.01, 153.0};
    const LatLng end {-27.02, 153.0};
    const QJsonObject ownCoordinates = coordinatesOf("start", start, coordinatesOf("end", end));
    struct Case
    {
        const char *name;
        QJsonObject stretch;
        // Segments are the lines to draw, and a line of fewer than two positions is left out.
        // Points are the positions the stretch covers, kept even where nothing can be drawn
        // between them.
        std::vector<Line> segments;
        Line points;
    };
    // The cases follow the order of preference: ids, then times, then own coordinates, with the
    // less preferred ones often present to show that they lose. From 10:00:05 to 10:00:25 UTC only
    // 1002 (10:00:10) and 1003 (10:00:20) fall inside, and 20:00:05 local is the same 10:00:05
    // UTC. A peak on a record already covered, as along(1) in the first case, is not added twice,
    // while a peak elsewhere joins the points.
    const Case cases[] = {
        {"ids as a number and a text, in either order",
         recordIds(1003, QStringLiteral("1001"), coordinatesOf("peak", along(1), ownCoordinates)),
         {{along(0), along(1), along(2)}},
         {along(0), along(1), along(2)}},
        {"ids naming no record: the records of its time",
         recordIds(9998, 9999,
                   times("2024-05-01T10:00:05Z", "2024-05-01T10:00:25Z", ownCoordinates)),
         {{along(1), along(2)}},
         {along(1), along(2)}},
        {"times without a zone are local",
         times("2024-05-01T20:00:05", "2024-05-01T20:00:25"),
         {{along(1), along(2)}},
         {along(1), along(2)}},
        {"neither: its own start, peak and end",
         coordinatesOf("peak", peak, ownCoordinates),
         {{start, peak, end}},
         {start, peak, end}},
        {"a missing peak splits its own coordinates", ownCoordinates, {}, {start, end}},
        {"two records six minutes apart draw nothing but still count",
         recordIds(1004, 1005, ownCoordinates),
         {},
         {along(3), along(4)}},
        {"a record without a fix breaks the line",
         recordIds(1005, 1006, coordinatesOf("peak", peak)),
         {},
         {along(4), peak}},
        {"the antimeridian splits the line",
         recordIds(1007, 1010),
         {{{-16.5, 179.8}, {-16.5, 179.9}}, {{-16.5, -179.9}, {-16.5, -179.8}}},
         {{-16.5, 179.8}, {-16.5, 179.9}, {-16.5, -179.9}, {-16.5, -179.8}}},
    };
    const AssetHistory history = speedingHistory();
    for (const Case &c : cases) {
        const HistorySpeedingOverlay overlay
            = HistorySpeedingOverlay::fromReport(history, section({tripWith({c.stretch})}));
        // Stops the test here on a wrong count, since the next line takes the first stretch.
        ASSERT_EQ(overlay.stretches().size(), 1u) << c.name;
        const HistorySpeedingStretch &stretch = overlay.stretches()[0];
        EXPECT_EQ(stretch.segments, c.segments) << c.name;
        EXPECT_EQ(stretch.points, c.points) << c.name;
    }
}

TEST(HistorySpeedingOverlayTest, readsOnlyReadySectionsAndKeysStretchesByTheirPlaceInTheReply)
{
    const AssetHistory history = speedingHistory();
    // Ends one second before it starts, so it is dropped, while a stretch of no length, as the
    // next one, is kept.
    const QJsonObject backwards = times("2024-05-01T10:00:01Z", "2024-05-01T10:00:00Z");
    const QJsonObject instant = times("2024-05-01T10:00:00Z", "2024-05-01T10:00:00Z");
    const QJsonObject reply
        = section({QStringLiteral("not a trip"), tripWith({backwards, instant})});

    const HistorySpeedingOverlay overlay = HistorySpeedingOverlay::fromReport(history, reply);
    ASSERT_EQ(overlay.stretches().size(), 1u);
    // The numbers are the zero-based places of the trip and of the stretch in the reply. The text
    // entry and the backwards stretch are skipped but still counted, so the stretch that remains
    // is 1:1 and not 0:0.
    EXPECT_TRUE(overlay.stretches()[0].key.startsWith(QStringLiteral("1:1:")));
    EXPECT_EQ(overlay.stretches()[0].start, at(10));

    QJsonObject pending = reply;
    pending.insert(QStringLiteral("state"), QStringLiteral("pending"));
    EXPECT_TRUE(HistorySpeedingOverlay::fromReport(history, pending).stretches().empty());
    // A ready section whose trips are an object instead of an array gives no stretches.
    EXPECT_TRUE(
        HistorySpeedingOverlay::fromReport(history,
                                           {{QStringLiteral("state"), QStringLiteral("ready")},
                                            {QStringLiteral("trips"), QJsonObject()}})
            .stretches()
            .empty());
}

TEST(HistorySpeedingOverlayTest, readsColoursAsRgbWithAnOptionalTrailingAlpha)
{
    struct Case
    {
        QJsonValue colour;
        QRgb expected;
    };
    // Short forms double each digit and the alpha moves from the end to the front: #0f08 is 00 ff
    // 00 with alpha 88, so 0x8800FF00. QColor reads eight digits with the alpha first, so it would
    // take #ff000080 for an opaque dark blue. A wrong length, a colour name, a digit that is not
    // hexadecimal and a plain number all give the default 0xFFDC3545.
    const Case cases[] = {
        {QStringLiteral("#f00"), 0xFFFF0000},    {QStringLiteral("#0f08"), 0x8800FF00},
        {QStringLiteral("#3B82F6"), 0xFF3B82F6}, {QStringLiteral("#ff000080"), 0x80FF0000},
        {QStringLiteral("#12345"), 0xFFDC3545},  {QStringLiteral("red"), 0xFFDC3545},
        {QStringLiteral("#ff00zz"), 0xFFDC3545}, {255, 0xFFDC3545},
    };
    for (const Case &c : cases) {
        const HistorySpeedingOverlay overlay = HistorySpeedingOverlay::fromReport(
            speedingHistory(), section({tripWith({withProperty("colour", c.colour)})}));
        // toString gives an empty text for the number 255, so a failure with a blank message is
        // that case.
        EXPECT_EQ(overlay.stretches().at(0).colour, c.expected)
            << c.colour.toString().toStdString();
    }
}

TEST(HistorySpeedingOverlayTest, findsStretchesAndTripsBySignatureAndNamesTheirDrivers)
{
    const QJsonObject first = recordIds(1001, 1003, coordinatesOf("peak", along(1)));
    const QJsonObject second = recordIds(1004, 1005);
    // The operator's name is trimmed to Ann. Its source label is blank, so the source itself,
    // prestart, is used instead.
    const QJsonObject signedIn
        = {{QStringLiteral("trip_type"), QStringLiteral("ignition")},
           {QStringLiteral("start"), QStringLiteral("2024-05-01T10:00:00Z")},
           {QStringLiteral("label"), QStringLiteral("Trip 1")},
           {QStringLiteral("operator"),
            QJsonObject {{QStringLiteral("name"), QStringLiteral(" Ann ")},
                         {QStringLiteral("source_label"), QStringLiteral("  ")},
                         {QStringLiteral("source"), QStringLiteral("prestart")}}}};
    const QJsonObject named = {{QStringLiteral("label"), QStringLiteral("Trip 2")},
                               {QStringLiteral("driver"), QStringLiteral("Bob")},
                               {QStringLiteral("driver_source"), QStringLiteral("Driver ID")}};
    // The same stretch is sent under both trips, so stretches 0 and 2 differ in their trip and
    // driver but not in their own fields. A lookup by stretch alone returns the earlier one.
    const HistorySpeedingOverlay overlay = HistorySpeedingOverlay::fromReport(
        speedingHistory(),
        section({tripWith({first, second}, signedIn), tripWith({first}, named)}));
    ASSERT_EQ(overlay.stretches().size(), 3u);

    // An extra duration, a null peak id and the start id as a padded text leave the signature as
    // it was. Moving the peak, as below, changes it.
    QJsonObject reordered
        = withProperty("duration_s", 12, withProperty("peak_record_id", QJsonValue::Null, first));
    reordered.insert(QStringLiteral("start_record_id"), QStringLiteral(" 1001 "));
    EXPECT_EQ(overlay.stretchFor(reordered), &overlay.stretches()[0]);
    EXPECT_EQ(overlay.stretchFor(coordinatesOf("peak", along(2), first)), nullptr);

    // 20:00 at +10:00 is 10:00 UTC, so the start is the same instant in another spelling. The
    // stretches are emptied too, which shows that a trip is matched without them.
    const QJsonObject sameTrip = withProperty("start", QStringLiteral("2024-05-01T20:00:00+10:00"),
                                              tripWith({}, signedIn));
    const std::vector<const HistorySpeedingStretch *> ofTrip = overlay.forTrip(sameTrip);
    ASSERT_EQ(ofTrip.size(), 2u);
    // Compares addresses: the lookups return pointers to the overlay's own stretches, so the
    // overlay must outlive them.
    EXPECT_EQ(ofTrip[1], &overlay.stretches()[1]);
    EXPECT_FALSE(overlay.stretches()[2].belongsToTrip(sameTrip));

    EXPECT_EQ(overlay.stretches()[0].driver, QStringLiteral("Ann"));
    EXPECT_EQ(overlay.stretches()[0].driverSource, QStringLiteral("prestart"));
    EXPECT_EQ(overlay.stretches()[2].driver, QStringLiteral("Bob"));
    EXPECT_EQ(overlay.stretches()[2].driverSource, QStringLiteral("Driver ID"));
}

} // namespace
