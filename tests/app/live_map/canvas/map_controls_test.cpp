/*
 * Checks the floating map controls and the panels they open: zoom targets, the bar's default
 * rectangle, the basemap chips, the legend and the layer messages. Apart from one test that shows
 * a real control bar, these are pure functions that turn a state into rows, chips or a rectangle.
 * A basemap choice passes from one call to the next, since choosing a chip returns a new choice
 * from which the tile style is then read.
 */
#include "app/live_map/canvas/map_basemap_picker.h"
#include "app/live_map/canvas/map_controls.h"
#include "app/live_map/canvas/map_layer_status.h"
#include "app/live_map/canvas/map_legend.h"
#include "tests/app/live_map/canvas/canvas_test_support.h"

#include <gtest/gtest.h>

#include <QLayout>

using namespace Qt::StringLiterals;

TEST(MapControlsTest, ZoomStepsStayWithinOneToNineteen)
{
    // A step is one whole level and is then limited: 18.6 + 1 = 19.6 becomes 19, and 1.4 - 1 = 0.4
    // becomes 1.
    EXPECT_EQ(mapZoomInTarget(18.6), 19);
    EXPECT_EQ(mapZoomInTarget(12.5), 13.5);
    EXPECT_EQ(mapZoomOutTarget(1.4), 1);
    EXPECT_EQ(mapZoomOutTarget(7), 6);
}

TEST(MapControlsTest, DefaultPlaceOfTheFloatingControls)
{
    const QRectF bounds(12, 100, 1376, 700);
    // The top right, clear of the fleet column.
    EXPECT_EQ(mapControlsDefaultRect(bounds, 352), QRectF(1388 - 608, 100, 608, 48));
    // Narrower where the fleet column leaves less room, never under 240.
    const QRectF narrow(12, 100, 700, 700);
    // These bounds end at 712, so a bar starting at 360 is 352 wide. With 600 passed instead, the
    // room left falls below the minimum and the width stops at 240.
    EXPECT_EQ(mapControlsDefaultRect(narrow, 352), QRectF(360, 100, 352, 48));
    EXPECT_EQ(mapControlsDefaultRect(narrow, 600).width(), 240);
    const QRectF tiny(12, 100, 200, 700);
    // Bounds of 200 are narrower than the minimum itself, and then the bar takes their full width
    // rather than stick out.
    EXPECT_EQ(mapControlsDefaultRect(tiny, 352), QRectF(12, 100, 200, 48));
}

// The bar's place depends on nothing that opens: a temporary pin has its
// slot from the start, and finding the location keeps the button's slot.
TEST(MapControlsTest, NoStateMovesAControl)
{
    MapControls controls;
    controls.resize(700, 48);
    controls.show();
    const auto places = [&] {
        // Buttons made for a new state show, and are laid out, a turn later.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Activating the layout applies a pending arrangement at once. Without it the positions
        // read below could still be those of the previous state.
        controls.layout()->activate();
        QHash<QString, QPoint> at;
        for (const QString &key :
             {u"map-layers-toggle"_s, u"map-measure-toggle"_s, u"map-fit-all"_s, u"map-zoom-out"_s})
            at.insert(key, controls.findChild<QWidget *>(key)->pos());
        return at;
    };
    const QHash<QString, QPoint> before = places();
    // The button that removes a temporary place exists from the start and is merely disabled,
    // which is how its slot stays reserved.
    EXPECT_FALSE(controls.findChild<QWidget *>(u"map-remove-place"_s)->isEnabled());
    // The states are set one after another on the same bar, and each is compared with the places
    // before the first change, so a small drift could not add up unnoticed.
    for (const MapControlsState &state :
         {MapControlsState {.temporaryPlace = true}, MapControlsState {.locating = true},
          MapControlsState {.layersPanelOpen = true, .measuring = true}}) {
        controls.setState(state);
        EXPECT_EQ(places(), before);
    }
    controls.setState({.temporaryPlace = true});
    EXPECT_TRUE(controls.findChild<QWidget *>(u"map-remove-place"_s)->isEnabled());
}

TEST(MapControlsTest, BasemapChipsAndChoices)
{
    // Chip keys start with "map-layers-". Taking the sections from the third on turns
    // "map-layers-style-default" into "style-default".
    const auto selected = [](const MapBasemapChoice &choice, bool google) {
        QStringList keys;
        for (const MapBasemapChip &chip : mapBasemapChips(choice, google)) {
            if (chip.selected)
                keys.append(chip.key.section(u'-', 2));
        }
        return keys;
    };
    // There are two providers without Google and three with it, followed by five styles in either
    // case.
    EXPECT_EQ(mapBasemapChips({}, false).size(), 2 + 5);
    EXPECT_EQ(mapBasemapChips({}, true).size(), 3 + 5);
    EXPECT_EQ(selected({}, false), (QStringList {u"provider-mapbox"_s, u"style-default"_s}));
    // The satellite flag wins over a remembered style: the choice still holds dark-v11, yet the
    // satellite chip is the one marked.
    EXPECT_EQ(selected({MapProvider::google, true, u"dark-v11"_s}, true),
              (QStringList {u"provider-google"_s, u"style-satellite"_s}));
    // With Apple chosen and satellite off, no style chip is marked, although a Mapbox style is
    // still remembered.
    EXPECT_EQ(selected({MapProvider::apple, false, u"dark-v11"_s}, false),
              QStringList {u"provider-apple"_s});

    // Picking a named Mapbox style from Apple's satellite view changes three things together: the
    // provider, the satellite flag and the style.
    const MapBasemapChoice topo = mapBasemapChosen({MapProvider::apple, true, std::nullopt},
                                                   u"map-layers-style-outdoors-v12"_s);
    EXPECT_EQ(topo.provider, MapProvider::mapbox);
    EXPECT_FALSE(topo.satellite);
    EXPECT_EQ(topo.mapboxStyle, u"outdoors-v12"_s);
    // An explicit style is used whatever the second argument says. That argument matters once the
    // style is back to the default, where true gives dark-v11. Satellite has its own style.
    EXPECT_EQ(mapboxTileStyle(topo, true), u"outdoors-v12"_s);
    const MapBasemapChoice plain = mapBasemapChosen(topo, u"map-layers-style-default"_s);
    EXPECT_EQ(plain.mapboxStyle, std::nullopt);
    EXPECT_EQ(mapboxTileStyle(plain, true), u"dark-v11"_s);
    EXPECT_EQ(mapboxTileStyle(mapBasemapChosen(plain, u"map-layers-style-satellite"_s), false),
              u"satellite-streets-v12"_s);
}

TEST(MapControlsTest, LegendRowsFollowStatusesAndLayers)
{
    const auto texts = [](const QList<MapLegendRow> &rows) {
        QStringList all;
        for (const MapLegendRow &row : rows)
            all.append(row.text);
        return all;
    };
    // An asset built from an empty object has no position. It adds no status row, so the legend
    // falls back to its single message.
    const LiveMapAsset unplaced = LiveMapAsset::fromJson(u"1"_s, {});
    EXPECT_EQ(texts(mapLegendRows({unplaced}, canvas_test::now(), {.clustering = false}, false)),
              QStringList {u"No positioned assets in this view."_s});
    // The immobilised asset comes first here, while the legend lists Normal first, so the rows do
    // not follow the order of the fleet.
    const QList<LiveMapAsset> fleet {canvas_test::asset(u"2"_s, {1, 1}, u"immobilised"_s),
                                     canvas_test::asset(u"3"_s, {1, 1})};
    EXPECT_EQ(texts(mapLegendRows(fleet, canvas_test::now(),
                                  {.arrows = true, .clustering = true, .geofences = true}, false)),
              (QStringList {u"Normal"_s, u"Immobilised"_s,
                            u"Flashing follows the asset’s reported status."_s,
                            u"Last reported direction"_s, u"Geofence boundary"_s,
                            u"Grouped assets · ring shows status colours"_s}));
    // The last argument leaves out the geofence row even though the layer itself is on.
    EXPECT_FALSE(texts(mapLegendRows(fleet, canvas_test::now(), {.geofences = true}, true))
                     .contains(u"Geofence boundary"_s));
}

TEST(MapControlsTest, LayerStatusMessages)
{
    struct Case
    {
        MapLayerStatusInputs inputs;
        QString message;
        bool usable;
        bool loading;
    };
    const QDate day(2026, 3, 2);
    // Where several reasons apply, one message wins. The check for available layers hides a load
    // error, and the search view's message hides that check. No items makes the sites layer
    // unusable when it is not capable, while deliveries with none for the day remain usable. A
    // layer that is switched on but not yet loaded has no message and counts as loading.
    const Case cases[] = {
        {{.layer = u"sites"_s, .outsideClientFleet = true},
         u"Open a client’s fleet to use this layer."_s,
         false,
         false},
        {{.layer = u"geofences"_s, .clientLayersSupported = true, .loaded = true, .itemCount = 1},
         u"1 geofences"_s,
         true,
         false},
        {{.layer = u"geofences"_s, .clientLayersSupported = true, .loaded = true, .itemCount = 4},
         u"4 geofences"_s,
         true,
         false},
        {{.layer = u"sites"_s,
          .capable = true,
          .clientLayersSupported = true,
          .loaded = true,
          .itemCount = 1},
         u"1 customer sites"_s,
         true,
         false},
        {{.layer = u"sites"_s, .capable = false, .clientLayersSupported = true, .loaded = true},
         u"No located customer sites in this scope."_s,
         false,
         false},
        {{.layer = u"sites"_s, .capable = true, .clientLayersSupported = true, .switchedOn = true},
         QString(),
         true,
         true},
        {{.layer = u"deliveries"_s,
          .capable = true,
          .clientLayersSupported = true,
          .loaded = true,
          .itemCount = 1,
          .deliveriesDate = day},
         u"1 delivery routes · 2026-03-02"_s,
         true,
         false},
        {{.layer = u"deliveries"_s,
          .capable = true,
          .clientLayersSupported = true,
          .loaded = true,
          .deliveriesDate = day},
         u"No delivery routes for 2026-03-02 in this scope."_s,
         true,
         false},
        {{.layer = u"geofences"_s,
          .clientLayersSupported = true,
          .controllerBusy = true,
          .switchedOn = true,
          .error = u"Could not load geofences."_s,
          .toolsLoadingContext = true},
         u"Checking available layers…"_s,
         false,
         false},
        {{.layer = u"geofences"_s,
          .clientLayersSupported = true,
          .searchClientShown = true,
          .toolsLoadingContext = true},
         u"Client layers are unavailable in this search view."_s,
         true,
         false},
    };
    for (const Case &c : cases) {
        const MapLayerStatus status = mapLayerStatus(c.inputs);
        // A missing message is compared as an empty string, which lets the table write QString()
        // for no message.
        EXPECT_EQ(status.message.value_or(QString()), c.message) << c.message.toStdString();
        EXPECT_EQ(status.available, c.usable) << c.message.toStdString();
        // A layer that cannot be used says why with its message.
        EXPECT_EQ(status.unavailableMessage, c.usable ? std::nullopt : status.message)
            << c.message.toStdString();
        EXPECT_EQ(status.loading, c.loading) << c.message.toStdString();
        // The error is passed on unchanged even when the message speaks of something else, so the
        // two have to be read separately.
        EXPECT_EQ(status.error, c.inputs.error);
    }
}
