#include "app/live_map/canvas/fleet_marker_overlay.h"
#include "app/live_map/canvas/fleet_marker_plan.h"
#include "app/platform_data/asset_cluster.h"
#include "tests/app/live_map/canvas/canvas_test_support.h"
#include "toolkit/map/web_mercator.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <array>

using namespace Qt::StringLiterals;
using canvas_test::asset;

namespace {

const QSizeF kView(800, 600);

struct Plan
{
    explicit Plan(double zoom)
        : transform({{-27.47, 153.02}, zoom}, kView)
    { }

    // An asset shown at `point` of the view.
    void add(const QString &id, QPointF point, const QString &status = u"normal"_s)
    {
        assets.append(asset(id, transform.toLatLng(point), status));
    }

    QList<FleetMarker> run(const FleetMarkerOptions &options = {}) const
    {
        const QList<LiveMapAsset> list = fleetMarkerList(assets, std::nullopt);
        return planFleetMarkers(list, fleetMarkerFacts(list, canvas_test::now()), transform,
                                options);
    }

    MapTransform transform;
    QList<LiveMapAsset> assets;
};

QStringList keys(const QList<FleetMarker> &markers)
{
    QStringList all;
    for (const FleetMarker &marker : markers)
        all.append(marker.key());
    return all;
}

QStringList labelled(const QList<FleetMarker> &markers)
{
    QStringList ids;
    for (const FleetMarker &marker : markers) {
        if (marker.showLabel)
            ids.append(marker.first().id());
    }
    return ids;
}

} // namespace

TEST(FleetMarkerPlanTest, CullingStartsAboveFortyMarkersAndSparesAssetsThatMatter)
{
    Plan plan(16);
    // Spread so that none group: 39 in view, one 97 px left of the view.
    for (int i = 0; i < 39; ++i)
        plan.add(u"a"_s + QString::number(i + 10),
                 QPointF(20 + (i % 13) * 60, 40 + (i / 13) * 150));
    plan.add(u"out"_s, QPointF(-97, 300));
    EXPECT_TRUE(keys(plan.run()).contains(u"asset-out"_s)) << "40 markers are never culled";

    plan.add(u"z41"_s, QPointF(700, 560));
    EXPECT_FALSE(keys(plan.run()).contains(u"asset-out"_s));
    FleetMarkerOptions selected;
    selected.selectedIds = {u"out"_s};
    EXPECT_TRUE(keys(plan.run(selected)).contains(u"asset-out"_s));
    FleetMarkerOptions followed;
    followed.followedId = u"out"_s;
    EXPECT_TRUE(keys(plan.run(followed)).contains(u"asset-out"_s));
}

TEST(FleetMarkerPlanTest, AssetsGroupUpToZoomFourteen)
{
    for (const auto &[zoom, grouped] : {std::pair {14.0, true}, std::pair {14.01, false}}) {
        Plan plan(zoom);
        plan.add(u"1"_s, QPointF(400, 300));
        plan.add(u"2"_s, QPointF(410, 305));
        plan.add(u"3"_s, QPointF(420, 300));
        const QList<FleetMarker> markers = plan.run();
        EXPECT_EQ(markers.size(), grouped ? 1 : 3) << zoom;
        if (grouped) {
            EXPECT_EQ(markers.first().key(), u"cluster-1"_s);
            EXPECT_EQ(markers.first().boxSize(false), QSizeF(44, 44));
            EXPECT_NEAR(markers.first().viewPoint.x(), 410, 1e-6);
        }
    }
    Plan off(10);
    off.add(u"1"_s, QPointF(400, 300));
    off.add(u"2"_s, QPointF(401, 300));
    FleetMarkerOptions options;
    options.clustering = false;
    EXPECT_EQ(off.run(options).size(), 2);
}

TEST(FleetMarkerPlanTest, LabelsGoToSelectedThenAlertingThenOrdinaryAssets)
{
    // Two markers: every label shows even where the boxes overlap.
    Plan two(16);
    two.add(u"1"_s, QPointF(400, 300));
    two.add(u"2"_s, QPointF(460, 300));
    EXPECT_EQ(labelled(two.run()), (QStringList {u"1"_s, u"2"_s}));

    // Three overlapping labels: the red one wins over ordinary ones, and
    // selected ones always show, even over each other.
    Plan three(16);
    three.add(u"1"_s, QPointF(400, 300));
    three.add(u"2"_s, QPointF(460, 300), u"pre_start_failed"_s);
    three.add(u"3"_s, QPointF(520, 300));
    three.add(u"4"_s, QPointF(400, 400));
    EXPECT_EQ(labelled(three.run()), (QStringList {u"2"_s, u"4"_s}));
    FleetMarkerOptions options;
    options.selectedIds = {u"1"_s, u"3"_s};
    EXPECT_EQ(labelled(three.run(options)), (QStringList {u"1"_s, u"3"_s, u"4"_s}));
    options.selectedIds = {u"1"_s, u"2"_s};
    EXPECT_EQ(labelled(three.run(options)), (QStringList {u"1"_s, u"2"_s, u"4"_s}));
    options.labels = false;
    EXPECT_TRUE(labelled(three.run(options)).isEmpty());
}

// Label boxes (96 x 22, above the point) block each other across the edges
// of the grid they are looked up in, and every box placed in a crowded
// cell blocks, not only the last one.
TEST(FleetMarkerPlanTest, LabelsBlockOnlyOverlappingBoxes)
{
    struct Case
    {
        const char *name;
        QList<QPointF> points; // of assets "1", "2", ...
        QSet<QString> selected;
        QStringList labelled;
    };
    const QList<Case> cases {
        {"side by side", {{400, 300}, {497, 300}}, {}, {u"1"_s, u"2"_s, u"9"_s}},
        {"overlapping across columns", {{494, 300}, {400, 300}}, {}, {u"1"_s, u"9"_s}},
        {"overlapping across rows", {{400, 320}, {400, 300}}, {}, {u"1"_s, u"9"_s}},
        {"one above the other", {{400, 300}, {400, 323}}, {}, {u"1"_s, u"2"_s, u"9"_s}},
        {"overlapping diagonally", {{400, 300}, {490, 318}}, {}, {u"1"_s, u"9"_s}},
        {"overlapping the older of two boxes in one cell",
         {{400, 300}, {380, 300}, {480, 300}},
         {u"1"_s, u"2"_s},
         {u"1"_s, u"2"_s, u"9"_s}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        Plan plan(16);
        for (qsizetype at = 0; at < test.points.size(); ++at)
            plan.add(QString::number(at + 1), test.points[at]);
        plan.add(u"9"_s, QPointF(700, 550));
        FleetMarkerOptions options;
        options.selectedIds = test.selected;
        EXPECT_EQ(labelled(plan.run(options)), test.labelled);
    }
}

TEST(FleetMarkerPlanTest, MarkerListKeepsOwnPositionsSortedById)
{
    QList<LiveMapAsset> visible {asset(u"20"_s, {1, 1}), asset(u"3"_s, {1, 2}),
                                 LiveMapAsset::fromJson(u"9"_s, {})};
    const LiveMapAsset followed = asset(u"100"_s, {2, 2});
    QStringList ids;
    for (const LiveMapAsset &each : fleetMarkerList(visible, followed))
        ids.append(each.id());
    EXPECT_EQ(ids, (QStringList {u"100"_s, u"20"_s, u"3"_s}));
}

TEST(FleetMarkerPlanTest, AKeptOrderServesOnlyTheSameAssetsInTheSameOrder)
{
    const auto idsOf = [](const QList<LiveMapAsset> &list) {
        QStringList ids;
        for (const LiveMapAsset &each : list)
            ids.append(each.id());
        return ids;
    };
    FleetMarkerOrder order;
    QList<LiveMapAsset> visible {asset(u"20"_s, {1, 1}), asset(u"3"_s, {1, 2}),
                                 asset(u"100"_s, {2, 2})};
    EXPECT_EQ(idsOf(fleetMarkerList(visible, std::nullopt, &order)),
              (QStringList {u"100"_s, u"20"_s, u"3"_s}));
    // A live update replaces an asset in place: the new one takes its slot.
    visible[1] = asset(u"3"_s, {-5, 5});
    const QList<LiveMapAsset> updated = fleetMarkerList(visible, std::nullopt, &order);
    EXPECT_EQ(idsOf(updated), (QStringList {u"100"_s, u"20"_s, u"3"_s}));
    EXPECT_DOUBLE_EQ(*updated.last().latitude(), -5);
    // Another set, or the same set in another order, is sorted afresh.
    visible.append(asset(u"05"_s, {3, 3}));
    EXPECT_EQ(idsOf(fleetMarkerList(visible, std::nullopt, &order)),
              (QStringList {u"05"_s, u"100"_s, u"20"_s, u"3"_s}));
    std::reverse(visible.begin(), visible.end());
    visible.removeFirst();
    EXPECT_EQ(idsOf(fleetMarkerList(visible, std::nullopt, &order)),
              (QStringList {u"100"_s, u"20"_s, u"3"_s}));
}

// A kept source, brought up to date after each change of the fleet or the
// clock, says what a list and facts made afresh would say, and holds the
// records without holding the visible list, which its owner changes in
// place.
TEST(FleetMarkerPlanTest, AKeptSourceMatchesAFreshListAndFacts)
{
    const QDateTime start = canvas_test::now();
    QList<LiveMapAsset> visible {asset(u"20"_s, {1, 1}, u"active"_s), asset(u"3"_s, {1, 2}),
                                 asset(u"100"_s, {2, 2}), LiveMapAsset::fromJson(u"9"_s, {})};
    FleetMarkerSource source;
    const auto expectFresh = [&](const QDateTime &now, const char *step) {
        SCOPED_TRACE(step);
        updateFleetMarkerSource(source, visible, std::nullopt, now);
        EXPECT_TRUE(visible.isEmpty() || visible.isDetached());
        const QList<LiveMapAsset> list = fleetMarkerList(visible, std::nullopt);
        const FleetMarkerFactsList facts = fleetMarkerFacts(list, now);
        ASSERT_EQ(source.markerList.size(), list.size());
        ASSERT_EQ(source.facts.size(), facts.size());
        for (qsizetype at = 0; at < list.size(); ++at) {
            EXPECT_TRUE(source.markerList[at].sharesDataWith(list[at])) << at;
            EXPECT_EQ(source.facts[at].world, facts[at].world) << at;
            EXPECT_EQ(source.facts[at].colourName(), facts[at].colourName()) << at;
        }
    };
    expectFresh(start, "first list");
    expectFresh(start, "nothing changed");
    visible[1].mergeLiveUpdateInPlace(
        {{u"location"_s, QJsonObject {{u"latitude"_s, -5}, {u"longitude"_s, 5}}}});
    expectFresh(start, "a live update moved one asset");
    visible[2] = LiveMapAsset::fromJson(u"100"_s, {});
    expectFresh(start, "an asset lost its position");
    visible[3].mergeLiveUpdateInPlace({{u"status"_s, QJsonArray {u"active"_s}}});
    expectFresh(start, "an asset without a position changed");
    visible[3].mergeLiveUpdateInPlace(
        {{u"location"_s, QJsonObject {{u"latitude"_s, 3}, {u"longitude"_s, 3}}}});
    expectFresh(start, "an asset without a position gained one");
    expectFresh(start.addSecs(11 * 60), "an active status fell back with time");
    visible[0] = asset(u"20"_s, {1, 1}, u"active"_s);
    expectFresh(start.addSecs(11 * 60), "a new report of the same asset");
    EXPECT_NE(source.facts[0].colourName(),
              fleetMarkerFacts(source.markerList, start)[0].colourName());
    visible.clear();
    updateFleetMarkerSource(source, visible, asset(u"7"_s, {4, 4}), start);
    EXPECT_EQ(source.markerList.size(), 1);
    expectFresh(start, "the followed asset is let go");
}

namespace {

// What a plan shows, marker by marker. A cluster's point is its assets'
// mean, summed box by box in the tree's order: its last bits may differ
// between plans that group the same assets.
QStringList described(const QList<FleetMarker> &markers)
{
    QStringList lines;
    for (const FleetMarker &marker : markers) {
        QStringList members;
        for (qsizetype place : marker.members.places())
            members.append(marker.list.at(place).id());
        QStringList colours;
        for (const MapColourNameCount &colour : marker.colours)
            colours.append(colour.name + u'x' + QString::number(colour.count));
        lines.append(
            u"%1 [%2] %3 %4,%5 %6,%7 %8"_s.arg(marker.key(), members.join(u' '), colours.join(u' '))
                .arg(marker.position.latitude, 0, 'f', 9)
                .arg(marker.position.longitude, 0, 'f', 9)
                .arg(marker.viewPoint.x(), 0, 'f', 6)
                .arg(marker.viewPoint.y(), 0, 'f', 6)
                .arg(marker.showLabel));
    }
    return lines;
}

} // namespace

// The map keeps its markers while only assets culled outside the view, before
// and after, took newer records: a fresh plan of the newer fleet shows the
// same. Any other change is planned again.
TEST(FleetMarkerPlanTest, APlanHoldsOnlyWhileEveryChangeStaysCulled)
{
    Plan plan(16);
    // More assets than culling starts at: half in view, half far outside.
    for (int i = 0; i < 30; ++i)
        plan.add(QString::number(i), {20.0 + 25 * i, 300}, i % 3 ? u"normal"_s : u"active"_s);
    for (int i = 30; i < 60; ++i)
        plan.add(QString::number(i), {-2000.0 - 25 * i, 300});
    FleetMarkerOptions selected;
    selected.selectedId = u"45"_s;
    const struct
    {
        const char *name;
        int asset;
        QPointF to;
        QString status;
        FleetMarkerOptions options;
        bool holds;
    } cases[] {
        {"an asset outside moves outside", 45, {-5000, -5000}, u"active"_s, {}, true},
        {"an asset outside changes its status", 45, {-2000 - 25 * 45, 300}, u"active"_s, {}, true},
        {"an asset outside moves into view", 45, {400, 200}, u"normal"_s, {}, false},
        {"an asset in view leaves it", 5, {-5000, 300}, u"normal"_s, {}, false},
        {"an asset in view changes its status", 5, {20 + 25 * 5, 300}, u"active"_s, {}, false},
        {"the selected asset moves outside", 45, {-5000, -5000}, u"normal"_s, selected, false},
    };
    const QDateTime now = canvas_test::now();
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        FleetMarkerSource source;
        updateFleetMarkerSource(source, plan.assets, std::nullopt, now);
        const QStringList before = described(
            planFleetMarkers(source.markerList, source.facts, plan.transform, each.options));

        QList<LiveMapAsset> visible = plan.assets;
        const QString id = QString::number(each.asset);
        visible[each.asset] = asset(id, plan.transform.toLatLng(each.to), each.status);
        const std::vector<qsizetype> changed {each.asset};
        const FleetMarkerSourceChange change
            = updateFleetMarkerSource(source, visible, std::nullopt, now, &changed);
        ASSERT_FALSE(change.remade);
        EXPECT_EQ(fleetMarkerPlanHolds(source, change, plan.transform, each.options), each.holds);

        // The source caught up on the one place as a fresh one would.
        const QList<LiveMapAsset> list = fleetMarkerList(visible, std::nullopt);
        const FleetMarkerFactsList facts = fleetMarkerFacts(list, now);
        ASSERT_EQ(source.markerList.size(), list.size());
        for (qsizetype at = 0; at < list.size(); ++at) {
            EXPECT_TRUE(source.markerList[at].sharesDataWith(list[at])) << at;
            EXPECT_EQ(source.facts[at].world, facts[at].world) << at;
            EXPECT_EQ(source.facts[at].colourName(), facts[at].colourName()) << at;
        }
        const QStringList after
            = described(planFleetMarkers(list, facts, plan.transform, each.options));
        if (each.holds)
            EXPECT_EQ(after, before);
        else
            EXPECT_NE(after, before);
    }
}

// Plans that keep the places they read from one fleet change to the next,
// each made in the storage of the one before, show what plans made afresh
// show, as assets enter and leave the view and
// the camera, the zoom and the selection move.
TEST(FleetMarkerPlanTest, KeptViewPlacesPlanAsAFreshPlan)
{
    Plan plan(16);
    for (int i = 0; i < 60; ++i) {
        const QPointF point = i % 2 ? QPointF(20.0 + 12 * i, 300) : QPointF(-2000.0 - 25 * i, 300);
        plan.add(QString::number(i), point, i % 3 ? u"normal"_s : u"active"_s);
    }
    const QDateTime now = canvas_test::now();
    QList<LiveMapAsset> visible = plan.assets;
    MapTransform transform = plan.transform;
    FleetMarkerOptions options;
    FleetMarkerSource source;
    FleetMarkerIndex view;
    std::vector<qsizetype> changed;
    QList<FleetMarker> last;
    const auto move = [&](int asset, QPointF to) {
        visible[asset] = canvas_test::asset(QString::number(asset), plan.transform.toLatLng(to));
        changed.push_back(asset);
    };
    const auto expectFresh = [&](const char *step) {
        SCOPED_TRACE(step);
        std::sort(changed.begin(), changed.end());
        view.sourceChanged(updateFleetMarkerSource(source, visible, std::nullopt, now, &changed));
        changed.clear();
        QList<FleetMarker> keptPlan = planFleetMarkers(source.markerList, source.facts, transform,
                                                       options, &view, std::move(last));
        const QStringList kept = described(keptPlan);
        last = std::move(keptPlan);
        const QList<LiveMapAsset> list = fleetMarkerList(visible, std::nullopt);
        const QStringList fresh
            = described(planFleetMarkers(list, fleetMarkerFacts(list, now), transform, options));
        EXPECT_EQ(kept, fresh);
        EXPECT_FALSE(kept.isEmpty());
    };
    expectFresh("first plan");
    move(5, {-5000, 300});
    expectFresh("an asset leaves the view");
    move(44, {400, 200});
    expectFresh("an asset enters the view");
    move(44, {420, 600});
    move(7, {100, 100});
    move(46, {-100, 900});
    expectFresh("assets move inside and outside the view");
    options.selectedId = u"50"_s;
    expectFresh("an asset outside the view is selected");
    move(50, {-9000, 9000});
    expectFresh("the selected asset moves further out");
    transform = MapTransform({plan.transform.toLatLng({-1500, 300}), 16}, kView);
    expectFresh("the camera moved");
    move(11, {-1500, 300});
    expectFresh("an asset moves into the new view");
    transform = MapTransform({plan.transform.toLatLng({400, 300}), 12}, kView);
    expectFresh("zoomed out to clusters");
    move(13, {402, 301});
    expectFresh("an asset joins a cluster");
}

namespace {

// What the one pass over the records gives for `list` and `transform`: the
// ids of each cluster and the point its marker sits on.
QStringList clusteredOneByOne(const QList<LiveMapAsset> &list, const MapTransform &transform,
                              const FleetMarkerOptions &options)
{
    AssetClusterOptions clusterOptions;
    clusterOptions.clustering = transform.camera().zoom <= kFleetGroupingMaxZoom;
    clusterOptions.selectedAssetId = options.selectedId;
    clusterOptions.viewport = transform.paintArea(kFleetCullingMargin);
    const auto project = [&](const LiveMapAsset &asset) {
        const MapPosition at = *asset.mapPosition();
        return transform.worldToView(WebMercator::project({at.latitude, at.longitude}, 0));
    };
    QStringList lines;
    for (const AssetCluster &cluster : clusterAssets(list, project, clusterOptions)) {
        QStringList ids;
        for (const LiveMapAsset &asset : cluster.assets())
            ids.append(asset.id());
        const QPointF point = ids.size() > 1 ? cluster.centre() : cluster.anchor();
        lines.append(u"[%1] %2,%3"_s.arg(ids.join(u' '))
                         .arg(point.x(), 0, 'f', 6)
                         .arg(point.y(), 0, 'f', 6));
    }
    return lines;
}

QStringList planned(const QList<FleetMarker> &markers)
{
    QStringList lines;
    for (const FleetMarker &marker : markers) {
        QStringList ids;
        for (qsizetype place : marker.members.places())
            ids.append(marker.list.at(place).id());
        lines.append(u"[%1] %2,%3"_s.arg(ids.join(u' '))
                         .arg(marker.viewPoint.x(), 0, 'f', 6)
                         .arg(marker.viewPoint.y(), 0, 'f', 6));
    }
    return lines;
}

} // namespace

// A map dragged and zoomed over a spread fleet, its plans kept from one to
// the next (the list's tree kept, its points moved) while live updates move
// assets in, out and across the view, shows at every step exactly the
// clusters of one pass over the records, down to the marker's point (to
// within rounding). A view across the date line reads the copies of the world
// on both sides.
TEST(FleetMarkerPlanTest, KeptPlansOfADraggedMapMatchOnePassOverTheRecords)
{
    const QDateTime now = canvas_test::now();
    const LatLng brisbane {-27.47, 153.02};
    QList<LiveMapAsset> visible;
    quint32 seed = 7;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    // Half in a dense town, half spread wide, a few by the date line.
    for (int i = 0; i < 2400; ++i) {
        const bool town = i % 2 == 0;
        const double spread = town ? 0.05 : 3;
        LatLng at {brisbane.latitude + (next() - 0.5) * spread,
                   brisbane.longitude + (next() - 0.5) * spread};
        if (i % 100 == 1)
            at = {-17 + next(), i % 200 == 1 ? 179.7 + next() * 0.29 : -179.99 + next() * 0.29};
        visible.append(
            canvas_test::asset(QString::number(i), at, i % 7 == 0 ? u"active"_s : u"normal"_s));
    }
    FleetMarkerSource source;
    FleetMarkerIndex view;
    QList<FleetMarker> last;
    FleetMarkerOptions options;
    options.selectedId = u"1201"_s;
    std::vector<qsizetype> changed;
    const auto expectPlan = [&](const MapTransform &transform) {
        QList<FleetMarker> plan = planFleetMarkers(source.markerList, source.facts, transform,
                                                   options, &view, std::move(last));
        const QStringList shown = planned(plan);
        last = std::move(plan);
        EXPECT_EQ(shown, clusteredOneByOne(source.markerList, transform, options));
        EXPECT_FALSE(shown.isEmpty());
    };
    // The plan after a fleet change, and with `again` one more for the same
    // fleet, as a camera move plans: zoomed in past grouping, the first
    // culls without the tree and the second brings the tree up to date.
    const auto expectOnePass = [&](const MapTransform &transform, const char *step,
                                   bool again = true) {
        SCOPED_TRACE(step);
        std::sort(changed.begin(), changed.end());
        view.sourceChanged(updateFleetMarkerSource(source, visible, std::nullopt, now, &changed));
        changed.clear();
        expectPlan(transform);
        if (again)
            expectPlan(transform);
    };
    const auto move = [&](int asset, const LatLng &to) {
        visible[asset] = canvas_test::asset(QString::number(asset), to);
        changed.push_back(asset);
    };
    for (const double zoom : {7.0, 11.0, 13.0, 15.0}) {
        MapTransform transform({brisbane, zoom}, kView);
        for (int step = 0; step < 6; ++step) {
            const QPointF centre
                = QPointF(kView.width(), kView.height()) / 2 + QPointF(37.0 * step, -23.0 * step);
            transform = MapTransform({transform.toLatLng(centre), zoom}, kView);
            if (step == 2) {
                // Into the view, out of it, and within it.
                move(3, transform.toLatLng({300, 300}));
                move(5, transform.toLatLng({-3000, 300}));
                move(8, transform.toLatLng({310, 305}));
            }
            if (zoom == 15.0 && step == 3) {
                // More than a quarter of the fleet moves at once.
                for (int asset = 9; asset < visible.size(); asset += 3)
                    move(asset, transform.toLatLng({400.0 + asset % 50, 300.0 - asset % 40}));
            }
            if (zoom == 15.0 && step == 5) {
                // Moves the next plan, grouping, catches up with.
                move(4, transform.toLatLng({200, 200}));
                move(6, transform.toLatLng({-4000, 200}));
            }
            expectOnePass(transform, "dragged", step % 3 == 1);
        }
    }
    expectOnePass(MapTransform({{-16.5, 180}, 9}, kView), "across the date line");
    expectOnePass(MapTransform({{-16.5, 179.9}, 12}, kView), "by the date line");
}

// A layer fed one plan after another, each made in the storage of the last
// and each marker's pictures taken over where its look stayed, paints what a
// fresh layer paints for a fresh plan: looks that changed at the same first
// asset (an alert, a new status, a new count, a new name, a new heading) are
// drawn anew.
// The single asset `marker` at `point` as its own pictures paint it,
// label, arrow and dot, on white.
QImage paintedAlone(const FleetMarker &marker, QPointF point, bool flashOn)
{
    MapMarkerSprites sprites;
    QImage image(kView.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    const LiveMapAsset &asset = marker.first();
    sprites.label(mapAssetTitle(asset), Qt::white, marker.boxSize(true).height() / 2)
        .paint(painter, point);
    sprites.arrow(int(std::lround(mapAssetArrowHeading(asset).value_or(0))) % 360)
        .paint(painter, point);
    sprites.dot(mapMarkerColour(marker.colours.first().name, flashOn), marker.highlighted)
        .paint(painter, point);
    return image;
}

TEST(FleetMarkerPlanTest, ALayerFedPlanAfterPlanPaintsAsAFreshOne)
{
    Plan plan(12);
    const struct
    {
        const char *step;
        std::array<const char *, 3> statuses;
        double lastX;
        const char *single;
        const char *reference;
        int heading;
    } steps[] = {
        {"all normal", {"normal", "normal", "normal"}, 308, "normal", "B-1", 90},
        {"one alerts", {"normal", "pre_start_failed", "normal"}, 308, "normal", "B-1", 90},
        {"the same again", {"normal", "pre_start_failed", "normal"}, 308, "normal", "B-1", 90},
        {"another status", {"normal", "active", "normal"}, 308, "normal", "B-1", 90},
        {"one fewer", {"normal", "active", "normal"}, 600, "normal", "B-1", 90},
        {"the single renamed", {"normal", "active", "normal"}, 600, "normal", "B-2", 90},
        {"the single turned", {"normal", "active", "normal"}, 600, "normal", "B-2", 200},
        {"the single alerts", {"normal", "active", "normal"}, 600, "pre_start_failed", "B-2", 200},
        {"the single blinks", {"normal", "active", "normal"}, 600, "immobilised", "B-2", 200},
        {"blinks in another colour", {"normal", "active", "normal"}, 600, "active", "B-2", 200},
        {"stops blinking", {"normal", "active", "normal"}, 600, "service_due", "B-2", 200},
    };
    FleetMarkerOverlay kept;
    FleetMarkerOptions options;
    options.labels = true;
    options.arrows = true;
    const auto painted = [&](const FleetMarkerOverlay &overlay) {
        QImage image(kView.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        overlay.paint(painter, plan.transform);
        return image;
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        plan.assets.clear();
        plan.add(u"a1"_s, {300, 300}, QString::fromLatin1(step.statuses[0]));
        plan.add(u"a2"_s, {304, 302}, QString::fromLatin1(step.statuses[1]));
        plan.add(u"a3"_s, {step.lastX, 298}, QString::fromLatin1(step.statuses[2]));
        plan.assets.append(asset(u"b"_s, plan.transform.toLatLng({500, 400}),
                                 QString::fromLatin1(step.single),
                                 {{u"reference"_s, QString::fromLatin1(step.reference)},
                                  {u"heading"_s, step.heading},
                                  {u"speed"_s, 40}}));
        const QList<LiveMapAsset> list = fleetMarkerList(plan.assets, std::nullopt);
        const FleetMarkerFactsList facts = fleetMarkerFacts(list, canvas_test::now());
        kept.setMarkers(
            planFleetMarkers(list, facts, plan.transform, options, nullptr, kept.takeMarkers()),
            options, true, Qt::white);
        FleetMarkerOverlay fresh;
        fresh.setMarkers(planFleetMarkers(list, facts, plan.transform, options), options, true,
                         Qt::white);
        ASSERT_EQ(keys(kept.markers()), keys(fresh.markers()));
        const FleetMarker *single = kept.markerWithKey(u"asset-b"_s);
        ASSERT_NE(single, nullptr);
        EXPECT_TRUE(single->showLabel && single->showArrow);
        EXPECT_EQ(painted(kept), painted(fresh));
        // Around the single, clear of the cluster, what its own pictures
        // paint, in both phases of the blink.
        const qsizetype index = single - kept.markers().constData();
        const QPointF point = kept.boxAt(index, plan.transform).center();
        const QRect around = QRectF(point - QPointF(80, 50), QSizeF(160, 100)).toAlignedRect();
        const bool blinks = mapColourNameFlashes(single->colours.first().name);
        for (const bool flashOn : {true, false}) {
            SCOPED_TRACE(flashOn);
            kept.setFlashOn(flashOn);
            fresh.setFlashOn(flashOn);
            EXPECT_EQ(painted(kept), painted(fresh));
            EXPECT_EQ(painted(kept).copy(around),
                      paintedAlone(*single, point, flashOn || !blinks).copy(around));
        }
        kept.setFlashOn(true);
    }
}
