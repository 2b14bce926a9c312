/*
 * Exercises how the map model turns a history's records into coloured route lines, segments, map
 * records, pixel paths and dots. The tests build a history with source(), hand it to update() with
 * an optional trip span, a filter key and a predicate, and then read the results back. With an
 * empty key the lines follow the trips; with a filter they follow runs of matching records. Paths
 * and dots are asked for by zoom and kept between calls.
 */
#include "app/history/map/history_map_model.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const HistoryInstant kStart {std::chrono::seconds(1'714'700'000)};

// Records one minute apart unless `times` says otherwise; every record
// positioned unless listed in `unpositioned`.
std::shared_ptr<HistoryMapSource> source(int count, QList<HistoryRouteSegment> trips,
                                         QList<int> unpositioned = {},
                                         QList<HistoryInstant> times = {})
{
    auto made = std::make_shared<HistoryMapSource>();
    for (int i = 0; i < count; ++i) {
        // A list of times that is not empty needs an entry for each of the count records, as it is
        // indexed by record.
        made->times.append(times.isEmpty() ? kStart + std::chrono::minutes(i) : times[i]);
        const bool positioned = !unpositioned.contains(i);
        made->positions.append(positioned ? HistoryMapPosition {-27.0 + i * 0.01, 153.0}
                                          : HistoryMapPosition {});
        // Even records are active and odd ones idle, which lets the dots test tell which record a
        // dot came from.
        made->active.append(i % 2 == 0);
        if (positioned)
            made->positioned.append(i);
    }
    made->trips = std::move(trips);
    return made;
}

std::function<bool(int)> only(QList<int> visible)
{
    return [visible](int record) { return visible.contains(record); };
}

QList<QList<int>> lineRecords(const HistoryMapModel &model)
{
    QList<QList<int>> records;
    for (const HistoryRouteLine &line : model.routeLines())
        records.append(line.records);
    return records;
}

TEST(HistoryMapModel, withoutFiltersDrawsEveryTripInItsPaletteColourOrTheSelectedTripAlone)
{
    HistoryMapModel model;
    const auto history = source(6, {{0, 1, 2}, {3, 4, 5}});
    model.update(history, std::nullopt, {}, {});
    EXPECT_EQ(lineRecords(model), (QList<QList<int>> {{0, 1, 2}, {3, 4, 5}}));
    EXPECT_EQ(model.routeLines()[1].colour, QColor::fromRgba(0xFFFF5733));
    EXPECT_EQ(model.mapRecords().size(), 6);

    // The second trip, a minute short of its end.
    model.update(history, HistoryMapTripSpan {kStart + 3min, kStart + 4min}, {}, {});
    // The span stops at record 4 while the trip runs to 5, yet it still resolves to trip 1. The
    // line keeps that trip's palette colour although it is now the sole line, at index 0.
    EXPECT_EQ(lineRecords(model), (QList<QList<int>> {{3, 4}}));
    EXPECT_EQ(model.selectedTripIndex(), 1);
    EXPECT_EQ(model.routeLines()[0].colour, HistoryMapModel::paletteColour(1));
}

TEST(HistoryMapModel, aSelectedTripWithOnePositionedRecordHasNoLineButKeepsTheRecord)
{
    HistoryMapModel model;
    // The span covers records 1 and 2, both without positions; 0 and 3 have positions but lie
    // outside it.
    model.update(source(4, {{0, 1, 2, 3}}, {1, 2}),
                 HistoryMapTripSpan {kStart + 1min, kStart + 2min}, {}, {});
    EXPECT_TRUE(model.routeLines().isEmpty());
    EXPECT_TRUE(model.mapRecords().isEmpty());
    model.update(source(4, {{0, 1, 2, 3}}, {2}), HistoryMapTripSpan {kStart + 1min, kStart + 2min},
                 {}, {});
    EXPECT_TRUE(model.routeLines().isEmpty());
    EXPECT_EQ(model.mapRecords(), QList<int> {1});
}

TEST(HistoryMapModel, filteredRunsBreakAtRejectedRecordsAndGapsOver300Seconds)
{
    // From record 0 to 1 is exactly 300 seconds, which still joins; from 1 to 2 is 301, which
    // breaks the run.
    const QList<HistoryInstant> times {kStart,        kStart + 300s, kStart + 601s, kStart + 602s,
                                       kStart + 603s, kStart + 604s, kStart + 605s};
    HistoryMapModel model;
    // Record 4 is rejected; 6 matches but lies in no trip.
    model.update(source(7, {{0, 1, 2, 3, 4, 5}}, {}, times), std::nullopt, QStringLiteral("stops"),
                 only({0, 1, 2, 3, 5, 6}));
    // Record 6 stands apart from 5 although it comes one second later, since it is in no trip.
    // Runs of one record stay as segments but give no line.
    EXPECT_EQ(model.routeSegments(), (QList<HistoryRouteSegment> {{0, 1}, {2, 3}, {5}, {6}}));
    EXPECT_EQ(lineRecords(model), (QList<QList<int>> {{0, 1}, {2, 3}}));
    for (const HistoryRouteLine &line : model.routeLines())
        EXPECT_EQ(line.colour, HistoryMapModel::kFilteredRouteColour);
    EXPECT_EQ(model.mapRecords(), (QList<int> {0, 1, 2, 3, 5, 6}));
}

TEST(HistoryMapModel, matchingRecordsThatAreNotNeighboursInTheHistoryAreNotJoined)
{
    HistoryMapModel model;
    // Record 1 is unpositioned and rejected, so 0 and 2 are two places apart.
    model.update(source(3, {{0, 2}}, {1}), std::nullopt, QStringLiteral("noGps"), only({0, 2}));
    // The two records are 120 seconds apart, within the 300 allowed, so it is the skipped index
    // that parts them.
    EXPECT_EQ(model.routeSegments(), (QList<HistoryRouteSegment> {{0}, {2}}));
    EXPECT_TRUE(model.routeLines().isEmpty());
}

TEST(HistoryMapModel, computesOncePerHistoryTripAndFilterKey)
{
    HistoryMapModel model;
    const auto history = source(5, {{0, 1, 2, 3, 4}});
    // Counts predicate calls: a real computation over five records costs five, a cached one none.
    int asked = 0;
    const auto counting = [&asked](int) {
        ++asked;
        return true;
    };
    model.update(history, std::nullopt, QStringLiteral("ignition"), counting);
    // Kept as an address, so the comparison below shows that a repeated update leaves the cached
    // paths in place.
    const QList<QPolygonF> *paths = &model.routePaths(12);
    model.update(history, std::nullopt, QStringLiteral("ignition"), counting);
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(&model.routePaths(12), paths);
    EXPECT_EQ(model.routePaths(12).first().size(), 5);

    model.update(history, std::nullopt, QStringLiteral("ignition,stops"), counting);
    EXPECT_EQ(asked, 10);
    // A new source object counts as another history even with equal contents, so the filter runs
    // again and 10 becomes 15.
    model.update(source(5, {{0, 1, 2, 3, 4}}), std::nullopt, QStringLiteral("ignition,stops"),
                 counting);
    EXPECT_EQ(asked, 15);
}

TEST(HistoryMapModel, routePathsDropPointsWithinHalfAPixelAtTheirZoom)
{
    HistoryMapModel model;
    model.update(source(5, {{0, 1, 2, 3, 4}}), std::nullopt, {}, {});
    // 0.01 degrees of latitude is well under half a pixel at zoom 1.
    EXPECT_EQ(model.routePaths(1).first().size(), 1);
    // At zoom 14 the same step is over 100 pixels, so all five points stay.
    EXPECT_EQ(model.routePaths(14).first().size(), 5);
}

} // namespace

namespace {

TEST(HistoryMapModel, dotsKeepTheLastRecordOfEachPixelAtTheirZoom)
{
    auto history = source(3, {{0, 1, 2}});
    // Records 0 and 1 on one spot: 1 (idle) is drawn over 0 (active).
    history->positions[1] = history->positions[0];
    HistoryMapModel model;
    model.update(history, std::nullopt, {}, {});
    const QList<HistoryMapDot> &dots = model.dots(14);
    ASSERT_EQ(dots.size(), 2);
    EXPECT_FALSE(dots[0].active);
    EXPECT_TRUE(dots[1].active);
    // The same address shows that the dots of a zoom are kept rather than rebuilt.
    EXPECT_EQ(&model.dots(14), &dots);
}

} // namespace
