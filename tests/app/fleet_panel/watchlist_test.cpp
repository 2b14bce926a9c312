/*
 * Tests the watchlist from rule text to fetched facts. Rules are parsed from JSON, facts are read
 * from JSON, and mapWatchlistMatches combines them at a given time into true, false or undecided.
 * The later tests run NativeWatchlistFactsApi against the demo platform, whose panel feature
 * records requests and can be told to send canned replies or failures. That feature's state lasts
 * between calls, so the tests clear what they planted before moving on.
 */
#include "app/fleet_panel/native_watchlist_facts_api.h"
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/platform_data/map_watchlist_facts.h"
#include "app/platform_data/map_watchlist_rule.h"
#include "tests/app/fleet_panel/fleet_panel_test_support.h"
#include "tests/app/platform_data/fleet_test_support.h"
#include "tools/demo_platform/routes/fleet_panel_routes.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

// The rule tests use this fixed time instead of the clock, so ages in minutes are exact at the
// limits.
const QDateTime kNow = QDateTime::fromString(u"2025-05-01T12:00:00Z"_qs, Qt::ISODate);

// For example, iso(20) is 2025-05-01T11:40:00Z, and 0 would be kNow itself.
QString iso(int minutesBefore)
{
    return kNow.addSecs(-60 * minutesBefore).toString(Qt::ISODate);
}

// Returns the parser's message, or "(parsed)" when nothing was thrown, so that accepted and
// refused input fit one table. An exception of another type is not caught here and fails the test.
QString parseFailure(const char *json)
{
    try {
        parseMapWatchlistRules(QJsonDocument::fromJson(QByteArray(json)).array());
    } catch (const LiveMapFormatException &error) {
        return error.message();
    }
    return u"(parsed)"_qs;
}

MapWatchlistRule rule(const char *json)
{
    return MapWatchlistRule::fromJson(parseObject(json));
}

// The freshness is the number of minutes for which a reading still counts; the default 15 is what
// the stale cases below are measured against.
MapWatchlistFacts facts(const QJsonObject &json, int freshness = 15)
{
    return MapWatchlistFacts::fromJson(json, freshness);
}

// Keeps an absent verdict apart from a false one, which a plain bool test would merge.
QString verdict(MapWatchlistVerdict value)
{
    return !value ? u"undecided"_qs : (*value ? u"true"_qs : u"false"_qs);
}

} // namespace

TEST(WatchlistRulesTest, ParsingChecksEachRuleInOrder)
{
    // Several rows break two things at once to pin the order of the checks. Nine bare numbers fail
    // on the list length before any entry is looked at, and "nope" with "ge" fails on the operator
    // before the field. Field names are case-sensitive, an extra key spoils the rule, and a
    // missing value is reported before an unfit one.
    const std::pair<const char *, QString> cases[] = {
        {R"([])", u"(parsed)"_qs},
        {R"([{"field": "idle_minutes", "operator": "gte", "value": 20}])", u"(parsed)"_qs},
        {R"([{"field": "fuel_percent", "operator": "eq", "value": 100}])", u"(parsed)"_qs},
        {R"([1,2,3,4,5,6,7,8,9])", u"A watchlist supports up to eight rules."_qs},
        {R"([7])", u"Invalid watchlist rule."_qs},
        {R"([{"field": "speed", "operator": "gt", "value": 1, "x": 1}])",
         u"Invalid watchlist rule."_qs},
        {R"([{"field": "nope", "operator": "ge", "value": 1}])", u"Invalid watchlist operator."_qs},
        {R"([{"field": "Speed", "operator": "gt", "value": 1}])", u"Invalid watchlist field."_qs},
        {R"([{"field": "speed", "operator": "gt", "value": null}])",
         u"A watchlist value is required."_qs},
        {R"([{"field": "ignition", "operator": "gte", "value": true}])",
         u"Invalid watchlist comparison."_qs},
        {R"([{"field": "ignition", "operator": "eq", "value": 1}])",
         u"Invalid watchlist comparison."_qs},
        {R"([{"field": "fuel_percent", "operator": "lt", "value": 100.5}])",
         u"Invalid watchlist comparison."_qs},
        {R"([{"field": "speed", "operator": "lt", "value": -1}])",
         u"Invalid watchlist comparison."_qs},
        {R"([{"field": "speed", "operator": "lt", "value": "5"}])",
         u"Invalid watchlist comparison."_qs},
    };
    for (const auto &[json, expected] : cases)
        EXPECT_EQ(parseFailure(json), expected) << json;
    // Null counts as an empty list, whereas an object is refused with the message for the list's
    // size.
    EXPECT_EQ(parseMapWatchlistRules(QJsonValue::Null).size(), 0);
    try {
        parseMapWatchlistRules(QJsonObject {});
        FAIL() << "an object is no rule list";
    } catch (const LiveMapFormatException &error) {
        EXPECT_EQ(error.message(), u"A watchlist supports up to eight rules.");
    }
    // The text has a fixed key order whatever the order of the input, so equal rules give equal
    // text.
    EXPECT_EQ(rule(R"({"value": 15, "operator": "lt", "field": "fuel_percent"})").toJsonText(),
              R"({"field":"fuel_percent","operator":"lt","value":15})");
}

TEST(WatchlistRulesTest, EvaluationIsThreeValued)
{
    // The base record: reported 2 minutes ago, CAN data 5 minutes old, ignition on, standing
    // still. Each variant below changes only what its case is about.
    const QJsonObject current {{"asset_id", "5"},
                               {"fresh", true},
                               {"observed_at", iso(2)},
                               {"ignition", true},
                               {"movement", false},
                               {"idling", false},
                               {"speed", 0},
                               {"fuel_percent", 40},
                               {"can", QJsonObject {{"fresh", true}, {"recorded_at", iso(5)}}}};
    QJsonObject stale = current;
    // 20 minutes is beyond the 15 minute window, although the record still says it is fresh.
    stale["observed_at"] = iso(20);
    QJsonObject silent = current;
    silent["fresh"] = false;
    silent["observed_at"] = iso(120);
    QJsonObject future = current;
    // One minute after kNow. A report from the future has no usable age, so both the speed rule
    // and the last report rule stay undecided.
    future["observed_at"] = kNow.addSecs(60).toString(Qt::ISODate);
    QJsonObject idling = current;
    idling["idling"] = true;
    // Idle for 25 minutes at kNow, which satisfies the rule of at least 20.
    idling["idle_since"] = iso(25);
    QJsonObject oldCan = current;
    // The CAN block is one minute past the window while the asset's own report is only 2 minutes
    // old. Fuel follows the CAN time, so this alone makes the fuel rule undecided.
    oldCan["can"] = QJsonObject {{"fresh", true}, {"recorded_at", iso(16)}};

    struct Case
    {
        QList<const char *> rules;
        QJsonObject facts;
        QString expected;
    };
    const char *movingOn = R"({"field": "movement", "operator": "eq", "value": true})";
    const char *ignitionOff = R"({"field": "ignition", "operator": "eq", "value": false})";
    const char *idle20 = R"({"field": "idle_minutes", "operator": "gte", "value": 20})";
    const char *silent60 = R"({"field": "last_report_minutes", "operator": "gt", "value": 60})";
    const char *fuelLow = R"({"field": "fuel_percent", "operator": "lte", "value": 40.0})";
    const char *stopped = R"({"field": "speed", "operator": "eq", "value": 0})";
    // All rules must hold. No rules at all is true even without facts, while one rule without
    // facts is undecided. An asset known not to be idling makes the idle rule false, not
    // undecided. The last report rule measures the age itself, so it is true for the silent asset:
    // 120 is more than 60, even though its readings are no longer fresh. Fuel of 40 meets "lte"
    // 40.0 exactly.
    const Case cases[] = {
        {{}, {}, u"true"_qs},
        {{stopped}, {}, u"undecided"_qs},
        {{stopped}, current, u"true"_qs},
        {{movingOn, ignitionOff}, stale, u"undecided"_qs},
        {{movingOn, ignitionOff}, current, u"false"_qs},
        {{idle20}, current, u"false"_qs},
        {{idle20}, idling, u"true"_qs},
        {{silent60}, silent, u"true"_qs},
        {{silent60}, future, u"undecided"_qs},
        {{stopped}, future, u"undecided"_qs},
        {{idle20, ignitionOff}, stale, u"undecided"_qs},
        {{stopped, movingOn}, stale, u"undecided"_qs},
        {{idle20, movingOn}, stale, u"undecided"_qs},
        {{movingOn, stopped}, current, u"false"_qs},
        {{fuelLow}, current, u"true"_qs},
        {{fuelLow}, oldCan, u"undecided"_qs},
    };
    for (const Case &c : cases) {
        QList<MapWatchlistRule> rules;
        for (const char *json : c.rules)
            rules.append(rule(json));
        // An empty object stands for an asset with no facts and becomes a null pointer in the
        // call. The optional is kept in a local because the call receives a pointer into it.
        const std::optional<MapWatchlistFacts> read
            = c.facts.isEmpty() ? std::nullopt : std::optional(facts(c.facts));
        EXPECT_EQ(verdict(mapWatchlistMatches(rules, read ? &*read : nullptr, kNow)), c.expected)
            << QJsonDocument(c.facts).toJson(QJsonDocument::Compact).constData() << " "
            << (c.rules.isEmpty() ? "" : c.rules.first());
    }
    // Undecided first, false second: false.
    QJsonObject noIgnition = current;
    // Without ignition the first rule cannot be decided, yet movement is known to be false. The
    // evaluation may therefore not stop at the first undecided rule.
    noIgnition.remove("ignition");
    const MapWatchlistFacts partial = facts(noIgnition);
    EXPECT_EQ(verdict(mapWatchlistMatches({rule(ignitionOff), rule(movingOn)}, &partial, kNow)),
              u"false");
}

TEST(WatchlistRulesTest, FactsRejectMalformedReadings)
{
    // Ids must be text in plain decimal form: 5 and "05" are both refused, "5" is taken. Flags
    // must be real booleans, a timestamp needs its zone, and fuel may not exceed 100 or speed fall
    // below 0.
    const std::pair<QJsonObject, QString> cases[] = {
        {{{"asset_id", 5}, {"fresh", true}}, u"Invalid watchlist asset facts."_qs},
        {{{"asset_id", "05"}, {"fresh", true}}, u"Invalid watchlist asset facts."_qs},
        {{{"asset_id", "5"}, {"fresh", 1}}, u"Invalid watchlist asset facts."_qs},
        {{{"asset_id", "5"}, {"fresh", true}, {"can", 1}}, u"Invalid watchlist CAN facts."_qs},
        {{{"asset_id", "5"}, {"fresh", true}, {"can", QJsonObject {{"fresh", "yes"}}}},
         u"Invalid watchlist CAN freshness."_qs},
        {{{"asset_id", "5"}, {"fresh", true}, {"observed_at", "2025-05-01T12:00:00"}},
         u"Invalid watchlist timestamp."_qs},
        {{{"asset_id", "5"}, {"fresh", true}, {"ignition", "on"}}, u"Invalid watchlist state."_qs},
        {{{"asset_id", "5"}, {"fresh", true}, {"fuel_percent", 101}},
         u"Invalid watchlist reading."_qs},
        {{{"asset_id", "5"}, {"fresh", true}, {"speed", -1}}, u"Invalid watchlist reading."_qs},
    };
    for (const auto &[json, expected] : cases) {
        try {
            facts(json);
            // Records the failure without leaving the loop, so the remaining rows are still
            // checked.
            ADD_FAILURE() << "accepted " << QJsonDocument(json).toJson().constData();
        } catch (const LiveMapFormatException &error) {
            EXPECT_EQ(error.message(), expected);
        }
    }
}

class WatchlistFactsApiTest : public FleetPlatformTest
{
protected:
    static DemoFleetPanel &panel() { return demo().state().feature<DemoFleetPanel>(); }

    QList<LiveMapAsset> managerFleet(LiveMapApi &api) { return awaitTask(fetchAssets(api)); }

    // Runs the task to its end and turns its AppException into the message. The result of a task
    // that succeeds is dropped.
    template<typename T> static QString failureOf(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const AppException &error) {
            return error.message();
        }
        return u"(no failure)"_qs;
    }
};

TEST_F(WatchlistFactsApiTest, FetchesReadingsInClientBatchesOfFiveHundred)
{
    // Of the 3003 generated assets the manager sees 1001, which is one more than two full batches:
    // 500, 500 and 1.
    fleet().regenerate(3003);
    auto api = signedInApi();
    const QList<LiveMapAsset> assets = managerFleet(*api);
    ASSERT_EQ(assets.size(), 1001);
    NativeWatchlistFactsApi facts(*api, std::nullopt, [] { return true; });
    const NativeWatchlistFactsSnapshot snapshot = awaitTask(facts.fetch(assets));

    ASSERT_EQ(panel().watchlistRequests.size(), 3);
    EXPECT_EQ(panel().watchlistRequests[0].second.value("asset_ids").toArray().size(), 500);
    EXPECT_EQ(panel().watchlistRequests[2].second.value("asset_ids").toArray().size(), 1);
    // Each batch has to be sent for the client that owns its assets.
    for (const auto &[client, body] : panel().watchlistRequests)
        EXPECT_EQ(client, DemoFleet::kManagerClientId);
    EXPECT_EQ(snapshot.facts().size(), 1001);
    const MapWatchlistFacts *first = snapshot.factsFor(assets.first().id());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->freshnessMinutes(), 15);
    // The snapshot's time is compared with the real clock here, so a few seconds of running time
    // are allowed.
    EXPECT_LE(qAbs(snapshot.now().secsTo(QDateTime::currentDateTimeUtc())), 5);

    // No assets: no request.
    panel().watchlistRequests.clear();
    EXPECT_TRUE(awaitTask(facts.fetch({})).facts().isEmpty());
    EXPECT_TRUE(panel().watchlistRequests.isEmpty());
}

TEST_F(WatchlistFactsApiTest, RefusesBadScopesRepliesAndStaleOwners)
{
    auto api = signedInApi();
    const QList<LiveMapAsset> assets = managerFleet(*api).mid(0, 3);
    const QString expectedUser = QString::number(DemoPlatformFixture::kDemoManagerId);
    NativeWatchlistFactsApi facts(*api, expectedUser, [] { return true; });

    // The same asset twice in the request is refused rather than reduced to one.
    EXPECT_EQ(failureOf(facts.fetch({assets[0], assets[0]})),
              u"The watchlist asset scope could not be verified.");

    const auto canned = [](const QJsonObject &reply) {
        panel().cannedReplies.insert(DemoFleetPanel::kWatchlistFacts, compactJson(reply));
    };
    // The reply that passes, and the base for the bad ones. Its time has an offset other than UTC,
    // and its list is empty although three assets were asked for: an asset without a reading is no
    // error.
    const QJsonObject good {{"version", 1},
                            {"website_user_id", expectedUser},
                            {"observed_at", "2025-05-01T12:00:00+10:00"},
                            {"freshness_minutes", 15},
                            {"assets", QJsonArray {}}};
    canned(good);
    EXPECT_TRUE(awaitTask(facts.fetch(assets)).facts().isEmpty());
    // Each row spoils one field of the good reply. The freshness must be a whole number of minutes
    // from 1 to 1440, so 0, 1441 and 15.5 fail. The user id must be text, so the right number in
    // the wrong type fails too.
    for (const auto &[key, value] : std::initializer_list<std::pair<const char *, QJsonValue>> {
             {"freshness_minutes", 0},
             {"freshness_minutes", 1441},
             {"freshness_minutes", 15.5},
             {"website_user_id", DemoPlatformFixture::kDemoManagerId},
             {"version", 2},
             {"observed_at", "2025-05-01T12:00:00"}}) {
        QJsonObject bad = good;
        bad[QString::fromLatin1(key)] = value;
        canned(bad);
        EXPECT_EQ(failureOf(facts.fetch(assets)), u"The watchlist response could not be verified.")
            << key;
    }
    // The asset was requested and each reading is valid alone; only the repetition makes this
    // reply fail.
    QJsonObject twice = good;
    const QJsonObject reading {{"asset_id", assets[0].id()}, {"fresh", true}};
    twice["assets"] = QJsonArray {reading, reading};
    canned(twice);
    EXPECT_EQ(failureOf(facts.fetch(assets)), u"Unrequested or duplicate watchlist readings.");
    QJsonObject notObject = good;
    notObject["assets"] = QJsonArray {1};
    canned(notObject);
    EXPECT_EQ(failureOf(facts.fetch(assets)), u"Invalid watchlist readings.");

    panel().cannedReplies.clear();
    panel().failures.insert(DemoFleetPanel::kWatchlistFacts, 404);
    try {
        awaitTask(facts.fetch(assets));
        FAIL() << "a 404 is a failure";
    } catch (const LiveMapException &error) {
        EXPECT_EQ(error.statusCode(), 404);
    }
    // Removed before the next checks, which expect refusals of their own and not this 404.
    panel().failures.clear();

    bool active = true;
    NativeWatchlistFactsApi owned(*api, expectedUser, [&active] { return active; });
    // Turned off after construction: the owner check is asked again when fetching, not just
    // remembered from the start. The lambda refers to the local, which therefore has to outlive
    // the fetch.
    active = false;
    EXPECT_EQ(failureOf(owned.fetch(assets)), u"The watchlist is no longer active.");

    *session() = std::nullopt;
    // Signing out comes last, because it changes the session that the checks above rely on.
    EXPECT_EQ(failureOf(facts.fetch(assets)), u"Sign in again to load watchlist readings.");
}
