#include "app/fleet_panel/map_fleet_scope.h"
#include "tests/app/live_map/view/view_test_support.h"

#include <gtest/gtest.h>

using view_test::asset;
using view_test::idsOf;
using view_test::parse;

namespace {

LiveMapBootstrap bootstrapOf(bool superuser, QList<LiveMapClient> clients)
{
    LiveMapBootstrap bootstrap;
    bootstrap.mapboxToken = QStringLiteral("pk.test");
    bootstrap.csrfToken = QStringLiteral("csrf");
    bootstrap.superuser = superuser;
    bootstrap.clients = std::move(clients);
    return bootstrap;
}

MapFleetScopeInputs plainFleet(QList<LiveMapAsset> fleet)
{
    MapFleetScopeInputs inputs;
    inputs.fleet = std::move(fleet);
    inputs.bootstrap = bootstrapOf(false, {});
    inputs.accountNamespace = QStringLiteral("https://fleet.example|7");
    return inputs;
}

const QJsonObject kMetadata = parse(R"({
    "clients": {"4": {"name": "Four"}},
    "customers": {"5": {"name": "Harbour Co", "client_id": 3},
                  "6": {"name": "Text Co", "client_id": " 12 "},
                  "9": {"name": "Bad Co", "client_id": "012"}},
    "sites": {"8": {"name": "Depot", "customer_id": 5},
              "10": {"customer_id": 6}}})");

} // namespace

TEST(MapFleetScopeTest, NamesAnAssetsClientSiteCustomerAndCategories)
{
    MapFleetScopeInputs inputs = plainFleet({});
    inputs.bootstrap = bootstrapOf(true, {{QStringLiteral("3"), QStringLiteral("Three")}});
    inputs.toolsMetadata = kMetadata;
    inputs.catalog.insert(QStringLiteral("2"), QStringLiteral("Tippers"));
    const MapFleetScope scope(inputs);

    const struct
    {
        const char *json;
        QString client;
        QString site;
        QString customer;
        QString categories;
    } cases[] = {
        {R"({"client_name":"  "})", QStringLiteral("No client"), {}, {}, {}},
        {R"({"client_id":77})", QStringLiteral("Client #77"), {}, {}, {}},
        {R"({"client_id":4,"client_name":"Own"})", QStringLiteral("Own"), {}, {}, {}},
        {R"({"client_id":4})", QStringLiteral("Four"), {}, {}, {}},
        {R"({"site_id":8,"site_name":"Old yard"})",
         QStringLiteral("Three"),
         QStringLiteral("Depot"),
         QStringLiteral("Harbour Co"),
         {}},
        // A site entry without a name leaves the asset's own.
        {R"({"site_id":10,"site_name":"Yard"})",
         QStringLiteral("Client #12"),
         QStringLiteral("Yard"),
         QStringLiteral("Text Co"),
         {}},
        {R"({"customer_id":9,"customer_name":"Given"})",
         QStringLiteral("No client"),
         {},
         QStringLiteral("Given"),
         {}},
        {R"({"categories":[3,{"name":"Cranes"},2,{"id":4}]})",
         QStringLiteral("No client"),
         {},
         {},
         QStringLiteral("Category #3, Cranes, Tippers")},
        {R"({"category_name":" Utes ","categories":[3]})",
         QStringLiteral("No client"),
         {},
         {},
         QStringLiteral("Utes")},
    };
    for (const auto &testCase : cases) {
        const LiveMapAsset named = asset("1", testCase.json);
        EXPECT_EQ(scope.assetClientName(named), testCase.client) << testCase.json;
        EXPECT_EQ(scope.siteName(named), testCase.site) << testCase.json;
        EXPECT_EQ(scope.assetCustomerName(named), testCase.customer) << testCase.json;
        EXPECT_EQ(scope.assetCategoryNames(named), testCase.categories) << testCase.json;
    }
}

TEST(MapFleetScopeTest, CandidatesPassEveryFilterInTheChosenOrder)
{
    MapFleetScopeInputs inputs = plainFleet({
        asset("1", R"({"name":"Bravo","reference":"R3","site_id":8})"),
        asset("2", R"({"name":"alpha","reference":"R1","site_name":"Zulu"})"),
        asset("3", R"({"name":"Charlie","reference":"R2","site_name":"Alpha yard"})"),
        asset("4", R"({"name":"Delta","reference":"R4"})"),
    });
    inputs.toolsMetadata = kMetadata;
    const MapFleetScope scope(inputs);

    MapFleetFilters filters;
    filters.assetSort = MapAssetSort::name;
    EXPECT_EQ(idsOf(scope.filteredCandidates(filters)), (QStringList {"2", "1", "3", "4"}));

    filters.assetSort = MapAssetSort::site;
    EXPECT_EQ(idsOf(scope.filteredCandidates(filters)), (QStringList {"4", "3", "1", "2"}));

    filters.fleetTable = true;
    filters.fleetSort = QStringLiteral("reference");
    filters.fleetSortAscending = false;
    EXPECT_EQ(idsOf(scope.filteredCandidates(filters)), (QStringList {"4", "1", "3", "2"}));

    // The search reads the names the screen shows: "Depot" comes from the
    // metadata, not from the asset.
    filters.search = QStringLiteral("depot");
    EXPECT_EQ(idsOf(scope.filteredCandidates(filters)), QStringList {"1"});
    filters.search.clear();

    filters.clusterAssetIds = QSet<QString> {"1", "2", "3"};
    filters.bucketAssetIds = QSet<QString> {"2", "3", "4"};
    EXPECT_EQ(idsOf(scope.filteredCandidates(filters)), (QStringList {"3", "2"}));
    filters.selectedOnly = true;
    filters.selectedAssetIds = {QStringLiteral("2")};
    EXPECT_EQ(idsOf(scope.filteredCandidates(filters)), QStringList {"2"});

    // With watchlist rules, an asset without readings is no candidate.
    MapFleetFilters watched;
    watched.watchlistRules
        = {MapWatchlistRule(MapWatchlistField::speed, MapWatchlistOperator::gt, QJsonValue(10))};
    EXPECT_TRUE(scope.filteredCandidates(watched).isEmpty());
}

TEST(MapFleetScopeTest, FavouritesOnlyNarrowsToTheScopeOrSpansTheAccount)
{
    MapFleetScopeInputs inputs = plainFleet({asset("1"), asset("2"), asset("3")});
    inputs.favouritesOnly = true;
    MapFleetFilters filters;
    filters.scopeFavouriteIds = {QStringLiteral("2")};
    const MapFleetScope oneClient(inputs);
    EXPECT_EQ(oneClient.source(), MapFleetSource::normal);
    EXPECT_EQ(idsOf(oneClient.filteredCandidates(filters)), QStringList {"2"});

    inputs.bootstrap = bootstrapOf(false,
                                   {{QStringLiteral("3"), QStringLiteral("Three")},
                                    {QStringLiteral("4"), QStringLiteral("Four")}});
    inputs.favourites = {
        {MapFavouriteRef(QStringLiteral("9"), QStringLiteral("4")), asset("9"), QStringLiteral("4"),
         QStringLiteral(" ")},
        {MapFavouriteRef(QStringLiteral("8"), QStringLiteral("3")), asset("8"), QStringLiteral("3"),
         QStringLiteral("Three")},
    };
    const MapFleetScope account(inputs);
    EXPECT_EQ(account.source(), MapFleetSource::favouritesAcrossClients);
    EXPECT_EQ(idsOf(account.filteredCandidates(filters)), (QStringList {"8", "9"}));
    EXPECT_EQ(account.assetClientName(*account.assetById(QStringLiteral("9"))),
              QStringLiteral("Client #4"));
    EXPECT_EQ(account.assetClient(*account.assetById(QStringLiteral("8"))), QStringLiteral("3"));
    EXPECT_EQ(account.mapScopeLabel(std::nullopt, 0), QStringLiteral("Favourites · All clients"));
    EXPECT_TRUE(account.treeContext().endsWith(u"|true|false|null"));

    // A tab for one asset never shows the account's favourites.
    inputs.focusedAsset = MapFavouriteRef(QStringLiteral("1"), QStringLiteral("3"));
    EXPECT_EQ(MapFleetScope(inputs).source(), MapFleetSource::focusedAsset);
}

TEST(MapFleetScopeTest, ATreeScopeHoldsOnlyInTheContextItWasChosenIn)
{
    MapFleetScopeInputs inputs = plainFleet({
        asset("1", R"({"site_id":8})"),
        asset("2", R"({"site_id":8})"),
        asset("3", R"({})"),
    });
    inputs.toolsMetadata = kMetadata;
    inputs.selectedClientId = QStringLiteral("3");
    const MapFleetScope scope(inputs);
    const MapFleetTree tree = scope.treeFor(scope.assets());
    const MapFleetTreeNode *depot = tree.nodeForKey(QStringLiteral("client:3/customer:5/site:8"));
    ASSERT_NE(depot, nullptr);

    const MapTreeScopeChange chosen
        = scope.treeScopeChange(depot, {true}, QStringLiteral("3"), QStringLiteral("1"));
    EXPECT_FALSE(chosen.cleared);
    EXPECT_TRUE(chosen.dropSelection);
    EXPECT_FALSE(chosen.stopFollowing);
    EXPECT_EQ(idsOf(scope.visible({}, chosen.scope)), (QStringList {"1", "2"}));
    EXPECT_EQ(scope.treeScopeChange(depot, chosen.scope, std::nullopt, std::nullopt).cleared, true);

    // Hidden tree, another client: the node no longer applies.
    MapTreeScope hidden = chosen.scope;
    hidden.fleetTree = false;
    EXPECT_EQ(scope.visible({}, hidden).size(), 3);
    inputs.selectedClientId = QStringLiteral("4");
    EXPECT_FALSE(MapFleetScope(inputs).activeTreeNodeKey(chosen.scope).has_value());
    // A node that is not in the tree leaves nothing.
    MapTreeScope gone = chosen.scope;
    gone.nodeKey = QStringLiteral("client:3/customer:5/site:99");
    EXPECT_TRUE(scope.visible({}, gone).isEmpty());
}

TEST(MapFleetScopeTest, TheScopeLabelAndToolsScopeFollowTheSource)
{
    const LiveMapClient three {QStringLiteral("3"), QStringLiteral("Three")};
    const LiveMapClient four {QStringLiteral("4"), QStringLiteral("Four")};
    const struct
    {
        const char *name;
        bool superuser;
        QList<LiveMapClient> clients;
        std::optional<QString> selected;
        bool allClients;
        bool assetSet;
        QString label;
        QString tools;
    } cases[] = {
        {"asset set",
         false,
         {three},
         std::nullopt,
         false,
         true,
         QStringLiteral("Asset Control · 2 assets"),
         QStringLiteral("all")},
        {"all clients",
         true,
         {three, four},
         std::nullopt,
         true,
         false,
         QStringLiteral("All assets · All clients"),
         QStringLiteral("all-clients")},
        {"chosen client",
         true,
         {three, four},
         QStringLiteral("4"),
         false,
         false,
         QStringLiteral("Four"),
         QStringLiteral("4")},
        {"superuser without a client",
         true,
         {three},
         std::nullopt,
         false,
         false,
         QStringLiteral("Live Map"),
         QStringLiteral("all")},
        {"the one client",
         false,
         {three},
         std::nullopt,
         false,
         false,
         QStringLiteral("Three"),
         QStringLiteral("all")},
        {"no client list",
         false,
         {},
         std::nullopt,
         false,
         false,
         QStringLiteral("Live Map"),
         QStringLiteral("all")},
    };
    for (const auto &testCase : cases) {
        MapFleetScopeInputs inputs = plainFleet({});
        inputs.bootstrap = bootstrapOf(testCase.superuser, testCase.clients);
        inputs.selectedClientId = testCase.selected;
        inputs.allClients = testCase.allClients;
        inputs.assetSet = testCase.assetSet;
        const MapFleetScope scope(inputs);
        EXPECT_EQ(scope.mapScopeLabel(std::nullopt, 2), testCase.label) << testCase.name;
        EXPECT_EQ(scope.expectedToolsScope(), testCase.tools) << testCase.name;
    }

    MapFleetScopeInputs focused = plainFleet({asset("5")});
    focused.focusedAsset = MapFavouriteRef(QStringLiteral("5"), QStringLiteral("3"));
    focused.selectedClientId = QStringLiteral("3");
    EXPECT_FALSE(MapFleetScope(focused).toolsScopeUnavailable(false, false));
    EXPECT_TRUE(MapFleetScope(focused).toolsScopeUnavailable(true, false));
    focused.fleet.clear();
    EXPECT_TRUE(MapFleetScope(focused).toolsScopeUnavailable(false, false));

    const std::optional<MapFleetSearchFilter> site
        = MapFleetScope::initialSiteFilter(QStringLiteral("8"), QStringLiteral("3"));
    ASSERT_TRUE(site.has_value());
    EXPECT_EQ(site->key(), QStringLiteral("site-8"));
    EXPECT_EQ(site->label(), QStringLiteral("#8"));
    EXPECT_FALSE(MapFleetScope::initialSiteFilter(std::nullopt, QStringLiteral("3")));
}
