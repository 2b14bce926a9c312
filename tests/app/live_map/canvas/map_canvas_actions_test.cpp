/*
 * Checks the decisions behind taps, tooltips, the context menu and drawn geofences as plain
 * functions from input to result. A tap is judged from the canvas mode, then from the marker, zoom
 * and selection, and comes back as an action whose kind says which of its other fields matter. The
 * distance tests build on each other: the radius comes from the ellipsoidal distance, or from the
 * great-circle one where that gives nothing, and is then rounded and limited.
 */
#include "app/live_map/canvas/map_canvas_actions.h"
#include "tests/app/live_map/canvas/canvas_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using canvas_test::asset;
using Kind = MapTapAction::Kind;

namespace {

FleetMarker markerOf(const QList<LiveMapAsset> &assets)
{
    // The position is overwritten with a fixed point, so the measuring checks below do not depend
    // on where a cluster's middle is worked out to be.
    FleetMarker marker = FleetMarker::of(assets);
    marker.position = {-27, 153};
    return marker;
}

} // namespace

TEST(MapCanvasActionsTest, MapTapsFollowTheModeOrder)
{
    struct Case
    {
        MapCanvasMode mode;
        Kind kind;
    };
    // Several modes may be on at once, and the first in the order wins: circle picking, then
    // measuring, then drawing. Selection mode alone leaves a tap on the bare map without effect.
    const Case cases[] = {
        {{}, Kind::none},
        {{.selectionMode = true}, Kind::none},
        {{.circlePicking = true, .measuring = true, .geofenceDrawing = true}, Kind::circlePoint},
        {{.measuring = true, .geofenceDrawing = true}, Kind::measurePoint},
        {{.geofenceDrawing = true}, Kind::drawPoint},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mapTapAction(c.mode, {10, 190}).kind, c.kind);
    // The tapped longitude is brought into range before it is stored: 190 - 360 = -170.
    EXPECT_EQ(mapTapAction({.measuring = true}, {10, 190}).point, (LatLng {10, -170}));
}

TEST(MapCanvasActionsTest, MarkerTapsSelectToggleFitOrListTheCluster)
{
    const LiveMapAsset a = asset(u"1"_s, {-27.0, 153.0});
    const LiveMapAsset b = asset(u"2"_s, {-27.1, 153.1});
    const LiveMapAsset sameSpot = asset(u"3"_s, {-27.0, 153.0});

    EXPECT_EQ(markerTapAction({}, markerOf({a}), 10, {}).kind, Kind::select);
    // A marker's own point, not the tapped pixel, while measuring or picking.
    const MapTapAction measured = markerTapAction({.measuring = true}, markerOf({a, b}), 10, {});
    EXPECT_EQ(measured.kind, Kind::measurePoint);
    EXPECT_EQ(measured.point, (LatLng {-27, 153}));
    EXPECT_EQ(markerTapAction({.circlePicking = true}, markerOf({a}), 10, {}).kind,
              Kind::circlePoint);

    // Below zoom 14 a cluster with separate positions is fitted to the view, and from 14 on its
    // assets are listed. Assets at one spot are listed even at zoom 5, since zooming in could not
    // part them.
    const MapTapAction fit = markerTapAction({}, markerOf({a, b}), 13.9, {});
    EXPECT_EQ(fit.kind, Kind::fitCluster);
    EXPECT_EQ(fit.points.size(), 2);
    EXPECT_EQ(markerTapAction({}, markerOf({a, b}), 14, {}).kind, Kind::showClusterAssets);
    const MapTapAction spot = markerTapAction({}, markerOf({a, sameSpot}), 5, {});
    EXPECT_EQ(spot.kind, Kind::showClusterAssets);
    EXPECT_EQ(spot.assetIds, (QStringList {u"1"_s, u"3"_s}));

    const MapCanvasMode selecting {.selectionMode = true};
    // A tap removes when the whole cluster is already selected. With one of its two assets
    // selected it adds, so a mixed cluster first becomes fully selected.
    EXPECT_TRUE(markerTapAction(selecting, markerOf({a, b}), 10, {u"1"_s, u"2"_s}).remove);
    const MapTapAction mixed = markerTapAction(selecting, markerOf({a, b}), 10, {u"1"_s});
    EXPECT_EQ(mixed.kind, Kind::toggleSelection);
    EXPECT_FALSE(mixed.remove);
}

TEST(MapCanvasActionsTest, TooltipsAreThePartsJoinedInOrder)
{
    // The speed is rounded for display, 41.6 to 42.
    const LiveMapAsset moving = asset(u"1"_s, {1, 1}, u"active"_s, {{u"speed"_s, 41.6}});
    EXPECT_EQ(mapAssetMarkerTooltip(moving, canvas_test::now(), std::nullopt, u"2 min ago"_s),
              u"REF-1 · Ignition trip · 42 km/h\nUpdated 2 min ago"_s);
    // Markup characters in the name come through unchanged, so the tooltip text is plain text at
    // this stage.
    EXPECT_EQ(
        mapAssetMarkerTooltip(moving, canvas_test::now(), u"Acme <b>Hire</b>"_s, std::nullopt),
        u"REF-1 · Ignition trip · 42 km/h\nAcme <b>Hire</b>"_s);
    // A speed of zero adds no part, and an empty name adds no line of its own.
    const LiveMapAsset still = asset(u"2"_s, {1, 1}, u"normal"_s, {{u"speed"_s, 0}});
    EXPECT_EQ(mapAssetMarkerTooltip(still, canvas_test::now(), u""_s, std::nullopt),
              u"REF-2 · Normal"_s);

    // Five normal assets are put in front of five without comms, then one immobilised and one
    // unknown follow. The heading counts all 12, but the second line names three statuses, so the
    // unknown asset appears in the total alone.
    QList<LiveMapAsset> cluster;
    for (int i = 0; i < 5; ++i)
        cluster.append(asset(u"y%1"_s.arg(i), {1, 1}, u"no_comms_24_hours"_s));
    for (int i = 0; i < 5; ++i)
        cluster.prepend(asset(u"n%1"_s.arg(i), {1, 1}));
    cluster.append(asset(u"r"_s, {1, 1}, u"immobilised"_s));
    cluster.append(asset(u"u"_s, {1, 1}, u"unknown"_s));
    EXPECT_EQ(mapClusterTooltip(cluster, canvas_test::now()),
              u"12 grouped assets\n5 Normal · 5 No comms (>1 day) · 1 Immobilised"_s);
}

TEST(MapCanvasActionsTest, ContextMenuAndCoordinates)
{
    // 513.0234 wraps to 153.0234, and both numbers are padded to six decimals.
    EXPECT_EQ(mapCoordinatesText({-27.4698, 513.0234}), u"-27.469800, 153.023400"_s);
    // Both ends of the range give -180, so the date line has a single spelling.
    EXPECT_EQ(mapNormalLongitude(180), -180);
    EXPECT_EQ(mapNormalLongitude(-180), -180);
    const auto values = [](const QList<MapContextMenuItem> &items) {
        QStringList all;
        for (const MapContextMenuItem &item : items)
            all.append(item.value);
        return all;
    };
    // The first entry carries no value to act on and is disabled, as checked below. Being allowed
    // to manage adds the geofence entry at the end.
    EXPECT_EQ(values(mapContextMenuItems({1, 2}, false)),
              (QStringList {QString(), u"copy"_s, u"directions"_s, u"street"_s}));
    const QList<MapContextMenuItem> managing = mapContextMenuItems({1, 2}, true);
    EXPECT_EQ(managing.last().text, u"Create geofence here"_s);
    EXPECT_FALSE(managing.first().enabled);
}

TEST(MapCanvasActionsTest, DrawnGeofenceRadius)
{
    // Vincenty's test line (Flinders Peak to Buninyong): 54,972.271 m.
    const LatLng flinders {-37.95103341666667, 144.42486788888888};
    const LatLng buninyong {-37.65282113888889, 143.92649552777777};
    EXPECT_NEAR(*mapEllipsoidalDistance(flinders, buninyong), 54972.271, 0.01);
    EXPECT_EQ(mapDrawnGeofenceRadius(flinders, buninyong), 54972);
    // At the equator 5.4 degrees of longitude is about 601 km, over the upper limit.
    EXPECT_EQ(mapDrawnGeofenceRadius({0, 0}, {0, 5.4}), 500000) << "600 km is kept to 500 km";
    // Two equal points give the lower limit of 1 m, so a drawn geofence never has a radius of
    // zero.
    EXPECT_EQ(mapDrawnGeofenceRadius({10, 10}, {10, 10}), 1);
    // Nearly antipodal points, where the iteration does not settle, take the
    // great-circle distance instead of nothing.
    const LatLng from {0, 0};
    const LatLng to {0.5, 179.7};
    EXPECT_FALSE(mapEllipsoidalDistance(from, to).has_value());
    EXPECT_GT(mapGreatCircleDistance(from, to), 19e6);
    // The fallback distance is over 19,000 km and passes through the same limit as any other.
    EXPECT_EQ(mapDrawnGeofenceRadius(from, to), 500000);
}
