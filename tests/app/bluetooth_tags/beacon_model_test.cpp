/*
 * Pins down how tags, receivers and assets are read from the platform's JSON and how readings are
 * grouped into visits. Some bad values make a reader return nothing, others only leave one field
 * empty, and the cases below mark which is which. Grouping works on the readers that come out of
 * that step, comparing time, place and receiver id between neighbours. The helpers build readers
 * from JSON literals or from seconds and metres, so a case can be stated by its distance from a
 * limit.
 */
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/tagged_tool.h"

#include <GeographicLib/Geodesic.hpp>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

// Text that does not parse gives an empty object rather than an error, so a slip in a literal
// shows only through what the reader makes of it.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

ToolReader reading(const QJsonObject &json)
{
    const std::optional<ToolReader> reader = ToolReader::fromJson(json);
    EXPECT_TRUE(reader.has_value());
    // An empty object does read, which makes it usable as a fallback: the test is marked failed by
    // the line above, but no empty optional is dereferenced.
    return reader.value_or(*ToolReader::fromJson({}));
}

// A reading of receiver `assetId` `seconds` after a fixed instant at a
// point `metres` north of a fixed place.
ToolReader at(std::optional<int> assetId, double seconds, double metres,
              const QString &name = u"Dock"_s)
{
    // Direct takes latitude, longitude, bearing and distance and writes the end point into the
    // last two arguments. Bearing 0 is north, so metres is the true distance on the ellipsoid from
    // the fixed place.
    double latitude = 0;
    double longitude = 0;
    GeographicLib::Geodesic::WGS84().Direct(-27.47, 153.02, 0, metres, latitude, longitude);
    QJsonObject json {
        {"name", name},
        {"latitude", latitude},
        {"longitude", longitude},
        {"observed_at",
         QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + qRound64(seconds * 1000), Qt::UTC)
             .toString(Qt::ISODateWithMs)}};
    if (assetId)
        json.insert("asset_id", *assetId);
    return reading(json);
}

QList<int> sizes(const QList<BeaconSightingSession> &visits)
{
    QList<int> counts;
    for (const BeaconSightingSession &visit : visits)
        counts.append(int(visit.sightings.size()));
    return counts;
}

} // namespace

// Ids run from 1 to 2147483647, as a JSON number or as text written just as the number would be.
// So 7 and "7" both give "7", while "007", " 7", 0 and "2147483648" give nothing, and so does 7.5.
TEST(BeaconObjectIdTest, acceptsOnlyPlainPositiveThirtyOneBitIds)
{
    const struct
    {
        QJsonValue value;
        std::optional<QString> id;
    } cases[] = {
        {7, u"7"_s},
        {u"7"_s, u"7"_s},
        {2147483647, u"2147483647"_s},
        {0, {}},
        {-7, {}},
        {u"2147483647"_s, u"2147483647"_s},
        {u"0"_s, {}},
        {u"007"_s, {}},
        {u"-7"_s, {}},
        {u" 7"_s, {}},
        {u"2147483648"_s, {}},
        {7.5, {}},
        {true, {}},
        {QJsonValue(), {}},
    };
    for (const auto &item : cases)
        EXPECT_EQ(beaconObjectId(item.value), item.id)
            << QJsonDocument(QJsonArray {item.value}).toJson().toStdString();
}

TEST(ToolReaderTest, readsNamesBarsSignalAndFreshness)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString future = now.addSecs(600).toString(Qt::ISODate);
    const QString past = now.addSecs(-600).toString(Qt::ISODate);
    EXPECT_EQ(reading(object(R"({"reader_name":"Dock 2"})")).name(), u"Dock 2");
    EXPECT_EQ(reading({}).name(), u"Unknown receiver");
    EXPECT_EQ(reading(object(R"({"name":42})")).name(), u"42");
    // Bars are held between 0 and 4 and fractions are cut off: 7 gives 4, -2 gives 0, 2.9 gives 2.
    // A signal of -67.8 becomes -67, towards zero.
    EXPECT_EQ(reading(object(R"({"signal_bars":7})")).signalBars(), 4);
    EXPECT_EQ(reading(object(R"({"signal_bars":-2})")).signalBars(), 0);
    EXPECT_EQ(reading(object(R"({"signal_bars":2.9})")).signalBars(), 2);
    EXPECT_EQ(reading(object(R"({"rssi_dbm":-67.8})")).rssiDbm(), -67);
    // A signal or bar count sent as text voids the whole reader. Latitude as text, further down,
    // costs only the position.
    EXPECT_FALSE(ToolReader::fromJson(object(R"({"rssi_dbm":"-60"})")));
    EXPECT_FALSE(ToolReader::fromJson(object(R"({"signal_bars":"3"})")));
    EXPECT_TRUE(reading({{"state", "recent"}, {"fresh_until", future}}).recent(now));
    EXPECT_FALSE(reading({{"state", "stale"}, {"fresh_until", future}}).recent(now));
    EXPECT_FALSE(reading({{"state", "recent"}, {"fresh_until", past}}).recent(now));
    EXPECT_TRUE(reading(object(R"({"latitude":90,"longitude":-180})")).position());
    EXPECT_FALSE(reading(object(R"({"latitude":90.0001,"longitude":0})")).position());
    EXPECT_FALSE(reading(object(R"({"latitude":"12.5","longitude":0})")).position());
}

// Zero bars from the platform counts as none given, so the signal decides: -65 gives 4, -66 to -75
// gives 3, -76 to -85 gives 2, and -86 gives 1. With no signal either it stays 0, and 2 from the
// platform stands even against -40.
TEST(ToolReaderTest, barsComeFromThePlatformElseFromTheSignal)
{
    const struct
    {
        int bars;
        std::optional<int> rssi;
        int effective;
    } cases[] = {
        {0, -65, 4}, {0, -66, 3}, {0, -75, 3}, {0, -76, 2},
        {0, -85, 2}, {0, -86, 1}, {0, {}, 0},  {2, -40, 2},
    };
    for (const auto &item : cases) {
        QJsonObject json {{"signal_bars", item.bars}};
        if (item.rssi)
            json.insert("rssi_dbm", *item.rssi);
        EXPECT_EQ(reading(json).effectiveBars(), item.effective) << item.rssi.value_or(0);
    }
}

TEST(TaggedToolTest, theLastPositionIsAReadingEvenWithoutItsReceiverId)
{
    const std::optional<TaggedTool> tag = TaggedTool::fromJson(object(R"({
        "id": 5, "name": "Saw", "asset_id": 12, "asset_name": null,
        "readers": [{"asset_id": "0"}, 3, {"asset_id": 4, "name": "Yard"}],
        "position": {"latitude": -27.4, "longitude": 153.0, "reader_name": "Dock 2",
                     "observed_at": "2024-05-01T10:00:00Z", "rssi_dbm": -70}})"));
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->readers().size(), 1) << "readers without a valid receiver id are skipped";
    ASSERT_TRUE(tag->latestReader());
    EXPECT_EQ(tag->latestReader()->name(), u"Dock 2");
    EXPECT_FALSE(tag->latestReader()->assetId());
    EXPECT_EQ(tag->latestReader()->rssiDbm(), -70);
    EXPECT_FALSE(tag->readerAssetId());
    for (const char *broken :
         {R"({"name": 5})", R"({"name": "a", "asset_name": 3})", R"({"name": "a", "readers": {}})",
          R"({"name": "a", "position": []})",
          R"({"name": "a", "readers": [{"asset_id": 4, "rssi_dbm": true}]})"})
        EXPECT_FALSE(TaggedTool::fromJson(object(broken))) << broken;
}

// The last position's own "asset_id" and "name", which the platform does
// not send there, are not its receiver's: "reader_asset_id" and
// "reader_name" are.
TEST(TaggedToolTest, theLastReadingIsOfTheReaderThePositionNames)
{
    const std::optional<TaggedTool> tag = TaggedTool::fromJson(object(R"({
        "id": 5, "name": "Saw", "readers": [{"asset_id": 4, "name": "Dock"}],
        "position": {"latitude": 1, "longitude": 2, "asset_id": 9, "name": "Not it",
                     "reader_name": "Dock", "reader_asset_id": 4, "rssi_dbm": -61,
                     "state": "recent", "fresh_until": "2024-05-01T10:10:00Z"}})"));
    ASSERT_TRUE(tag && tag->latestReader());
    EXPECT_EQ(tag->latestReader()->assetId(), u"4"_s);
    EXPECT_EQ(tag->latestReader()->name(), u"Dock");
    EXPECT_EQ(tag->latestReader()->rssiDbm(), -61);
    EXPECT_TRUE(tag->latestReader()->freshUntil());
    const std::optional<TaggedTool> unnamed = TaggedTool::fromJson(object(R"({
        "id": 5, "name": "Saw",
        "position": {"latitude": 1, "longitude": 2, "asset_id": 9, "reader_name": "Dock"}})"));
    ASSERT_TRUE(unnamed && unnamed->latestReader());
    EXPECT_FALSE(unnamed->latestReader()->assetId());
    // A bad reading in the position voids the whole tag, not the position alone.
    EXPECT_FALSE(TaggedTool::fromJson(object(R"({
        "id": 5, "name": "Saw", "position": {"reader_name": "Dock", "signal_bars": "3"}})")));
}

// Tags and receivers keep their ids as numbers: each reads back as the text
// it was sent as, whether a JSON string or an integer.
TEST(TaggedToolTest, idsReadAsTheTextTheyWereSentAs)
{
    const std::optional<TaggedTool> tag = TaggedTool::fromJson(object(R"({
        "id": "2147483647", "name": "Saw", "asset_id": 12,
        "readers": [{"asset_id": "1", "name": "Yard"}, {"asset_id": 2147483647}],
        "position": {"latitude": 1, "longitude": 2, "reader_name": "Dock",
                     "reader_asset_id": "40"}})"));
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->id(), u"2147483647");
    EXPECT_EQ(tag->assetId(), u"12"_s);
    ASSERT_EQ(tag->readers().size(), 2);
    EXPECT_EQ(tag->readers()[0].assetId(), u"1"_s);
    EXPECT_EQ(tag->readers()[1].assetId(), u"2147483647"_s);
    ASSERT_TRUE(tag->latestReader());
    EXPECT_EQ(tag->latestReader()->assetId(), u"40"_s);
    EXPECT_EQ(tag->readerAssetId(), u"40"_s);
    const std::optional<TaggedTool> unplaced
        = TaggedTool::fromJson(object(R"({"id": 7, "name": "Saw", "asset_id": "x"})"));
    ASSERT_TRUE(unplaced);
    EXPECT_EQ(unplaced->id(), u"7");
    EXPECT_FALSE(unplaced->assetId());
    EXPECT_FALSE(unplaced->readerAssetId());
    // The receiver id of the position is looser than the tag's own id: 1.5 and 0 come through here
    // as their text, though both are refused as a tag id below.
    for (const auto &[sent, text] : {std::pair {R"("R-7")", u"R-7"_s},
                                     {"1.5", u"1.5"_s},
                                     {"0", u"0"_s},
                                     {"true", u"true"_s}}) {
        const std::optional<TaggedTool> other = TaggedTool::fromJson(
            object((R"({"id": 8, "name": "Saw", "position": {"reader_asset_id": )"
                    + QByteArray(sent) + "}}")
                       .constData()));
        ASSERT_TRUE(other) << sent;
        EXPECT_EQ(other->readerAssetId(), text) << sent;
    }
    // Callers skip a tag whose id is not an object id; the record says so too.
    for (const char *id :
         {R"("0")", R"("012")", "2147483648", "4294967297", "0", "-7", R"("x")", "1.5", "null"})
        EXPECT_FALSE(TaggedTool::fromJson(
            object((R"({"name": "Saw", "id": )" + QByteArray(id) + '}').constData())))
            << id;
}

// Distance is rounded to whole metres before it is held against 150, time is not rounded: 150.4 m
// counts as 150 and joins, 900.001 s does not. Each reading is compared with its neighbour, not
// with the start of the visit, so the chain of three spans 1600 s and 200 m and is still one
// visit.
TEST(VisitGroupingTest, neighboursWithin900SecondsAnd150MetresOfOneReceiverMakeAVisit)
{
    const struct
    {
        const char *what;
        QList<ToolReader> readings;
        QList<int> visits;
    } cases[] = {
        {"900 s and 150.4 m", {at(12, 0, 0), at(12, 900, 150.4)}, {2}},
        // A micrometre over the half, which a round trip through the geodesic may lose.
        {"150.5 m rounds to 151", {at(12, 0, 0), at(12, 900, 150.500001)}, {1, 1}},
        {"900.001 s", {at(12, 0, 0), at(12, 900.001, 0)}, {1, 1}},
        {"a chain", {at(12, 0, 0), at(12, -800, 100), at(12, -1600, 200)}, {3}},
        {"a name is not an id",
         {at(std::nullopt, 0, 0, u"Yard"_s), at(12, 0, 0, u"Yard"_s)},
         {1, 1}},
        {"another receiver", {at(12, 0, 0), at(13, 10, 0)}, {1, 1}},
        {"empty", {}, {}},
        {"one", {at(12, 0, 0)}, {1}},
    };
    for (const auto &item : cases)
        EXPECT_EQ(sizes(groupBeaconSightings(item.readings)), item.visits) << item.what;
}

TEST(VisitGroupingTest, visitsAreNewestFirstWithStableIdsAndTheirBestValues)
{
    const ToolReader untimed = reading(object(R"({"asset_id": 12, "name": "Dock"})"));
    QJsonObject strong {{"asset_id", 12},
                        {"name", "Dock"},
                        {"observed_at", "2023-11-14T22:13:30Z"},
                        {"rssi_dbm", -50},
                        {"signal_bars", 3}};
    // The readings go in unsorted. The fixed instant is 22:13:20, so the strong one is 10 seconds
    // after it and joins at(12, 0, 0); 13 at 5000 s and 12 at -9000 s stand alone. With the
    // untimed one that makes four visits.
    const QList<BeaconSightingSession> visits = groupBeaconSightings(
        {untimed, at(12, 0, 0), at(13, 5000, 0), reading(strong), at(12, -9000, 0)});
    ASSERT_EQ(visits.size(), 4);
    EXPECT_EQ(visits[0].readerName, u"Dock");
    // The id is made of the receiver, the time in milliseconds and the visit's place in the list.
    // Without a time, as in the last visit, the place 3 appears in both of the last two parts.
    EXPECT_EQ(visits[0].id, u"visit-13-1700005000000-0");
    EXPECT_EQ(visits[1].sightings.size(), 2);
    EXPECT_EQ(visits[1].latest.observedAt(), reading(strong).observedAt());
    EXPECT_EQ(visits[1].earliest.observedAt(), at(12, 0, 0).observedAt());
    // Only the strong reading has a signal and bars, and only the other has a place, so the
    // visit's values come from different readings.
    EXPECT_EQ(visits[1].strongestRssi, -50);
    EXPECT_EQ(visits[1].bestBars, 3);
    EXPECT_TRUE(visits[1].position) << "the first place in the visit, though the newest has none";
    EXPECT_EQ(visits[3].id, u"visit-12-3-3") << "a reading without a time comes last, alone";
}

TEST(LiveMapAssetTagsTest, aTagThatFailsToReadIsLeftOutOfItsAsset)
{
    // Beacon 1 is dropped for its numeric name and beacon 3 because it belongs to asset 13;
    // neither stops the asset from being read.
    const LiveMapAsset asset = LiveMapAsset::fromJson(u"12"_s, object(R"({"bluetooth_beacons": [
        {"id": 1, "asset_id": 12, "name": 3},
        {"id": 2, "asset_id": 12, "name": "Saw"},
        {"id": 3, "asset_id": 13, "name": "Other"}]})"));
    ASSERT_EQ(asset.bluetoothBeacons().size(), 1);
    EXPECT_EQ(asset.bluetoothBeacons().first().name(), u"Saw");
}
