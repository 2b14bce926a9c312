/*
 * Checks how the saved preferences of a map view are written to JSON, read back and refused. Table
 * cases lay a small change over the JSON of a default view with viewWith, then compare the message
 * caught by readFailure with the expected one, so a case fails for its own change and not for some
 * missing key. Similar rules are then reached by constructing a view straight from a Fields value.
 * The last two tests go through the containers of a view: a saved document drops a view it cannot
 * read and keeps the rest, while a map tab request fails as a whole.
 */
#include "app/live_map/map_tab.h"
#include "app/map_preferences/map_view_document.h"
#include "app/map_preferences/map_view_preferences.h"
#include "app/platform_data/map_json.h"
#include "app/workspace/workspace_exception.h"
#include "tests/app/live_map/view/view_test_support.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

using view_test::parse;

namespace {

// The tests compare these texts in full, so a reworded message has to change here too. The text
// also tells which group of checks refused the view: a sidebar of 279.99 gives the panel width
// message, a trail of 45 minutes the workspace one.
const QString kWorkspace = QStringLiteral("Invalid saved map workspace preferences.");
const QString kPanelWidth = QStringLiteral("Invalid saved map panel width.");
const QString kPreferences = QStringLiteral("Invalid saved map preferences.");
const QString kCamera = QStringLiteral("Invalid saved map camera.");
const QString kColumns = QStringLiteral("Invalid saved map table columns.");
const QString kWatchlist = QStringLiteral("Invalid watchlist rules.");
const QString kLayout = QStringLiteral("Invalid saved map panel layout.");

// The JSON of a new view with `changes` laid over it; columns given
// without their version are in the older form.
QJsonObject viewWith(const QJsonObject &changes)
{
    // The default view supplies the required keys, so a case needs to name just the keys it is
    // about.
    QJsonObject json = MapViewPreferences().toJson();
    // A default view is written with version 2. Left in place, it would make a bare column list
    // read as the current form, and the older-form cases would no longer reach the older reading.
    if (changes.contains(u"fleet_columns") && !changes.contains(u"fleet_columns_version"))
        json.remove(QStringLiteral("fleet_columns_version"));
    // A given value replaces the default one whole, with no merging inside objects or arrays. A
    // key the view does not know is added, which the "unknown keys" case relies on.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

// The failure of reading `json`, or "" when it reads.
QString readFailure(const QJsonObject &json)
{
    // Only a MapViewFormatException counts as a refusal. An unrelated exception passes through and
    // fails the calling test instead of being taken for a message.
    try {
        MapViewPreferences::fromJson(json);
    } catch (const MapViewFormatException &error) {
        return error.message();
    }
    return {};
}

} // namespace

TEST(MapViewPreferencesTest, ANewViewWritesEveryKeyWithItsDefault)
{
    const QJsonObject json = MapViewPreferences().toJson();
    // The 37 keys are the 24 synced and 13 device keys counted in the next test, so adding a key
    // changes the numbers in both.
    EXPECT_EQ(json.size(), 37);
    EXPECT_EQ(json.value(u"provider"), QJsonValue(QStringLiteral("mapbox")));
    EXPECT_EQ(json.value(u"clustering"), QJsonValue(true));
    EXPECT_EQ(json.value(u"asset_labels"), QJsonValue(true));
    EXPECT_EQ(json.value(u"fleet_sort_ascending"), QJsonValue(true));
    EXPECT_EQ(json.value(u"trail_minutes"), QJsonValue(0));
    EXPECT_EQ(json.value(u"map_density"), QJsonValue(QStringLiteral("compact")));
    EXPECT_EQ(json.value(u"grouping"), QJsonValue(QStringLiteral("category")));
    EXPECT_EQ(json.value(u"fleet_columns_version"), QJsonValue(2));
    // An empty list is refused in version 2, so a new view has to write its default columns out.
    EXPECT_EQ(json.value(u"fleet_columns").toArray().size(), 11);
    // Settings without a value are written as null, not left out. A missing key would give an
    // undefined value, for which isNull is false, so this also proves that the four keys are
    // present.
    for (const char16_t *key : {u"center_lat", u"center_lng", u"zoom", u"client_id"})
        EXPECT_TRUE(json.value(QStringView(key)).isNull()) << QString::fromUtf16(key).toStdString();
}

TEST(MapViewPreferencesTest, TheKeysSplitIntoSyncedViewKeysAndDeviceLayout)
{
    const QStringList &synced = MapViewPreferences::syncedViewKeys();
    // Moving a key from one group to the other breaks this test, even though the total stays 37.
    const QStringList device {QStringLiteral("sidebar_width"),
                              QStringLiteral("sidebar_collapsed"),
                              QStringLiteral("details_width"),
                              QStringLiteral("panel_layouts"),
                              QStringLiteral("fleet_table"),
                              QStringLiteral("fleet_tree"),
                              QStringLiteral("fleet_columns_version"),
                              QStringLiteral("fleet_columns"),
                              QStringLiteral("fleet_sort"),
                              QStringLiteral("fleet_sort_ascending"),
                              QStringLiteral("map_density"),
                              QStringLiteral("panel_edge_snapping"),
                              QStringLiteral("fleet_column_widths")};
    EXPECT_EQ(synced.size(), 24);
    EXPECT_EQ(device.size(), 13);
    const QStringList all = MapViewPreferences().toJson().keys();
    // The union must equal the keys really written and the two sets must not overlap, so a key
    // belongs to exactly one group. A key added to the view but to neither list leaves the union
    // one short.
    EXPECT_EQ(QSet<QString>(synced.cbegin(), synced.cend())
                  .unite(QSet<QString>(device.cbegin(), device.cend())),
              QSet<QString>(all.cbegin(), all.cend()));
    EXPECT_FALSE(QSet<QString>(synced.cbegin(), synced.cend())
                     .intersects(QSet<QString>(device.cbegin(), device.cend())));
}

TEST(MapViewPreferencesTest, ReadingFollowsTheRulesOfEachKey)
{
    const QString longest(500, u'a');
    // The names all differ, so the list is refused for its 129 entries and not for a repeated
    // column.
    QJsonArray manyColumns;
    for (int i = 0; i < 129; ++i)
        manyColumns.append(QStringLiteral("gauge:key%1").arg(i));
    // Several limits are tried on both sides, with the last accepted value and one just past it:
    // zoom 24 and 24.01, sidebar 280 and 279.99, details 600 and 600.5, the reference column 112
    // and 111, then 640 and 640.5, and a search of 500 and 501 characters.
    const struct
    {
        // Printed when the comparison fails, since the loop reports the same source line for every
        // case.
        const char *name;
        // Holds just the changed keys. The camera cases give all three camera keys because the
        // default ones are null, and a camera with some values set and others null is refused.
        QJsonObject json;
        // Empty when the view must read. The choice of message can hinge on the kind of error: a
        // trail of 15.5 is no whole number and gives kPreferences, while 45 is whole but not an
        // accepted length and gives kWorkspace. It can also show the order of checks: the panel
        // "inspector" gives kWorkspace with a valid layout but kLayout with a horizontal of 2, so
        // the layout is checked before the panel's name.
        QString failure;
    } cases[] = {
        {"zoom 24", parse(R"({"center_lat":1,"center_lng":2,"zoom":24})"), {}},
        {"zoom 24.01", parse(R"({"center_lat":1,"center_lng":2,"zoom":24.01})"), kCamera},
        {"half a camera", parse(R"({"center_lat":1,"center_lng":null,"zoom":3})"), kCamera},
        {"latitude 90.5", parse(R"({"center_lat":90.5,"center_lng":2,"zoom":3})"), kCamera},
        {"sidebar 279.99", parse(R"({"sidebar_width":279.99})"), kPanelWidth},
        {"sidebar 280", parse(R"({"sidebar_width":280})"), {}},
        {"details 600", parse(R"({"details_width":600})"), {}},
        {"details 600.5", parse(R"({"details_width":600.5})"), kPanelWidth},
        {"reference 111", parse(R"({"fleet_column_widths":{"reference":111}})"), kWorkspace},
        {"reference 112", parse(R"({"fleet_column_widths":{"reference":112}})"), {}},
        {"reference 640", parse(R"({"fleet_column_widths":{"reference":640}})"), {}},
        {"reference 640.5", parse(R"({"fleet_column_widths":{"reference":640.5}})"), kWorkspace},
        {"status 129", parse(R"({"fleet_column_widths":{"status":129}})"), kWorkspace},
        {"unknown column width", parse(R"({"fleet_column_widths":{"colour":200}})"), kWorkspace},
        {"width as text", parse(R"({"fleet_column_widths":{"speed":"90"}})"), kPreferences},
        {"status twice", parse(R"({"statuses":["active","active"]})"), kPreferences},
        {"unknown status", parse(R"({"statuses":["parked"]})"), kPreferences},
        {"search 500", QJsonObject {{QStringLiteral("search"), longest}}, {}},
        {"search 501", QJsonObject {{QStringLiteral("search"), longest + u'a'}}, kPreferences},
        {"search with a tab", parse(R"({"search":"a\tb"})"), kPreferences},
        {"empty search", parse(R"({"search":""})"), {}},
        {"blank client", parse(R"({"client_id":"   "})"), kPreferences},
        {"numeric client", parse(R"({"client_id":7})"), kPreferences},
        {"null switch", parse(R"({"clustering":null})"), kPreferences},
        {"null provider", parse(R"({"provider":null})"), kPreferences},
        {"unknown provider", parse(R"({"provider":"osm"})"), kPreferences},
        {"trail 45", parse(R"({"trail_minutes":45})"), kWorkspace},
        {"trail 15.5", parse(R"({"trail_minutes":15.5})"), kPreferences},
        {"grouping site", parse(R"({"grouping":"site"})"), kWorkspace},
        {"density roomy", parse(R"({"map_density":"roomy"})"), kWorkspace},
        {"version 1", parse(R"({"fleet_columns_version":1})"), kPreferences},
        {"version null", parse(R"({"fleet_columns_version":null})"), kPreferences},
        {"no columns", parse(R"({"fleet_columns_version":2,"fleet_columns":[]})"), kWorkspace},
        {"129 columns",
         QJsonObject {{QStringLiteral("fleet_columns_version"), 2},
                      {QStringLiteral("fleet_columns"), manyColumns}},
         kWorkspace},
        {"column twice", parse(R"({"fleet_columns_version":2,"fleet_columns":["name","name"]})"),
         kWorkspace},
        {"gauge column", parse(R"({"fleet_columns_version":2,"fleet_columns":["gauge:rpm"]})"), {}},
        {"older columns", parse(R"({"fleet_columns":["name"]})"), kColumns},
        {"older columns, five", parse(R"({"fleet_columns":["speed","site","reported","voltage",
                                          "speed"]})"),
         kColumns},
        {"sort by a column", parse(R"({"fleet_sort":"colour"})"), kWorkspace},
        {"null watchlist", parse(R"({"watchlist_rules":null})"), kWatchlist},
        {"watchlist rule",
         parse(R"({"watchlist_rules":[{"field":"speed","operator":"gt","value":80}]})"),
         {}},
        {"bad watchlist rule", parse(R"({"watchlist_rules":[{"field":"speed"}]})"),
         QStringLiteral("Invalid watchlist rule.")},
        {"panel inspector",
         parse(R"({"panel_layouts":{"inspector":{"horizontal":0,"vertical":0,"width":300,
                  "height":300}}})"),
         kWorkspace},
        {"panel out of range",
         parse(R"({"panel_layouts":{"inspector":{"horizontal":2,"vertical":0,"width":300,
                  "height":300}}})"),
         kLayout},
        {"panel as text", parse(R"({"panel_layouts":{"fleet":"left"}})"), kPreferences},
        {"group twice", parse(R"({"collapsed_asset_groups":["a","a"]})"), kPreferences},
        {"blank group", parse(R"({"collapsed_asset_groups":[" "]})"), kWorkspace},
        {"unknown keys", parse(R"({"colour":"red"})"), {}},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(readFailure(viewWith(testCase.json)), testCase.failure) << testCase.name;
}

TEST(MapViewPreferencesTest, OlderColumnListsFollowTheFixedThree)
{
    // viewWith drops the version here, so the two columns are read as additions to reference, name
    // and status, giving five in all. That is also why the older list ["name"] is refused in the
    // table above: it repeats one of the three.
    const MapViewPreferences older
        = MapViewPreferences::fromJson(viewWith(parse(R"({"fleet_columns":["speed","site"]})")));
    EXPECT_EQ(older.fields().fleetColumns,
              (QStringList {"reference", "name", "status", "speed", "site"}));
    // The changes name no columns, so the default list stays in the JSON. With version 2 it must
    // come back as it is, with nothing put in front.
    EXPECT_EQ(MapViewPreferences::fromJson(viewWith(parse(R"({"fleet_columns_version":2})")))
                  .fields()
                  .fleetColumns,
              mapFleetDefaultColumns());
    // Written back in today's form, it stays as it is.
    const MapViewPreferences again = MapViewPreferences::fromJson(older.toJson());
    // The first reading already added the three columns and toJson writes the version beside them.
    // If the version were lost, the second reading would treat the full list as an older one.
    EXPECT_EQ(again.toJsonText(), older.toJsonText());
}

TEST(MapViewPreferencesTest, AViewReadsBackAsItWasWrittenInRecordOrder)
{
    // Many values are chosen to differ from the defaults, such as google for mapbox and clustering
    // off instead of on. A field lost in reading would fall back to its default and break the
    // comparison of the two views.
    MapViewPreferences::Fields fields;
    fields.provider = QStringLiteral("google");
    fields.satellite = true;
    fields.mapboxStyle = QStringLiteral("dark-v11");
    fields.clientId = QStringLiteral("12");
    fields.search = QStringLiteral("truck 7");
    fields.statuses = {QStringLiteral("active"), QStringLiteral("service_due")};
    fields.power = QStringLiteral("externalLow");
    fields.sort = QStringLiteral("updated");
    fields.grouping = QStringLiteral("none");
    fields.collapsedAssetGroups = {QStringLiteral("category:3"), QStringLiteral("category:1")};
    // The three camera values have to be set together, as a partial camera makes the constructor
    // throw.
    fields.centerLat = -33.865;
    fields.centerLng = 151.2094;
    fields.zoom = 11.5;
    fields.statsMode = true;
    fields.sidebarWidth = 320.5;
    fields.detailsWidth = 400;
    fields.sidebarCollapsed = true;
    fields.favouritesOnly = true;
    fields.assetLabels = false;
    fields.directionArrows = true;
    fields.clustering = false;
    fields.showGeofences = fields.showSites = fields.showDeliveries = fields.showLegend = true;
    // The arguments are horizontal, vertical, width, height, collapsed, locked and order, as the
    // fleet text checked at the end shows with 0, 0.5, 360, 520, true, true and 3. The legend
    // leaves the last three to their defaults.
    fields.panelLayouts
        = {{QStringLiteral("legend"), MapFloatingPanelLayout(0.25, 1, 300, 200)},
           {QStringLiteral("fleet"), MapFloatingPanelLayout(0, 0.5, 360, 520, true, true, 3)}};
    fields.fleetTable = fields.fleetTree = true;
    fields.fleetSortAscending = false;
    // The current form may leave out reference and status. Reading this list as an older one would
    // not give the same two columns back, so the round trip also guards the version.
    fields.fleetColumns = {QStringLiteral("name"), QStringLiteral("gauge:rpm")};
    fields.fleetSort = QStringLiteral("gauge:rpm");
    fields.trailMinutes = 30;
    fields.mapDensity = QStringLiteral("comfortable");
    fields.panelEdgeSnapping = true;
    fields.fleetColumnWidths
        = {{QStringLiteral("name"), 200.25}, {QStringLiteral("gauge:rpm"), 130}};
    fields.watchlistRules = parseMapWatchlistRules(
        QJsonDocument::fromJson(R"([{"field":"fuel_percent","operator":"lt","value":12.5}])")
            .array());
    const MapViewPreferences view(fields);

    // QJsonObject keeps its keys sorted and loses the order of writing, so the order can be
    // checked only on the text. The object comparison below proves that text and object hold the
    // same content.
    const QByteArray text = view.toJsonText();
    EXPECT_EQ(QJsonDocument::fromJson(text).object(), view.toJson());
    const MapViewPreferences again = MapViewPreferences::fromJson(view.toJson());
    EXPECT_EQ(again.toJson(), view.toJson());
    // These are the same 37 keys in the order of the text. A new key needs its place here as well
    // as in the counts above.
    EXPECT_EQ(detail::jsonObjectKeysInOrder(text),
              (QStringList {"provider",
                            "satellite",
                            "mapbox_style",
                            "client_id",
                            "search",
                            "statuses",
                            "power",
                            "sort",
                            "grouping",
                            "collapsed_asset_groups",
                            "center_lat",
                            "center_lng",
                            "zoom",
                            "stats_mode",
                            "sidebar_width",
                            "sidebar_collapsed",
                            "details_width",
                            "favourites_only",
                            "asset_labels",
                            "direction_arrows",
                            "clustering",
                            "show_geofences",
                            "show_sites",
                            "show_deliveries",
                            "show_legend",
                            "panel_layouts",
                            "fleet_table",
                            "fleet_tree",
                            "fleet_columns_version",
                            "fleet_columns",
                            "fleet_sort",
                            "fleet_sort_ascending",
                            "trail_minutes",
                            "map_density",
                            "panel_edge_snapping",
                            "fleet_column_widths",
                            "watchlist_rules"}));
    // The collapsed groups keep their order; the panel layout its keys' order.
    EXPECT_TRUE(text.contains(R"(["category:3","category:1"])"));
    // The match is on exact bytes, so it fixes the compact form without spaces as well as the
    // order of the keys inside a layout.
    EXPECT_TRUE(text.contains(
        R"("fleet":{"horizontal":0,"vertical":0.5,"width":360,"height":520,"collapsed":true,)"
        R"("locked":true,"order":3})"));
}

TEST(MapViewPreferencesTest, AViewMadeWithBrokenFieldsFailsWithItsGroupsMessage)
{
    // The fields are taken by value and moved into the view, so each call uses up its own copy and
    // the caller's value stays unchanged.
    const auto failureOf = [](MapViewPreferences::Fields fields) {
        try {
            MapViewPreferences view(std::move(fields));
        } catch (const MapViewFormatException &error) {
            return error.message();
        }
        // Both returns must have the same type for the lambda's result to be deduced, so the empty
        // result is spelled out as a QString.
        return QString();
    };
    // Two faults at once show which check comes first. An unknown provider alone reads as
    // kPreferences in the table above, but the bad grouping decides the message here.
    MapViewPreferences::Fields twoGroups;
    twoGroups.grouping = QStringLiteral("site");
    twoGroups.provider = QStringLiteral("osm");
    EXPECT_EQ(failureOf(twoGroups), kWorkspace);
    // A sidebar of 100 is below the minimum of 280, and a zoom without a centre is half a camera.
    // The width message wins, so changing the order of the checks would show here.
    MapViewPreferences::Fields widthAndCamera;
    widthAndCamera.sidebarWidth = 100;
    widthAndCamera.zoom = 3;
    EXPECT_EQ(failureOf(widthAndCamera), kPanelWidth);
    // The rules carry the values 0 to 8, so no two are the same and their number is what gets them
    // refused.
    MapViewPreferences::Fields nine;
    for (int i = 0; i < 9; ++i)
        nine.watchlistRules.append(
            MapWatchlistRule(MapWatchlistField::speed, MapWatchlistOperator::gt, QJsonValue(i)));
    EXPECT_EQ(failureOf(nine), kWorkspace);
    // NaN makes both "less than" and "greater than" false, so a range check that only looks for
    // values outside the limits would let it through. The other two values are valid, which leaves
    // the latitude as the sole reason to refuse.
    MapViewPreferences::Fields notANumber;
    notANumber.centerLat = std::nan("");
    notANumber.centerLng = 0;
    notANumber.zoom = 1;
    EXPECT_EQ(failureOf(notANumber), kCamera);
}

TEST(MapViewPreferencesTest, AViewWithoutARequiredKeyIsRefusedAndOtherKeysTakeTheirDefaults)
{
    // Starts from a view with a client, so removing client_id takes away a real value and not a
    // null.
    const QJsonObject whole = MapViewPreferences(QStringLiteral("7")).toJson();
    const struct
    {
        const char *key;
        bool required;
    } cases[] = {
        {"provider", true},       {"satellite", true},      {"search", true},
        {"statuses", true},       {"power", true},          {"sort", true},
        {"stats_mode", true},     {"mapbox_style", false},  {"client_id", false},
        {"grouping", false},      {"clustering", false},    {"center_lat", false},
        {"trail_minutes", false}, {"fleet_columns", false}, {"watchlist_rules", false},
    };
    for (const auto &testCase : cases) {
        QJsonObject json = whole;
        json.remove(QString::fromLatin1(testCase.key));
        // Removes the camera as a group, so this case stands for a view that has no camera keys at
        // all.
        if (QByteArray(testCase.key) == "center_lat") {
            json.remove(QStringLiteral("center_lng"));
            json.remove(QStringLiteral("zoom"));
        }
        // An optional key may be missing without a failure. For fleet_columns this leaves version
        // 2 in the JSON without a list, which must still read.
        EXPECT_EQ(readFailure(json), testCase.required ? kPreferences : QString()) << testCase.key;
    }
    QJsonObject nullProvider = whole;
    // A default QJsonValue is null, and inserting it keeps the key. This tests a required key that
    // is present without a value, unlike the removals above.
    nullProvider.insert(QStringLiteral("provider"), QJsonValue());
    EXPECT_EQ(readFailure(nullProvider), kPreferences);
    EXPECT_EQ(readFailure({}), kPreferences);
}

TEST(MapViewPreferencesTest, AnUnreadableRememberedViewCostsOnlyItself)
{
    QJsonObject document = parse(R"({"views":[], "favourites":{"account":["42"]}})");
    // A trail of 45 minutes is refused, so this remembered view cannot be read. The favourites
    // beside it are valid and must survive.
    document.insert(QStringLiteral("remembered"), viewWith(parse(R"({"trail_minutes":45})")));
    // Replaces the empty list from the literal above. The first view is readable; the second has a
    // zoom without a centre.
    document.insert(
        QStringLiteral("views"),
        QJsonArray {
            QJsonObject {{QStringLiteral("id"), QStringLiteral("v1")},
                         {QStringLiteral("name"), QStringLiteral("Depot")},
                         {QStringLiteral("preferences"), viewWith(parse(R"({"client_id":"7"})"))}},
            QJsonObject {{QStringLiteral("id"), QStringLiteral("v2")},
                         {QStringLiteral("name"), QStringLiteral("Bad")},
                         {QStringLiteral("preferences"), viewWith(parse(R"({"zoom":3})"))}}});
    // Reading must not throw here: the remembered view becomes empty and the bad entry is left out
    // of the list.
    const MapViewDocument read = MapViewDocument::fromJson(document);
    EXPECT_FALSE(read.remembered().has_value());
    // Stops the test on a wrong count, since first() on an empty list is not allowed.
    ASSERT_EQ(read.views().size(), 1);
    EXPECT_EQ(read.views().first().preferences.clientId(), QStringLiteral("7"));
    EXPECT_EQ(read.favouritesOf(QStringLiteral("account")), QStringList {"42"});
}

TEST(MapViewPreferencesTest, AMapTabWithAnUnreadableViewFailsAsAWorkspaceRequest)
{
    const auto requestOf = [](const QJsonObject &view) {
        return NativeMapTabRequest::fromJson(QJsonObject {{QStringLiteral("view"), view}});
    };
    // The broken camera has to surface as the exception type of the workspace, so code that reads
    // a request can catch that one type. Unlike the document, the request is not kept without its
    // view.
    EXPECT_THROW(requestOf(viewWith(parse(R"({"zoom":3})"))), WorkspaceFormatException);
    // A null zoom beside the null default centre is a camera that is wholly unset, which is valid.
    // It shows that the case above fails for its value and not for naming the key.
    const NativeMapTabRequest request
        = requestOf(viewWith(parse(R"({"client_id":"9","zoom":null})")));
    ASSERT_TRUE(request.view.has_value());
    EXPECT_EQ(request.view->clientId(), QStringLiteral("9"));
}
