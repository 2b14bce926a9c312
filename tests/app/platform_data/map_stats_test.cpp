/*
 * Checks that two renderings of one map statistic agree: the JSON document of the native endpoint
 * and the HTML fragment of the web page, which the parser turns into a document of the same shape.
 * The first tests hand ids and fragments straight to the parsing functions, with no request sent.
 * The fixture tests go through a signed-in api to the demo platform, then read back what that
 * platform recorded. Expected documents come from the demo's own statistics functions, run over
 * the same fleet and the same ids, so few figures are written out here.
 */
#include "app/platform_data/map_stats_endpoints.h"
#include "app/platform_data/map_stats_tiles.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tools/demo_platform/routes/map_stats_routes.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// These paths also serve as keys for recorded requests, planted failures and canned replies, so
// each must match the path the platform sees, trailing slash included. A count looked up under a
// wrong path could read 0 and let a "nothing was sent" check pass.
const QString kNativeStats = QStringLiteral("/map-view/native-stats/");
const QString kWebTile = QStringLiteral("/map-view/stats/tile/");
const QString kBucketIds = QStringLiteral("/map-view/stats/bucket-ids/");
const QString kUnavailable = QStringLiteral("This fleet statistic is not available.");

// Both documents as JSON text, so that 3 and 3.0 read alike.
QByteArray normalised(const QJsonObject &document)
{
    // Writing, parsing and writing again gives both sides numbers that were read from text.
    // QJsonObject keeps its members sorted by key, so the order of insertion does not matter, but
    // the order within arrays still does.
    return QJsonDocument(QJsonDocument::fromJson(QJsonDocument(document).toJson()).object())
        .toJson();
}

// Only a LiveMapFormatException is turned into text; another exception type escapes and fails the
// test. A fragment that parses gives a text that no expected message equals, so it shows up as a
// mismatch instead of passing.
QString parseFailure(const QString &tile, const QString &fragment)
{
    try {
        parseWebMapStatsTile(tile, QStringLiteral("Title"), fragment);
    } catch (const LiveMapFormatException &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

// The parser wants exactly one such wrapper: the cases below give it none and two, and both are
// refused.
QString body(const QString &inner)
{
    return QStringLiteral("<div class=\"ac2-tile-body\">") + inner + QStringLiteral("</div>");
}

// Each figure is "1,234", which covers the thousands separator and gives the malformed cases a
// fixed text to replace. The caller picks the drills and may repeat or omit one.
QString fleetStatusKpis(const QStringList &drills)
{
    QString kpis;
    for (const QString &drill : drills)
        kpis += QStringLiteral("<div class=\"ac2-tile-kpi\" data-drill=\"%1\">"
                               "<span class=\"ac2-tile-kpi__num\">1,234</span></div>")
                    .arg(drill);
    return kpis;
}

// The endpoint functions take a set while the demo's functions take a list; repeated ids collapse
// here.
QSet<QString> idSet(const QStringList &ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend());
}

} // namespace

TEST(MapStatsTileTest, AssetIdsAreSortedAsTextAndBounded)
{
    // Text order compares character by character: "10" is a prefix of "100" and so comes first,
    // and both precede "9" because '1' sorts before '9'. A numeric sort would give 9,10,100.
    EXPECT_EQ(mapAssetIdsField({"9", "10", "100"}), QStringLiteral("10,100,9"));
    EXPECT_EQ(mapAssetIdsField({}), QString());
    QSet<QString> tooMany;
    for (int i = 1; i <= 50001; ++i)
        tooMany.insert(QString::number(i));
    // One id over the limit, a zero, and an id with a leading zero beside a good one: a single bad
    // id refuses the whole set.
    for (const QSet<QString> &ids : {tooMany, QSet<QString> {"0"}, QSet<QString> {"01", "2"}}) {
        try {
            mapAssetIdsField(ids);
            // Notes the missing exception without leaving the test, so the remaining sets are
            // still tried.
            ADD_FAILURE() << ids.size();
        } catch (const LiveMapArgumentException &error) {
            EXPECT_EQ(error.name(), QStringLiteral("ids"));
            EXPECT_EQ(error.message(), QStringLiteral("Invalid map asset ids"));
        }
    }
    // Taking one id away leaves 50,000, the largest size accepted. Joined, they have one comma
    // fewer than ids, hence 49,999.
    tooMany.remove(QStringLiteral("1"));
    EXPECT_EQ(mapAssetIdsField(tooMany).count(u','), 49999);
}

// The platform's own fragment and its native document describe the same
// figures, for every tile and for tiles without data.
TEST(MapStatsTileTest, FragmentsReadAsTheNativeDocument)
{
    DemoFleet fleet;
    fleet.setPushInterval(std::chrono::milliseconds(0));
    const QStringList everyone = fleet.assetIds();
    QStringList withoutEngineHours;
    // Ids that divide by 4 get an engine_hours case of their own. An id that is not a number would
    // be picked too, since toInt() then gives 0.
    for (const QString &id : everyone) {
        if (id.toInt() % 4 == 0)
            withoutEngineHours.append(id);
    }
    struct Case
    {
        QString tile;
        QStringList ids;
    };
    // The list starts from knownMapStatsTiles(), so a tile added there is compared without a
    // change here. The two extra cases cover an empty selection and one narrowed to the ids
    // gathered above.
    QList<Case> cases;
    for (const MapStatsTile &tile : knownMapStatsTiles())
        cases.append({tile.key, everyone});
    cases.append({QStringLiteral("low_fuel"), {}});
    cases.append({QStringLiteral("engine_hours"), withoutEngineHours});
    for (const Case &c : cases) {
        const QJsonObject native = demoNativeStatsTile(fleet, c.tile, c.ids);
        const QJsonObject parsed = parseWebMapStatsTile(
            c.tile, demoStatsTileTitle(c.tile), demoStatsTileFragment(fleet, c.tile, c.ids));
        EXPECT_EQ(normalised(parsed), normalised(native)) << c.tile.toStdString();
    }
    // The comparison above would also pass if both documents were wrong in the same way, so the
    // empty result is checked by itself.
    const QJsonObject empty
        = parseWebMapStatsTile(QStringLiteral("low_fuel"), QStringLiteral("Low fuel"),
                               demoStatsTileFragment(fleet, QStringLiteral("low_fuel"), {}));
    EXPECT_EQ(empty.value("context").toObject().value("has_data"), QJsonValue(false));
    EXPECT_TRUE(empty.value("buckets").toArray().isEmpty());
}

TEST(MapStatsTileTest, MalformedFragmentsFailWithTheirReason)
{
    const QString fleetStatus = QStringLiteral("fleet_status");
    // A body that parses: the four required figures and the tracked total. The fleet_status cases
    // below start from it or from a shorter list, so that each fails for one reason.
    const QString fourKpis = fleetStatusKpis({"operating", "idling", "moving", "parked"})
        + QStringLiteral("<span class=\"ac2-tile-foot__note\">12 tracked</span>");
    struct Case
    {
        QString tile;
        QString fragment;
        const char *message;
    };
    const Case cases[] = {
        {QStringLiteral("fuel_gauge"), body(fourKpis), "Unknown fleet statistic."},
        {fleetStatus, fourKpis, "Invalid fleet statistic."},
        {fleetStatus, body(fourKpis) + body(fourKpis), "Invalid fleet statistic."},
        {fleetStatus, body(fleetStatusKpis({"operating", "idling", "moving"})),
         "Incomplete fleet statistic."},
        {fleetStatus, body(fleetStatusKpis({"operating", "idling", "parked", "parked"})),
         "Unexpected fleet statistic metric."},
        {fleetStatus,
         body(QString(fourKpis).replace(QStringLiteral("1,234"), QStringLiteral("1.5"))),
         "Invalid statistic count."},
        {fleetStatus,
         body(QString(fourKpis).replace(QStringLiteral("12 tracked"), QStringLiteral("12 assets"))),
         "Invalid statistic count."},
        {QStringLiteral("battery_health"),
         body(QStringLiteral("<p class=\"ac2-tile-empty\">No CANbus fuel-level data from these "
                             "assets yet.</p>")),
         "Could not load this fleet statistic."},
        {QStringLiteral("low_fuel"),
         body(QStringLiteral("<p class=\"ac2-tile-empty\">No data.</p>")),
         "Could not load this fleet statistic."},
        {QStringLiteral("active_faults"),
         body(
             QStringLiteral("<span class=\"ac2-tile-hero__num\">3</span>"
                            "<span class=\"ac2-chip\" data-drill=\"sev_1\">Severity 1 - 3</span>")),
         "Invalid fault severity."},
        {QStringLiteral("low_fuel"),
         body(QStringLiteral("<span class=\"ac2-tile-hero__num\">1</span>"
                             "<span class=\"ac2-tile-hero__lbl\">low on fuel (<=15%) of 9 "
                             "tracked</span>")),
         "Invalid fuel threshold."},
        {QStringLiteral("low_fuel"),
         body(QStringLiteral("<span class=\"ac2-tile-hero__num\">1</span>"
                             "<span class=\"ac2-tile-hero__lbl\">low on fuel (\u226415%) of 9 "
                             "tracked</span><span data-drill-asset=\"012\">Ute 3%</span>")),
         "Invalid fuel reading."},
        {QStringLiteral("engine_hours"),
         body(QStringLiteral("<span class=\"ac2-tile-hero__num\">12.5 h</span>"
                             "<span class=\"ac2-chip\">4 reporting</span>")),
         "Incomplete engine-hour statistic."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseFailure(c.tile, c.fragment), QString::fromLatin1(c.message))
            << c.fragment.toStdString();
}

TEST(MapStatsTileTest, MissingChipsCountZeroAndSeveritiesKeepTheirBadge)
{
    // The body has no "immobilised" figure. Unlike the other four, that one may be missing.
    const QJsonObject status = parseWebMapStatsTile(
        QStringLiteral("fleet_status"), QStringLiteral("Fleet status"),
        body(fleetStatusKpis({"operating", "idling", "moving", "parked"})
             + QStringLiteral("<span class=\"ac2-tile-foot__note\">4,936 tracked</span>")));
    EXPECT_EQ(status["context"]["immobilised"].toInteger(), 0);
    EXPECT_EQ(status["context"]["operating"].toInteger(), 1234);
    // The total is read from the footnote. It is written to match the figures, 4 x 1,234 = 4,936.
    EXPECT_EQ(status["context"]["total"].toInteger(), 4936);
    // The absent metric still gets its bucket, in fifth place, so readers of the list find it with
    // a count of zero.
    EXPECT_EQ(status["buckets"][4]["metric"], QJsonValue("immobilised"));
    EXPECT_EQ(status["buckets"][4]["count"].toInteger(), 0);

    // The chips add up to the headline, 14 + 6 = 20, and the total has a chip of its own.
    const QJsonObject faults = parseWebMapStatsTile(
        QStringLiteral("active_faults"), QStringLiteral("Faults"),
        body(QStringLiteral("<span class=\"ac2-tile-hero__num\">20</span>"
                            "<span class=\"ac2-chip\" data-drill=\"total\">20 total</span>"
                            "<span class=\"ac2-chip ac2-chip--warning\" data-drill=\"sev_2\">"
                            "Severity 2: 14</span>"
                            "<span class=\"ac2-chip\" data-drill=\"sev_none\">Other: 6</span>")));
    const QJsonArray severities = faults["context"]["severities"].toArray();
    // Three chips give two severities, because the "total" chip is not one. ASSERT stops the test
    // here, before the entries are indexed.
    ASSERT_EQ(severities.size(), 2);
    // The label is the text before the colon, the count is what follows it, and the badge comes
    // from the chip's modifier class: ac2-chip--warning becomes badge-warning.
    EXPECT_EQ(severities[0].toObject(),
              (QJsonObject {{"metric", "sev_2"},
                            {"label", "Severity 2"},
                            {"count", 14},
                            {"badge", "badge-warning"}}));
    // A chip without a modifier class falls back to the secondary badge.
    EXPECT_EQ(severities[1]["badge"], QJsonValue("badge-secondary"));
}

// Adds the ids of one client's assets to the signed-in fixture, in the set form the endpoint
// functions take.
class MapStatsEndpointsTest : public EndpointsPlatformTest
{
protected:
    static QSet<QString> managerIds()
    {
        return idSet(fleet().assetsOf({DemoFleet::kManagerClientId}));
    }
};

TEST_F(MapStatsEndpointsTest, NativeAndWebTilesAgreeAndBucketsResolve)
{
    auto api = signedInApi();
    const QSet<QString> ids = managerIds();
    // The same assets as the set, but as a list in the order the fleet returns them, which the
    // demo's functions take.
    const QStringList sorted = fleet().assetsOf({DemoFleet::kManagerClientId});
    // The order matters further down: low_fuel runs last, so it is the tile that the recorded last
    // requests belong to.
    for (const QString &tile : {QStringLiteral("fleet_status"), QStringLiteral("low_fuel")}) {
        // The native call asks for a refresh and the web call does not, so the two recorded
        // targets show the flag both set and left out.
        const QJsonObject native = awaitTask(fetchNativeMapStatsTile(*api, tile, ids, true));
        EXPECT_EQ(normalised(native), normalised(demoNativeStatsTile(fleet(), tile, sorted)));
        const QJsonObject web = awaitTask(fetchWebMapStatsTile(*api, tile, ids, false));
        EXPECT_EQ(normalised(web), normalised(native)) << tile.toStdString();
    }
    const DemoRequest native = knobs().lastRequests.value(kNativeStats);
    EXPECT_EQ(native.target, QByteArray("/map-view/native-stats/?refresh=1"));
    // The ids travel as a form field, not in the address, in the same joined text that
    // mapAssetIdsField builds.
    EXPECT_EQ(native.formValue("ids"), mapAssetIdsField(ids));
    EXPECT_EQ(knobs().lastRequests.value(kWebTile).target,
              QByteArray("/map-view/stats/tile/?tile=low_fuel"));

    // No ids are passed here: the platform resolves the bucket itself, and the answer must match
    // the client's assets.
    const QJsonObject bucket = awaitTask(
        resolveWebMapStatsBucket(*api, QStringLiteral("fleet_status"), QStringLiteral("moving")));
    QStringList resolved;
    // The ids arrive as JSON numbers, while the demo's function gives text.
    for (const QJsonValue &id : bucket["ids"].toArray())
        resolved.append(QString::number(id.toInteger()));
    EXPECT_EQ(resolved,
              demoStatsBucketIds(fleet(), QStringLiteral("fleet_status"), QStringLiteral("moving"),
                                 sorted));
    // Two empty lists would be equal, so the bucket must also hold something for the comparison to
    // mean anything.
    EXPECT_FALSE(resolved.isEmpty());
}

TEST_F(MapStatsEndpointsTest, OnlyOfferedTilesAndBucketsAreAskedFor)
{
    auto api = signedInApi();
    // The map page offers no battery tile and no "fresh" bucket.
    const LiveMapException web = liveMapFailureOf(
        fetchWebMapStatsTile(*api, QStringLiteral("battery_health"), managerIds(), false));
    // The parser knows battery_health, as the tests above show, yet the web call refuses it: being
    // readable and being offered are separate rules.
    EXPECT_EQ(web.message(), kUnavailable);
    EXPECT_EQ(web.statusCode(), 403);
    const LiveMapException native = liveMapFailureOf(
        fetchNativeMapStatsTile(*api, QStringLiteral("fuel_gauge"), managerIds(), false));
    EXPECT_EQ(native.message(), kUnavailable);
    const LiveMapException bucket = liveMapFailureOf(
        resolveWebMapStatsBucket(*api, QStringLiteral("device_health"), QStringLiteral("fresh")));
    EXPECT_EQ(bucket.message(), QStringLiteral("This fleet filter is not available."));
    EXPECT_EQ(bucket.statusCode(), 403);
    // With an offered tile, the bad id is what fails, with the message of mapAssetIdsField.
    EXPECT_EQ(
        failureOf(fetchNativeMapStatsTile(*api, QStringLiteral("fleet_status"), {"0"}, false)),
        QStringLiteral("Invalid map asset ids"));
    // The 403s above were therefore made on the client's side: no native or bucket request reached
    // the platform.
    EXPECT_EQ(knobs().requestCounts.value(kNativeStats), 0);
    EXPECT_EQ(knobs().requestCounts.value(kBucketIds), 0);
}

TEST_F(MapStatsEndpointsTest, PlatformFailuresAndUnreadableFragments)
{
    auto api = signedInApi();
    const QString tile = QStringLiteral("device_health");
    // A status the platform answers with must come out unchanged in the exception.
    knobs().failures.insert(kNativeStats, 404);
    EXPECT_EQ(
        liveMapFailureOf(fetchNativeMapStatsTile(*api, tile, managerIds(), false)).statusCode(),
        404);
    knobs().failures.insert(kWebTile, 503);
    EXPECT_EQ(liveMapFailureOf(fetchWebMapStatsTile(*api, tile, managerIds(), false)).statusCode(),
              503);
    // The planted 503 has to go first, or the canned replies below would not be what the web tile
    // answers with.
    knobs().failures.clear();

    // A wrapper with nothing in it, bytes that can never occur in UTF-8, and a page without the
    // wrapper. All three end in the same message, without the parser's more detailed reasons.
    for (const QByteArray &fragment :
         {QByteArray("<div class=\"ac2-tile-body\"></div>"), QByteArray("\xff\xfe<div>"),
          QByteArray("<p>Session ended</p>")}) {
        knobs().cannedReplies.insert(kWebTile, {"text/html; charset=utf-8", fragment});
        const LiveMapException error
            = liveMapFailureOf(fetchWebMapStatsTile(*api, tile, managerIds(), false));
        EXPECT_EQ(error.message(), QStringLiteral("Could not load this fleet statistic."));
        // The reply itself succeeded and only its content was unusable, so there is no status to
        // report.
        EXPECT_FALSE(error.statusCode());
    }
}

TEST_F(MapStatsEndpointsTest, AllClientsModeAsksForEveryClient)
{
    auto api = signedInApi(DemoPlatformFixture::kDemoAdminId);
    // Must be set before the fetch, as the headers checked below depend on the mode.
    api->setAllClientsMode(true);
    const QStringList everyone = fleet().assetIds();
    const QJsonObject tile = awaitTask(fetchNativeMapStatsTile(
        *api, QStringLiteral("trackers_not_installed"), idSet(everyone), false));
    EXPECT_EQ(normalised(tile),
              normalised(demoNativeStatsTile(fleet(), QStringLiteral("trackers_not_installed"),
                                             everyone)));
    EXPECT_EQ(knobs().lastRequests.value(kNativeStats).header("x-corvessen-express"),
              QByteArray("1"));
    // The client header must be absent altogether in this mode, not merely empty.
    EXPECT_FALSE(knobs().lastRequests.value(kNativeStats).hasHeader("x-corvessen-map-client"));
}
