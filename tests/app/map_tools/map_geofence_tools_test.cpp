// The geofence and alert forms, the place search's readers, and the map
// tools' geofence, alert, bucket and geocoding traffic against the demo.

#include "app/map_tools/map_geofence_alert_form.h"
#include "app/map_tools/map_geofence_form.h"
#include "app/map_tools/map_place.h"
#include "app/map_tools/map_place_search.h"
#include "app/map_tools/map_place_search_exception.h"
#include "app/map_tools/native_map_tools.h"
#include "tests/app/platform_data/fleet_test_support.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/map_routes.h"
#include "tools/demo_platform/routes/map_tools_edit_routes.h"
#include "tools/demo_platform/routes/map_tools_routes.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

// Supplies a position so that a test names just the fields it is about. Latitude and longitude
// replace whatever the caller passed, while a radius is kept if present and is 100 otherwise. The
// parse result is dereferenced unchecked, so the JSON must be one that fromJson accepts.
MapGeofence geofence(QJsonObject json)
{
    json.insert(u"latitude"_qs, -33.9);
    json.insert(u"longitude"_qs, 151.2);
    if (!json.contains(u"radius"_qs))
        json.insert(u"radius"_qs, 100);
    return *MapGeofence::fromJson(json);
}

// Gives the message of a refused pair. The parsed value is dropped, so nullopt covers both a pair
// that was read and a text that is no pair at all.
std::optional<QString> coordinatesError(const QString &text)
{
    try {
        parseMapCoordinates(text);
    } catch (const MapPlaceSearchException &error) {
        return error.message();
    }
    return std::nullopt;
}

} // namespace

TEST(GeofenceForm, FieldsAreCheckedAsTheEditorSays)
{
    // Starting a form turns numbers into field text: latitude -33.86 gets six decimals and the
    // radius 923.4 becomes the whole number 923.
    const MapGeofenceForm valid
        = MapGeofenceForm::start({-33.86, 151.2}, u"7"_qs, 923.4, std::nullopt);
    EXPECT_EQ(valid.latitude, u"-33.860000");
    EXPECT_EQ(valid.radius, u"923");
    EXPECT_EQ(valid.clientId, u"7"_qs);

    const struct
    {
        QString field;
        QString text;
        // An empty optional means no error on that field. The bounds 1 and 500000 are themselves
        // allowed. A latitude of 90.5 is reported twice, under latitude and as a coordinates error
        // under longitude, whereas a bad longitude is reported under longitude alone.
        std::optional<QString> radius, latitude, longitude;
    } rows[] = {
        {u"radius"_qs, u"500000"_qs, {}, {}, {}},
        {u"radius"_qs, u"1"_qs, {}, {}, {}},
        {u"radius"_qs, u"500001"_qs, MapGeofenceForm::kRadiusInvalid, {}, {}},
        {u"radius"_qs, u"0"_qs, MapGeofenceForm::kRadiusInvalid, {}, {}},
        {u"radius"_qs, u"12.5"_qs, MapGeofenceForm::kRadiusInvalid, {}, {}},
        {u"radius"_qs, u""_qs, MapGeofenceForm::kRadiusInvalid, {}, {}},
        {u"latitude"_qs,
         u"90.5"_qs,
         {},
         MapGeofenceForm::kLatitudeInvalid,
         MapGeofenceForm::kCoordinatesInvalid},
        {u"latitude"_qs, u"0"_qs, {}, {}, {}},
        {u"longitude"_qs, u"180.01"_qs, {}, {}, MapGeofenceForm::kCoordinatesInvalid},
        {u"longitude"_qs, u"east"_qs, {}, {}, MapGeofenceForm::kCoordinatesInvalid},
    };
    for (const auto &row : rows) {
        // Each row changes one field of a fresh copy, so an error from one row cannot carry over
        // into the next.
        MapGeofenceForm form = valid;
        form.name = u"Gate"_qs;
        if (row.field == u"radius")
            form.radius = row.text;
        else if (row.field == u"latitude")
            form.latitude = row.text;
        else
            form.longitude = row.text;
        const MapGeofenceForm::Errors errors = form.check(true);
        EXPECT_EQ(errors.radius, row.radius) << row.text.toStdString();
        EXPECT_EQ(errors.latitude, row.latitude) << row.text.toStdString();
        EXPECT_EQ(errors.longitude, row.longitude) << row.text.toStdString();
    }
    // Latitude 0 passed in the table above because the longitude was 151.2; 0 and 0 together are
    // refused, and the error appears under longitude. A name of blanks counts as missing.
    MapGeofenceForm origin = valid;
    origin.name = u"  "_qs;
    origin.latitude = u"0"_qs;
    origin.longitude = u"0"_qs;
    const MapGeofenceForm::Errors errors = origin.check(true);
    EXPECT_EQ(errors.name, MapGeofenceForm::kNameMissing);
    EXPECT_EQ(errors.longitude, MapGeofenceForm::kCoordinatesInvalid);
}

TEST(GeofenceForm, OwnershipDecidesTheBodyOfANewCircleOnly)
{
    // The map's "no client" starts without one; an owner must be chosen.
    MapGeofenceForm form = MapGeofenceForm::start({-33.86, 151.2}, u"0"_qs, 100, std::nullopt);
    form.name = u" North gate "_qs;
    EXPECT_FALSE(form.clientId);
    // The argument of check decides whether a client is demanded: the same form without a client
    // fails with true and passes with false.
    EXPECT_EQ(form.check(true).client, MapGeofenceForm::kClientMissing);
    EXPECT_FALSE(form.check(false).client);
    form.clientId = u"7"_qs;
    QJsonObject body = form.body();
    EXPECT_EQ(body.value(u"client_id"_qs), u"7"_qs);
    EXPECT_EQ(body.value(u"name"_qs), u"North gate"_qs);
    EXPECT_EQ(body.value(u"radius"_qs).toDouble(), 100);
    // An owning alert replaces the client.
    form.notificationId = u"3"_qs;
    // The client id 7 is still set on the form here; body leaves it out as soon as a notification
    // id is present, so the two never travel together in this request.
    body = form.body();
    EXPECT_EQ(body.value(u"set_notification_id"_qs), u"3"_qs);
    EXPECT_FALSE(body.contains(u"client_id"_qs));

    const MapGeofence zone = geofence({{u"id"_qs, 5},
                                       {u"name"_qs, u"Yard"_qs},
                                       {u"client_id"_qs, 9},
                                       {u"notification_id"_qs, 4}});
    // For an existing circle the circle's own client 9 wins over the 7 passed in, and numeric ids
    // become text. The form holds both owners, yet the body carries just the four editable fields,
    // so saving a circle sends no change of ownership.
    MapGeofenceForm existing = MapGeofenceForm::start(zone.centre, u"7"_qs, zone.radius, zone);
    EXPECT_EQ(existing.clientId, u"9"_qs);
    EXPECT_EQ(existing.notificationId, u"4"_qs);
    EXPECT_EQ(existing.body().keys(),
              (QStringList {u"latitude"_qs, u"longitude"_qs, u"name"_qs, u"radius"_qs}));
}

TEST(GeofenceForm, ListTextsFollowTheCircle)
{
    // Loose JSON is accepted here: a radius sent as the text "250" is read as 250, and a linked
    // count of 1.7 is cut to 1.
    const MapGeofence linked = geofence({{u"name"_qs, u"Car park north"_qs},
                                         {u"standalone"_qs, true},
                                         {u"linked_count"_qs, 1.7},
                                         {u"radius"_qs, u"250"_qs}});
    EXPECT_EQ(linked.radius, 250);
    EXPECT_EQ(linked.linkedCount(), 1);
    EXPECT_EQ(mapGeofenceSummary(linked), u"250 m radius · Standalone");
    EXPECT_EQ(mapGeofenceWatchers(linked), u"Watched by 1 linked alerts"_qs);
    // The filter ignores case and outer blanks, so "  PARK " finds "Car park north".
    EXPECT_TRUE(mapGeofenceMatches(linked, u"  PARK "_qs));
    EXPECT_EQ(mapGeofenceDeleteMessage(linked),
              u"Delete “Car park north”? 1 linked alerts will stop watching this circle.");
    // With no name the circle is called "Geofence". A notification id without the standalone flag
    // makes it alert-owned, which changes the deletion text and leaves no watchers line.
    const MapGeofence owned = geofence({{u"notification_id"_qs, 2}});
    EXPECT_EQ(owned.name, u"Geofence");
    EXPECT_EQ(mapGeofenceSummary(owned), u"100 m radius · Alert-owned");
    EXPECT_FALSE(mapGeofenceWatchers(owned));
    EXPECT_EQ(mapGeofenceDeleteMessage(owned),
              u"Delete “Geofence”? Its alert will no longer watch this circle.");

    // Circles without area are left out of the list.
    const QJsonObject reply {
        {u"geofences"_qs,
         QJsonArray {QJsonObject {{u"latitude"_qs, 1}, {u"longitude"_qs, 2}, {u"radius"_qs, 0}},
                     QJsonObject {{u"latitude"_qs, 1}, {u"longitude"_qs, 2}, {u"radius"_qs, -5}},
                     QJsonObject {{u"latitude"_qs, 1}, {u"longitude"_qs, 2}},
                     QJsonObject {{u"latitude"_qs, 91}, {u"longitude"_qs, 2}, {u"radius"_qs, 5}},
                     QJsonObject {{u"latitude"_qs, 1}, {u"longitude"_qs, 2}, {u"radius"_qs, 5}}}}};
    // Radius 0, radius -5, a missing radius and latitude 91 each drop their circle without failing
    // the whole reply; the last entry is the one that stays.
    EXPECT_EQ(mapGeofences(reply).size(), 1);
}

TEST(GeofenceAlertForm, RecipientsTargetsAndMessagesFollowTheEditor)
{
    // Ids may arrive as numbers or text; the form keeps them as text, so 7 and "8" become "7" and
    // "8". The first target list is the clients.
    MapGeofenceAlertForm form = MapGeofenceAlertForm::start(
        QJsonObject {{u"id"_qs, 4},
                     {u"name"_qs, u"Yard"_qs},
                     {u"targets"_qs, QJsonObject {{u"clients"_qs, QJsonArray {7, u"8"_qs}}}},
                     {u"linked_geofence_ids"_qs, QJsonArray {u"1"_qs}}});
    EXPECT_EQ(form.id, u"4"_qs);
    EXPECT_EQ(form.targets[0], (QStringList {u"7"_qs, u"8"_qs}));

    const struct
    {
        QString emails;
        QStringList addresses;
        bool valid;
    } rows[] = {
        {u"a@b.co; a@b.co\n,, c@d.org"_qs, {u"a@b.co"_qs, u"c@d.org"_qs}, true},
        {u""_qs, {}, true},
        {u"a@bco"_qs, {u"a@bco"_qs}, false},
        {u"a b@c.co"_qs, {u"a b@c.co"_qs}, false},
        {u"a@b.c.d"_qs, {u"a@b.c.d"_qs}, true},
        {u"@b.co"_qs, {u"@b.co"_qs}, false},
    };
    for (const auto &row : rows) {
        form.emails = row.emails;
        EXPECT_EQ(form.recipientEmails(), row.addresses) << row.emails.toStdString();
        EXPECT_EQ(!form.check().emails, row.valid) << row.emails.toStdString();
    }
    form.name = u" "_qs;
    EXPECT_EQ(form.check().name, MapGeofenceAlertForm::kNameMissing);

    // A new alert with nothing chosen sends its name, no addresses and five
    // empty lists.
    MapGeofenceAlertForm blank = MapGeofenceAlertForm::start(std::nullopt);
    blank.name = u" Gate "_qs;
    const QJsonObject body = blank.body();
    EXPECT_EQ(body.value(u"name"_qs), u"Gate"_qs);
    // A missing key would read as undefined, which differs from an empty array, so this loop
    // proves that the keys are really sent.
    for (const QString &key : {u"emails"_qs, u"linked_geofence_ids"_qs, u"client_ids"_qs,
                               u"customer_ids"_qs, u"site_ids"_qs, u"asset_ids"_qs})
        EXPECT_EQ(body.value(key), QJsonArray()) << key.toStdString();

    // Owned circles are the zone count less the linked ones: 5 - 2 gives 3. With 1 zone and 2
    // links the difference is -1 and the text shows 0. Without a zone count no number is given.
    const struct
    {
        QJsonObject alert;
        QString message;
    } deletions[] = {
        {{{u"name"_qs, u"A"_qs},
          {u"zone_count"_qs, 5},
          {u"linked_geofence_ids"_qs, QJsonArray {1, 2}}},
         u"Delete “A”? 3 owned geofence circles will also be deleted. Linked standalone circles "
         u"will be kept."_qs},
        {{{u"name"_qs, u"A"_qs},
          {u"zone_count"_qs, 1},
          {u"linked_geofence_ids"_qs, QJsonArray {1, 2}}},
         u"Delete “A”? 0 owned geofence circles will also be deleted. Linked standalone circles "
         u"will be kept."_qs},
        {{{u"name"_qs, u"A"_qs}},
         u"Delete “A”? Its owned geofence circles will also be deleted. Linked standalone circles "
         u"will be kept."_qs},
    };
    for (const auto &row : deletions)
        EXPECT_EQ(mapAlertDeleteMessage(row.alert), row.message);
    EXPECT_EQ(mapAlertZonesText(QJsonObject {}), u"0 geofences");

    // Ids without an option stay chosen under their own name; a later
    // recipient with the same address takes over its label.
    const MapChoices options {{u"7"_qs, u"Acme"_qs}};
    EXPECT_EQ(mapChosenLabels(options, {u"7"_qs, u"99"_qs}),
              (QStringList {u"Acme"_qs, u"Previously selected #99"_qs}));
    // The unknown choice is appended after the known options, so last() finds it.
    EXPECT_EQ(mapChoicesWithSelection(options, {u"99"_qs}).last().second,
              u"Previously selected #99");
    const MapChoices recipients = mapRecipientChoices(
        {QJsonObject {{u"email"_qs, u"a@b.co"_qs}, {u"name"_qs, u"A"_qs}},
         QJsonObject {{u"email"_qs, u"a@b.co"_qs}, {u"name"_qs, u"B"_qs}, {u"phone"_qs, u"1"_qs}}});
    ASSERT_EQ(recipients.size(), 1);
    EXPECT_EQ(recipients[0].second, u"B · a@b.co · SMS available");
    // In the platform's order: "10" after "9", as sent.
    EXPECT_EQ(
        mapChoices(R"({"9":{"name":"Acme"},"10":{},"5":12,"7":{"name":null}})"),
        (MapChoices {
            {u"9"_qs, u"Acme"_qs}, {u"10"_qs, u"10"_qs}, {u"5"_qs, u"12"_qs}, {u"7"_qs, u"7"_qs}}));
    EXPECT_TRUE(mapChoices("[]").isEmpty());
}

TEST(PlaceSearchReaders, CoordinatesAndQueriesAreReadAsTheSearchSays)
{
    // A comma or blanks may separate the numbers, a leading plus is allowed, and the limits 90 and
    // -180 are included. Nullopt says that the text is not a coordinate pair, which lets "George
    // Street" go on as an address.
    const struct
    {
        QString text;
        std::optional<LatLng> point;
    } pairs[] = {
        {u"-33.8688, 151.2093"_qs, LatLng {-33.8688, 151.2093}},
        {u"-33.8688 151.2093"_qs, LatLng {-33.8688, 151.2093}},
        {u"  +10,20  "_qs, LatLng {10, 20}},
        {u"0,0"_qs, LatLng {0, 0}},
        {u"90,-180"_qs, LatLng {90, -180}},
        {u".5,3"_qs, std::nullopt},
        {u"10;20"_qs, std::nullopt},
        {u"George Street"_qs, std::nullopt},
    };
    for (const auto &row : pairs)
        EXPECT_EQ(parseMapCoordinates(row.text), row.point) << row.text.toStdString();
    // A well-formed pair out of range throws instead of giving nullopt, so it is reported to the
    // user and not looked up as an address.
    EXPECT_EQ(coordinatesError(u"91, 10"_qs),
              u"Latitude must be −90 to 90 and longitude −180 to 180."_qs);

    const QString words = u"Enter coordinates or an address of up to 20 words."_qs;
    // Both limits are inclusive: 256 characters and 20 words pass. The 21 words joined by double
    // blanks come to 61 characters, so it is the word count that refuses them. A semicolon is
    // refused whatever the length.
    EXPECT_FALSE(mapAddressQueryError(QString(256, u'a')));
    EXPECT_EQ(mapAddressQueryError(QString(257, u'a')), words);
    EXPECT_EQ(mapAddressQueryError(u"10;20"_qs), words);
    EXPECT_EQ(mapAddressQueryError(QString()), words);
    QStringList twenty(20, u"w"_qs);
    EXPECT_FALSE(mapAddressQueryError(twenty.join(u' ')));
    twenty.append(u"w"_qs);
    EXPECT_EQ(mapAddressQueryError(twenty.join(u"  "_qs)), words);
    // A usable token starts with "pk." and has something after it; another prefix, an empty rest
    // or a blank inside makes it unusable.
    EXPECT_TRUE(mapPublicTokenUsable(u"pk.abc-1_2.x"_qs));
    EXPECT_FALSE(mapPublicTokenUsable(u"sk.abc"_qs));
    EXPECT_FALSE(mapPublicTokenUsable(u"pk."_qs));
    EXPECT_FALSE(mapPublicTokenUsable(u"pk.a b"_qs));
}

TEST(PlaceSearchReaders, GeocodingRepliesKeepUsableFeaturesInOrder)
{
    // GeoJSON puts longitude first, so [151.2,-33.9] has to come out as latitude -33.9 and
    // longitude 151.2. The full address is preferred as the label, trimmed, with the name used
    // where there is none. Features with a latitude of 91, a blank name, a text coordinate, a
    // single coordinate or no geometry are skipped, as is the bare 7.
    const QByteArray body = R"({"features":[
        {"geometry":{"coordinates":[151.2,-33.9]},"properties":{"full_address":" 1 George St "}},
        {"geometry":{"coordinates":[151.3,-33.8]},"properties":{"name":"Quay"}},
        {"geometry":{"coordinates":[10,91]},"properties":{"name":"Too far north"}},
        {"geometry":{"coordinates":[5,6]},"properties":{"name":"   "}},
        {"geometry":{"coordinates":["5",6]},"properties":{"name":"Text"}},
        {"geometry":{"coordinates":[5]},"properties":{"name":"Short"}},
        {"properties":{"name":"No geometry"}},
        7]})";
    EXPECT_EQ(
        mapGeocodingPlaces(body),
        (QList<MapPlace> {{u"1 George St"_qs, {-33.9, 151.2}}, {u"Quay"_qs, {-33.8, 151.3}}}));
    // JSON of another shape means no places, while a body that is not JSON throws. The search can
    // thus tell "nothing found" from a failed load.
    EXPECT_TRUE(mapGeocodingPlaces(R"({"features":{}})").isEmpty());
    EXPECT_TRUE(mapGeocodingPlaces("[]").isEmpty());
    EXPECT_THROW(mapGeocodingPlaces("<html>"), MapPlaceSearchException);
}

class MapGeofenceToolsTest : public FleetPlatformTest
{
protected:
    // Returns a reference, so switches set through it reach the running demo. Its request counters
    // keep growing, which is why the tests note a count first and compare with it afterwards.
    static DemoMapEndpoints &knobs() { return demo().state().feature<DemoMapEndpoints>(); }

    // ASSERT_TRUE needs a function returning void. A failure here leaves this helper alone and not
    // the calling test, which goes on with its next line.
    static void loadScope(NativeMapTools &tools)
    {
        awaitTask(tools.setScope(u"all"_qs));
        ASSERT_TRUE(tools.context()) << tools.error().value_or(QString()).toStdString();
    }
};

TEST_F(MapGeofenceToolsTest, GeofencesAndAlertsAreChangedThroughTheTools)
{
    auto api = signedInApi();
    NativeMapTools tools(api.get());
    loadScope(tools);
    ASSERT_TRUE(awaitTask(tools.loadGeofences(false)));
    EXPECT_FALSE(tools.showGeofences);
    ASSERT_FALSE(tools.geofences().isEmpty());
    // Copied, not referenced, because the saves and deletions below change the list it comes from.
    const MapGeofence first = tools.geofences().first();

    const QJsonObject change {{u"name"_qs, u"Renamed"_qs},
                              {u"latitude"_qs, first.centre.latitude},
                              {u"longitude"_qs, first.centre.longitude},
                              {u"radius"_qs, 321}};
    EXPECT_TRUE(awaitTask(tools.saveGeofence(change, first.id)));
    EXPECT_EQ(knobs().lastRequests.value(DemoMapToolsEdits::kUpdateGeofence).path,
              u"/api/update-geofence/"_qs + first.id + u'/');
    EXPECT_EQ(tools.geofences().first().name, u"Renamed");
    EXPECT_EQ(tools.geofences().first().radius, 321);

    // A refusal keeps its words; nothing is reloaded.
    const int loads = knobs().requestCounts.value(DemoMapTools::kGeofences);
    // The body lacks the name and the centre that the accepted change carried, so the platform
    // refuses it. The unchanged request count shows that a failed save does not fetch the list
    // again.
    EXPECT_FALSE(awaitTask(tools.saveGeofence(QJsonObject {{u"radius"_qs, 5}}, first.id)));
    EXPECT_EQ(tools.error(), u"A name, a centre and a radius only."_qs);
    EXPECT_EQ(knobs().requestCounts.value(DemoMapTools::kGeofences), loads);

    const qsizetype before = tools.geofences().size();
    EXPECT_TRUE(awaitTask(tools.deleteGeofence(first.id)));
    EXPECT_EQ(tools.geofences().size(), before - 1);

    // Alerts come with their recipients for an editor.
    ASSERT_TRUE(awaitTask(tools.loadNotifications()));
    EXPECT_EQ(tools.recipients().size(), 2);
    ASSERT_TRUE(tools.otherData());
    MapGeofenceAlertForm form = MapGeofenceAlertForm::start(std::nullopt);
    form.name = u"Night moves"_qs;
    form.emails = u"ops@corvessen.test"_qs;
    EXPECT_TRUE(awaitTask(tools.saveNotification(form.body())));
    ASSERT_EQ(tools.notifications().size(), 2);
    const QJsonObject created = tools.notifications().last();
    EXPECT_EQ(created.value(u"name"_qs), u"Night moves"_qs);
    // The form is filled from the platform's copy and so has the new alert's id. Passing that id
    // to saveNotification changes the alert; the call above without one created it. The id is
    // optional and empty on a blank form, so it may be dereferenced only for a form started from
    // an alert.
    form = MapGeofenceAlertForm::start(created);
    form.name = u"Night watch"_qs;
    EXPECT_TRUE(awaitTask(tools.saveNotification(form.body(), form.id)));
    EXPECT_EQ(tools.notifications().last().value(u"name"_qs), u"Night watch"_qs);
    EXPECT_TRUE(awaitTask(tools.deleteNotification(*form.id)));
    EXPECT_EQ(tools.notifications().size(), 1);

    // Without the right to manage: two loads, and no write is sent.
    demo().state().feature<DemoMapTools>().capabilities.remove(u"geofence_manage"_qs);
    NativeMapTools viewer(api.get());
    loadScope(viewer);
    const int recipientLoads = knobs().requestCounts.value(DemoMapToolsEdits::kRecipients);
    ASSERT_TRUE(awaitTask(viewer.loadNotifications()));
    EXPECT_EQ(knobs().requestCounts.value(DemoMapToolsEdits::kRecipients), recipientLoads);
    EXPECT_TRUE(viewer.recipients().isEmpty());
    // The refusal comes with its own message while the deletion count stands still, so it is
    // decided before any request goes out.
    const int deletes = knobs().requestCounts.value(DemoMapToolsEdits::kDeleteAlert);
    EXPECT_FALSE(awaitTask(viewer.deleteNotification(u"1"_qs)));
    EXPECT_EQ(viewer.error(), u"Editor access is required to change geofences."_qs);
    EXPECT_EQ(knobs().requestCounts.value(DemoMapToolsEdits::kDeleteAlert), deletes);
}

TEST_F(MapGeofenceToolsTest, ABucketResolvesOnceAndAFailureNamesIt)
{
    auto api = signedInApi();
    NativeMapTools tools(api.get());
    loadScope(tools);
    QList<LiveMapAsset> assets;
    for (const QString &id : fleet().assetsOf({DemoFleet::kManagerClientId}))
        assets.append(LiveMapAsset::fromJson(id, fleet().asset(id)));
    awaitTask(tools.loadStats(assets), std::chrono::seconds(20));
    const MapFleetTile status = tools.statsTiles().value(u"fleet_status"_qs);
    ASSERT_FALSE(status.buckets.isEmpty());
    // Buckets the platform's map page offers can be opened.
    const auto found
        = std::find_if(status.buckets.cbegin(), status.buckets.cend(), [](const MapFleetBucket &b) {
              return b.count() > 0 && (b.metric() == u"moving" || b.metric() == u"parked");
          });
    ASSERT_NE(found, status.buckets.cend());
    const MapFleetBucket bucket = *found;
    // Statistics deliver a bucket with its count but without ids. Resolving returns a second
    // bucket and leaves this one unresolved, which the later calls rely on.
    ASSERT_FALSE(bucket.resolved());

    const std::optional<MapFleetBucket> opened = awaitTask(tools.resolveBucket(bucket, assets));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->ids().size(), bucket.count());
    EXPECT_EQ(opened->label(), bucket.label());
    EXPECT_FALSE(tools.resolvingBucket());
    // A resolved bucket is cut locally, without asking.
    const QString route = u"/map-view/stats/bucket-ids/"_qs;
    const int asked = knobs().requestCounts.value(route);
    const QList<LiveMapAsset> two = assets.mid(0, 2);
    const std::optional<MapFleetBucket> cut = awaitTask(tools.resolveBucket(*opened, two));
    ASSERT_TRUE(cut);
    // The cut keeps those of the bucket's ids that are among the two assets given, so the result
    // may hold fewer than two.
    EXPECT_LE(cut->ids().size(), 2);
    EXPECT_EQ(knobs().requestCounts.value(route), asked);
    // With no assets to look among there is nothing to open, and the result is empty.
    EXPECT_FALSE(awaitTask(tools.resolveBucket(bucket, {})));

    knobs().failures.insert(route, 500);
    // The unresolved bucket is used on purpose: the opened one would be cut locally and never meet
    // the 500. The failure goes to bucketError and leaves the general error empty.
    EXPECT_FALSE(awaitTask(tools.resolveBucket(bucket, assets)));
    EXPECT_EQ(tools.bucketError(), u"Could not open "_qs + bucket.label() + u". Try again."_qs);
    EXPECT_FALSE(tools.error());
    // A new statistics load forgets the failure.
    awaitTask(tools.loadStats(assets, true), std::chrono::seconds(20));
    EXPECT_FALSE(tools.bucketError());
}

// The map provider's answer is read only up to its cap: a reply of the
// cap's size is read, one a byte longer fails the search.
TEST_F(MapGeofenceToolsTest, AnAddressReplyOverItsCapFailsTheSearch)
{
    // Builds valid JSON of an exact size. The head takes 22 bytes and the closing quote and brace
    // 2, so 100 bytes need 76 of padding. The size must be at least 24, or the padding count turns
    // negative.
    const auto paddedTo = [](qint64 bytes) {
        const QByteArray head = R"({"features":[],"pad":")";
        return head + QByteArray(bytes - head.size() - 2, 'x') + "\"}";
    };
    MapPlaceSearch search(demo().origin());
    knobs().cannedReplies.insert(DemoMapToolsEdits::kGeocoding,
                                 {"application/json", paddedTo(MapPlaceSearch::kMaxReplyBytes)});
    // An empty list without an exception shows that the reply was read to its end; a truncated
    // body would not parse.
    EXPECT_TRUE(awaitTask(search.search(u"George Street"_qs, DemoMapPage::kMapboxToken)).isEmpty());
    knobs().cannedReplies.insert(
        DemoMapToolsEdits::kGeocoding,
        {"application/json", paddedTo(MapPlaceSearch::kMaxReplyBytes + 1)});
    try {
        awaitTask(search.search(u"George Street"_qs, DemoMapPage::kMapboxToken));
        // Without this line a search that does not throw would pass the test unnoticed.
        ADD_FAILURE() << "a reply over the cap was read";
    } catch (const MapPlaceSearchException &error) {
        EXPECT_EQ(error.message(), MapPlaceSearch::kLoadFailed);
    }
}

TEST_F(MapGeofenceToolsTest, AddressesAreLookedUpWithTheMapTokenOnly)
{
    MapPlaceSearch search(demo().origin());
    const QList<MapPlace> places
        = awaitTask(search.search(u"george street sydney"_qs, DemoMapPage::kMapboxToken));
    ASSERT_EQ(places.size(), 2);
    EXPECT_EQ(places[0].label, u"1 George Street, Sydney NSW 2000, Australia");
    const DemoRequest sent = knobs().lastRequests.value(DemoMapToolsEdits::kGeocoding);
    EXPECT_EQ(sent.queryValue(u"q"_qs), u"george street sydney"_qs);
    EXPECT_EQ(sent.queryValue(u"limit"_qs), u"5"_qs);
    EXPECT_EQ(sent.queryValue(u"autocomplete"_qs), u"false"_qs);
    // The request goes to the map provider, so the platform's session must not travel with it.
    EXPECT_TRUE(sent.cookies.isEmpty());

    // Returns an empty text when the search succeeds, which then fails the comparison with the
    // expected message.
    const auto failure = [&](const QString &query, const QString &token) -> QString {
        try {
            awaitTask(search.search(query, token));
        } catch (const MapPlaceSearchException &error) {
            return error.message();
        }
        return {};
    };
    // Coordinates need neither a token nor a request.
    const int sentBefore = knobs().requestCounts.value(DemoMapToolsEdits::kGeocoding);
    EXPECT_EQ(awaitTask(search.search(u" -33.8688, 151.2093 "_qs, QString())),
              (QList<MapPlace> {{u"-33.8688, 151.2093"_qs, {-33.8688, 151.2093}}}));
    EXPECT_EQ(failure(u"George Street"_qs, QString()), MapPlaceSearch::kUnavailable);
    EXPECT_EQ(knobs().requestCounts.value(DemoMapToolsEdits::kGeocoding), sentBefore);
    // This token has the right form, so it passes the local check and fails as a load; a missing
    // token gives the other message, kUnavailable.
    EXPECT_EQ(failure(u"George Street"_qs, u"pk.wrong"_qs), MapPlaceSearch::kLoadFailed);
    knobs().failures.insert(DemoMapToolsEdits::kGeocoding, 503);
    EXPECT_EQ(failure(u"George Street"_qs, DemoMapPage::kMapboxToken), MapPlaceSearch::kLoadFailed);
    // The 503 has to go first, or the next search would fail instead of returning the empty list
    // that an unknown address gives.
    knobs().failures.clear();
    EXPECT_TRUE(awaitTask(search.search(u"Nowhere Lane"_qs, DemoMapPage::kMapboxToken)).isEmpty());

    // A search cut by a newer one fails as a failed load.
    knobs().delays.insert(DemoMapToolsEdits::kGeocoding, std::chrono::seconds(3));
    // A QCoro task starts running when it is called, so the search is already under way when
    // cancel arrives, and the delay of 3 seconds keeps the reply from coming first. The task is
    // moved because it cannot be copied.
    QCoro::Task<QList<MapPlace>> slow = search.search(u"Hay Street"_qs, DemoMapPage::kMapboxToken);
    search.cancel();
    EXPECT_THROW(awaitTask(std::move(slow), std::chrono::seconds(10)), MapPlaceSearchException);
}
