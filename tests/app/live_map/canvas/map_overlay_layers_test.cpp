/*
 * Feeds hand-built inputs to MapOverlayLayers and checks which markers, lines, circles and
 * tooltips come out. State enters through setInputs and is read back through the layers, the
 * drawn() flags and lookups by string id. Two of the tests edit the same inputs and set them again
 * on the same object, so they also check that old content goes away.
 */
#include "app/live_map/canvas/map_overlay_layers.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Reads points() alone: the place pin sits in its own place() layer and never appears in this
// list.
QStringList ids(const MapOverlayLayers &layers)
{
    QStringList all;
    for (const MapMarker &marker : layers.points().markers())
        all.append(marker.id);
    return all;
}

} // namespace

TEST(MapOverlayLayersTest, LayersPresentForTheirInputs)
{
    MapOverlayLayers layers;
    MapOverlayInputs inputs;
    inputs.place = MapPlacePin {u"Depot"_s, {-27, 153}};
    layers.setInputs(inputs);
    ASSERT_EQ(layers.place().markers().size(), 1);
    EXPECT_EQ(layers.place().markers().first().id, u"place"_s);
    EXPECT_EQ(layers.tooltipFor(u"place"_s), u"Depot"_s);
    EXPECT_FALSE(layers.drawn().points || layers.drawn().circles || layers.drawn().routes
                 || layers.drawn().trail);
    // The pin lies under the geofence circles, which lie under the routes.
    const QList<const MapOverlay *> order = layers.overlays();
    ASSERT_EQ(order.size(), 5);
    EXPECT_EQ(order.at(1), static_cast<const MapOverlay *>(&layers.place()));

    // Comparing the whole id list below also fails if an extra point marker is present, not just
    // if own-location is absent.
    inputs.place.reset();
    inputs.ownLocation = LatLng {-27, 153};
    layers.setInputs(inputs);
    EXPECT_EQ(ids(layers), QStringList {u"own-location"_s});
    EXPECT_EQ(layers.tooltipFor(u"own-location"_s), u"Your location"_s);
}

TEST(MapOverlayLayersTest, DeliveriesSkipShortRoutesAndStopsWithoutAPoint)
{
    MapOverlayLayers layers;
    MapOverlayInputs inputs;
    inputs.deliveriesOn = true;
    MapOverlayDeliveryGroup group;
    group.label = u"Run A"_s;
    group.colour = Qt::red;
    group.route = {{-27, 153}};
    // Of these three stops the first alone becomes a marker: the second lies at 0, 0 and the third
    // has text as its latitude.
    group.stops = {QJsonObject {{u"lat"_s, -27.1},
                                {u"lng"_s, 153.1},
                                {u"seq"_s, 2},
                                {u"label"_s, u"<i>Yard</i>"_s},
                                {u"eta"_s, u"10:30"_s}},
                   QJsonObject {{u"lat"_s, 0}, {u"lng"_s, 0}, {u"seq"_s, 3}},
                   QJsonObject {{u"lat"_s, u"x"_s}, {u"lng"_s, 153}}};
    inputs.deliveries = {group};
    layers.setInputs(inputs);
    EXPECT_FALSE(layers.drawn().routes) << "a one-point route draws no line";
    EXPECT_EQ(ids(layers), QStringList {u"stop:0:0"_s});
    // The tags in the label come through as literal characters, neither stripped nor escaped.
    EXPECT_EQ(layers.tooltipFor(u"stop:0:0"_s), u"Run A\n<i>Yard</i> · 10:30"_s);
    EXPECT_EQ(layers.fitPointFor(u"stop:0:0"_s), (LatLng {-27.1, 153.1}));
}

TEST(MapOverlayLayersTest, HiddenOverlaysKeepTheTrailAndAnOffWindowDropsIt)
{
    MapOverlayLayers layers;
    MapOverlayInputs inputs;
    inputs.geofencesOn = true;
    // The radius of 120.4 shows as 120 m in the tooltip, in whole metres.
    inputs.geofences = {{u"9"_s, u"Yard"_s, {-27, 153}, 120.4}};
    inputs.recentWindowMinutes = 15;
    inputs.trail = {{{-27, 153}, {-27.01, 153.01}}};
    layers.setInputs(inputs);
    EXPECT_TRUE(layers.drawn().circles);
    EXPECT_EQ(layers.tooltipFor(u"geofence:0"_s), u"Yard · 120 m"_s);
    EXPECT_TRUE(layers.drawn().trail);

    inputs.hidden = true;
    layers.setInputs(inputs);
    EXPECT_FALSE(layers.drawn().circles || layers.drawn().points);
    EXPECT_TRUE(layers.drawn().trail);
    // The trail points are still in the inputs here, so the window of 0 alone removes the trail.
    inputs.recentWindowMinutes = 0;
    layers.setInputs(inputs);
    EXPECT_FALSE(layers.drawn().trail);
    // With the window on again, the empty trail is the one reason left for drawing none.
    inputs.recentWindowMinutes = 15;
    inputs.trail.clear();
    layers.setInputs(inputs);
    EXPECT_FALSE(layers.drawn().trail);
}
