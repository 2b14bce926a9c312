/*
 * Covers the two steps that turn an asset's history into lines on a map: records are first split
 * into segments of plausible, closely spaced positions, and those segments are then projected, cut
 * to the view and simplified into polylines. Both tests are tables that feed hand-made input to
 * one function and compare the whole result. Times are offsets from one fixed instant, so nothing
 * depends on the clock.
 */
#include "app/platform_data/recent_trail.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// 10:00 on the day of the tests.
const HistoryInstant kTen = std::chrono::sys_days {std::chrono::year_month_day {
                                std::chrono::year(2024), std::chrono::May, std::chrono::day(1)}}
    + 10h;

// One report of a case: records have identity and are built in place.
struct Report
{
    // Counted from kTen; a negative offset puts the report before the window.
    std::chrono::microseconds after;
    std::optional<double> latitude;
    std::optional<double> longitude;
    // The platform sends "fix_status" as a number or as text.
    QJsonValue fixStatus = QJsonValue::Undefined;
};

Report at(std::chrono::microseconds after, double latitude, double longitude,
          QJsonValue fixStatus = QJsonValue::Undefined)
{
    return {after, latitude, longitude, fixStatus};
}

// Keeps its place in time but has neither coordinate, unlike a report at 0, 0.
Report withoutPosition(std::chrono::microseconds after)
{
    return {after, std::nullopt, std::nullopt};
}

std::vector<AssetHistoryRecord> recordsOf(const QList<Report> &reports)
{
    std::vector<AssetHistoryRecord> records;
    for (const Report &report : reports) {
        QJsonObject properties;
        // An undefined status leaves the property out, so "not sent" is tested as such and not as
        // null.
        if (!report.fixStatus.isUndefined())
            properties.insert(QStringLiteral("fix_status"), report.fixStatus);
        records.emplace_back(kTen + report.after, report.latitude, report.longitude, properties);
    }
    return records;
}

} // namespace

TEST(RecentTrailTest, SegmentsBreakAtGapsAndBadFixes)
{
    using Trail = QList<RecentTrailSegment>;
    struct Case
    {
        const char *name;
        QList<Report> records;
        Trail trail;
    };
    // A segment needs two distinct points, so lone ones vanish. A gap is measured from the
    // previous report, repeats included: with reports at 0, 9 and 18 minutes the last gap is 9,
    // not 18, and the trail holds. The origin has a tolerance, as a longitude of 1e-11 still
    // counts as 0, 0. Reports a microsecond outside the window are dropped before their status is
    // looked at; otherwise their status 0 or position would show up in the result.
    const Case cases[] = {
        {"exactly ten minutes apart", {at(0min, 1, 1), at(10min, 2, 2)}, {{{1, 1}, {2, 2}}}},
        {"a second past ten minutes leaves a lone point behind",
         {at(0min, 1, 1), at(10min + 1s, 2, 2), at(11min, 3, 3)},
         {{{2, 2}, {3, 3}}}},
        {"fix status 0 splits the trail",
         {at(0min, 1, 1), at(1min, 2, 2), at(2min, 9, 9, 0), at(3min, 3, 3), at(4min, 4, 4)},
         {{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}}}},
        {"fix status 5 too, other statuses pass",
         {at(0min, 1, 1), at(1min, 9, 9, u"5"_s), at(2min, 2, 2, u"1"_s), at(3min, 3, 3, u"2"_s)},
         {{{2, 2}, {3, 3}}}},
        {"a report without a position forgets the previous time",
         {at(0min, 1, 1), withoutPosition(1min), at(30min, 2, 2), at(31min, 3, 3)},
         {{{2, 2}, {3, 3}}}},
        {"positions at the origin, past the poles or beyond the antimeridian break it",
         {at(0min, 1, 1), at(1min, 2, 2), at(2min, 0, 1e-11), at(3min, 3, 3), at(4min, 4, 4),
          at(5min, 91, 4), at(6min, 5, 5), at(7min, 6, 6), at(8min, 7, 181), at(9min, 8, 8)},
         {{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}}, {{5, 5}, {6, 6}}}},
        {"repeated coordinates count once", {at(0min, 1, 1), at(1min, 1, 1), at(2min, 1, 1)}, {}},
        {"repeats still move the previous time on",
         {at(0min, 1, 1), at(9min, 1, 1), at(18min, 2, 2)},
         {{{1, 1}, {2, 2}}}},
        {"outside the window changes nothing",
         {at(-1us, 7, 7, u"0"_s), at(0min, 1, 1), at(5min, 2, 2), at(60min + 1us, 8, 8, u"0"_s)},
         {{{1, 1}, {2, 2}}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(recentTrailSegments(recordsOf(c.records), kTen, kTen + 60min), c.trail) << c.name;
}

TEST(RecentTrailTest, PolylinesAreCutToTheViewAndSimplified)
{
    // Latitude and longitude stand for view y and x.
    const TrailProjection project
        = [](const LatLng &point) { return QPointF(point.longitude, point.latitude); };
    // One unit is one pixel, so the tolerances in the cases can be read straight from the
    // coordinates.
    const QRectF view(0, 0, 100, 100);
    struct Case
    {
        const char *name;
        QList<RecentTrailSegment> segments;
        QList<QPolygonF> polylines;
    };
    // Inputs are latitude first and results x first, so {10, 20} becomes the point (20, 10).
    // Cutting works on edges, not points: an edge that crosses the view keeps both ends, even if
    // both lie outside. In the last case the edges from 50 to 300 and from 400 to 60 touch the
    // view, while the one from 300 to 400 does not, so the trail parts there. The point at 50 then
    // goes because it lies on a straight line.
    const Case cases[] = {
        {"points on a line keep its ends",
         {{{10, 10}, {10, 20}, {10, 30}, {10, 40}}},
         {QPolygonF({{10, 10}, {40, 10}})}},
        {"a wiggle within the tolerance goes",
         {{{10, 10}, {10.6, 50}, {10, 90}}},
         {QPolygonF({{10, 10}, {90, 10}})}},
        {"a corner stays",
         {{{10, 10}, {10, 50}, {50, 50}}},
         {QPolygonF({{10, 10}, {50, 10}, {50, 50}})}},
        {"points closer than a pixel merge",
         {{{10, 10}, {10.2, 10.2}, {10.4, 10.1}, {50, 10}}},
         {QPolygonF({{10, 10}, {10, 50}})}},
        {"a trail wholly outside the view goes", {{{-50, -50}, {-10, -40}}}, {}},
        {"a piece crossing the view stays whole",
         {{{50, -50}, {50, 150}}},
         {QPolygonF({{-50, 50}, {150, 50}})}},
        {"leaving and entering again gives two pieces",
         {{{10, 10}, {10, 50}, {10, 300}, {10, 400}, {10, 60}, {50, 60}}},
         {QPolygonF({{10, 10}, {300, 10}}), QPolygonF({{400, 10}, {60, 10}, {60, 50}})}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(recentTrailPolylines(c.segments, project, view), c.polylines) << c.name;
}
