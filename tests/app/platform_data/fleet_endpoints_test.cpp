/*
 * Runs the fleet, favourites, category and profile calls of the live map against the demo
 * platform. A test signs in as the manager or the admin, since the two accounts take different
 * routes for the same reference. It then either lets the demo fleet answer or sets a canned reply,
 * failure or delay for one path. The result or failure message is compared, and the fleet's
 * request records show which endpoints were used and how often.
 */
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "tests/app/platform_data/fleet_test_support.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

// These paths are the keys under which the demo fleet holds canned replies, failures, delays and
// request counts, so a test must use the path that the tested call really requests.
const QString kLastLocation = QStringLiteral("/map-view/last-location/");
const QString kNativeAsset = QStringLiteral("/map-view/native-asset/");
const QString kNativeFavourites = QStringLiteral("/map-view/native-favourites/");
const QString kAllOtherData = QStringLiteral("/map-view/all-other-data/");
const QString kProfile = QStringLiteral("/profile/");

// The broken favourites replies below all end in this one message, so a failing check is told
// apart by the case name or interval streamed after it.
const QString kInvalidFavourites
    = QStringLiteral("The platform returned invalid favourite asset data.");

// Gives the message of the failure, or a marker when the task succeeds. The marker matches no
// expected message, so a call that wrongly succeeds shows up as a mismatch.
template<typename T> QString fleetFailureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const AppException &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

// Keeps the exception itself, for tests that check the status code along with the message.
template<typename T> LiveMapException fleetLiveMapFailureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const LiveMapException &error) {
        return error;
    }
    return LiveMapException(QStringLiteral("(no failure)"));
}

// Keeps the order of the list, so comparing the result checks the order of the assets and not just
// which ones are there.
QStringList idsOf(const QList<LiveMapAsset> &assets)
{
    QStringList ids;
    for (const LiveMapAsset &asset : assets)
        ids.append(asset.id());
    return ids;
}

// Builds references that name no client, with consecutive ids. The whole run is appended again for
// each repeat: accountRefs(1001, 2, 2) gives 1001, 1002, 1001, 1002.
QList<MapFavouriteRef> accountRefs(int first, int count, int repeats = 1)
{
    QList<MapFavouriteRef> refs;
    for (int r = 0; r < repeats; ++r) {
        for (int i = 0; i < count; ++i)
            refs.append(MapFavouriteRef(QString::number(first + i)));
    }
    return refs;
}

} // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class FleetEndpointsTest : public FleetPlatformTest
{
};

TEST_F(FleetEndpointsTest, FetchAssetsLoadsTheClientFleetInReplyOrder)
{
    auto api = signedInApi();
    const QList<LiveMapAsset> assets = awaitTask(fetchAssets(*api));
    EXPECT_EQ(idsOf(assets), fleet().assetsOf({DemoFleet::kManagerClientId}));
    for (const LiveMapAsset &asset : assets)
        EXPECT_EQ(asset.clientId(), DemoFleet::kManagerClientId);

    // Qt's own objects would sort these keys as "100", "30", "4".
    cannedJson(kLastLocation, R"({"30": {"name": "c\"}"}, "4": {"x": [1, {"y": "]\\"}]},
                                   "1\u0030": {}, "100": {}})");
    EXPECT_EQ(idsOf(awaitTask(fetchAssets(*api))), (QStringList {"30", "4", "10", "100"}));

    // One entry that is not an object fails the whole reply; the good entry 30 is not returned on
    // its own.
    cannedJson(kLastLocation, R"({"30": {"name": "c"}, "4": "a"})");
    EXPECT_EQ(fleetFailureOf(fetchAssets(*api)),
              QStringLiteral("The platform returned invalid fleet data."));
    // A reply that is a list at the top fails with a different message from an object with a bad
    // entry.
    cannedJson(kLastLocation, R"([{"30": {}}])");
    EXPECT_EQ(fleetFailureOf(fetchAssets(*api)),
              QStringLiteral("The platform returned unexpected map data."));
}

// A reference that names a client is looked up in the last-location reply. That reply must hold
// the requested asset alone, and any id, asset_id or client_id inside the record must agree with
// the reference.
TEST_F(FleetEndpointsTest, FetchAssetByClientReference)
{
    auto api = signedInApi();
    const LiveMapAsset asset
        = awaitTask(fetchAsset(*api, MapFavouriteRef("1004", QStringLiteral("11"))));
    EXPECT_EQ(asset.id(), QStringLiteral("1004"));
    EXPECT_EQ(asset.json().value("client_id"), QJsonValue("11"));

    struct Case
    {
        QString assetId;
        QString clientId;
        // Left empty, the demo fleet answers the request itself.
        QByteArray canned;
        QString message;
    };
    // The first two cases show the difference between an asset missing from a client the manager
    // may read and a client the manager may not read at all. In the others the reply contradicts
    // the reference: a second asset 6, an id of 6, a fractional asset_id, or client 12 instead of
    // 11.
    const Case cases[] = {
        // 1002 belongs to client 12, so client 11's fleet does not hold it.
        {"1002", "11", {}, "This asset is no longer available to your account."},
        {"1003", "13", {}, "This map request was not permitted. Refresh and try again."},
        {"5", "11", R"({"5": {}, "6": {}})", "This asset is no longer available to your account."},
        {"5", "11", R"({"5": {"id": 6}})", "The asset context changed. Search for it again."},
        {"5", "11", R"({"5": {"asset_id": 5.5}})",
         "The asset context changed. Search for it again."},
        {"5", "11", R"({"5": {"client_id": 12}})",
         "The asset context changed. Search for it again."},
    };
    for (const Case &c : cases) {
        // Without this, a case with no body of its own could be answered by the reply left from
        // the case before.
        fleet().cannedReplies.clear();
        if (!c.canned.isEmpty())
            cannedJson(kLastLocation, c.canned);
        EXPECT_EQ(fleetFailureOf(fetchAsset(*api, MapFavouriteRef(c.assetId, c.clientId))),
                  c.message)
            << c.assetId.toStdString() << " " << c.canned.toStdString();
    }
    // Ids match as text or as a number, so "5" and 5 both fit the reference. A null client_id does
    // not contradict it, and the asset then takes client 11 from the reference.
    cannedJson(kLastLocation, R"({"5": {"id": "5", "asset_id": 5, "client_id": null}})");
    EXPECT_EQ(awaitTask(fetchAsset(*api, MapFavouriteRef("5", QStringLiteral("11")))).clientId(),
              QStringLiteral("11"));
}

// The reference names no client here, so the client id and name of the asset have to come from the
// reply.
TEST_F(FleetEndpointsTest, FetchAssetByAccountReferenceReadsTheNativeDocument)
{
    auto api = signedInApi();
    const LiveMapAsset asset = awaitTask(fetchAsset(*api, MapFavouriteRef("1001")));
    EXPECT_EQ(asset.clientId(), QStringLiteral("11"));
    EXPECT_EQ(asset.clientName(), QStringLiteral("Northwind Haulage"));

    // The searchable client is open to the manager; client 13 is not.
    EXPECT_EQ(awaitTask(fetchAsset(*api, MapFavouriteRef("1002"))).clientId(),
              QStringLiteral("12"));
    // The platform's refusal reaches the caller with its status code, so it can be told from an
    // asset that is merely gone.
    const LiveMapException refused
        = fleetLiveMapFailureOf(fetchAsset(*api, MapFavouriteRef("1003")));
    EXPECT_EQ(refused.statusCode(), 403);
}

// The document needs the number 1 as version, asset_id as text, a client_id that is null or text
// without leading zeros, a client_name and an object as data. Inside data, the three ids may be
// left out and may be numbers or text, but one that is present must agree with the outer value. An
// outer client_id of null therefore refuses an inner 11, and an inner asset_id of null is refused
// too.
TEST_F(FleetEndpointsTest, NativeDocumentRules)
{
    auto api = signedInApi();
    const QString invalid
        = QStringLiteral("The platform returned invalid asset map data. Search for it again.");
    struct Case
    {
        const char *document;
        bool valid;
    };
    const Case cases[] = {
        {R"({"version": 1, "asset_id": "5", "client_id": "11", "client_name": "A",
             "data": {"id": 5, "asset_id": "5", "client_id": 11}})",
         true},
        {R"({"version": 1, "asset_id": "5", "client_id": null, "client_name": "A",
             "data": {"client_id": null}})",
         true},
        {R"({"version": "1", "asset_id": "5", "client_id": "11", "client_name": "A", "data": {}})",
         false},
        {R"({"version": 2, "asset_id": "5", "client_id": "11", "client_name": "A", "data": {}})",
         false},
        {R"({"version": 1, "asset_id": 5, "client_id": "11", "client_name": "A", "data": {}})",
         false},
        {R"({"version": 1, "asset_id": "5", "client_name": "A", "data": {}})", false},
        {R"({"version": 1, "asset_id": "5", "client_id": "011", "client_name": "A", "data": {}})",
         false},
        {R"({"version": 1, "asset_id": "5", "client_id": "11", "data": {}})", false},
        {R"({"version": 1, "asset_id": "5", "client_id": "11", "client_name": "A", "data": []})",
         false},
        {R"({"version": 1, "asset_id": "5", "client_id": "11", "client_name": "A",
             "data": {"id": 6}})",
         false},
        {R"({"version": 1, "asset_id": "5", "client_id": "11", "client_name": "A",
             "data": {"asset_id": null}})",
         false},
        {R"({"version": 1, "asset_id": "5", "client_id": null, "client_name": "A",
             "data": {"client_id": 11}})",
         false},
        {R"({"version": 1, "asset_id": "5", "client_id": "11", "client_name": "A",
             "data": {"client_id": "12"}})",
         false},
    };
    for (const Case &c : cases) {
        cannedJson(kNativeAsset, c.document);
        if (c.valid) {
            const LiveMapAsset asset = awaitTask(fetchAsset(*api, MapFavouriteRef("5")));
            EXPECT_EQ(asset.clientName(), QStringLiteral("A")) << c.document;
        } else {
            EXPECT_EQ(fleetFailureOf(fetchAsset(*api, MapFavouriteRef("5"))), invalid)
                << c.document;
        }
    }
}

// When the native asset endpoint answers 404, the admin's call goes on to the favourites endpoint,
// while the manager's call ends with a request to update the platform.
TEST_F(FleetEndpointsTest, AccountReferenceFallsBackWhereTheNativeEndpointIsMissing)
{
    fleet().failures.insert(kNativeAsset, 404);
    auto manager = signedInApi();
    const LiveMapException outdated
        = fleetLiveMapFailureOf(fetchAsset(*manager, MapFavouriteRef("1001")));
    EXPECT_EQ(outdated.message(),
              QStringLiteral("This asset map needs the latest platform update."));
    // The status of the failed request is kept beside the replaced message.
    EXPECT_EQ(outdated.statusCode(), 404);

    auto admin = signedInApi(DemoPlatformFixture::kDemoAdminId);
    const LiveMapAsset asset = awaitTask(fetchAsset(*admin, MapFavouriteRef("1003")));
    EXPECT_EQ(asset.clientId(), QStringLiteral("13"));
    // One favourites request shows that the admin's asset came by the second route, and that the
    // manager's failed call did not try it.
    EXPECT_EQ(fleet().favouritesRequests.size(), 1);

    // On the second route, an id the fleet does not know is reported as an unavailable asset and
    // not as an outdated platform.
    EXPECT_EQ(fleetFailureOf(fetchAsset(*admin, MapFavouriteRef("999999"))),
              QStringLiteral("This asset is no longer available to your account."));
    // Now both routes fail. The reported status is 405, from the favourites endpoint tried last,
    // and not the 404 of the first.
    fleet().failures.insert(kNativeFavourites, 405);
    const LiveMapException noFavourites
        = fleetLiveMapFailureOf(fetchAsset(*admin, MapFavouriteRef("1003")));
    EXPECT_EQ(noFavourites.message(),
              QStringLiteral("This asset map needs the latest platform update."));
    EXPECT_EQ(noFavourites.statusCode(), 405);
}

// Duplicates are removed before the references are split into requests of at most 500, and the
// replies are joined into one snapshot.
TEST_F(FleetEndpointsTest, FavouritesOfASuperuserGoInBatchesOfFiveHundred)
{
    auto admin = signedInApi(DemoPlatformFixture::kDemoAdminId);
    // An empty list is answered without any request, with an interval of 15 seconds.
    const MapFavouritesSnapshot empty = awaitTask(fetchFavourites(*admin, {}));
    EXPECT_TRUE(empty.assets().isEmpty());
    EXPECT_EQ(empty.refreshInterval(), std::chrono::seconds(15));
    EXPECT_TRUE(fleet().requestCounts.isEmpty());

    // This makes 1,003 references: ids 1001 to 2001, then 1001 within client 12, then 1001 once
    // more. The last repeats the first, so 1,002 are sent, as 500, 500 and 2. The one naming
    // client 12 is a different reference and stays.
    QList<MapFavouriteRef> refs = accountRefs(1001, 1001);
    refs.append(MapFavouriteRef("1001", QStringLiteral("12")));
    refs.append(MapFavouriteRef("1001"));
    const MapFavouritesSnapshot snapshot = awaitTask(fetchFavourites(*admin, refs));
    ASSERT_EQ(fleet().favouritesRequests.size(), 3);
    EXPECT_EQ(fleet().favouritesRequests[0].value("assets").toArray().size(), 500);
    EXPECT_EQ(fleet().favouritesRequests[1].value("assets").toArray().size(), 500);
    EXPECT_EQ(fleet().favouritesRequests[2].value("assets").toArray().size(), 2);
    // Holds only while the ids of all demo assets lie between 1001 and 2001; assets added outside
    // that range would break this count and the unavailable count below.
    EXPECT_EQ(snapshot.assets().size(), DemoFleet::kAssetCount);
    EXPECT_EQ(snapshot.assets().first().asset.id(), QStringLiteral("1001"));
    EXPECT_EQ(snapshot.assets().first().clientName, QStringLiteral("Northwind Haulage"));
    // Unknown ids, and asset 1001 asked for in the wrong client.
    EXPECT_EQ(snapshot.unavailable().size(), 1001 - DemoFleet::kAssetCount + 1);
    EXPECT_TRUE(snapshot.unavailable().contains(MapFavouriteRef("1001", QStringLiteral("12"))));
}

// The limit counts distinct references: 20,000 entries that repeat 10,000 references pass, and
// 10,001 different ones do not.
TEST_F(FleetEndpointsTest, FavouritesAcceptTenThousandDistinctReferences)
{
    auto admin = signedInApi(DemoPlatformFixture::kDemoAdminId);
    const MapFavouritesSnapshot snapshot
        = awaitTask(fetchFavourites(*admin, accountRefs(1001, 10000, 2)), std::chrono::seconds(20));
    // Each distinct reference ends up either as an asset or as unavailable, so the two sizes add
    // up to the number asked for.
    EXPECT_EQ(snapshot.assets().size() + snapshot.unavailable().size(), 10000);

    // Forget the requests of the accepted call, so that the last check speaks only for the refused
    // one.
    fleet().requestCounts.clear();
    try {
        awaitTask(fetchFavourites(*admin, accountRefs(1001, 10001)));
        // Reached only when the call does not throw; without it, an accepted list would go
        // unnoticed here.
        ADD_FAILURE() << "10,001 references were accepted";
    } catch (const LiveMapArgumentException &error) {
        EXPECT_EQ(error.name(), QStringLiteral("refs"));
        EXPECT_EQ(error.message(), QStringLiteral("Too many favourite assets"));
    }
    // The limit is checked before anything is sent, so no part of a list that is too long reaches
    // the platform.
    EXPECT_TRUE(fleet().requestCounts.isEmpty());
}

TEST_F(FleetEndpointsTest, FavouritesRefreshIntervalNeverFallsBelowFifteenSeconds)
{
    auto admin = signedInApi(DemoPlatformFixture::kDemoAdminId);
    // An accepted interval below 15 seconds is raised to 15, so 10 becomes 15, while 60 and 300
    // are kept.
    for (const auto &[seconds, expected] :
         std::initializer_list<std::pair<int, int>> {{10, 15}, {60, 60}, {300, 300}}) {
        fleet().favouritesRefreshSeconds = seconds;
        EXPECT_EQ(awaitTask(fetchFavourites(*admin, accountRefs(1001, 2))).refreshInterval(),
                  std::chrono::seconds(expected))
            << seconds;
    }
    // Intervals this far out are not brought into range: 301 does not become 300, but makes the
    // whole reply invalid.
    for (int seconds : {4, 301}) {
        fleet().favouritesRefreshSeconds = seconds;
        EXPECT_EQ(fleetFailureOf(fetchFavourites(*admin, accountRefs(1001, 2))), kInvalidFavourites)
            << seconds;
    }
}

TEST_F(FleetEndpointsTest, FavouritesRepliesMustAnswerEveryReferenceExactlyOnce)
{
    auto admin = signedInApi(DemoPlatformFixture::kDemoAdminId);
    // Builds one answered asset. Passing {} as the requested client gives a JSON null, which
    // answers a reference that names no client; the client argument is where the platform says the
    // asset belongs.
    auto entry = [](const char *asset, QJsonValue requested, QJsonValue client) {
        return QJsonObject {{"asset_id", asset},
                            {"client_name", "A"},
                            {"data", QJsonObject {}},
                            {"requested_client_id", requested},
                            {"client_id", client}};
    };
    auto reply = [](QJsonArray assets, QJsonArray unavailable = {}, QJsonValue interval = {}) {
        QJsonObject object {{"version", 1}, {"assets", assets}, {"unavailable", unavailable}};
        if (!interval.isUndefined())
            object.insert("refresh_interval_seconds", interval);
        return compactJson(object);
    };
    // One reference without a client and one within client 7, so that both kinds must be matched
    // to their answers.
    const QList<MapFavouriteRef> refs {MapFavouriteRef("5"),
                                       MapFavouriteRef("6", QStringLiteral("7"))};
    // Answers the second reference as unavailable. A case that leaves it out must answer asset 6
    // in some other way or be refused.
    const QJsonObject gone {{"asset_id", "6"}, {"client_id", "7"}};
    struct Case
    {
        const char *name;
        QByteArray body;
        bool valid;
    };
    // The first case answers 5 with an asset and 6 as unavailable; the others each break one rule.
    // Asset 6 was asked for in client 7, so an answer from client 8 is refused. Leaving out
    // requested_client_id is not the same as null, and is refused as well.
    const Case cases[] = {
        {"every reference answered", reply({entry("5", {}, "8")}, {gone}, 30), true},
        {"answered twice", reply({entry("5", {}, "8"), entry("5", {}, "8")}, {gone}), false},
        {"one left out", reply({entry("5", {}, "8")}), false},
        {"not asked for", reply({entry("5", {}, "8"), entry("9", {}, "8")}, {gone}), false},
        {"asset and unavailable",
         reply({entry("5", {}, "8")}, {gone, QJsonObject {{"asset_id", "5"}, {"client_id", {}}}}),
         false},
        {"client reference in another client", reply({entry("5", {}, "8"), entry("6", "7", "8")}),
         false},
        {"interval as text", reply({entry("5", {}, "8")}, {gone}, "60"), false},
        {"version 2",
         compactJson({{"version", 2}, {"assets", QJsonArray {}}, {"unavailable", QJsonArray {}}}),
         false},
        {"missing requested client",
         compactJson({{"version", 1},
                      {"assets",
                       QJsonArray {QJsonObject {{"asset_id", "5"},
                                                {"client_name", "A"},
                                                {"data", QJsonObject {}},
                                                {"client_id", "8"}}}},
                      {"unavailable", QJsonArray {gone}}}),
         false},
    };
    for (const Case &c : cases) {
        cannedJson(kNativeFavourites, c.body);
        if (c.valid) {
            const MapFavouritesSnapshot snapshot = awaitTask(fetchFavourites(*admin, refs));
            EXPECT_EQ(snapshot.assets().size(), 1) << c.name;
            // The reference to asset 5 names no client, so client 8 can only come from the reply.
            EXPECT_EQ(snapshot.assets().first().clientId, QStringLiteral("8")) << c.name;
            EXPECT_EQ(snapshot.unavailable().size(), 1) << c.name;
            EXPECT_EQ(snapshot.refreshInterval(), std::chrono::seconds(30)) << c.name;
        } else {
            EXPECT_EQ(fleetFailureOf(fetchFavourites(*admin, refs)), kInvalidFavourites) << c.name;
        }
    }

    // One asset may not belong to two clients.
    const QList<MapFavouriteRef> sameAsset {MapFavouriteRef("5"),
                                            MapFavouriteRef("5", QStringLiteral("9"))};
    // Asset 5 is asked for twice, once without a client and once within client 9. Both answers
    // place it in client 9, so they agree and each reference gets its own entry.
    cannedJson(kNativeFavourites, reply({entry("5", {}, "9"), entry("5", "9", "9")}));
    EXPECT_EQ(awaitTask(fetchFavourites(*admin, sameAsset)).assets().size(), 2);
    // Each answer would fit its reference alone, but together they place asset 5 in clients 8 and
    // 9.
    cannedJson(kNativeFavourites, reply({entry("5", {}, "8"), entry("5", "9", "9")}));
    EXPECT_EQ(fleetFailureOf(fetchFavourites(*admin, sameAsset)), kInvalidFavourites);
}

// The manager's favourites are read through the native asset endpoint, and the batch endpoint is
// not called.
TEST_F(FleetEndpointsTest, FavouritesWithoutStaffRightsReadAssetsOneByOne)
{
    auto manager = signedInApi();
    const QList<MapFavouriteRef> refs {
        MapFavouriteRef("1001", QStringLiteral("12")),
        MapFavouriteRef("1001"),
        MapFavouriteRef("999999"),
        MapFavouriteRef("1004", QStringLiteral("11")),
    };
    const MapFavouritesSnapshot snapshot = awaitTask(fetchFavourites(*manager, refs));
    // Four references name three different asset ids, and three reads are counted. Asset 1001
    // belongs to client 11, so the reference that places it in client 12 becomes unavailable while
    // the plain one is answered.
    EXPECT_EQ(fleet().requestCounts.value(kNativeAsset), 3);
    EXPECT_EQ(fleet().requestCounts.value(kNativeFavourites), 0);
    // The assets found keep the order of their references, 1001 before 1004.
    ASSERT_EQ(snapshot.assets().size(), 2);
    EXPECT_EQ(snapshot.assets()[0].reference, MapFavouriteRef("1001"));
    EXPECT_EQ(snapshot.assets()[0].clientId, QStringLiteral("11"));
    EXPECT_EQ(snapshot.assets()[1].clientName, QStringLiteral("Northwind Haulage"));
    EXPECT_EQ(snapshot.unavailable(),
              (QSet<MapFavouriteRef> {MapFavouriteRef("1001", QStringLiteral("12")),
                                      MapFavouriteRef("999999")}));

    // A refused asset fails the whole call, although 1001 could be read. An unknown id such as
    // 999999 above is only listed as unavailable.
    const LiveMapException refused = fleetLiveMapFailureOf(
        fetchFavourites(*manager, {MapFavouriteRef("1001"), MapFavouriteRef("1003")}));
    EXPECT_EQ(refused.statusCode(), 403);
    // A reference may name any id; the native asset endpoint reads 32 bits.
    EXPECT_EQ(fleetFailureOf(fetchFavourites(*manager, {MapFavouriteRef("99999999999")})),
              QStringLiteral("Invalid favourite asset reference."));
}

TEST_F(FleetEndpointsTest, FavouritesDropTheResultWhenTheAccountChanges)
{
    auto manager = signedInApi();
    // Holds the reply back long enough for the session key to change while the request is under
    // way.
    fleet().delays.insert(kNativeAsset, std::chrono::milliseconds(200));
    // The task is started but not yet awaited, so the test can act in the middle of the call.
    auto task = fetchFavourites(*manager, {MapFavouriteRef("1001")});
    // Wait until the platform has the request. If the key changed earlier, the request might
    // already go out for the admin and there would be no change to detect.
    ASSERT_TRUE(awaitCondition([] { return fleet().requestArrivals.value(kNativeAsset) == 1; }));
    *session() = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;
    // The reply was asked for as the manager, so it must not be handed over once the slot holds
    // the admin's key.
    EXPECT_EQ(fleetFailureOf(std::move(task)),
              QStringLiteral("Your account changed. Reopen this history tab."));
}

TEST_F(FleetEndpointsTest, CategoryCatalogueKeepsThePlatformOrderAndCanonicalIds)
{
    auto api = signedInApi();
    const MapCategoryCatalog catalog = awaitTask(fetchCategoryCatalog(*api));
    EXPECT_EQ(catalog.ids(), (QStringList {"1", "2", "3", "4", "5"}));
    EXPECT_EQ(catalog.name("3"), QStringLiteral("Plant"));

    // The catalogue ignores the client scope: client 13 would be refused.
    api->setMapClientScope(QStringLiteral("13"));
    EXPECT_EQ(awaitTask(fetchCategoryCatalog(*api)).size(), 5);
    // The mode for all clients must make no difference to the catalogue either.
    api->setAllClientsMode(true);
    EXPECT_EQ(awaitTask(fetchCategoryCatalog(*api)).size(), 5);

    cannedJson(kAllOtherData, R"({"categories": {
        "9": {"name": " Cranes "}, "007": {"name": "First"}, "abc": {"name": "Letters"},
        "+7": {"name": "Second"}, "-3": {"name": "Negative"}, "1.5": {"name": "Half"},
        "7.0": {"name": "Third"}, "10": {"name": ""}, "11": {"name": "Bad\u0007name"},
        "12": {"name": 12}, "13": "Plain"}})");
    // The keys 007, +7 and 7.0 all become id 7, which keeps the place of the first and the name of
    // the last, "Third". Names are trimmed. Entries with a negative or fractional id are dropped,
    // as are those whose name is empty, holds a control character or is not text, and those that
    // are no object. The key abc stays as it is.
    const MapCategoryCatalog odd = awaitTask(fetchCategoryCatalog(*api));
    EXPECT_EQ(odd.ids(), (QStringList {"9", "7", "abc"}));
    EXPECT_EQ(odd.name("9"), QStringLiteral("Cranes"));
    EXPECT_EQ(odd.name("7"), QStringLiteral("Third"));

    // A list in place of the categories object gives an empty catalogue and not a failure.
    cannedJson(kAllOtherData, R"({"categories": []})");
    EXPECT_TRUE(awaitTask(fetchCategoryCatalog(*api)).isEmpty());
}

// The id is read from the website_user_id of the history frames in the profile page, and the call
// fails unless those frames settle on a single id.
TEST_F(FleetEndpointsTest, OwnProfileIdComesFromTheHistoryFrame)
{
    auto api = signedInApi();
    EXPECT_EQ(awaitTask(fetchOwnProfileId(*api)), DemoPlatformFixture::kDemoManagerId);

    const QString unverified = QStringLiteral("Could not verify your personal map preferences.");
    // Has the right path and a plain id but another host, so the id must not be taken from it.
    const QString other
        = QStringLiteral("https://elsewhere.test/website-user-history/?website_user_id=5");
    struct Case
    {
        QString frames;
        // No value means that the call must fail with the message above.
        std::optional<qint64> expected;
    };
    // Two frames that agree on 7 are accepted, and frames naming 7 and 8 are not. A parameter
    // given twice in one address is refused even when both values are 7. An id written 07 and a
    // frame with another path are passed over, so the fifth case still yields 9.
    const Case cases[] = {
        {"<iframe src='/website-user-history/?website_user_id=7'></iframe>"
         "<iframe src='/website-user-history/?website_user_id=7&tab=1'></iframe>",
         7},
        {"<iframe src='/website-user-history/?website_user_id=7'></iframe>"
         "<iframe src='/website-user-history/?website_user_id=8'></iframe>",
         std::nullopt},
        {"<iframe src='/website-user-history/?website_user_id=7&website_user_id=7'></iframe>",
         std::nullopt},
        {"<iframe src='" + other + "'></iframe>", std::nullopt},
        {"<iframe src='/website-user-history/?website_user_id=07'></iframe>"
         "<iframe src='/other/?website_user_id=9'></iframe>"
         "<iframe src='/website-user-history/?website_user_id=9'></iframe>",
         9},
        // Too deep to parse in reasonable time: refused before parsing.
        {QStringLiteral("<div>").repeated(100'000)
             + "<iframe src='/website-user-history/?website_user_id=7'></iframe>",
         std::nullopt},
    };
    for (const Case &c : cases) {
        fleet().cannedReplies.insert(kProfile,
                                     {200, "text/html; charset=utf-8",
                                      ("<html><body>" + c.frames + "</body></html>").toUtf8()});
        if (c.expected)
            EXPECT_EQ(awaitTask(fetchOwnProfileId(*api)), *c.expected) << c.frames.toStdString();
        else
            EXPECT_EQ(fleetFailureOf(fetchOwnProfileId(*api)), unverified)
                << c.frames.toStdString();
    }
}
