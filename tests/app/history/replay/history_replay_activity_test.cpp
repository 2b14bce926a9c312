/*
 * Checks how trips and stops become the coloured bands of the replay's timeline, and how the track
 * shape paints them. Most tests build a small history, add an analysis object made by trip() and
 * analysisOf(), and compare the bands as text through describe(). The history sets the outer
 * bounds, the platform's trips or else the local ones fill it, and stops found in the records lie
 * over the trips.
 */
#include "app/history/records/gauge_time.h"
#include "app/history/replay/history_replay_activity.h"
#include "app/history/replay/history_replay_track.h"
#include "tests/app/history/replay/history_fixture.h"

#include <QImage>
#include <QJsonArray>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using Type = HistoryReplayActivityType;
using Bands = std::vector<HistoryReplayBand>;

QString iso(HistoryInstant instant)
{
    return historyInstantText(instant);
}

QJsonObject trip(const QString &start, const QString &end, const char *type = "ignition")
{
    // Takes the times as text, so that a test can send one without a zone or one that cannot be
    // read.
    return {{QStringLiteral("start"), start},
            {QStringLiteral("end"), end},
            {QStringLiteral("type"), QString::fromLatin1(type)}};
}

QJsonObject trip(HistoryInstant start, HistoryInstant end, const char *type = "ignition")
{
    return trip(iso(start), iso(end), type);
}

QJsonObject analysisOf(QJsonArray items, QJsonObject extra = {})
{
    QJsonObject section = extra;
    // A state given in `extra` is kept, and without one the section counts as "ready". "items" is
    // always taken from the argument.
    section.insert(QStringLiteral("state"),
                   extra.value(QStringLiteral("state")).toString(QStringLiteral("ready")));
    section.insert(QStringLiteral("items"), items);
    return {{QStringLiteral("trips"), section}};
}

// From 09:00 to 12:00, positioned a kilometre apart: no stops, no local trips.
AssetHistory nineToNoon()
{
    return makeHistory({{at(9), Place()}, {at(12), Place().north(1000)}});
}

Bands bandsOf(const HistoryReplayTimeline &timeline)
{
    // Copies the bands, so the result stays valid when the timeline is a temporary.
    return Bands(timeline.bands().begin(), timeline.bands().end());
}

std::string describe(const Bands &bands)
{
    std::string text;
    for (const HistoryReplayBand &band : bands) {
        // Characters 11 to 15 of "2024-05-01T10:30:00" are "10:30". Seconds are left out, so the
        // expected bands are written in whole minutes.
        text += iso(band.start).mid(11, 5).toStdString() + "-"
            + iso(band.end).mid(11, 5).toStdString() + " "
            + historyReplayActivityLabel(band.type).toStdString() + "; ";
    }
    return text;
}

TEST(HistoryReplayTimelineTest, sweepsTheServersTripsIntoBandsOverTheWholeHistory)
{
    struct Case
    {
        const char *name;
        QJsonArray items;
        Bands expected;
    };
    // Time before the first trip and after the last is unknown; time between two trips is stopped.
    // Movement outranks ignition where both cover an instant, so the nested trip splits the outer
    // one in three. In the clipping case the trip ending at 08:30 disappears, the one from 08:00
    // to 09:30 starts at 09:00, and the one until 13:00 ends at 12:00.
    const Case cases[] = {
        {"two trips and the time between them",
         {trip(at(10), at(10, 30)), trip(at(11), at(11, 20), "movement")},
         {{at(9), at(10), Type::unknown},
          {at(10), at(10, 30), Type::ignition},
          {at(10, 30), at(11), Type::stopped},
          {at(11), at(11, 20), Type::movement},
          {at(11, 20), at(12), Type::unknown}}},
        {"a movement trip within an ignition trip",
         {trip(at(10), at(11)), trip(at(10, 10), at(10, 50), "movement")},
         {{at(9), at(10), Type::unknown},
          {at(10), at(10, 10), Type::ignition},
          {at(10, 10), at(10, 50), Type::movement},
          {at(10, 50), at(11), Type::ignition},
          {at(11), at(12), Type::unknown}}},
        {"overlapping trips leave no time between them",
         {trip(at(10), at(10, 30)), trip(at(10, 20), at(10, 50))},
         {{at(9), at(10), Type::unknown},
          {at(10), at(10, 50), Type::ignition},
          {at(10, 50), at(12), Type::unknown}}},
        {"trips outside the history are clipped or dropped",
         {trip(at(7), at(8, 30), "movement"), trip(at(8), at(9, 30)), trip(at(11, 30), at(13))},
         {{at(9), at(9, 30), Type::ignition},
          {at(9, 30), at(11, 30), Type::stopped},
          {at(11, 30), at(12), Type::ignition}}},
        {"times without a zone are UTC",
         {trip(QStringLiteral("2024-05-01T10:00:00"), QStringLiteral("2024-05-01T10:30:00"))},
         {{at(9), at(10), Type::unknown},
          {at(10), at(10, 30), Type::ignition},
          {at(10, 30), at(12), Type::unknown}}},
    };
    for (const Case &c : cases) {
        // This history has no trips of its own, so a fallback to the local trips would give one
        // unknown band and fail every case.
        const HistoryReplayTimeline timeline
            = HistoryReplayTimeline::fromHistory(nineToNoon(), analysisOf(c.items));
        EXPECT_EQ(describe(bandsOf(timeline)), describe(c.expected)) << c.name;
    }
}

TEST(HistoryReplayTimelineTest, fallsBackToTheLocalTripsUnlessTheServersAreCompleteAndReadable)
{
    // One local ignition trip, 10:00 to the record that ends it at 10:40.
    const AssetHistory history = makeHistory({{at(9), Place()},
                                              {at(10), Place().north(1000), ignitionOn()},
                                              {at(10, 20), Place().north(2000), ignitionOn()},
                                              {at(10, 40), Place().north(3000)},
                                              {at(12), Place().north(4000)}});
    // The ignition trip runs on past its last record with ignition, at 10:20, to the first one
    // without.
    const Bands local = {{at(9), at(10), Type::unknown},
                         {at(10), at(10, 40), Type::ignition},
                         {at(10, 40), at(12), Type::unknown}};
    // Lies where the local trips have nothing, so the bands show which source was used.
    const QJsonObject server = trip(at(11), at(11, 30), "movement");
    // Announces two trips where the section holds one.
    const QJsonObject count = {{QStringLiteral("total_items"), 2}};
    struct Case
    {
        const char *name;
        QJsonObject analysis;
    };
    // In the last four cases the readable trip comes first and a bad one second or, for the count,
    // none at all. The good trip is given up too: the platform's list is used whole or not at all.
    const Case cases[] = {
        {"no analysis", {}},
        {"pending", analysisOf({server}, {{QStringLiteral("state"), QStringLiteral("pending")}})},
        {"truncated", analysisOf({server}, {{QStringLiteral("truncated"), true}})},
        {"a count other than the items'", analysisOf({server}, count)},
        {"an unknown type", analysisOf({server, trip(at(9), at(9, 10), "idle")})},
        {"an empty trip", analysisOf({server, trip(at(9), at(9))})},
        {"an unreadable time", analysisOf({server, trip(QStringLiteral("soon"), iso(at(9)))})},
        {"an item that is no object", analysisOf({server, 3})},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(describe(bandsOf(HistoryReplayTimeline::fromHistory(history, c.analysis))),
                  describe(local))
            << c.name;
    }
    // The counterpart to the cases above: the same trip with a matching count is used, so it was
    // not the trip itself that caused the fallback.
    EXPECT_NE(describe(bandsOf(HistoryReplayTimeline::fromHistory(
                  history, analysisOf({server}, {{QStringLiteral("total_items"), 1}})))),
              describe(local));
}

TEST(HistoryReplayTimelineTest, aStopWithinATripOutranksTheTrip)
{
    // Three records within 40 metres, from 10:10 until `stay` later. The record at 10:30 is almost
    // 4 km on and closes the stay.
    const auto historyStoppedFor = [](std::chrono::seconds stay) {
        const Place stop = Place().north(5000);
        return makeHistory({{at(9), Place()},
                            {at(10, 10), stop},
                            {at(10, 12), stop.north(20)},
                            {at(10, 10) + stay, stop.north(40)},
                            {at(10, 30), Place().north(9000)},
                            {at(12), Place().north(1000)}});
    };
    const QJsonObject analysis = analysisOf({trip(at(10), at(11))});
    // 10:10 to 10:15 is exactly 300 s, which is enough for a stop. It cuts the ignition trip in
    // two, and the trip goes on behind it.
    EXPECT_EQ(describe(bandsOf(HistoryReplayTimeline::fromHistory(
                  historyStoppedFor(std::chrono::minutes(5)), analysis))),
              describe({{at(9), at(10), Type::unknown},
                        {at(10), at(10, 10), Type::ignition},
                        {at(10, 10), at(10, 15), Type::stop},
                        {at(10, 15), at(11), Type::ignition},
                        {at(11), at(12), Type::unknown}}));
    // One second less forms no stop, and the trip stays in one piece.
    EXPECT_EQ(describe(bandsOf(HistoryReplayTimeline::fromHistory(
                  historyStoppedFor(std::chrono::seconds(299)), analysis))),
              describe({{at(9), at(10), Type::unknown},
                        {at(10), at(11), Type::ignition},
                        {at(11), at(12), Type::unknown}}));
}

TEST(HistoryReplayTimelineTest, historiesWithoutSpanHaveNoBandsAndWithoutTripsOneUnknownBand)
{
    EXPECT_TRUE(HistoryReplayTimeline::fromHistory(makeHistory({})).bands().empty());
    // Two records at the same time have no span between them, just like no record at all.
    EXPECT_TRUE(
        HistoryReplayTimeline::fromHistory(makeHistory({{at(9)}, {at(9)}})).bands().empty());
    EXPECT_EQ(describe(bandsOf(HistoryReplayTimeline::fromHistory(nineToNoon()))),
              describe({{at(9), at(12), Type::unknown}}));
}

TEST(HistoryReplayTimelineTest, activityAtTakesTheBandEndingAfterTheInstant)
{
    const HistoryReplayTimeline timeline = HistoryReplayTimeline::fromHistory(
        nineToNoon(), analysisOf({trip(at(10), at(10, 30)), trip(at(11), at(12), "movement")}));
    // An instant before the first band has no activity to report.
    EXPECT_EQ(timeline.activityAt(at(8)), Type::unknown);
    EXPECT_EQ(timeline.activityAt(at(10, 15)), Type::ignition);
    // 10:30 ends the ignition band and starts the stopped one; it belongs to the later band.
    EXPECT_EQ(timeline.activityAt(at(10, 30)), Type::stopped);
    // No band follows the last one, so its end still counts as part of it. A microsecond later the
    // answer is unknown.
    EXPECT_EQ(timeline.activityAt(at(12)), Type::movement);
    EXPECT_EQ(timeline.activityAt(at(12, 0, 0, 1)), Type::unknown);
    EXPECT_EQ(HistoryReplayTimeline().activityAt(at(10)), Type::unknown);
}

TEST(HistoryReplayTrackShapeTest, paintsTheBandsAcrossTheVisibleSpanInTheTextDirection)
{
    // 1 px a minute from 09:00: ignition 60-90, stopped 90-120, movement
    // 120-140, empty track elsewhere.
    const HistoryReplayTimeline timeline = HistoryReplayTimeline::fromHistory(
        nineToNoon(), analysisOf({trip(at(10), at(10, 30)), trip(at(11), at(11, 20), "movement")}));
    const auto paint = [&](HistoryReplayTrackShape shape, Qt::LayoutDirection direction,
                           QRectF track = QRectF(0, 0, 180, 10)) {
        QImage image(180, 10, QImage::Format_ARGB32);
        // Starting from transparent pixels lets the test tell painted track from untouched image.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        shape.paint(painter, track, direction);
        return image;
    };
    const auto colourOf = [](Type type) { return historyReplayActivityColour(type); };

    // At 1 px a minute, x = 75 is 10:15, x = 105 is 10:45 and x = 130 is 11:10, each well inside
    // its band and away from the edges.
    const QImage leftToRight = paint(HistoryReplayTrackShape(timeline), Qt::LeftToRight);
    EXPECT_EQ(leftToRight.pixel(30, 5), colourOf(Type::unknown));
    EXPECT_EQ(leftToRight.pixel(75, 5), colourOf(Type::ignition));
    EXPECT_EQ(leftToRight.pixel(105, 5), colourOf(Type::stopped));
    EXPECT_EQ(leftToRight.pixel(130, 5), colourOf(Type::movement));

    const QImage rightToLeft = paint(HistoryReplayTrackShape(timeline), Qt::RightToLeft);
    // Mirrored, 10:15 lies at 180 - 75 = 105, where the left-to-right track shows stopped, so an
    // unmirrored painting fails here.
    EXPECT_EQ(rightToLeft.pixel(180 - 75, 5), colourOf(Type::ignition));
    EXPECT_EQ(rightToLeft.pixel(180 - 130, 5), colourOf(Type::movement));

    // A replay range from 10:00 to 11:00 stretches its two bands across.
    const QImage ranged = paint(HistoryReplayTrackShape(timeline, at(10), at(11)), Qt::LeftToRight);
    // 60 minutes over 180 px are 3 px a minute: x = 45 is 10:15 and x = 135 is 10:45.
    EXPECT_EQ(ranged.pixel(45, 5), colourOf(Type::ignition));
    EXPECT_EQ(ranged.pixel(135, 5), colourOf(Type::stopped));

    const QImage empty
        = paint(HistoryReplayTrackShape(timeline), Qt::LeftToRight, QRectF(0, 0, 0, 10));
    // A track without width paints nothing, so the pixel keeps its transparent fill.
    EXPECT_EQ(empty.pixel(75, 5), qRgba(0, 0, 0, 0));
}

} // namespace
