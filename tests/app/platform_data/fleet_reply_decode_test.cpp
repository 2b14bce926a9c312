#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/platform_data/live_map_reply_json.h"
#include "app/platform_data/map_json.h"
#include "app/platform_data/sort_text_prefix.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString kUnexpected = QStringLiteral("The platform returned unexpected map data.");
const QString kInvalidFleet = QStringLiteral("The platform returned invalid fleet data.");

LiveMapResponse reply(const QByteArray &body)
{
    LiveMapResponse response;
    response.status = 200;
    response.body = body;
    return response;
}

QString failureOf(const QByteArray &body)
{
    try {
        detail::decodeFleetReply(reply(body));
    } catch (const LiveMapException &error) {
        return error.message();
    }
    return QStringLiteral("(accepted)");
}

// A reply whose asset holds `depth` nested lists: `depth` + 2 levels.
QByteArray nested(int depth)
{
    return R"({"1":{"deep":)" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}}";
}

// What screens read of a record, to compare a decoded record with the one
// built from Qt's object of the same text.
QString readings(const LiveMapAsset &asset)
{
    QStringList parts {asset.id(),
                       asset.statusCode(),
                       asset.name(),
                       asset.reference(),
                       asset.serialNumber(),
                       asset.clientId().value_or("-"),
                       asset.siteId().value_or("-"),
                       asset.siteName().value_or("-")};
    for (const std::optional<double> &number :
         {asset.latitude(), asset.longitude(), asset.heading(), asset.speed()})
        parts.append(number ? QString::number(*number) : QStringLiteral("-"));
    for (const std::optional<QDateTime> &time : {asset.lastUpdated(), asset.recordTime()})
        parts.append(time ? time->toString(Qt::ISODateWithMs) : QStringLiteral("-"));
    const auto activity = asset.activityObservationTimes();
    for (auto it = activity.cbegin(); it != activity.cend(); ++it)
        parts.append(it.key() + u'=' + (it.value() ? it.value()->toString(Qt::ISODate) : "-"));
    parts.append(asset.categoryIds().join(u','));
    parts.append(QString::number(asset.bluetoothBeacons().size()));
    parts.append(asset.bluetoothReaderCapable() ? "capable" : "-");
    parts.append(asset.bluetoothReaderHasHistory() ? "history" : "-");
    parts.append(asset.bluetoothOnly() ? "only" : "-");
    parts.append(liveMapStatusCode(asset.effectiveStatus(QDateTime::currentDateTimeUtc())));
    parts.append(QString::fromUtf8(QJsonDocument(asset.json()).toJson(QJsonDocument::Compact)));
    return parts.join(u'|');
}

} // namespace

TEST(FleetReplyDecodeTest, MalformedRepliesAreRefusedAsTheRequestFrameRefusesThem)
{
    const struct
    {
        const char *name;
        QByteArray body;
        QString expected;
    } cases[] = {
        {"empty", "", kUnexpected},
        {"truncated object", R"({"1":{"name":"a"})", kUnexpected},
        {"truncated string", R"({"1":{"name":"a)", kUnexpected},
        {"truncated after a bad entry", R"({"1":"x","2":{)", kUnexpected},
        {"invalid UTF-8 byte", "{\"1\":{\"name\":\"\xff\"}}", kUnexpected},
        {"cut UTF-8 sequence", "{\"1\":{\"name\":\"\xc3\"}}", kUnexpected},
        {"UTF-8 surrogate", "{\"1\":{\"name\":\"\xed\xa0\x80\"}}", kUnexpected},
        {"byte order mark", "\xef\xbb\xbf{\"1\":{}}", kUnexpected},
        {"bad escape", R"({"1":{"name":"\x"}})", kUnexpected},
        {"raw control character", "{\"1\":{\"name\":\"a\x01\"}}", kUnexpected},
        {"number without fraction digits", R"({"1":{"speed":1.}})", kUnexpected},
        {"misspelt literal deep inside", R"({"1":{"a":[{"b":tru}]}})", kUnexpected},
        {"trailing content", R"({"1":{}} {})", kUnexpected},
        {"top-level array", R"([{"1":{}}])", kUnexpected},
        {"top-level string", R"("1")", kUnexpected},
        {"entry of text", R"({"1":{},"2":"a"})", kInvalidFleet},
        {"entry of null", R"({"1":null})", kInvalidFleet},
        {"entry of a list", R"({"1":[{}]})", kInvalidFleet},
        {"repeated key ending on text", R"({"1":{},"1":"a"})", kInvalidFleet},
        {"repeated key ending on an object", R"({"1":"a","1":{}})", QStringLiteral("(accepted)")},
        {"nesting of 1,024 levels", nested(1022), QStringLiteral("(accepted)")},
        {"nesting of 1,025 levels", nested(1023), kUnexpected},
        {"nesting of 100,000 levels", nested(100000), kUnexpected},
    };
    for (const auto &c : cases)
        EXPECT_EQ(failureOf(c.body).toStdString(), c.expected.toStdString()) << c.name;
}

TEST(FleetReplyDecodeTest, RepeatedKeysKeepTheirFirstPlaceAndLastValue)
{
    const QList<LiveMapAsset> assets = detail::decodeFleetReply(reply(
        R"({"7":{"name":"a","location":{"speed":3}},"2":{},"7":{"name":"b","name":"c",
            "location":{"latitude":1},"location":{"speed":4}}})"));
    ASSERT_EQ(assets.size(), 2);
    EXPECT_EQ(assets[0].id(), u"7");
    EXPECT_EQ(assets[0].name(), u"c");
    EXPECT_EQ(assets[0].speed(), 4);
    EXPECT_EQ(assets[0].latitude(), std::nullopt);
    EXPECT_EQ(assets[1].id(), u"2");
}

// Keys are the same asset exactly when their unescaped texts are equal,
// whichever order the reply lists them in.
// Only texts with escapes go through unescaping; a bad escape is refused
// wherever it stands, and a good one reads as its character.
TEST(FleetReplyDecodeTest, EscapesAreCheckedWhereverTheyStand)
{
    for (const char *body :
         {R"({"\x":{}})", R"({"1":{"\x":1}})", R"({"1":{"other":"\x"}})",
          R"({"1":{"location":{"address":"a\x"}}})", R"({"1":{"categories":[{"id":"\q"}]}})"})
        EXPECT_EQ(failureOf(body), kUnexpected) << body;
    const QList<LiveMapAsset> assets = detail::decodeFleetReply(
        reply(R"({"1":{"n\u0061me":"\"a\"","site_name":"b\\","reference":"c"}})"));
    ASSERT_EQ(assets.size(), 1);
    EXPECT_EQ(assets[0].name(), u"\"a\"");
    EXPECT_EQ(assets[0].siteName(), QStringLiteral("b\\"));
    EXPECT_EQ(assets[0].reference(), u"c");
}

TEST(FleetReplyDecodeTest, RepeatedKeysAreFoundInAnyOrder)
{
    const struct
    {
        QByteArray body;
        QStringList ids;
        QStringList names;
    } cases[] = {
        {R"({"1":{},"2":{},"1":{"name":"b"}})", {"1", "2"}, {"b", ""}},
        {R"({"3":{},"10":{},"3":{"name":"b"}})", {"3", "10"}, {"b", ""}},
        {R"({"5":{},"7":{},"6":{"name":"b"}})", {"5", "7", "6"}, {"", "", "b"}},
        {R"({"1":{},"01":{"name":"b"}})", {"1", "01"}, {"", "b"}},
        {R"({"1":{},"\u0031":{"name":"b"}})", {"1"}, {"b"}},
        {R"({"a":{},"1":{},"a":{"name":"b"}})", {"a", "1"}, {"b", ""}},
    };
    for (const auto &c : cases) {
        QStringList ids;
        QStringList names;
        for (const LiveMapAsset &asset : detail::decodeFleetReply(reply(c.body))) {
            ids.append(asset.id());
            names.append(asset.name());
        }
        EXPECT_EQ(ids, c.ids) << c.body.constData();
        EXPECT_EQ(names, c.names) << c.body.constData();
    }
}

// The decoder takes some members out of the text as it checks it; every
// record must still read exactly as the one built from Qt's object.
TEST(FleetReplyDecodeTest, DecodedRecordsReadLikeRecordsOfQtObjects)
{
    const char *text = R"({
        "1": {"name": "Truck \"1\"", "reference": 12, "serial_number": 3.5e0, "status": "active",
              "client_id": 11, "site_id": "4", "site_name": null, "model": "x",
              "location": {"latitude": "-27.5", "longitude": 153.1, "heading": 90, "speed": 0,
                           "receive_time": "2026-01-02T03:04:05.678Z",
                           "record_time": "2026-01-02 13:04:00+10:00",
                           "ignition_input_status": true, "output_1_status": "1"}},
        "2": {"asset_name": "Trailer", "asset_reference": "T-2", "status": ["pre_start_breach", 7],
              "location": {"latitude": 0, "longitude": 0, "record_time_device": "2026-01-02T03:00:00Z",
                           "movement_trip_status": false, "output_1_status": 1}},
        "3": {"name": {"first": "odd"}, "reference": [1, 2], "status": [{"code": 1}],
              "bluetooth_reader_capable": true, "bluetooth_reader_has_history": false,
              "bluetooth_beacons": [{"id": 5, "asset_id": 3, "name": "Saw", "readers": [],
                                     "position": {"latitude": 1, "longitude": 2}}],
              "location": [1, 2], "model": "no_tracker"},
        "4": {"status": [], "location": null, "bluetooth_beacons": [], "site_name": 5,
              "name": null, "asset_name": false, "serial_number": 123456789012345678901234},
        "5": {},
        "6": {"name": "Gr\u00fc\u00dfe", "site_name": "Süd", "status": "act\u0069ve",
              "location": {"receive_time": "2026-01-02T03:04:05Z ", "latitude": "1e1",
                           "record_time": "2026-01-02T03:04:05\u005a", "speed": -0.0,
                           "record_time_device": "2026-01-02T03:04:05Zü"}},
        "7": {"name": "Van", "bluetooth_beacons": [{"id": 1, "asset_id": 9}],
              "bluetooth_beacons": [{"id": 8, "asset_id": 7, "name": "Drill", "readers": [],
                                     "position": {"latitude": 3, "longitude": 4}}]},
        "8": {"name": "Ute", "bluetooth_beacons": [{"id": 9, "asset_id": 8}],
              "bluetooth_beacons": []},
        "9": {"name": "LONG", "reference": "R"},
        "10": {"status": ["inactive"], "status": "active", "categories": [{"id": 2}, 3],
               "categories": "none"},
        "11": {"status": ["idle", 1], "categories": 4, "categories": [{"id": 5}],
               "status": []},
        "12": {"location": {"latitude": 5, "longitude": 6, "ignition_input_status": true},
               "location": {"heading": 45}},
        "13": {"location": {"latitude": 5, "longitude": 6, "speed": 3}, "location": null}
    })";
    // A text longer than a record's spans of its reply hold.
    const QByteArray body = QByteArray(text).replace("LONG", QByteArray(70000, 'n'));
    const QList<LiveMapAsset> decoded = detail::decodeFleetReply(reply(body));
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    ASSERT_EQ(decoded.size(), 13);
    EXPECT_EQ(decoded[8].name().size(), 70000);
    for (const LiveMapAsset &asset : decoded) {
        const LiveMapAsset fromQt
            = LiveMapAsset::fromJson(asset.id(), object.value(asset.id()).toObject());
        // Read the decoded record before its JSON is built, then again after.
        const QString first = readings(asset);
        EXPECT_EQ(first, readings(fromQt)) << asset.id().toStdString();
        EXPECT_EQ(readings(asset), first);
    }
}

// The decoder tells a key by the one that followed the same key in an asset
// before, where the two are alike: keys that differ from it only in one
// byte, in their length or in being escaped, and keys met after more
// different keys than it keeps, must still read as their own.
TEST(FleetReplyDecodeTest, KeysLikeThoseOfTheAssetsBeforeReadAsTheirOwn)
{
    QByteArray manyKeys;
    for (int key = 0; key < 60; ++key)
        manyKeys += "\"k" + QByteArray::number(key) + "\":" + QByteArray::number(key) + ',';
    const QByteArray assets[] = {
        R"({"name":"a","reference":"r","bluetooth_reader_has_history":true,
            "location":{"latitude":1,"longitude":2,"speed":3}})",
        R"({"nama":"b","reference":"s","bluetooth_reader_has_historz":true,
            "location":{"latitudf":4,"longitude":5,"speeds":6}})",
        R"({"name":"c","referenc":"t","bluetooth_readXr_has_history":true,
            "location":{"latitude":7,"longitudes":8,"speed":9}})",
        R"({"n\u0061me":"d","reference":"u","bluetooth_reader_has_history":false,
            "location":{"l\u0061titude":10,"longitude":11,"speed":12}})",
        R"({"name":"e","reference":"v","bluetooth_reader_capable":true,
            "location":{"latitude":13,"longitude":14,"heading":15}})",
        R"({"name":"f","site_name":"w","bluetooth_reader_capable":true,
            "location":{"longitude":16,"latitude":17,"heading":18}})",
        "{" + manyKeys + R"("name":"g","reference":"x","location":{)" + manyKeys
            + R"("latitude":19,"longitude":20}})",
        "{" + manyKeys + R"("nameX":"h","reference":"y","location":{)" + manyKeys
            + R"("latitudeX":21,"longitude":22}})",
    };
    QByteArray body = "{";
    for (std::size_t at = 0; at < std::size(assets); ++at)
        body += (at ? ",\"" : "\"") + QByteArray::number(qsizetype(at)) + "\":" + assets[at];
    body += '}';
    const QList<LiveMapAsset> decoded = detail::decodeFleetReply(reply(body));
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    ASSERT_EQ(decoded.size(), qsizetype(std::size(assets)));
    for (const LiveMapAsset &asset : decoded) {
        const LiveMapAsset fromQt
            = LiveMapAsset::fromJson(asset.id(), object.value(asset.id()).toObject());
        EXPECT_EQ(readings(asset), readings(fromQt)) << asset.id().toStdString();
    }
}

// A member read on its own, without the record building its JSON, must be
// the JSON's member, whatever stands around it in the text.
TEST(FleetReplyDecodeTest, MembersReadOnTheirOwnAreTheJsonsMembers)
{
    const QByteArray body = R"({
        "1": { "last_prestart" : {"status": "1", "note": "a \"}\" b", "list": [{}, [[]], "]"]},
               "service_reminders": [{"rule": "Service", "is_due": [["Service", true, false]]}],
               "speed": -1.5e3, "flag": true, "none": null, "text": "{\\", "n": 12,
               "nested": {"service_reminders": 1}},
        "2": {"last_prestart": 1, "last_prestart": {"status": "0"}, "x": [1, {"y": "}"}]},
        "3": {"l\u0061st_prestart": {"status": "1"}, "n": 2},
        "4": {}
    })";
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    for (const LiveMapAsset &asset : detail::decodeFleetReply(reply(body))) {
        const QJsonObject expected = object.value(asset.id()).toObject();
        QStringList keys = expected.keys();
        keys << "missing"
             << "status"
             << "y";
        for (const QString &key : keys) {
            const QByteArray latin1 = key.toLatin1();
            EXPECT_EQ(asset.memberOnce(QLatin1String(latin1)), expected.value(key))
                << asset.id().toStdString() << " " << latin1.constData();
        }
    }
}

// Records tell a member alike exactly where its values are the same, in
// whichever form each holds it: a span of one reply or of another, a string
// of its own (escaped in the reply, of Qt's object, or merged in), or a copy
// that only a report was merged into since.
TEST(FleetReplyDecodeTest, MembersAreAlikeExactlyWhereTheirValuesAreTheSame)
{
    const QByteArray values[] = {
        R"("R1")", R"("R2")", R"("Ünï")", R"("a\"b")",   "5", "5.5",
        "null",    "true",    "false",    R"({"x": 1})", "",
    };
    const LiveMapAssetMembers::Slot reference[] = {LiveMapAssetMembers::reference};
    const auto formsOf = [](const QByteArray &value) {
        const QByteArray body
            = value.isEmpty() ? R"({"1": {}})" : R"({"1": {"reference": )" + value + "}}";
        const QJsonObject json = QJsonDocument::fromJson(body).object().value("1").toObject();
        QList<LiveMapAsset> forms {detail::decodeFleetReply(reply(body)).first(),
                                   detail::decodeFleetReply(reply(" " + body)).first(),
                                   LiveMapAsset::fromJson(QStringLiteral("1"), json)};
        LiveMapAsset moved = forms.first();
        moved.mergeLiveUpdateInPlace(QJsonObject {{"location", QJsonObject {{"latitude", 2}}}});
        forms.append(moved);
        if (!value.isEmpty()) {
            LiveMapAsset merged
                = detail::decodeFleetReply(reply(R"({"1": {"reference": "R0"}})")).first();
            merged.mergeInPlace(json);
            forms.append(merged);
        }
        return forms;
    };
    for (std::size_t i = 0; i < std::size(values); ++i) {
        for (std::size_t j = 0; j < std::size(values); ++j) {
            const QList<LiveMapAsset> as = formsOf(values[i]);
            const QList<LiveMapAsset> bs = formsOf(values[j]);
            for (qsizetype a = 0; a < as.size(); ++a) {
                for (qsizetype b = 0; b < bs.size(); ++b) {
                    SCOPED_TRACE((values[i] + " in form " + QByteArray::number(a) + " against "
                                  + values[j] + " in form " + QByteArray::number(b))
                                     .toStdString());
                    EXPECT_EQ(as[a].sameMembers(reference, bs[b]), i == j);
                }
            }
        }
    }
}

// A record keeps its id as the reply's bytes until it is read: the id must
// outlive the caller's reply and read as its key did, escaped or not.
TEST(FleetReplyDecodeTest, IdsOutliveTheReplyAndReadAsTheirKeys)
{
    QByteArray body
        = R"({"12":{"name":"a"},"\u0031\u0033":{},"é":{},"":{},"15":[],"15":{"name":"b"}})";
    // Room for the parser's padding: decoded in place, as replies are.
    body.reserve(body.size() + 64);
    QList<LiveMapAsset> assets = detail::decodeFleetReply(reply(body));
    body.fill('x');
    const QStringList expected {"12", "13", "é", "", "15"};
    ASSERT_EQ(assets.size(), expected.size());
    QByteArray scratch;
    for (qsizetype i = 0; i < assets.size(); ++i) {
        EXPECT_EQ(assets[i].idUtf8(scratch), expected[i].toUtf8()) << i;
        const LiveMapAsset copy = assets[i];
        EXPECT_EQ(copy.id(), expected[i]) << i;
        EXPECT_EQ(assets[i].id(), expected[i]) << i;
        EXPECT_EQ(assets[i].idUtf8(scratch), expected[i].toUtf8()) << i;
    }
    EXPECT_EQ(assets[4].name(), u"b");
}

// A large reply's records fill many blocks of memory: each record must
// outlive the others and the reply, whichever go first, and read as its
// own asset.
TEST(FleetReplyDecodeTest, RecordsOfALargeReplyOutliveEachOtherInAnyOrder)
{
    constexpr int kAssets = 6000;
    QByteArray body = "{";
    for (int i = 0; i < kAssets; ++i) {
        body += (i ? ",\"" : "\"") + QByteArray::number(i) + R"(":{"name":"Asset )"
            + QByteArray::number(i) + R"(","location":{"latitude":-27.)" + QByteArray::number(i)
            + R"(,"longitude":153,"address":")" + QByteArray(300, 'a' + char(i % 26)) + "\"}}";
    }
    body += "}";
    body.reserve(body.size() + 64);
    QList<LiveMapAsset> assets = detail::decodeFleetReply(reply(body));
    body.fill('x');
    ASSERT_EQ(assets.size(), kAssets);
    // Every 997th from the front, then the rest from the back, dropping
    // whole blocks' worth of records between the reads.
    QList<LiveMapAsset> kept;
    for (int i = 0; i < kAssets; i += 997)
        kept.append(assets[i]);
    assets.remove(0, kAssets / 2);
    const auto readsAs = [](const LiveMapAsset &asset, int i) {
        EXPECT_EQ(asset.id(), QString::number(i));
        EXPECT_EQ(asset.name(), QStringLiteral("Asset %1").arg(i));
        EXPECT_EQ(asset.address(), std::optional(QString(300, QChar(u'a' + i % 26))));
    };
    for (qsizetype k = 0; k < kept.size(); ++k)
        readsAs(kept[k], int(k) * 997);
    while (!assets.isEmpty()) {
        readsAs(assets.last(), kAssets / 2 + int(assets.size()) - 1);
        assets.removeLast();
    }
    for (qsizetype k = kept.size() - 1; k >= 0; --k) {
        readsAs(kept[k], int(k) * 997);
        kept.removeAt(k);
    }
}

// Sort keys and id comparisons read a decoded id's bytes without making it:
// they must agree with the id's text, whether it is ASCII, longer than a
// key holds, or not ASCII past the key's length or within it, and whether
// the other record holds its id as bytes or as text.
TEST(FleetReplyDecodeTest, IdKeysAndComparisonsAgreeWithTheIdText)
{
    QByteArray body = R"({"7":{},"abcdefghijklmnopqrstu":{},"abcdefghijklmnopqé":{},)"
                      R"("abcdéfgh":{},"7x":{}})";
    body.reserve(body.size() + 64);
    const QList<LiveMapAsset> assets = detail::decodeFleetReply(reply(body));
    const QStringList ids {"7", "abcdefghijklmnopqrstu", "abcdefghijklmnopqé", "abcdéfgh", "7x"};
    ASSERT_EQ(assets.size(), ids.size());
    for (qsizetype i = 0; i < assets.size(); ++i) {
        const SortTextPrefix expected(ids[i]);
        EXPECT_EQ(assets[i].idSortPrefix().packed(), expected.packed()) << i;
        EXPECT_EQ(assets[i].idSortPrefix().isWhole(), expected.isWhole()) << i;
        for (qsizetype j = 0; j < assets.size(); ++j)
            EXPECT_EQ(assets[i].hasIdOf(assets[j]), i == j) << i << " " << j;
        const LiveMapAsset asText = LiveMapAsset::fromJson(ids[i], {});
        EXPECT_TRUE(assets[i].hasIdOf(asText)) << i;
        EXPECT_TRUE(asText.hasIdOf(assets[i])) << i;
    }
}

// Assets whose category lists read alike share one list of ids; a list that
// only starts like an earlier one, or that came after the lists kept, is read
// and checked on its own.
TEST(FleetReplyDecodeTest, CategoryListsReadAsTheirOwnText)
{
    QByteArray body = R"({"1":{"categories":[{"id":1,"name":"a"}]},
        "2":{"categories":[{"id":1,"name":"a"}]},
        "3":{"categories":[{"id":1,"name":"a"},{"id":"0x10"}]},
        "4":{"categories":[1] ,"name":"x"},"5":{"categories":[1],"categories":[2]},
        "6":{"categories":[1,
            2]},"7":{"categories":[]},"8":{"categories":[{"id":"\u0033"}]},
        "9":{"categories":[{"id":1,"name":"a"}]},"10":{"categories":[1.0]},
        "11":{"categories":[],"name":"y"})";
    for (int i = 0; i < 40; ++i)
        body += ",\"" + QByteArray::number(100 + i) + R"(":{"categories":[{"id":)"
            + QByteArray::number(i % 20) + "}]}";
    body += '}';
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QList<LiveMapAsset> decoded = detail::decodeFleetReply(reply(body));
    ASSERT_EQ(decoded.size(), object.size());
    for (const LiveMapAsset &asset : decoded) {
        const LiveMapAsset fromQt
            = LiveMapAsset::fromJson(asset.id(), object.value(asset.id()).toObject());
        EXPECT_EQ(asset.categoryIds(), fromQt.categoryIds()) << asset.id().toStdString();
        EXPECT_EQ(asset.memberValue(LiveMapAssetMembers::Slot::name),
                  fromQt.memberValue(LiveMapAssetMembers::Slot::name));
    }
    for (const char *invalid :
         {R"({"1":{"categories":[1]},"2":{"categories":[1,tru]}})",
          R"({"1":{"categories":[{"id":1}]},"2":{"categories":[{"id":1},{"id":"\x"}]}})"})
        EXPECT_EQ(failureOf(invalid), kUnexpected) << invalid;
}

TEST(FleetReplyDecodeTest, BeaconPagesKeepToolsInOrderWithTheirAssetIds)
{
    const std::optional<detail::BeaconPage> page = detail::readBeaconPage(
        R"({"tools":[{"id":1,"asset_id":"30","name":"Saw"},{"asset_id":4.0},{"asset_id":[1]},{}],
            "next_offset":100})");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->tools.size(), 4);
    EXPECT_EQ(page->tools[0].assetId, u"30");
    EXPECT_EQ(page->tools[0].object().value("name"), QJsonValue("Saw"));
    EXPECT_EQ(page->tools[1].assetId, u"4");
    EXPECT_EQ(page->tools[2].assetId, std::nullopt);
    EXPECT_EQ(page->nextOffset, QJsonValue(100));

    for (const char *invalid : {R"({"tools":{}})", R"({"tools":[1]})", R"({"next_offset":1})"})
        EXPECT_FALSE(detail::readBeaconPage(invalid)) << invalid;
    EXPECT_THROW(detail::readBeaconPage(R"({"tools":[1})"), LiveMapException);
}

TEST(FleetReplyDecodeTest, BeaconPageIdsOutliveTheReplyAndMovesOfThePage)
{
    // Ids of every kind, some kept in the page's text and some rewritten, in
    // a page long enough that the rewritten ones are stored more than once.
    const QList<QByteArray> ids {"7", "\"8\"", "\"\\u0039\"", "1e1", "-0", " 12 "};
    QByteArray body = R"({"tools":[)";
    QStringList expected;
    for (int i = 0; i < 200; ++i) {
        const QByteArray &id = ids[i % ids.size()];
        body += QByteArray(i ? "," : "") + R"({"asset_id":)" + id + '}';
        expected.append(
            *detail::jsonScalarText(QJsonDocument::fromJson("[" + id + "]").array().first()));
    }
    body += "]}";
    std::optional<detail::BeaconPage> page = detail::readBeaconPage(body);
    body.fill('x');
    // The parser's buffers go on to the next page.
    ASSERT_TRUE(detail::readBeaconPage(R"({"tools":[{"asset_id":"\u0030\u0030\u0030"}]})"));
    ASSERT_TRUE(page);
    const detail::BeaconPage moved = std::move(*page);
    page.reset();
    ASSERT_EQ(moved.tools.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(moved.tools[i].assetId) << i;
        EXPECT_EQ(moved.tools[i].assetId->toString(), expected[i]) << i;
        EXPECT_EQ(moved.tools[i].object().value("asset_id").isUndefined(), false) << i;
    }
}

TEST(FleetReplyDecodeTest, BeaconPageAssetIdsReadAsTheirJsonText)
{
    // Each id as Qt's parser reads it and jsonScalarText() writes it.
    for (const char *id :
         {"0", "-7", "30", "9223372036854775807", "-9223372036854775808", "12345678901234567890",
          "-0", "1e3", "4.5", "\"x\\u00e9\\\"\"", "\"\"", "true", "null"}) {
        const QByteArray tool = QByteArray(R"({"asset_id":)") + id + '}';
        const std::optional<detail::BeaconPage> page
            = detail::readBeaconPage(R"({"tools":[)" + tool + "]}");
        ASSERT_TRUE(page) << id;
        ASSERT_EQ(page->tools.size(), 1);
        const QJsonValue qt = QJsonDocument::fromJson(tool).object().value("asset_id");
        EXPECT_EQ(page->tools[0].assetId, detail::jsonScalarText(qt)) << id;
    }
}
