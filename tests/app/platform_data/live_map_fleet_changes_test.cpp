#include "app/platform_data/live_map_fleet_changes.h"

#include <gtest/gtest.h>

#include <algorithm>

using Places = std::optional<std::vector<qsizetype>>;

// Each holder asks from the revision it last saw: it learns every place
// changed after it, each once, unless the fleet was replaced since or the
// log let go of that revision.
TEST(LiveMapFleetChangesTest, TellsThePlacesChangedAfterARevision)
{
    LiveMapFleetChanges changes;
    changes.reset(4);
    changes.add(5, 7);
    changes.add(5, 2);
    changes.add(6, 7);
    changes.add(8, 0);
    const struct
    {
        quint64 since;
        Places places;
    } cases[] {
        {3, std::nullopt},
        {4, std::vector<qsizetype> {0, 2, 7}},
        {5, std::vector<qsizetype> {0, 7}},
        {6, std::vector<qsizetype> {0}},
        {8, std::vector<qsizetype> {}},
        {9, std::vector<qsizetype> {}},
    };
    for (const auto &each : cases)
        EXPECT_EQ(changes.since(each.since), each.places) << each.since;

    changes.reset(9);
    EXPECT_EQ(changes.since(8), std::nullopt);
    EXPECT_EQ(changes.since(9), std::vector<qsizetype> {});
}

TEST(LiveMapFleetChangesTest, AFullLogForgetsItsOldestRevisions)
{
    LiveMapFleetChanges changes;
    // Ten places a revision, far more than the log holds.
    constexpr quint64 kRevisions = 20000;
    for (quint64 revision = 1; revision <= kRevisions; ++revision) {
        for (qsizetype place = 0; place < 10; ++place)
            changes.add(revision, qsizetype(revision % 7) * 10 + place);
    }
    EXPECT_EQ(changes.since(0), std::nullopt);
    EXPECT_EQ(changes.since(kRevisions / 2), std::nullopt);
    std::vector<qsizetype> lastTwo;
    for (quint64 revision : {kRevisions - 1, kRevisions}) {
        for (qsizetype place = 0; place < 10; ++place)
            lastTwo.push_back(qsizetype(revision % 7) * 10 + place);
    }
    std::sort(lastTwo.begin(), lastTwo.end());
    EXPECT_EQ(changes.since(kRevisions - 2), lastTwo);
}
