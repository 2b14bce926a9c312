/*
 * Checks how a fleet panel turns assets into list rows, sizes and writes those rows, tracks a
 * multiple selection and picks what the panel shows. Assets start as JSON text; the row tests pass
 * them through the list builder and flatten the result to strings, while the sizing tests compare
 * a line count worked out in advance with the texts later written for the same asset. Two tests
 * also feed records through the reply decoder and live updates, since a record changed in place
 * must behave like one built anew. Inputs, collapsed groups and selections are carried from step
 * to step within a test, so the order of its statements matters.
 */
#include "app/fleet_panel/fleet_asset_row.h"
#include "app/fleet_panel/fleet_list_rows.h"
#include "app/fleet_panel/fleet_multi_selection.h"
#include "app/fleet_panel/fleet_panel_layout.h"
#include "app/platform_data/fleet_telemetry.h"
#include "app/platform_data/live_map_reply_json.h"
#include "tests/app/fleet_panel/sidebar_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Flattens the rows to strings so that one comparison covers order, headers, counts and collapse
// together. A header for two assets labelled Plant becomes "[Plant 2]", or "[Plant 2 collapsed]"
// when closed. The kind decides which member is read: header rows must carry a header and asset
// rows an asset, as both are dereferenced unchecked.
QStringList describe(const QList<FleetListRow> &rows)
{
    QStringList out;
    for (const FleetListRow &row : rows) {
        switch (row.kind) {
        case FleetListRow::Kind::header:
            out.append(u"["_s + row.header->label + u" "_s + QString::number(row.header->count)
                       + (row.header->collapsed ? u" collapsed]"_s : u"]"_s));
            break;
        case FleetListRow::Kind::asset:
            out.append(row.asset->id());
            break;
        case FleetListRow::Kind::distanceError:
            out.append(u"distance-error"_s);
            break;
        case FleetListRow::Kind::empty:
            out.append(u"empty"_s);
            break;
        }
    }
    return out;
}

// Each asset covers one grouping case: 1 is the only one with a position, 2 belongs to two
// categories and so appears twice when grouped, 3 has no category, and 4 has a category id that is
// not a number. The selection and bucket tests rely on these ids and positions too, so a change
// here reaches them.
QList<LiveMapAsset> smallFleet()
{
    return {
        assetFrom(
            R"({"reference": "T1", "categories": [2], "location": {"latitude": -27.47, "longitude": 153.02}})",
            u"1"_s),
        assetFrom(R"({"reference": "T2", "categories": [1, 2]})", u"2"_s),
        assetFrom(R"({"reference": "T3"})", u"3"_s),
        assetFrom(R"({"reference": "T4", "categories": ["abc"]})", u"4"_s),
    };
}

// The names sort in the opposite order to the ids 1, 2, abc, so the expected Odd, Plant, trailers
// shows that groups are ordered by label and not by id.
const QJsonObject kListRowsMetadata = parseObject(
    R"({"categories": {"1": {"name": "trailers"}, "2": {"name": "Plant"}, "abc": {"name": "Odd"}}})");

// Row options whose metadata names site 4 and client 7.
FleetAssetRowText::Options depotAndAcmeNamed()
{
    FleetAssetRowText::Options options;
    options.setMetadata(
        parseObject(R"({"sites": {"4": {"name": "Depot"}}, "clients": {"7": {"name": "Acme"}}})"));
    return options;
}

// The lines a row of `asset` fills under its title: its texts, the metadata
// line included, and one line of readings' chips when it has readings.
int lines(const FleetAssetRowText &t, const LiveMapAsset &asset)
{
    // Each text counts as one line only if it is not empty, and the readings count once however
    // many there are. The closing 1 stands for the metadata line, which is counted
    // unconditionally, so the result is at least 1. The metadata line plus a name and a site gives
    // 3.
    return int(!t.clientTag.isEmpty()) + int(!t.nameLine.isEmpty()) + int(!t.siteLine.isEmpty())
        + int(!mapFleetAssetTelemetry(asset).isEmpty()) + 1;
}

// The same as the list sizes a row, without a width for the chips to wrap in.
int rowLines(const LiveMapAsset &asset, const FleetAssetRowText::Options &options)
{
    const FleetRowShape shape = FleetAssetRowText::shape(asset, options);
    return shape.lines + shape.chipLines;
}

} // namespace

TEST(FleetListRowsTest, CategoryGroupsWithFilterCollapseAndDropTargets)
{
    FleetListInputs inputs;
    inputs.metadata = kListRowsMetadata;
    inputs.categoryDrops = true;
    // Shared by the later builds in this test: a group closed below stays closed until it is
    // toggled again.
    CollapsedAssetGroups collapsed;

    const QList<FleetListRow> rows = FleetListRows::build(smallFleet(), inputs, collapsed);
    EXPECT_EQ(describe(rows),
              (QStringList {u"[Odd 1]"_s, u"4"_s, u"[Plant 2]"_s, u"1"_s, u"2"_s, u"[trailers 1]"_s,
                            u"2"_s, u"[Uncategorised 1]"_s, u"3"_s}));
    EXPECT_EQ(rows.at(0).header->dropCategoryId, std::nullopt)
        << "an id that is no positive integer";
    // Category 2 has a positive integer id, so its header offers that id as a drop target, in text
    // form.
    EXPECT_EQ(rows.at(2).header->dropCategoryId, u"2"_s);
    EXPECT_EQ(rows.at(7).header->dropCategoryId, std::nullopt) << "the uncategorised group";
    // One positioned asset is enough: asset 1 has a location and asset 2 has none, yet the group
    // can be fitted on the map.
    EXPECT_TRUE(rows.at(2).header->canFit);
    EXPECT_FALSE(rows.at(5).header->canFit) << "no asset of the group has a position";
    EXPECT_TRUE(rows.at(2).header->categoryGroup);

    // Groups are keyed by "category:" and the id, not by label. Closing Plant removes its asset
    // rows but keeps the header with its count of 2, and asset 2 still shows under trailers
    // because that group has its own key.
    collapsed.toggle(u"category:2"_s);
    EXPECT_EQ(describe(FleetListRows::build(smallFleet(), inputs, collapsed)),
              (QStringList {u"[Odd 1]"_s, u"4"_s, u"[Plant 2 collapsed]"_s, u"[trailers 1]"_s,
                            u"2"_s, u"[Uncategorised 1]"_s, u"3"_s}));

    // The filter takes the same key form as the collapsed groups. Asset 2 is also in category 2,
    // but only the filtered group is listed, so it appears once.
    inputs.categoryFilter = u"category:1"_s;
    const QList<FleetListRow> filtered = FleetListRows::build(smallFleet(), inputs, collapsed);
    EXPECT_EQ(describe(filtered), (QStringList {u"[trailers 1]"_s, u"2"_s}));
    EXPECT_TRUE(filtered.at(0).header->filtering);

    // The remaining group has the numeric id 1, which would qualify as a target, so the missing
    // drop id here comes from the switch alone.
    inputs.categoryDrops = false;
    EXPECT_FALSE(
        FleetListRows::build(smallFleet(), inputs, collapsed).at(0).header->dropCategoryId);
}

TEST(FleetListRowsTest, DistanceAndPlainListsAndTheEmptyList)
{
    FleetListInputs inputs;
    inputs.grouping = MapAssetGrouping::distance;
    // The error gets a row of its own ahead of the assets; it does not replace them.
    inputs.locationError = true;
    CollapsedAssetGroups collapsed;
    collapsed.toggle(u"assets"_s);
    // Without a location: one group, no header, so nothing can collapse it.
    EXPECT_EQ(describe(FleetListRows::build(smallFleet(), inputs, collapsed)),
              (QStringList {u"distance-error"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s}));

    inputs.locationError = false;
    // This is exactly where asset 1 stands, so its distance is zero and it falls in the nearest
    // band. The other three have no location and are gathered in a group of their own instead of
    // being dropped.
    inputs.myLocation = LatLng {-27.47, 153.02};
    EXPECT_EQ(describe(FleetListRows::build(smallFleet(), inputs, collapsed)),
              (QStringList {u"[Under 50 m 1]"_s, u"1"_s, u"[No GPS position 3]"_s, u"2"_s, u"3"_s,
                            u"4"_s}));

    // An empty fleet yields one row of the empty kind and not an empty list, even though a
    // location is still set.
    inputs.grouping = MapAssetGrouping::none;
    EXPECT_EQ(describe(FleetListRows::build({}, inputs, collapsed)), QStringList {u"empty"_s});
}

TEST(FleetListRowsTest, CollapsedGroupsKeepTheLatestThousand)
{
    CollapsedAssetGroups collapsed;
    // Fills the set exactly to its limit, so the next new key has to push one out.
    for (int i = 0; i < CollapsedAssetGroups::kLimit; ++i)
        collapsed.toggle(u"category:"_s + QString::number(i));
    EXPECT_TRUE(collapsed.contains(u"category:0"_s));
    // The result of toggle is the new state: true when the group is now collapsed, false when it
    // is open again. Adding past the limit drops the key that was collapsed first, here
    // category:0, and leaves category:1 in place.
    EXPECT_TRUE(collapsed.toggle(u"category:new"_s));
    EXPECT_EQ(collapsed.keys().size(), CollapsedAssetGroups::kLimit);
    EXPECT_FALSE(collapsed.contains(u"category:0"_s));
    EXPECT_TRUE(collapsed.contains(u"category:1"_s));
    EXPECT_FALSE(collapsed.toggle(u"category:1"_s));
    EXPECT_FALSE(collapsed.contains(u"category:1"_s));

    // A repeated key counts once, at its last position: a, b, a is kept as b, a. The order matters
    // because the keys collapsed longest ago are the first to go.
    QStringList saved {u"a"_s, u"b"_s, u"a"_s};
    EXPECT_EQ(CollapsedAssetGroups(saved).keys(), (QStringList {u"b"_s, u"a"_s}));
}

TEST(FleetListRowsTest, AssetRowTexts)
{
    // One moment is used for every text in the test, so rows written one after another cannot
    // differ through the passing of time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The empty reference makes the name the title, with its outer spaces removed. With no site
    // id, the site line falls back to the asset's own site name.
    const LiveMapAsset plain
        = assetFrom(R"({"name": " Excavator ", "reference": "", "site_name": "Quarry"})");
    FleetAssetRowText text = FleetAssetRowText::of(plain, {}, now);
    EXPECT_EQ(text.title, u"Excavator");
    EXPECT_TRUE(text.nameLine.isEmpty()) << "no separate name line under a name title";
    EXPECT_EQ(text.siteLine, u"Quarry");
    EXPECT_TRUE(text.metadataLine.endsWith(u" · not reported · No GPS position"))
        << text.metadataLine.toStdString();

    // This asset has both a reference and a name, so the reference is the title and the name moves
    // to its own line. It carries a site id without a site name, so "Depot" can only come from the
    // metadata, while the client name is the asset's own.
    const LiveMapAsset placed = assetFrom(
        R"({"name": "Hino", "reference": "HN-1", "client_name": "Acme", "site_id": 4,
            "location": {"latitude": -27.47, "longitude": 153.03}})");
    FleetAssetRowText::Options options;
    options.setMetadata(parseObject(R"({"sites": {"4": {"name": "Depot"}}})"));
    // The points lie 0.01 degrees of longitude apart at latitude -27.47. A degree there is about
    // 111.2 km times cos 27.47, or 98.7 km, which gives roughly 987 m. Checking only the leading
    // "98" leaves room for small differences in the earth model and rounding.
    options.distanceFrom = LatLng {-27.47, 153.02};
    options.showClient = true;
    text = FleetAssetRowText::of(placed, options, now);
    EXPECT_EQ(text.title, u"HN-1");
    EXPECT_EQ(text.nameLine, u"Hino");
    EXPECT_EQ(text.siteLine, u"Depot");
    EXPECT_EQ(text.clientTag, u"Acme");
    EXPECT_TRUE(text.metadataLine.startsWith(u"98") && text.metadataLine.contains(u" m away · "))
        << text.metadataLine.toStdString();
    EXPECT_FALSE(text.metadataLine.contains(u"No GPS position"));

    // The count the list sizes rows by matches the lines written.
    for (const LiveMapAsset &asset : demoAssets(40) + QList<LiveMapAsset> {plain, placed}) {
        // The client tag takes a line of its own, so the count has to agree with the text in both
        // states.
        for (const bool showClient : {false, true}) {
            options.showClient = showClient;
            EXPECT_EQ(rowLines(asset, options),
                      lines(FleetAssetRowText::of(asset, options, now), asset))
                << asset.id().toStdString();
        }
    }
}

// Rows are sized from names trimmed once per record: a name line only for a
// name that is not the reference, and site and client lines from the
// metadata or the asset's own names.
TEST(FleetListRowsTest, LineCountsFollowTheTrimmedNames)
{
    // The two counts are the expected lines with the client tag hidden and shown. Both include the
    // metadata line, so 1 means there is nothing else under the title.
    struct Case
    {
        const char *name;
        const char *asset;
        int lines;
        int withClient;
    };
    // In the last case the reference is the title, and the name, site 4 from the metadata, one
    // line for the satellites reading and the metadata line make 4; showing the client makes 5. A
    // name adds a line only if it is not blank and still differs from the reference after
    // trimming, so " R-1" and "R-1\t" count as one.
    const Case cases[] = {
        {"no names", R"({})", 1, 1},
        {"a reference alone", R"({"reference": "R-1"})", 1, 1},
        {"a name alone is the title", R"({"name": "Hino"})", 1, 1},
        {"a name under the reference", R"({"reference": "R-1", "name": "Hino"})", 2, 2},
        {"the name is the reference", R"({"reference": "R-1", "name": "R-1"})", 1, 1},
        {"the same once trimmed", R"({"reference": " R-1", "name": "R-1\t"})", 1, 1},
        {"a blank reference", R"({"reference": "  ", "name": "Hino"})", 1, 1},
        {"a blank name", R"({"reference": "R-1", "name": " \n "})", 1, 1},
        {"names from the fallback members", R"({"asset_reference": "R-1", "asset_name": " Hino "})",
         2, 2},
        {"own site and client names", R"({"site_name": " Yard ", "client_name": "Own"})", 2, 3},
        {"blank own names", R"({"site_name": "   ", "client_name": "\t"})", 1, 1},
        {"a null site name", R"({"site_name": null, "client_name": ""})", 1, 1},
        {"named by the metadata", R"({"site_id": 4, "client_id": "7"})", 2, 3},
        {"ids the metadata does not name", R"({"site_id": 5, "client_id": 8})", 1, 1},
        {"every line",
         R"({"reference": "R-1", "name": "Hino", "site_id": 4, "client_name": "Own",
             "location": {"satellites": 7}})",
         4, 5},
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Only site 4 and client 7 have names here, so the case with ids 5 and 8 and no names of its
    // own gets no extra lines.
    FleetAssetRowText::Options options = depotAndAcmeNamed();
    for (const Case &c : cases) {
        const LiveMapAsset asset = assetFrom(c.asset);
        for (const bool showClient : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (showClient ? " with clients" : ""));
            options.showClient = showClient;
            const int count = rowLines(asset, options);
            // The written number is checked as well as the texts, because the count and the texts
            // could agree with each other and both be wrong.
            EXPECT_EQ(count, showClient ? c.withClient : c.lines);
            EXPECT_EQ(count, lines(FleetAssetRowText::of(asset, options, now), asset));
        }
    }
}

// Rows are sized from the members a record keeps, as the decoder and the
// stream's updates leave them: the sizes, sites, clients and readings of a
// record made afresh from its whole merged JSON.
TEST(FleetListRowsTest, RowsSizedFromMembersMatchTheWholeJson)
{
    // The updates are merged one after another into the same record, so each builds on what the
    // previous ones left. With no updates only the decoded record is checked.
    struct Case
    {
        const char *name;
        const char *asset;
        QList<const char *> updates;
    };
    // No expected values are listed: each record is measured against one rebuilt from its own
    // JSON. The cases therefore aim at where the two could drift apart, such as ids in unusual
    // forms, readings out of range or given as text, and members that an update sets to null.
    const Case cases[] = {
        {"site and client from the metadata",
         R"({"reference": "R", "name": "N", "site_id": 4, "client_id": "7",
             "location": {"latitude": 1, "longitude": 2}})",
         {}},
        {"ids that are no platform ids, own names",
         R"({"site_id": "04", "site_name": " Yard ", "client_id": 7.5, "client_name": " Own "})",
         {}},
        {"fuel alone", R"({"canbus_counters": {"Fuel_Level": 40}})", {}},
        {"a fixed asset's external voltage",
         R"({"mobility": "3", "location": {"external_voltage": 12000}})",
         {}},
        {"no readings in range",
         R"({"location": {"battery_voltage": 0, "cellular_quality": 120, "satellites": 2.5,
             "fix_status": 9, "external_voltage": -1}})",
         {}},
        {"readings as text",
         R"({"location": {"fix_status": "3", "battery_voltage": " 3900 "}})",
         {}},
        {"a report brings readings",
         R"({"reference": "R"})",
         {R"({"location": {"cellular_quality": 50}, "status": "active"})"}},
        {"a report takes them away",
         R"({"location": {"satellites": 7}})",
         {R"({"location": {"latitude": 1}})", R"({"location": null})"}},
        {"counters come and go",
         R"({"reference": "R"})",
         {R"({"canbus_counters": {"Fuel_Level": 40}})", R"({"location": {"latitude": 1}})",
          R"({"canbus_counters": null})"}},
        {"site, client and mobility change",
         R"({"site_id": 4, "location": {"external_voltage": 12.1}})",
         {R"({"site_id": 5, "client_id": 7, "client_name": "X"})", R"({"mobility": 3})"}},
        {"names come and go",
         R"({"reference": "R"})",
         {R"({"name": "N"})", R"({"location": {"latitude": 1}})", R"({"name": "R"})",
          R"({"asset_name": "M", "name": null})", R"({"site_name": "West", "client_name": " "})"}},
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    FleetAssetRowText::Options options = depotAndAcmeNamed();
    // Gathers the full text of each reading in order. Comparing these finds a changed value or a
    // swapped reading, which a line count alone would miss.
    const auto readings = [](const LiveMapAsset &asset) {
        QStringList texts;
        for (const FleetTelemetryReading &reading : mapFleetAssetTelemetry(asset).readings())
            texts.append(reading.detail());
        return texts;
    };
    for (const Case &c : cases) {
        // The fleet reply is an object keyed by asset id, so the case's JSON is wrapped as the
        // value of "42" before decoding.
        const std::optional<QList<LiveMapAsset>> decoded
            = detail::readFleetJson(QByteArray(R"({"42": )") + c.asset + '}');
        // The assertion ends the test here on failure; the next statement takes the first asset
        // and needs the list to hold one.
        ASSERT_TRUE(decoded && decoded->size() == 1) << c.name;
        LiveMapAsset streamed = decoded->first();
        // Runs once more than there are updates. Pass 0 checks the record as decoded, and pass n
        // checks it after update n has been merged, so three updates give four passes.
        for (int update = 0; update <= c.updates.size(); ++update) {
            if (update > 0)
                streamed.mergeLiveUpdateInPlace(parseObject(c.updates[update - 1]));
            const std::string step = std::string(c.name) + " after " + std::to_string(update);
            // Sized before the JSON is asked for, as the list does.
            std::vector<int> sized;
            // The order false, true is relied on further down, where showClient is used as the
            // index: slot 0 holds the size without clients and slot 1 the size with them.
            for (const bool showClient : {false, true}) {
                options.showClient = showClient;
                sized.push_back(rowLines(streamed, options));
            }
            const QStringList streamedReadings = readings(streamed);
            // Rebuilding from the merged JSON gives the reference result: whatever the streamed
            // record kept through its updates must match what a first reading of the same data
            // finds.
            const LiveMapAsset afresh = LiveMapAsset::fromJson(streamed.id(), streamed.json());
            EXPECT_EQ(streamedReadings, readings(afresh)) << step;
            for (const bool showClient : {false, true}) {
                options.showClient = showClient;
                const FleetAssetRowText text = FleetAssetRowText::of(afresh, options, now);
                EXPECT_EQ(sized[std::size_t(showClient)], lines(text, afresh)) << step;
                // The line counts would agree even if the streamed record still showed a former
                // site or client name, so the texts themselves are compared too.
                EXPECT_EQ(FleetAssetRowText::of(streamed, options, now).siteLine, text.siteLine)
                    << step;
                EXPECT_EQ(FleetAssetRowText::of(streamed, options, now).clientTag, text.clientTag)
                    << step;
            }
        }
    }
}

// The list keeps the shape of a row whose record the stream replaced while
// its names and readings stay; a changed reading or name sizes it again.
TEST(FleetListRowsTest, ARowKeepsItsShapeWhileItsNamesAndReadingsStay)
{
    // The flag tells whether the shape made for the record before the update may still be used
    // after it.
    struct Case
    {
        const char *name;
        const char *update;
        bool same;
    };
    // A changed reading counts as a different shape even if the number of lines stays equal: a
    // battery going from 3.9 to 3.85 still has one reading, but its value is new. Position, speed
    // and status do not count, nor does a report that repeats 3.9 and 7.
    const Case cases[] = {
        {"it moves", R"({"location": {"latitude": 2, "speed": 40}, "status": "idle"})", true},
        {"the same readings again", R"({"location": {"battery_voltage": 3.9, "satellites": 7}})",
         true},
        {"a new battery voltage", R"({"location": {"battery_voltage": 3.85}})", false},
        {"its signal lost", R"({"location": {"cellular_quality": null}})", false},
        {"a new fuel level", R"({"canbus_counters": {"Fuel_Level": 41}})", false},
        {"fixed in place", R"({"mobility": "3"})", false},
        {"a name under the reference", R"({"name": "N"})", false},
        {"another site", R"({"site_id": 5})", false},
    };
    const FleetAssetRowText::Options options = depotAndAcmeNamed();
    // The starting record already holds the members that the updates touch, such as fuel level 40,
    // battery voltage 3.9 and site 4, so a case can repeat, change or remove a value. The name is
    // left out so that one case can add it.
    const QByteArray reply = R"({"42": {"reference": "R", "site_id": 4, "canbus_counters":
        {"Fuel_Level": 40}, "location": {"latitude": 1, "longitude": 2, "battery_voltage": 3.9,
        "cellular_quality": 60, "satellites": 7, "external_voltage": 12400}}})";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QList<LiveMapAsset>> decoded = detail::readFleetJson(reply);
        ASSERT_TRUE(decoded && decoded->size() == 1);
        const LiveMapAsset before = decoded->first();
        // Its shape made first, as the list's row did.
        const FleetRowShape shape = FleetAssetRowText::shape(before, options);
        // The merge works on a copy, and the earlier record must keep its old values to be
        // compared with.
        LiveMapAsset after = before;
        after.mergeLiveUpdateInPlace(parseObject(c.update));
        // Makes sure the merge gave the copy data of its own. If both still shared it, the
        // comparison below would be of a record with itself and would prove nothing.
        ASSERT_FALSE(after.sharesDataWith(before));
        EXPECT_EQ(FleetAssetRowText::sameShape(after, before), c.same);
        // The shape is compared only when it may be kept. A false answer asks for a new sizing,
        // which may well come to the same shape, so the opposite is not checked.
        if (c.same) {
            EXPECT_EQ(FleetAssetRowText::shape(after, options), shape);
        }
        // The same record read again, as a reload of the fleet gives: it
        // shares no part with the one before.
        const LiveMapAsset reloaded = LiveMapAsset::fromJson(after.id(), after.json());
        // The answer must be the same for a record that shares nothing with the old one, so it has
        // to rest on the contents and not on shared data. Otherwise a reload would size every
        // unchanged row again.
        EXPECT_EQ(FleetAssetRowText::sameShape(reloaded, before), c.same);
        EXPECT_TRUE(FleetAssetRowText::sameShape(reloaded, after));
    }
}

TEST(FleetMultiSelectionTest, ToggleClearAndTheSummary)
{
    FleetMultiSelection selection;
    for (const char16_t *id : {u"1", u"2", u"3"})
        selection.toggle(QString::fromUtf16(id));
    selection.setSelectedOnly(true);
    // The argument is the set of ids now listed. Asset 3 is selected but not listed, so one is
    // hidden; 9 is listed but not selected and has no effect.
    EXPECT_EQ(selection.summary(QSet {u"1"_s, u"2"_s, u"9"_s}),
              u"3 selected · 1 hidden by filters");
    EXPECT_EQ(selection.summary(QSet {u"1"_s, u"2"_s, u"3"_s}), u"3 selected");
    EXPECT_EQ(selection.summary(std::nullopt), u"3 selected") << "no list to hide them yet";
    // Two of the three are removed first to show that narrowing to the selection lasts while any
    // asset is left and ends by itself with the last one. An empty selection that still narrowed
    // the list would leave nothing to show.
    selection.toggle(u"1"_s);
    selection.toggle(u"2"_s);
    EXPECT_TRUE(selection.selectedOnly());
    selection.toggle(u"3"_s);
    EXPECT_FALSE(selection.selectedOnly()) << "removing the last selected asset";
    selection.setSelectedOnly(true);
    EXPECT_FALSE(selection.selectedOnly()) << "an empty selection narrows nothing";

    // Clearing and resetting differ: clear drops the selected ids but stays in select mode, while
    // reset leaves the mode too.
    selection.setSelectionMode(true);
    selection.toggle(u"4"_s);
    selection.clear();
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_TRUE(selection.selectionMode());
    selection.reset();
    EXPECT_FALSE(selection.selectionMode());

    const QList<LiveMapAsset> fleet = smallFleet();
    // Asset 2 has no location, so the selection is not empty but its positions are. Once asset 1
    // joins it, only that asset's position is returned and asset 2 is skipped without an error.
    selection.toggle(u"2"_s);
    EXPECT_TRUE(selection.positionsOf(fleet).isEmpty());
    EXPECT_EQ(FleetMultiSelection::noPositionMessage(),
              u"The selected assets have no GPS position.");
    selection.toggle(u"1"_s);
    EXPECT_EQ(selection.positionsOf(fleet), (QList<MapPosition> {{-27.47, 153.02}}));
}

TEST(FleetMultiSelectionTest, ClicksOpenToggleAndExtend)
{
    // The ids in the order the rows are listed; a Shift range is cut from this, so it is passed
    // with each click.
    const QStringList order {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
    FleetMultiSelection selection;
    // A plain click selects nothing, yet it is remembered as the start for a later Shift click.
    EXPECT_EQ(selection.click(u"b"_s, FleetClickModifier::none, order), FleetRowClick::openDetails);
    EXPECT_TRUE(selection.isEmpty());
    // Shift extends from the row last clicked, itself included.
    EXPECT_EQ(selection.click(u"d"_s, FleetClickModifier::extend, order),
              FleetRowClick::selectionChanged);
    EXPECT_EQ(selection.selectedAssetIds(), (QSet<QString> {u"b"_s, u"c"_s, u"d"_s}));
    // Toggling takes c out of the selection but also makes it the row last clicked, from which the
    // next range starts.
    EXPECT_EQ(selection.click(u"c"_s, FleetClickModifier::toggle, order),
              FleetRowClick::selectionChanged);
    EXPECT_EQ(selection.selectedAssetIds(), (QSet<QString> {u"b"_s, u"d"_s}));
    // The range runs backwards from c to a and brings c back. Starting from b would have left c
    // out. Asset d lies outside the range and stays selected, so extending adds to the selection
    // and does not replace it.
    selection.click(u"a"_s, FleetClickModifier::extend, order);
    EXPECT_EQ(selection.selectedAssetIds(), (QSet<QString> {u"a"_s, u"b"_s, u"c"_s, u"d"_s}));

    // A Shift click without a listed row to start from selects the one row.
    FleetMultiSelection fresh;
    fresh.click(u"e"_s, FleetClickModifier::extend, order);
    EXPECT_EQ(fresh.selectedAssetIds(), QSet<QString> {u"e"_s});

    // In select mode a plain tap toggles instead of opening.
    fresh.setSelectionMode(true);
    // Row e was selected by the Shift click above, so this tap takes it out and leaves the
    // selection empty.
    EXPECT_EQ(fresh.click(u"e"_s, FleetClickModifier::none, order),
              FleetRowClick::selectionChanged);
    EXPECT_TRUE(fresh.isEmpty());
}

TEST(FleetPanelLayoutTest, BodiesBlocksAndHeaderTexts)
{
    // The three results fit a header that leaves 112 for the rest of the panel, but is no lower
    // than 48 and no taller than the panel: 600 - 112 is 488, 150 - 112 is 38 and is raised to 48,
    // and a panel of 30 gives 30.
    EXPECT_EQ(FleetPanelLayout::boundedHeaderHeight(150), 48);
    EXPECT_EQ(FleetPanelLayout::boundedHeaderHeight(600), 488);
    EXPECT_EQ(FleetPanelLayout::boundedHeaderHeight(30), 30);

    // The flags are added without clearing earlier ones, so each step shows which body wins:
    // account search over statistics, statistics over the tree, the tree over the list. The table
    // needs the sidebar layout; without it the same state falls back to the list.
    FleetPanelState state;
    state.tableView = true;
    EXPECT_EQ(FleetPanelLayout::body(state), FleetPanelBody::table);
    state.sidebarLayout = false;
    EXPECT_EQ(FleetPanelLayout::body(state), FleetPanelBody::list);
    state.treeView = true;
    EXPECT_EQ(FleetPanelLayout::body(state), FleetPanelBody::tree);
    state.statisticsMode = true;
    EXPECT_EQ(FleetPanelLayout::body(state), FleetPanelBody::statistics);
    state.accountSearch = true;
    EXPECT_EQ(FleetPanelLayout::body(state), FleetPanelBody::accountSearch);

    FleetPanelState tall;
    // The lowest height tried at which both strips appear. Select mode then hides the quick
    // filters without any change of height.
    tall.panelHeight = 540;
    tall.mapConfigLoaded = true;
    EXPECT_TRUE(FleetPanelLayout::showsQuickFilters(tall));
    EXPECT_TRUE(FleetPanelLayout::showsFreshnessStrip(tall));
    tall.selectionMode = true;
    EXPECT_FALSE(FleetPanelLayout::showsQuickFilters(tall));
    tall.panelHeight = 539;
    EXPECT_FALSE(FleetPanelLayout::showsFreshnessStrip(tall));

    // The length is taken after trimming and must be from 2 to 120: " a " has three characters but
    // counts as 1, and 121 is too long. Setting the first or the third flag rules the search out
    // even for a valid text.
    EXPECT_FALSE(FleetPanelLayout::accountSearch(false, false, false, u" a "_s));
    EXPECT_TRUE(FleetPanelLayout::accountSearch(false, false, false, u" ab "_s));
    EXPECT_TRUE(FleetPanelLayout::accountSearch(false, false, false, QString(120, u'x')));
    EXPECT_FALSE(FleetPanelLayout::accountSearch(false, false, false, QString(121, u'x')));
    EXPECT_FALSE(FleetPanelLayout::accountSearch(true, false, false, u"ab"_s));
    EXPECT_FALSE(FleetPanelLayout::accountSearch(false, false, true, u"ab"_s));

    EXPECT_EQ(FleetPanelLayout::connectionText(true, true, false),
              u"All clients · refreshes every 15 seconds");
    EXPECT_EQ(FleetPanelLayout::connectionText(false, true, false), u"Live");
    EXPECT_EQ(FleetPanelLayout::connectionText(false, false, true), u"Connecting…");
    EXPECT_EQ(FleetPanelLayout::connectionText(true, false, false),
              u"Reconnect to update your fleet");

    // Sorting by the current column again flips its direction, while a new column starts with the
    // flag true, whatever direction the former one had.
    const FleetTableSort byName {u"name"_s, true};
    EXPECT_EQ(FleetPanelLayout::nextSort(byName, u"name"_s), (FleetTableSort {u"name"_s, false}));
    EXPECT_EQ(FleetPanelLayout::nextSort({u"name"_s, false}, u"site"_s),
              (FleetTableSort {u"site"_s, true}));

    // Category grouping with reference order and the three flags off is the baseline. Changing the
    // grouping or the order alone is enough to count as different.
    EXPECT_FALSE(FleetPanelLayout::viewOptionsDiffer(
        false, false, false, MapAssetGrouping::category, MapAssetSort::reference));
    EXPECT_TRUE(FleetPanelLayout::viewOptionsDiffer(false, false, false, MapAssetGrouping::none,
                                                    MapAssetSort::reference));
    EXPECT_TRUE(FleetPanelLayout::viewOptionsDiffer(false, false, false, MapAssetGrouping::category,
                                                    MapAssetSort::name));

    // A bucket whose assets are all outside the tree scope empties the fleet.
    const QList<LiveMapAsset> fleet = smallFleet();
    const MapFleetBucket bucket = MapFleetBucket::fromJson(
        parseObject(R"({"label": "Idle", "ids": ["3", "1", "9"]})"), {u"1"_s, u"3"_s, u"9"_s});
    // The result holds the ids found in both the bucket and the given assets: 9 is in the bucket
    // but not in the fleet, so it drops out. Given only asset 2, nothing is left, and that empty
    // set must be taken as matching no asset, not as having no filter.
    EXPECT_EQ(FleetPanelLayout::bucketFilterIds(bucket, fleet), (QSet<QString> {u"1"_s, u"3"_s}));
    EXPECT_TRUE(FleetPanelLayout::bucketFilterIds(bucket, {fleet.at(1)}).isEmpty());

    using Kind = NativeHubAction::Kind;
    // The kind and the flag must both allow it: history opens with the flag set and not without
    // it, while map and web do not open even with it.
    EXPECT_TRUE(FleetPanelLayout::opensSearchAction(Kind::history, true));
    EXPECT_TRUE(FleetPanelLayout::opensSearchAction(Kind::prestart, true));
    EXPECT_FALSE(FleetPanelLayout::opensSearchAction(Kind::map, true));
    EXPECT_FALSE(FleetPanelLayout::opensSearchAction(Kind::web, true));
    EXPECT_FALSE(FleetPanelLayout::opensSearchAction(Kind::history, false));

    // Opening needs the first flag set and the other three unset; each check below changes just
    // one of them, so each is shown to block it alone.
    EXPECT_TRUE(FleetPanelLayout::mayOpenTreeClient(true, false, false, false));
    EXPECT_FALSE(FleetPanelLayout::mayOpenTreeClient(false, false, false, false));
    EXPECT_FALSE(FleetPanelLayout::mayOpenTreeClient(true, true, false, false));
    EXPECT_FALSE(FleetPanelLayout::mayOpenTreeClient(true, false, true, false));
    EXPECT_FALSE(FleetPanelLayout::mayOpenTreeClient(true, false, false, true));
}
