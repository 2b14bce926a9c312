#include "app/live_map/view/map_asset_selection.h"
#include "app/live_map/view/map_camera_fit.h"
#include "tests/app/live_map/view/view_test_support.h"
#include "toolkit/map/map_transform.h"

#include <gtest/gtest.h>

using view_test::asset;

namespace {

const QSizeF kView(1000, 600);
// A sidebar on the left and a header on top.
const QMarginsF kPadding(412, 80, 12, 12);

QRectF paddedArea()
{
    return QRectF(QPointF(), kView).marginsRemoved(kPadding);
}

LiveMapAsset assetAt(const char *id, double latitude, double longitude)
{
    return LiveMapAsset::fromJson(
        QString::fromLatin1(id),
        QJsonObject {{QStringLiteral("location"),
                      QJsonObject {{QStringLiteral("latitude"), latitude},
                                   {QStringLiteral("longitude"), longitude}}}});
}

} // namespace

TEST(MapCameraFitTest, FitsPointsInsideTheRoomThePanelsLeave)
{
    const MapCameraFit fit(kView, kPadding);
    const LatLng depot {-33.86, 151.21};
    const MapCamera single = *fit.fitPoints({depot}, 13.5);
    EXPECT_DOUBLE_EQ(single.zoom, 13.5);
    const QPointF shown = MapTransform(single, kView).toView(depot);
    EXPECT_NEAR(shown.x(), paddedArea().center().x(), 0.5);
    EXPECT_NEAR(shown.y(), paddedArea().center().y(), 0.5);

    const QList<LatLng> spread {{-33.9, 151.0}, {-33.5, 151.4}, {-34.1, 150.8}};
    const MapCamera wide = *fit.fitPoints(spread);
    EXPECT_LT(wide.zoom, 16);
    for (const LatLng &point : spread)
        EXPECT_TRUE(
            paddedArea().adjusted(-1, -1, 1, 1).contains(MapTransform(wide, kView).toView(point)));

    EXPECT_FALSE(fit.fitPoints({}).has_value());
}

TEST(MapCameraFitTest, FitAllCentreAndRestoreKeepTheirZoomLimits)
{
    const MapCameraFit fit(kView, kPadding);
    EXPECT_FALSE(fit.fitAll({asset("1"), asset("2")}).has_value());
    const MapCamera one = *fit.fitAll({asset("1"), assetAt("2", -33.86, 151.21)});
    EXPECT_DOUBLE_EQ(one.zoom, 16);
    // Two points half the world apart still fit at the lowest zoom allowed.
    const MapCamera world = *fit.fitAll({assetAt("1", 60, -170), assetAt("2", -60, 10)});
    EXPECT_GE(world.zoom, 1);

    const std::pair<double, double> zooms[] = {{25, 19}, {0.25, 1}, {12.75, 12.75}};
    for (const auto &[asked, used] : zooms)
        EXPECT_DOUBLE_EQ(fit.centre(LatLng {1, 2}, asked)->zoom, used) << asked;
    EXPECT_FALSE(fit.centre(std::nullopt, 10).has_value());

    MapViewPreferences::Fields fields;
    fields.centerLat = 1;
    fields.centerLng = 2;
    fields.zoom = 0.5;
    EXPECT_EQ(MapCameraFit::restoreCamera(MapViewPreferences(fields)), (MapCamera {{1, 2}, 1}));
    EXPECT_FALSE(MapCameraFit::restoreCamera(MapViewPreferences()).has_value());
}

TEST(MapAssetSelectionTest, SelectingDropsTheFiltersThatWouldHideTheAsset)
{
    MapFleetScopeInputs inputs;
    inputs.fleet = {asset("1", R"({"site_id":8,"client_id":3})"),
                    asset("2", R"({"client_id":3,"categories":[5]})")};
    inputs.selectedClientId = QStringLiteral("3");
    const MapFleetScope scope(inputs);
    const MapTreeScope tree {true, QStringLiteral("client:3/customer:none/site:8"),
                             QStringLiteral("Site 8"), scope.treeContext()};
    MapFleetFilters filters;
    filters.categoryFilterKey = QStringLiteral("category:5");

    const MapAssetSelectionChange outside
        = MapAssetSelection::select(scope, filters, tree, scope.assets().at(1), true, std::nullopt);
    EXPECT_TRUE(outside.captureFleetOrigin);
    EXPECT_FALSE(outside.clearFleetOrigin);
    EXPECT_TRUE(outside.clearTreeNode);
    EXPECT_FALSE(outside.clearCategoryFilter);
    EXPECT_TRUE(outside.clearSightings);

    filters.categoryFilterKey.reset();
    const MapAssetSelectionChange inside = MapAssetSelection::select(
        scope, filters, tree, scope.assets().at(0), false, QStringLiteral("1"));
    EXPECT_FALSE(inside.clearTreeNode || inside.clearFleetOrigin || inside.clearSightings);
    filters.categoryFilterKey = QStringLiteral("category:5");
    EXPECT_TRUE(
        MapAssetSelection::select(scope, filters, {}, scope.assets().at(0), false, std::nullopt)
            .clearCategoryFilter);
}

TEST(MapAssetSelectionTest, TheCameraFollowsTheFollowedAssetFirst)
{
    const struct
    {
        const char *name;
        std::optional<QString> followed;
        bool followedExists;
        std::optional<QString> selected;
        std::optional<MapSelectionCentre> centre;
    } cases[] = {
        {"following another", QStringLiteral("7"), true, QStringLiteral("1"),
         MapSelectionCentre {QStringLiteral("7"), 9, false}},
        {"followed gone", QStringLiteral("7"), false, QStringLiteral("1"),
         MapSelectionCentre {QStringLiteral("1"), 9, true}},
        {"not following", std::nullopt, false, QStringLiteral("1"),
         MapSelectionCentre {QStringLiteral("1"), 16, true}},
        {"nothing", std::nullopt, false, std::nullopt, std::nullopt},
    };
    for (const auto &testCase : cases) {
        const std::optional<MapSelectionCentre> centre
            = MapAssetSelection::centreTarget(testCase.followed, testCase.followedExists,
                                              testCase.selected, testCase.selected.has_value(), 9);
        ASSERT_EQ(centre.has_value(), testCase.centre.has_value()) << testCase.name;
        if (!centre)
            continue;
        EXPECT_EQ(centre->assetId, testCase.centre->assetId) << testCase.name;
        EXPECT_DOUBLE_EQ(centre->zoom, testCase.centre->zoom) << testCase.name;
        EXPECT_EQ(centre->useReceiverFix, testCase.centre->useReceiverFix) << testCase.name;
    }
}

TEST(MapAssetSelectionTest, TheWayBackKeepsTheFleetAsTheUserLeftIt)
{
    MapFleetOriginInput input;
    EXPECT_FALSE(MapAssetSelection::captureFleetOrigin(input).has_value());

    input.fleetShown = true;
    input.accountNamespace = QStringLiteral("https://fleet.example|7");
    input.selectedClientId = QStringLiteral("3");
    input.view.state.search = QStringLiteral("ute\t4");
    input.view.state.statuses = {QStringLiteral("active")};
    input.view.state.favouritesOnly = true;
    input.view.camera = MapCamera {{1, 2}, 8};
    input.followedId = QStringLiteral("5");
    input.followGeneration = 4;
    // The base view of the favourites would otherwise hide the state.
    input.view.allClientFavourites = true;
    input.view.favouritesBaseView = MapViewPreferences(QStringLiteral("4"));
    const std::optional<MapFleetOrigin> origin = MapAssetSelection::captureFleetOrigin(input, true);
    ASSERT_TRUE(origin.has_value());
    const MapViewPreferences::Fields &view = origin->view.fields();
    EXPECT_EQ(view.clientId, QStringLiteral("3"));
    EXPECT_EQ(view.search, QStringLiteral("ute 4"));
    EXPECT_EQ(view.statuses, QStringList {"active"});
    EXPECT_TRUE(view.favouritesOnly);
    EXPECT_TRUE(origin->restoreFilters);
    EXPECT_EQ(origin->camera, (MapCamera {{1, 2}, 8}));
    EXPECT_EQ(origin->followedToRestore(4, QStringLiteral("6")), QStringLiteral("5"));
    EXPECT_EQ(origin->followedToRestore(5, QStringLiteral("6")), QStringLiteral("6"));
    EXPECT_EQ(MapAssetSelection::originCamera(*origin, true, true, false), origin->camera);
    EXPECT_FALSE(MapAssetSelection::originCamera(*origin, true, true, true).has_value());
    EXPECT_FALSE(MapAssetSelection::originCamera(*origin, false, true, false).has_value());
}

TEST(MapAssetSelectionTest, TheTabsOwnAssetIsSelectedOnceWhenItCanBe)
{
    EXPECT_TRUE(MapAssetSelection::selectsFocusedAsset(true, false, true, false, false, true));
    const bool blocked[][6] = {
        {false, false, true, false, false, true}, {true, true, true, false, false, true},
        {true, false, false, false, false, true}, {true, false, true, true, false, true},
        {true, false, true, false, true, true},   {true, false, true, false, false, false},
    };
    for (const auto &c : blocked)
        EXPECT_FALSE(MapAssetSelection::selectsFocusedAsset(c[0], c[1], c[2], c[3], c[4], c[5]));
}
