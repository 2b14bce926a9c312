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
    return std::chrono::floor<std::chrono::milliseconds>(instant).time_since_epoch().count();
}

qint64 dayStartMs()
{
    return epochMs(at(0));
}

qint64 dayEndMs()
{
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
    const QJsonObject analysis = {{QStringLiteral("trips"),
                                   QJsonObject {{QStringLiteral("state"), QStringLiteral("ready")},
                                                {QStringLiteral("items"), items},
                                                {QStringLiteral("total_items"), items.size()}}}};
    const std::pair<HistoryInstant, Type> expected[] = {
        {at(6), Type::unknown},      {at(7, 30), Type::movement}, {at(8, 3), Type::stop},
        {at(8, 30), Type::movement}, {at(10), Type::stopped},     {at(12, 30), Type::movement},
        {at(14), Type::unknown},
    };
    for (const bool fromPlatform : {true, false}) {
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

// The day starts parked at home until 07:00, reporting every minute.
TEST(HistoryDemoDayTest, skippingGapsPlaysFromJustBeforeTheMorningDrive)
{
    HistoryReplayController replay(demoDay());
    ASSERT_TRUE(replay.skipGaps());
    ASSERT_EQ(replay.position(), at(0));
    replay.play();
    replay.advance(std::chrono::seconds(1));
    ASSERT_TRUE(replay.position());
    EXPECT_GT(*replay.position(), at(6, 55))
        << historyInstantText(*replay.position()).toStdString();
    EXPECT_LT(*replay.position(), at(7)) << historyInstantText(*replay.position()).toStdString();
    replay.dispose();
}

TEST(HistoryDemoDayTest, speedingStretchesLieOnTheReportsTheyName)
{
    const AssetHistory history = demoDay();
    const QJsonObject section = {
        {QStringLiteral("state"), QStringLiteral("ready")},
        {QStringLiteral("trips"), demohistory::speedingTrips(kHome, dayStartMs(), dayEndMs(), 80)}};
    const HistorySpeedingOverlay overlay = HistorySpeedingOverlay::fromReport(history, section);
    ASSERT_EQ(overlay.stretches().size(), 2u);
    for (const HistorySpeedingStretch &stretch : overlay.stretches()) {
        ASSERT_EQ(stretch.segments.size(), 1u) << stretch.key.toStdString();
        // Every drawn position is a report of the stretch's time.
        for (const LatLng &position : stretch.segments[0]) {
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
    EXPECT_EQ(index.count(HistoryEventFilter::speeding), 4);
}

} // namespace
