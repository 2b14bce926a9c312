/*
 * Runs a whole generated day through the activity timeline, the replay controller, the speeding
 * overlay and the event index, and checks the results at known times. The reports come from the
 * demo platform's generator and are parsed by AssetHistory::fromJson. The same home and day bounds
 * go to each generator call, so reports, trips and speeding sections describe one day and can be
 * checked against each other.
 */
#include "app/history/records/gauge_time.h"
#include "app/history/replay/history_events.h"
#include "app/history/replay/history_replay.h"
#include "app/history/replay/history_replay_activity.h"
#include "app/history/replay/history_speeding.h"
#include "tests/app/history/replay/history_fixture.h"
#include "tools/demo_platform/routes/history_fixture.h"

#include <QJsonArray>

#include <algorithm>

#include <gtest/gtest.h>

// The replay's derivations over a day of the demo platform's reports and
// analysis sections, as the platform writes them.

namespace {

using Type = HistoryReplayActivityType;

const demohistory::Place kHome {-27.47, 153.02};

qint64 epochMs(HistoryInstant instant)
{
    // Rounds towards the past, so an instant with a fraction of a millisecond never moves into the
    // next one.
    return std::chrono::floor<std::chrono::milliseconds>(instant).time_since_epoch().count();
}

qint64 dayStartMs()
{
    return epochMs(at(0));
}

qint64 dayEndMs()
{
    // 999'000 microseconds are 999 ms, so the day ends in its last millisecond and not at midnight
    // of 2 May.
    return epochMs(at(23, 59, 59, 999'000));
}

AssetHistory demoDay()
{
    return AssetHistory::fromJson(demohistory::tripsReply(kHome, dayStartMs(), dayEndMs(), 1440));
}

TEST(HistoryDemoDayTest, bandsFollowTheDaysTripsAndStopFromEitherSource)
{
    const AssetHistory history = demoDay();
    const QJsonArray items = demohistory::tripSummaries(kHome, dayStartMs(), dayEndMs());
    // The total must equal the number of items: with another count the timeline falls back to the
    // local trips, and both passes below would check the same source.
    const QJsonObject analysis = {{QStringLiteral("trips"),
                                   QJsonObject {{QStringLiteral("state"), QStringLiteral("ready")},
                                                {QStringLiteral("items"), items},
                                                {QStringLiteral("total_items"), items.size()}}}};
    // One instant inside each band of the day. The stop at 08:03 lies between two movement
    // samples, while 10:00 falls in the stopped time between trips.
    const std::pair<HistoryInstant, Type> expected[] = {
        {at(6), Type::unknown},      {at(7, 30), Type::movement}, {at(8, 3), Type::stop},
        {at(8, 30), Type::movement}, {at(10), Type::stopped},     {at(12, 30), Type::movement},
        {at(14), Type::unknown},
    };
    for (const bool fromPlatform : {true, false}) {
        // An empty object has no "trips" section, so the second pass uses the trips worked out
        // from the reports themselves.
        const HistoryReplayTimeline timeline
            = HistoryReplayTimeline::fromHistory(history, fromPlatform ? analysis : QJsonObject());
        for (const auto &[instant, type] : expected) {
            EXPECT_EQ(historyReplayActivityLabel(timeline.activityAt(instant)),
                      historyReplayActivityLabel(type))
                << historyInstantText(instant).toStdString()
                << (fromPlatform ? " from the platform's trips" : " from the local trips");
        }
    }
}

// The day starts parked at home until 07:00. A parked tracker reports on
// its hourly heartbeat, as the demo platform sends: skipping gaps skips the
// night, to the ignition at 06:59:59. One that reports every minute while
// parked leaves no silence, and its night plays.
TEST(HistoryDemoDayTest, skippingGapsSkipsTheNightOfAParkedTracker)
{
    HistoryReplayController parked(AssetHistory::fromJson(
        demohistory::tripsReply(kHome, dayStartMs(), dayEndMs(), 1440, {}, 3600)));
    ASSERT_TRUE(parked.skipGaps());
    ASSERT_EQ(parked.position(), at(0));
    parked.play();
    parked.advance(std::chrono::seconds(1));
    ASSERT_TRUE(parked.position());
    // One second of play crosses almost seven hours, because the hourly silences are longer than
    // five minutes and jumping them uses up no play time.
    EXPECT_GE(*parked.position(), at(6, 59, 59))
        << historyInstantText(*parked.position()).toStdString();
    EXPECT_LE(*parked.position(), at(7)) << historyInstantText(*parked.position()).toStdString();
    parked.dispose();

    HistoryReplayController awake(demoDay());
    awake.play();
    awake.advance(std::chrono::seconds(1));
    // Reports 60 s apart stay under the five-minute limit, so one second of play moves the replay
    // by one second.
    EXPECT_EQ(awake.position(), at(0, 0, 1));
    awake.dispose();
}

TEST(HistoryDemoDayTest, speedingStretchesLieOnTheReportsTheyName)
{
    const AssetHistory history = demoDay();
    const QJsonObject section = {
        {QStringLiteral("state"), QStringLiteral("ready")},
        {QStringLiteral("trips"), demohistory::speedingTrips(kHome, dayStartMs(), dayEndMs(), 80)}};
    const HistorySpeedingOverlay overlay = HistorySpeedingOverlay::fromReport(history, section);
    // Asserted, not just expected, since the first stretch is read by index further down.
    ASSERT_EQ(overlay.stretches().size(), 2u);
    for (const HistorySpeedingStretch &stretch : overlay.stretches()) {
        ASSERT_EQ(stretch.segments.size(), 1u) << stretch.key.toStdString();
        // Every drawn position is a report of the stretch's time.
        for (const LatLng &position : stretch.segments[0]) {
            // Time and position have to match on the same record. The comparison is exact, so a
            // point interpolated between two reports would fail, and so would a report from
            // outside the stretch.
            const bool reported = std::any_of(
                history.positionedRecords().begin(), history.positionedRecords().end(),
                [&](const AssetHistoryRecord *record) {
                    return record->time() >= *stretch.start && record->time() <= *stretch.end
                        && LatLng {*record->latitude(), *record->longitude()} == position;
                });
            EXPECT_TRUE(reported) << stretch.key.toStdString();
        }
    }
    EXPECT_EQ(overlay.stretches()[0].start, at(7, 30));
    EXPECT_EQ(overlay.stretches()[0].end, at(7, 33));

    const HistoryEventIndex index(history);
    // The index sees the history alone, not the speeding section, so these four come from the
    // records.
    EXPECT_EQ(index.count(HistoryEventFilter::speeding), 4);
}

} // namespace
