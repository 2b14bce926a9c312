/*
 * Tests the watchlist editor's checks and state, the readers that turn loose JSON and variant
 * answers into map data, and NativeMapTools against the demo platform. The first two groups are
 * plain calls on values, many of them tables of input and expected result. The fixture's tests
 * sign in, load a scope and then ask for statistics, sites, deliveries or geofences. They count,
 * delay or fail requests through the demo's own state and compare that with what the tools report.
 */
#include "app/fleet_panel/map_watchlist_editor.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/live_map/tools/map_tool_dialogs.h"
#include "app/map_tools/live_map_watchlist.h"
#include "app/map_tools/native_map_tools.h"
#include "tests/app/platform_data/fleet_test_support.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/map_tools_routes.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

MapWatchlistRule rule(MapWatchlistField field, MapWatchlistOperator op, QJsonValue value)
{
    return MapWatchlistRule(field, op, std::move(value));
}

} // namespace

TEST(WatchlistEditorChecks, ValuesAndNamesAreCheckedAsTheFormSays)
{
    const QString fuelMessage = u"Enter a value from 0 to 100."_qs;
    const QString otherMessage = u"Enter a value from 0 to 1,000,000,000."_qs;
    const struct
    {
        MapWatchlistField field;
        QString text;
        std::optional<QString> error;
    } values[] = {
        {MapWatchlistField::fuelPercent, u"100"_qs, std::nullopt},
        {MapWatchlistField::fuelPercent, u" 12.5 "_qs, std::nullopt},
        {MapWatchlistField::fuelPercent, u"100.5"_qs, fuelMessage},
        {MapWatchlistField::fuelPercent, u"-1"_qs, fuelMessage},
        {MapWatchlistField::speed, u"-1"_qs, otherMessage},
        {MapWatchlistField::speed, u"abc"_qs, otherMessage},
        {MapWatchlistField::speed, u""_qs, otherMessage},
        {MapWatchlistField::speed, u"inf"_qs, otherMessage},
        {MapWatchlistField::idleMinutes, u"1e3"_qs, std::nullopt},
        {MapWatchlistField::voltage, u"1000000000"_qs, std::nullopt},
        {MapWatchlistField::voltage, u"1000000001"_qs, otherMessage},
    };
    // The upper limits themselves are accepted, as are spaces around a number and an exponent such
    // as 1e3. "inf" has its own row because Qt's number parsing accepts it, so a check for a
    // failed parse alone would not turn it away.
    for (const auto &row : values)
        EXPECT_EQ(mapWatchlistValueError(row.field, row.text), row.error) << row.text.toStdString();

    const QString nameMessage = u"Enter a name of up to 100 characters."_qs;
    const struct
    {
        QString name;
        bool valid;
    } names[] = {
        {u"Low fuel vans"_qs, true}, {u"  padded  "_qs, true}, {u"   "_qs, false},
        {u"tab\there"_qs, false},    {u"del\x7f"_qs, false},   {QString(100, u'x'), true},
        {QString(101, u'x'), false},
    };
    // Exactly 100 characters still pass, and outer spaces are no fault, but a name of spaces alone
    // is. Tab and DEL are control characters and make a name invalid.
    for (const auto &row : names)
        EXPECT_EQ(mapWatchlistNameError(row.name).has_value(), !row.valid)
            << row.name.toStdString();
    EXPECT_EQ(mapWatchlistNameError(u""_qs), nameMessage);
}

TEST(WatchlistEditorChecks, RowsKeepTheirInputsAndApplyBuildsTheRules)
{
    MapWatchlistEditorState state(
        true,
        {rule(MapWatchlistField::fuelPercent, MapWatchlistOperator::lt, QJsonValue(80)),
         rule(MapWatchlistField::speed, MapWatchlistOperator::gt, QJsonValue(20.0)),
         rule(MapWatchlistField::voltage, MapWatchlistOperator::lte, QJsonValue(15))});
    EXPECT_EQ(state.drafts()[0].valueText, u"80");
    EXPECT_EQ(state.drafts()[1].valueText, u"20");

    // A fuel row switched to ignition shows "On"; back to speed, "at least" 20.
    state.draft(0).setField(MapWatchlistField::ignition);
    EXPECT_EQ(state.draft(0).op, MapWatchlistOperator::eq);
    EXPECT_TRUE(state.draft(0).on);
    // Changing the field resets the operator and value to suit the new field; the 80 this row
    // started with does not come back.
    state.draft(0).setField(MapWatchlistField::speed);
    EXPECT_EQ(state.draft(0).op, MapWatchlistOperator::gte);
    EXPECT_EQ(state.draft(0).valueText, u"20");

    state.draft(2).valueText = u"13.8"_qs;
    // Row 2 was edited just before, so this shows that typed text moves with its row when an
    // earlier one goes, here from index 2 to 1.
    state.removeRule(0);
    ASSERT_EQ(state.drafts().size(), 2);
    EXPECT_EQ(state.drafts()[0].valueText, u"20");
    EXPECT_EQ(state.drafts()[1].valueText, u"13.8");

    while (state.canAddRule())
        state.addRule();
    EXPECT_EQ(state.drafts().size(), MapWatchlistEditorState::kMaxRules);
    // Drops the last of eight rows, which leaves the seven rules counted below and room for one
    // more.
    state.removeRule(7);
    EXPECT_TRUE(state.canAddRule());

    // A bad value blocks Apply; so does a blank name, but only when asked for.
    state.draft(1).valueText = u"abc"_qs;
    EXPECT_FALSE(state.apply());
    state.draft(1).valueText = u"15"_qs;
    state.saveAsNamed = true;
    state.name = u"  "_qs;
    // Key -1 carries the name's error, so it cannot clash with a row index.
    EXPECT_EQ(state.errors().value(-1), u"Enter a name of up to 100 characters.");
    state.name = u" Vans "_qs;
    const std::optional<MapWatchlistEditorResult> result = state.apply();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name, u"Vans");
    EXPECT_EQ(result->rules.size(), 7);
    EXPECT_EQ(result->rules[1].value().toDouble(), 15.0);
    EXPECT_EQ(result->rules[0].value().toDouble(), 20.0);

    // No rows applies an empty watchlist, not a cancellation.
    state.replaceAll({});
    state.saveAsNamed = false;
    // A result without rules means that the watchlist is to be emptied; an empty optional, as for
    // the bad value above, means that nothing is applied.
    const std::optional<MapWatchlistEditorResult> cleared = state.apply();
    ASSERT_TRUE(cleared);
    EXPECT_TRUE(cleared->rules.isEmpty());
    EXPECT_FALSE(cleared->name);
}

TEST(WatchlistEditorChecks, PresetsAndCountTextsTakeTheSingularForOne)
{
    const QList<MapWatchlistPreset> &presets = mapWatchlistPresets();
    ASSERT_EQ(presets.size(), 3);
    EXPECT_EQ(presets[2].rules.size(), 2);
    EXPECT_EQ(presets[2].rules[0].field(), MapWatchlistField::movement);
    EXPECT_EQ(presets[2].rules[1].value(), QJsonValue(false));

    EXPECT_EQ(LiveMapWatchlist::buttonLabel(0), u"Watchlist");
    EXPECT_EQ(LiveMapWatchlist::buttonLabel(1), u"Watchlist · 1 rules");
    EXPECT_EQ(LiveMapWatchlist::buttonLabel(3), u"Watchlist · 3 rules");
}

TEST(MapToolsReaders, LocationAnswersArePositionsOnlyWhenValid)
{
    // Numbers are accepted as text too. A bad accuracy, here -1, loses only the accuracy, while a
    // bad coordinate loses the whole answer, as does an answer that is not a map.
    const struct
    {
        QVariant answer;
        std::optional<LatLng> point;
        std::optional<double> accuracy;
    } rows[] = {
        {QVariantMap {{u"latitude"_qs, u"-33.8"_qs}, {u"longitude"_qs, u"151.2"_qs}},
         LatLng {-33.8, 151.2}, std::nullopt},
        {QVariantMap {{u"latitude"_qs, 91}, {u"longitude"_qs, 10}}, std::nullopt, std::nullopt},
        {QVariantMap {{u"latitude"_qs, 10.5}, {u"longitude"_qs, 20}, {u"accuracy"_qs, -1}},
         LatLng {10.5, 20}, std::nullopt},
        {QVariantMap {{u"latitude"_qs, 10.5}, {u"longitude"_qs, 20}, {u"accuracy"_qs, u"12"_qs}},
         LatLng {10.5, 20}, 12.0},
        {QVariantMap {{u"latitude"_qs, u"nan"_qs}, {u"longitude"_qs, 20}}, std::nullopt,
         std::nullopt},
        {QVariant(u"-33.8,151.2"_qs), std::nullopt, std::nullopt},
    };
    for (const auto &row : rows) {
        const std::optional<MapDeviceLocation> location = mapDeviceLocation(row.answer);
        ASSERT_EQ(location.has_value(), row.point.has_value())
            << row.answer.toString().toStdString();
        if (!location)
            continue;
        EXPECT_EQ(location->point, *row.point);
        EXPECT_EQ(location->accuracyMetres, row.accuracy);
    }
}

TEST(MapToolsReaders, StreetViewAndGeofenceFitsFollowTheirRules)
{
    EXPECT_EQ(mapStreetViewUrl(u"www.google.com"_qs, {-33.5, 151.0}).toString(),
              u"https://www.google.com/maps/@?api=1&map_action=pano&viewpoint=-33.5,151.0");
    // A host setting that is not a host opens nothing.
    EXPECT_FALSE(mapStreetViewUrl(u"javascript:alert(1)"_qs, {1, 2}).isValid());
    EXPECT_FALSE(mapStreetViewUrl(QString(), {1, 2}).isValid());

    const QList<LatLng> corners = mapGeofenceCorners({60, 10}, 1000);
    // 1000 m is about 0.00898° of latitude. At 60° a degree of longitude is half as long, as cos
    // 60° = 0.5, so the eastward step doubles to about 0.018°.
    EXPECT_NEAR(corners[1].longitude - 10, 0.00898 / 0.5, 1e-4);
    EXPECT_NEAR(corners[1].latitude - 60, 0.00898, 1e-4);
    // Near the pole the cosine, about 0.00017 here, would stretch the step to some 51°. The
    // expected value divides by 0.05 instead, giving about 0.18°, and the latitude is held at 85.
    const QList<LatLng> polar = mapGeofenceCorners({89.99, 10}, 1000);
    EXPECT_NEAR(polar[1].longitude - 10, 0.00898 / 0.05, 1e-3);
    EXPECT_EQ(polar[1].latitude, 85);
}

TEST(MapToolsReaders, PlatformDataKeepsOnlyUsablePlaces)
{
    // 0, 0 is within range but counts as no position, while 90, 180, at the very limits, is a
    // valid one.
    EXPECT_FALSE(mapPoint(QJsonValue(0), QJsonValue(0)));
    EXPECT_TRUE(mapPoint(QJsonValue(90), QJsonValue(180)));
    EXPECT_EQ(mapPoint(QJsonValue(u"-33.9"_qs), QJsonValue(u"151.2"_qs)), (LatLng {-33.9, 151.2}));
    EXPECT_FALSE(mapPoint(QJsonValue(10), QJsonValue(-180.01)));
    EXPECT_EQ(mapColour(QJsonValue(u"#1E88E5"_qs)), mapColour(QJsonValue(u"1e88e5"_qs)));
    // One leading # is optional and case does not matter; a second # or the three-digit form is
    // not read, and both give the same fallback colour.
    EXPECT_EQ(mapColour(QJsonValue(u"##1E88E5"_qs)), QColor(0x21, 0x96, 0xF3));
    EXPECT_EQ(mapColour(QJsonValue(u"#FFF"_qs)), QColor(0x21, 0x96, 0xF3));
    // Pairs come longitude first and leave as latitude and longitude. Entries that give no usable
    // point are skipped without losing the line: a lone number, a text and 0, 0.
    const QList<LatLng> line = mapLine(
        QJsonArray {QJsonArray {151.2, -33.9}, QJsonArray {1}, u"x"_qs, QJsonArray {0, 0}});
    EXPECT_EQ(line, (QList<LatLng> {{-33.9, 151.2}}));

    // Neither source yields points: one is not an array, the other is empty. The group still gets
    // a label from fallback words, and an empty line rather than a failure.
    const MapDeliveryGroup group = MapDeliveryGroup::fromJson(
        QJsonObject {{u"road_geometry"_qs, u"bad"_qs}, {u"polyline"_qs, QJsonArray {}}});
    EXPECT_EQ(group.label, u"Unassigned · Trip");
    EXPECT_FALSE(group.followsRoads);
    EXPECT_TRUE(group.line.isEmpty());

    const QJsonObject stop {{u"seq"_qs, 2},
                            {u"label"_qs, u"Drop"_qs},
                            {u"type"_qs, u"delivery"_qs},
                            {u"status"_qs, u"planned"_qs},
                            {u"eta"_qs, u"14:30"_qs}};
    EXPECT_EQ(mapDeliveryStopTitle(stop), u"2. Drop");
    EXPECT_EQ(mapDeliveryStopSubtitle(stop), u"delivery · planned · ETA 14:30");
    QJsonObject unlocated = stop;
    unlocated.remove(u"eta"_qs);
    unlocated.insert(u"located"_qs, false);
    EXPECT_EQ(mapDeliveryStopSubtitle(unlocated), u"delivery · planned · No mapped location");
    EXPECT_EQ(mapSiteSubtitle(QJsonObject {{u"customer"_qs, u"Acme"_qs}}), u"Acme · 0 on hire");
}

class NativeMapToolsTest : public FleetPlatformTest
{
protected:
    // Both accessors give references into the running demo's state, so a test can change what the
    // platform answers next and read what it was asked.
    static DemoMapEndpoints &knobs() { return demo().state().feature<DemoMapEndpoints>(); }
    static DemoMapTools &toolsData() { return demo().state().feature<DemoMapTools>(); }

    // An ASSERT leaves only this helper, not the calling test, and needs a function that returns
    // void.
    static void loadScope(NativeMapTools &tools)
    {
        awaitTask(tools.setScope(u"all"_qs));
        ASSERT_TRUE(tools.context()) << tools.error().value_or(QString()).toStdString();
    }
};

TEST_F(NativeMapToolsTest, StatisticsLoadOncePerAssetSetUnlessForced)
{
    auto api = signedInApi();
    // Takes a bare pointer, so `api` is declared first and outlives the tools.
    NativeMapTools tools(api.get());
    loadScope(tools);
    EXPECT_TRUE(tools.capable(u"geofence_manage"_qs));
    const QList<QJsonObject> descriptors = tools.tileDescriptors();
    ASSERT_EQ(descriptors.size(), 7);

    QList<LiveMapAsset> assets;
    for (const QString &id : fleet().assetsOf({DemoFleet::kManagerClientId}))
        assets.append(LiveMapAsset::fromJson(id, fleet().asset(id)));
    const QString nativeStats = u"/map-view/native-stats/"_qs;
    awaitTask(tools.loadStats(assets), std::chrono::seconds(20));
    EXPECT_FALSE(tools.loadingStats());
    EXPECT_EQ(tools.statsTiles().size(), 7);
    EXPECT_TRUE(tools.statsErrors().isEmpty());
    // All tiles share one path and so one counter: seven tiles, seven requests.
    const int sent = knobs().requestCounts.value(nativeStats);
    EXPECT_EQ(sent, 7);
    // Each asset belongs in one status bucket, so the buckets add up to the number of assets when
    // none is lost or counted twice.
    int counted = 0;
    for (const MapFleetBucket &bucket : tools.statsTiles().value(u"fleet_status"_qs).buckets)
        counted += bucket.count();
    EXPECT_EQ(counted, assets.size());

    // The same assets within two minutes: nothing is asked again.
    awaitTask(tools.loadStats(assets));
    EXPECT_EQ(knobs().requestCounts.value(nativeStats), sent);
    // Forced: every tile again, fresh.
    awaitTask(tools.loadStats(assets, true), std::chrono::seconds(20));
    EXPECT_EQ(knobs().requestCounts.value(nativeStats), 2 * sent);
    EXPECT_EQ(knobs().lastRequests.value(nativeStats).queryValue(u"refresh"_qs), u"1"_qs);

    // One failing tile says so by its title; the others still load.
    knobs().failures.insert(nativeStats, 500);
    awaitTask(tools.loadStats(assets, true), std::chrono::seconds(20));
    // The errors are kept per tile under its id, while the text uses its title. The general
    // error() stays empty, so one tile's failure does not read as a failure of the tools as a
    // whole.
    EXPECT_EQ(tools.statsErrors().value(u"low_fuel"_qs), u"Could not load Low fuel.");
    EXPECT_FALSE(tools.error());
}

// Every request of a load goes out before the first answer: the context
// with the fleet's names, and every statistics tile.
TEST_F(NativeMapToolsTest, AScopesRequestsAndItsTilesGoOutTogether)
{
    using namespace std::chrono_literals;
    auto api = signedInApi();
    NativeMapTools tools(api.get());
    const QString context = u"/map-view/native-context/"_qs;
    const QString names = u"/map-view/all-other-data/"_qs;
    // Held longer than the 2 s allowed below, so the names request is seen in time only if it does
    // not wait for the context's answer.
    knobs().delays.insert(context, 3s);
    // The task starts running at once and is kept rather than awaited, so the test can look at the
    // requests while the answer is still held.
    QCoro::Task<> scoping = tools.setScope(u"all"_qs);
    EXPECT_TRUE(awaitCondition(
        [&] { return fleet().requestCounts.value(names) == 1 && tools.loadingContext(); }, 2s))
        << "the names are asked for while the context is held";
    awaitTask(std::move(scoping), 20s);
    knobs().delays.clear();
    ASSERT_TRUE(tools.context()) << tools.error().value_or(QString()).toStdString();

    QList<LiveMapAsset> assets;
    for (const QString &id : fleet().assetsOf({DemoFleet::kManagerClientId}))
        assets.append(LiveMapAsset::fromJson(id, fleet().asset(id)));
    const QString nativeStats = u"/map-view/native-stats/"_qs;
    knobs().delays.insert(nativeStats, 3s);
    QCoro::Task<> loading = tools.loadStats(assets);
    // As many as the connections to the platform carry at once.
    EXPECT_TRUE(awaitCondition(
        [&] { return knobs().requestCounts.value(nativeStats) > 1 && tools.loadingStats(); }, 5s))
        << knobs().requestCounts.value(nativeStats) << " tiles asked for before the first answer";
    awaitTask(std::move(loading), 30s);
    EXPECT_EQ(tools.statsTiles().size(), 7);
}

TEST_F(NativeMapToolsTest, LayersLoadWithinTheirCapabilities)
{
    auto api = signedInApi();
    NativeMapTools tools(api.get());
    loadScope(tools);
    EXPECT_TRUE(awaitTask(tools.loadSites()));
    EXPECT_TRUE(tools.showSites);
    EXPECT_FALSE(tools.sites().isEmpty());
    // The unlocated yard is left out.
    for (const QJsonObject &site : tools.sites())
        EXPECT_NE(site.value(u"site_name"_qs).toString(), u"Unlocated yard");

    // The date reappears in the run label below, 2 March as 0302, which ties the deliveries to the
    // day asked for.
    const QDate day(2026, 3, 2);
    EXPECT_TRUE(awaitTask(tools.loadDeliveries(day)));
    EXPECT_EQ(tools.deliveryDate(), day);
    ASSERT_FALSE(tools.deliveries().isEmpty());
    EXPECT_EQ(tools.deliveries()[0].label, u"Driver 1 · Run 0302");
    EXPECT_EQ(tools.deliveries()[0].line.size(), 3);

    EXPECT_TRUE(awaitTask(tools.loadGeofences()));
    const qsizetype before = tools.geofences().size();
    EXPECT_TRUE(awaitTask(
        tools.saveGeofence(QJsonObject {{u"name"_qs, u"Gate"_qs},
                                        {u"latitude"_qs, -33.9},
                                        {u"longitude"_qs, 151.2},
                                        {u"radius"_qs, 120},
                                        {u"client_id"_qs, DemoFleet::kManagerClientId}})));
    EXPECT_EQ(tools.geofences().size(), before + 1);

    // A failed reload keeps what was there and says why.
    knobs().failures.insert(DemoMapTools::kGeofences, 500);
    EXPECT_FALSE(awaitTask(tools.loadGeofences()));
    EXPECT_EQ(tools.geofences().size(), before + 1);
    EXPECT_TRUE(tools.error());
    // A failure must also clear the busy state, or the tools would look as if they were still
    // loading.
    EXPECT_FALSE(tools.busy());

    toolsData().capabilities.remove(u"customer_sites"_qs);
    // A second instance loads its scope after the capability is gone; `tools` loaded its own while
    // it was still there.
    NativeMapTools limited(api.get());
    loadScope(limited);
    EXPECT_FALSE(awaitTask(limited.loadSites()));
    EXPECT_EQ(limited.error(), u"Customer sites are not available for this account.");
}
