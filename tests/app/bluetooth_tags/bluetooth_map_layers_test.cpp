/*
 * Checks how tag readings become map markers, numbered pins and history rows, without a platform
 * or a window. JSON from reader() and tagged() is parsed by the app's own fromJson functions and
 * then handed to the grouping functions, while the pin layer gets ready-made sightings from pin().
 * Reading times are offsets from one kNow, which is also passed in as the current time, so texts
 * and freshness do not depend on how long a run takes.
 */
#include "app/bluetooth_tags/beacon_history.h"
#include "app/bluetooth_tags/bluetooth_map_layers.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow = QDateTime::currentDateTimeUtc();

// A negative value gives a time ahead: iso(-600) is ten minutes after kNow. Milliseconds are kept
// so that a parsed time equals the one it was made from.
QString iso(qint64 secondsAgo)
{
    return kNow.addSecs(-secondsAgo).toString(Qt::ISODateWithMs);
}

// Freshness follows `recent` alone, not the age: fresh_until lies 600 s ahead of kNow or 600 s
// behind it. The longitude is fixed, so two readings differ in place only from north to south.
// Without `rssi` the key is left out.
QJsonObject reader(int assetId, double latitude, qint64 secondsAgo, bool recent,
                   std::optional<int> rssi = -60)
{
    QJsonObject json {{"asset_id", assetId},
                      {"name", u"Receiver "_s + QString::number(assetId)},
                      {"latitude", latitude},
                      {"longitude", 153.0},
                      {"observed_at", iso(secondsAgo)},
                      {"state", recent ? "recent" : "stale"},
                      {"fresh_until", iso(recent ? -600 : 600)}};
    if (rssi)
        json.insert("rssi_dbm", *rssi);
    return json;
}

// An asset carrying one tag last heard by the first of `readers` at its fix.
LiveMapAsset tagged(const QString &id, std::optional<double> ownLatitude, QJsonArray readers,
                    const QString &name = {})
{
    // `readers` must not be empty. The tag's position copies its first reader; a key missing there
    // reads as undefined, and QJsonObject drops undefined values, so a reading without time or
    // signal gives a position without them too.
    const QJsonObject first = readers.first().toObject();
    QJsonObject position {{"latitude", first["latitude"]},        {"longitude", first["longitude"]},
                          {"reader_asset_id", first["asset_id"]}, {"reader_name", first["name"]},
                          {"observed_at", first["observed_at"]},  {"state", first["state"]},
                          {"fresh_until", first["fresh_until"]},  {"rssi_dbm", first["rssi_dbm"]}};
    // The tag's id is derived from the asset's, 501 for asset 1, so `id` has to be a number and
    // different assets get different tags.
    QJsonObject json {{"name", name.isEmpty() ? u"Asset "_s + id : name},
                      {"bluetooth_beacons",
                       QJsonArray {QJsonObject {{"id", 500 + id.toInt()},
                                                {"name", "Tag"},
                                                {"asset_id", id.toInt()},
                                                {"readers", readers},
                                                {"position", position}}}}};
    // Without a latitude of its own the asset has no location at all, which makes it known by its
    // tag only.
    if (ownLatitude)
        json.insert("location", QJsonObject {{"latitude", *ownLatitude}, {"longitude", 153.0}});
    return LiveMapAsset::fromJson(id, json);
}

QStringList titles(const QList<BluetoothAssetMarker> &markers)
{
    QStringList texts;
    for (const BluetoothAssetMarker &marker : markers)
        texts.append(marker.title());
    return texts;
}

// Pin 2 has the id p2 and stands at latitude -27.02, so no two numbers share a place. Time and
// signal stay unset, which keeps its tooltip short.
BeaconMapSighting pin(int number)
{
    return {.id = u"p"_s + QString::number(number),
            .number = number,
            .readerName = u"Dock"_s,
            .point = {-27.0 - number * 0.01, 153.0}};
}

} // namespace

TEST(BluetoothAssetMarkersTest, anAssetHeardWhereItsOwnGpsPutsItIsLeftToItsFleetMarker)
{
    // 5 m north is 0.000045 degrees.
    const QList<BluetoothAssetMarker> markers
        = bluetoothAssetMarkers({tagged(u"1"_s, -27.5, {reader(10, -27.5, 60, true)}),
                                 tagged(u"2"_s, -27.5, {reader(10, -27.500045, 60, true)}),
                                 tagged(u"3"_s, std::nullopt, {reader(10, -27.6, 60, true)})},
                                std::nullopt, kNow);
    // Asset 1 stands exactly at its receiver and gets no marker, while about 5 m already give
    // asset 2 one.
    EXPECT_EQ(titles(markers), (QStringList {u"Asset 2"_s, u"Asset 3"_s}))
        << "a Bluetooth-only asset stands at its tag's place";
    EXPECT_TRUE(markers[1].representative().current);
    // A current sighting names only the receiver; the age is added once it is no longer current.
    EXPECT_EQ(markers[1].secondLine(kNow), u"Receiver 10");
    EXPECT_EQ(markers[1].tooltip(kNow), u"Asset 3\nIn range of Receiver 10\n-60 dBm (Strong)");
}

TEST(BluetoothAssetMarkersTest, theSelectedAssetShowsEveryReceiverThatHearsItNow)
{
    const LiveMapAsset asset = tagged(
        u"1"_s, -27.0,
        {reader(10, -27.5, 60, true), reader(11, -27.7, 30, true), reader(12, -27.9, 30, false)});
    const QList<BluetoothAssetMarker> markers = bluetoothAssetMarkers({asset}, u"1"_s, kNow);
    // Three sightings count: the tag's position, copied from receiver 10, and the current readings
    // of 10 and 11. The first two both lie at -27.5 and merge into one marker with two entries.
    // Receiver 12 is stale and gets none.
    ASSERT_EQ(markers.size(), 2) << "the tag's last place and its receiver's fix share a marker";
    EXPECT_EQ(markers[0].point.latitude, -27.5);
    EXPECT_EQ(markers[0].entries.size(), 2);
    EXPECT_EQ(markers[1].point.latitude, -27.7);
    EXPECT_TRUE(markers[0].highlighted);
    EXPECT_FALSE(bluetoothAssetMarkers({asset}, std::nullopt, kNow).first().highlighted);
}

TEST(BluetoothAssetMarkersTest, assetsHeardAtOnePointShareAMarker)
{
    const QList<BluetoothAssetMarker> markers = bluetoothAssetMarkers(
        {tagged(u"1"_s, std::nullopt, {reader(10, -27.5, 900, false, -80)}),
         tagged(u"2"_s, std::nullopt, {reader(10, -27.5, 120, false, std::nullopt)})},
        std::nullopt, kNow);
    ASSERT_EQ(markers.size(), 1);
    EXPECT_EQ(markers[0].title(), u"2 Bluetooth assets");
    EXPECT_EQ(markers[0].assetIds(), (QStringList {u"1"_s, u"2"_s}));
    // Asset 2 was heard 120 s ago and asset 1 900 s ago, so age decides here, not the order of the
    // input or the missing signal strength. The 120 s give the "2m ago" below.
    EXPECT_EQ(markers[0].representative().asset.id(), u"2") << "the newer reading stands for both";
    EXPECT_EQ(markers[0].secondLine(kNow), u"Last seen 2m ago · Receiver 10");
}

TEST(BluetoothAssetMarkersTest, aReadingWithoutATimeSaysOnlyWhoHeardIt)
{
    QJsonObject untimed = reader(10, -27.5, 0, false);
    // Removed before tagged() runs, since that copies the time into the tag's position as well.
    untimed.remove("observed_at");
    const QList<BluetoothAssetMarker> markers
        = bluetoothAssetMarkers({tagged(u"1"_s, std::nullopt, {untimed})}, std::nullopt, kNow);
    ASSERT_EQ(markers.size(), 1);
    EXPECT_EQ(markers[0].secondLine(kNow), u"Last seen · Receiver 10");
    EXPECT_EQ(markers[0].tooltip(kNow).section(u'\n', 1, 1), u"Last seen by Receiver 10");
}

TEST(BluetoothAssetMarkersTest, timeChangesTheMarkersOnlyWhenASightingStopsBeingCurrent)
{
    const QList<LiveMapAsset> assets {
        tagged(u"1"_s, std::nullopt, {reader(10, -27.5, 60, true), reader(11, -27.6, 30, false)}),
        tagged(u"2"_s, std::nullopt, {reader(12, -27.7, 60, false)})};
    const std::optional<QDateTime> changeAt = bluetoothMarkersChangeAt(assets, kNow);
    ASSERT_TRUE(changeAt);
    // Only receiver 10's reading is current, so its fresh_until is the next change. The stale
    // readings ended 600 s before kNow and must not be returned.
    EXPECT_EQ(*changeAt, QDateTime::fromString(iso(-600), Qt::ISODateWithMs));
    // One flag for each marker, so a marker that appears or vanishes makes the lists differ just
    // as a changed flag does.
    const auto currents = [&](const QDateTime &at) {
        QList<bool> flags;
        for (const BluetoothAssetMarker &marker : bluetoothAssetMarkers(assets, u"1"_s, at))
            flags.append(marker.representative().current);
        return flags;
    };
    // The limit itself no longer counts as current: one millisecond earlier nothing has changed,
    // at the exact time the markers differ.
    EXPECT_EQ(currents(changeAt->addMSecs(-1)), currents(kNow));
    EXPECT_NE(currents(*changeAt), currents(kNow));
    EXPECT_FALSE(bluetoothMarkersChangeAt(assets, *changeAt)) << "no sighting is current any more";
}

TEST(BluetoothAssetMarkersTest, aNewerRecordKeepsItsMarkersUnlessWhatTheyShowChanged)
{
    const LiveMapAsset before = tagged(u"1"_s, -27.0, {reader(10, -27.5, 60, true)});
    // Without a located beacon the asset would have no Bluetooth marker, and the comparisons below
    // would prove little.
    ASSERT_TRUE(before.locatedBeacon());
    // Merges only a new location into the record, so the tag stays at -27.5 and `before` is
    // unchanged for the next check.
    const auto moved = [&](double latitude) {
        return before.merge(
            QJsonObject {{"location", QJsonObject {{"latitude", latitude}, {"longitude", 153.0}}}});
    };
    EXPECT_TRUE(bluetoothMarkersSameFor(before, moved(-27.1))) << "moved, still away from its tag";
    EXPECT_FALSE(bluetoothMarkersSameFor(before, moved(-27.5)))
        << "moved onto its tag's place, where its fleet marker stands for it";
    EXPECT_FALSE(bluetoothMarkersSameFor(before, before.merge(QJsonObject {{"name", "Crane"}})));
    EXPECT_FALSE(bluetoothMarkersSameFor(
        before, before.merge(QJsonObject {{"bluetooth_beacons", QJsonArray {}}})));
}

TEST(BluetoothSightingsLayerTest, showsTheSelectedPinOnTopThenNumberOne)
{
    BluetoothSightingsMapLayer layer;
    // Neither a selection nor the show-all flag: the layer holds the pins but shows none.
    layer.setSightings({pin(1), pin(2)}, std::nullopt, false);
    EXPECT_TRUE(layer.shownPins().isEmpty());
    layer.setSightings({pin(1)}, std::nullopt, true);
    EXPECT_EQ(layer.shownPins().size(), 1);
    EXPECT_FALSE(layer.hasPath());
    layer.setSightings({pin(1), pin(2), pin(3), pin(4), pin(5)}, u"p3"_s, true);
    QList<int> order;
    for (const BeaconMapSighting &shown : layer.shownPins())
        order.append(shown.number);
    // The last pin in the list is drawn on top. The numbers run downwards so that 1 covers the
    // higher ones, and the selected 3 is moved behind it to the end.
    EXPECT_EQ(order, (QList<int> {5, 4, 2, 1, 3}));
    EXPECT_TRUE(layer.hasPath());
    // With show-all off the selected pin is still shown, alone.
    layer.setSightings({pin(1), pin(2)}, u"p2"_s, false);
    ASSERT_EQ(layer.shownPins().size(), 1);
    EXPECT_EQ(layer.shownPins().first().number, 2);
}

TEST(BluetoothSightingsLayerTest, aPinTooltipCountsScansOfAVisitOnly)
{
    BeaconMapSighting visit = pin(2);
    visit.rssiDbm = -71;
    visit.scanCount = 4;
    visit.time = kNow;
    // The first two lines are cut off, leaving signal and scan count. A bare pin has only those
    // two, so a single scan adds no count.
    EXPECT_EQ(BluetoothSightingsMapLayer::tooltip(visit, kNow).split(u'\n').mid(2),
              (QStringList {u"-71 dBm (Fair)"_s, u"4 scans"_s}));
    EXPECT_EQ(BluetoothSightingsMapLayer::tooltip(pin(1), kNow).split(u'\n').size(), 2);
}

TEST(BeaconHistoryRowsTest, visitsAndScansNumberOnlyWhatHasAPlace)
{
    QJsonObject unplaced = reader(20, 0, 4000, false);
    // The reading still parses without a latitude but has no place, so it can form a visit and a
    // row yet no pin.
    unplaced.remove("latitude");
    const QList<ToolReader> history {*ToolReader::fromJson(reader(10, -27.5, 60, true)),
                                     *ToolReader::fromJson(reader(10, -27.5002, 300, false)),
                                     *ToolReader::fromJson(reader(10, -27.5004, 600, false)),
                                     *ToolReader::fromJson(unplaced),
                                     *ToolReader::fromJson(reader(30, -27.9, 9000, false))};
    const QList<BeaconSightingSession> visits = groupBeaconSightings(history);
    // The first three readings, all by receiver 10 within nine minutes and some 44 m, form one
    // visit; receivers 20 and 30 add one each.
    ASSERT_EQ(visits.size(), 3);
    const QList<BeaconMapSighting> visitPins = beaconVisitPins(visits);
    ASSERT_EQ(visitPins.size(), 2);
    EXPECT_EQ(visitPins[0].scanCount, 3);
    EXPECT_EQ(visitPins[1].number, 2) << "the visit without a place is not counted";
    const QList<BeaconHistoryRow> rows = beaconHistoryRows(true, visits, history, visitPins, kNow);
    EXPECT_EQ(rows[0].scans.size(), 3);
    EXPECT_FALSE(rows[1].pin);
    EXPECT_EQ(rows[2].pin->number, 2);
    const QList<BeaconMapSighting> scanPins = beaconScanPins(history);
    EXPECT_EQ(scanPins.size(), 4);
    EXPECT_TRUE(scanPins[0].id.startsWith(u"scan-10-"));
    // Four of the five readings get a pin, but the last one keeps its index in the whole history,
    // 4 counted from 0, because the unplaced reading before it uses up 3.
    EXPECT_TRUE(scanPins[3].id.endsWith(u"-4")) << "scan ids count every reading";
}
