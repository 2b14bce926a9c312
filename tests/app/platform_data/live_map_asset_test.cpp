/*
 * Checks that a live map record reads the same however it came about: from Qt's JSON, from a fleet
 * reply's text, or after merges of stream updates. Most tests run a table of small JSON texts, or
 * drive two records through the same patches and compare what their members and their JSON say.
 * Records share data between copies and keep derived values, so several tests read, copy and merge
 * in a set order to catch a stale value or a change leaking into a copy. The last tests cover the
 * sort orders and the favourite references.
 */
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_live_update.h"
#include "app/platform_data/live_map_reply_json.h"
#include "app/platform_data/live_map_socket.h"
#include "app/platform_data/map_asset_sort.h"
#include "app/platform_data/map_favourite.h"
#include "app/platform_data/map_fleet_asset_facts.h"
#include "app/platform_data/map_json.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A text that is not a JSON object fails the test but does not stop it: the caller goes on with an
// empty object, and the failure message shows the text.
QJsonObject parse(const char *json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
    EXPECT_TRUE(document.isObject()) << json;
    return document.object();
}

// The default id matters to the beacon tests: a beacon counts only when its asset_id names the
// record that holds it, and their texts say 42.
LiveMapAsset asset(const char *json, const QString &id = QStringLiteral("42"))
{
    return LiveMapAsset::fromJson(id, parse(json));
}

// The same asset as a fleet reply's decode makes it, reading from its text.
LiveMapAsset decoded(const char *json)
{
    // A fleet reply is one object keyed by asset id, so the asset's text is wrapped as the value
    // of "42", the same id that asset() gives by default.
    const std::optional<QList<LiveMapAsset>> fleet
        = detail::readFleetJson(QByteArray(R"({"42": )") + json + '}');
    EXPECT_TRUE(fleet && fleet->size() == 1) << json;
    // Falls back to an empty record because first() on an empty list is not allowed; the
    // expectation above has then already failed the test.
    return fleet && fleet->size() == 1 ? fleet->first() : asset("{}");
}

// Expects a text with its own "Z" or offset; one without would be taken as local time and make the
// expected values depend on the machine's zone.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// A fixed moment stands for the present, so the ages the tests build from it, and the statuses
// that follow from them, do not change with the clock.
const QDateTime kNow = utc("2024-05-01T12:00:00Z");

// For example 11 gives "2024-05-01T11:49:00Z", a report eleven minutes old when judged at kNow.
QString isoMinutesBefore(int minutes)
{
    return kNow.addSecs(-60 * minutes).toString(Qt::ISODate);
}

} // namespace

// The code is the text as sent, while the status is its known meaning. The two part for "Active":
// the code keeps the capital, but the match is case-sensitive and the status is unknown.
TEST(LiveMapAssetTest, StatusCodeReadsTextOrTheFirstElementOfAList)
{
    struct Case
    {
        const char *json;
        const char *code;
        LiveMapStatus status;
    };
    // In a list only the first element counts, so "red_flashing" plays no part. A number, an empty
    // list and a missing member all read as the code "unknown" rather than as an empty text.
    const Case cases[] = {
        {R"({"status": "active"})", "active", LiveMapStatus::active},
        {R"({"status": ["pre_start_breach", "red_flashing"]})", "pre_start_breach",
         LiveMapStatus::preStartBreach},
        {R"({"status": 3})", "unknown", LiveMapStatus::unknown},
        {R"({"status": []})", "unknown", LiveMapStatus::unknown},
        {R"({})", "unknown", LiveMapStatus::unknown},
        {R"({"status": "Active"})", "Active", LiveMapStatus::unknown},
    };
    for (const Case &c : cases) {
        const LiveMapAsset record = asset(c.json);
        EXPECT_EQ(record.statusCode(), QString::fromLatin1(c.code)) << c.json;
        EXPECT_EQ(record.status(), c.status) << c.json;
    }
}

// Each text is the only time in its record, so recordTime() and lastUpdated() must both fall back
// to it and agree.
TEST(LiveMapAssetTest, TimesWithoutAZoneAreUtcAndOffsetsAreApplied)
{
    struct Case
    {
        const char *recordTime;
        std::optional<QDateTime> expected;
    };
    // The fraction is rounded to milliseconds and may carry over: 10:00:00.9996 at -09:30 is
    // 19:30:00.9996 UTC, which becomes 19:30:01. Hour 24 means midnight of the next day, and a
    // date alone means its midnight in UTC. A day the month does not have, an offset of hours only
    // ("+10") and blank text give no time at all.
    const Case cases[] = {
        {"2024-05-01T10:00:00", utc("2024-05-01T10:00:00Z")},
        {"2024-05-01T10:00:00+10:00", utc("2024-05-01T00:00:00Z")},
        {"2024-05-01T10:00:00+1000", utc("2024-05-01T00:00:00Z")},
        {" 2024-05-01 10:00:00.250Z ", utc("2024-05-01T10:00:00.250Z")},
        {"2024-05-01T10:00:00.9996-09:30", utc("2024-05-01T19:30:01Z")},
        {"2024-05-01T10:00Z", utc("2024-05-01T10:00:00Z")},
        {"2024-05-01T24:00:00Z", utc("2024-05-02T00:00:00Z")},
        {"2024-02-30T10:00:00Z", std::nullopt},
        {"2024-05-01T10:00:00+10", std::nullopt},
        {"2024-05-01", utc("2024-05-01T00:00:00Z")},
        {"yesterday", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case &c : cases) {
        // The record is built from Qt objects and not from text, so the blanks around a time reach
        // the reader just as the table has them.
        QJsonObject json {{"location", QJsonObject {{"record_time", c.recordTime}}}};
        const LiveMapAsset record = LiveMapAsset::fromJson("1", json);
        EXPECT_EQ(record.recordTime(), c.expected) << c.recordTime;
        EXPECT_EQ(record.lastUpdated(), c.expected) << c.recordTime;
    }
}

TEST(LiveMapAssetTest, DeviceAndReceiveTimesPreferTheirOwnMembers)
{
    // Three different hours show which member was chosen: the device time (09:00) wins over the
    // plain record time (10:00), and the receive time (11:00) decides when the record was last
    // updated.
    const LiveMapAsset record = asset(R"({"location": {
        "record_time": "2024-05-01T10:00:00Z",
        "record_time_device": "2024-05-01T09:00:00Z",
        "receive_time": "2024-05-01T11:00:00Z"}})");
    EXPECT_EQ(record.recordTime(), utc("2024-05-01T09:00:00Z"));
    EXPECT_EQ(record.lastUpdated(), utc("2024-05-01T11:00:00Z"));
}

// Latitude must lie within 90 degrees and longitude within 180, and the exact pair 0, 0 is refused
// as the usual sign of a missing fix. One zero alone is a real place, so 0, 12 passes.
TEST(LiveMapAssetTest, PositionNeedsCoordinatesInRangeAndAwayFromNullIsland)
{
    struct Case
    {
        const char *json;
        bool hasPosition;
    };
    // Numbers written as text count like numbers, but "north" does not parse. The longitude -180
    // shows that the limit itself still belongs to the range.
    const Case cases[] = {
        {R"({"location": {"latitude": -27.47, "longitude": 153.02}})", true},
        {R"({"location": {"latitude": "-27.47", "longitude": "153.02"}})", true},
        {R"({"location": {"latitude": 0, "longitude": 0}})", false},
        {R"({"location": {"latitude": 0, "longitude": 12}})", true},
        {R"({"location": {"latitude": 91, "longitude": 10}})", false},
        {R"({"location": {"latitude": 10, "longitude": -180}})", true},
        {R"({"location": {"latitude": "north", "longitude": 10}})", false},
        {R"({"location": {"latitude": 10}})", false},
        {R"({"location": "somewhere"})", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(asset(c.json).hasPosition(), c.hasPosition) << c.json;

    // One coordinate is text and the other a number, to show that each is read by its own form and
    // that both end up as doubles.
    const LiveMapAsset record = asset(R"({"location": {"latitude": "-27.5", "longitude": 153}})");
    EXPECT_EQ(record.mapPosition(), (MapPosition {-27.5, 153}));
}

TEST(LiveMapAssetTest, ScalarMembersAndTheirFallbacks)
{
    // The address in the location is null, so the one beside it is used, with its blanks trimmed.
    // The image link holds only blanks and counts as missing. The history flag is the number 1,
    // which is not taken for true: only a JSON true sets such a flag.
    const LiveMapAsset record = asset(R"({
        "client_id": 7, "site_id": "12", "asset_name": "Truck", "asset_reference": "T-1",
        "client_name": "Acme", "address": " 1 Main St ", "location": {"address": null},
        "image_main_url": "  ", "bluetooth_reader_capable": true,
        "bluetooth_reader_has_history": 1})");
    EXPECT_EQ(record.clientId(), QStringLiteral("7"));
    EXPECT_EQ(record.siteId(), QStringLiteral("12"));
    EXPECT_EQ(record.name(), QStringLiteral("Truck"));
    EXPECT_EQ(record.reference(), QStringLiteral("T-1"));
    EXPECT_EQ(record.clientName(), QStringLiteral("Acme"));
    // Unlike the client id or the image, a missing serial number reads as an empty string and not
    // as nullopt.
    EXPECT_EQ(record.serialNumber(), QString());
    EXPECT_EQ(record.address(), QStringLiteral("1 Main St"));
    EXPECT_EQ(record.imageUrl(), std::nullopt);
    EXPECT_TRUE(record.bluetoothReaderCapable());
    EXPECT_FALSE(record.bluetoothReaderHasHistory());

    // An object is no scalar, so the client id is missing even though the object has an "id"
    // inside. With both names present, "name" wins over "asset_name".
    const LiveMapAsset empty = asset(R"({"client_id": {"id": 7}, "name": "A", "asset_name": "B"})");
    EXPECT_EQ(empty.clientId(), std::nullopt);
    EXPECT_EQ(empty.name(), QStringLiteral("A"));
}

// A trip or pre-start status is believed only while the report is fresh. Ten minutes already
// counts as stale: at 10 the active asset turns normal, at 9 it is still active.
TEST(LiveMapAssetTest, EffectiveStatusDemotesTripsAndPreStartsAfterTenMinutes)
{
    struct Case
    {
        const char *status;
        int minutesOld;
        QJsonValue output1;
        LiveMapStatus expected;
    };
    // A stale breach falls back on the output: set, as "1" or true, it gives preStartImbActive,
    // while 0 or null gives normal. A stale "pre_started" gives preStartImbActive without an
    // output. A status such as "immobilised" does not age, even after 600 minutes.
    const Case cases[] = {
        {"active", 11, {}, LiveMapStatus::normal},
        {"active", 10, {}, LiveMapStatus::normal},
        {"active", 9, {}, LiveMapStatus::active},
        {"transporting", 30, {}, LiveMapStatus::normal},
        {"pre_started", 30, {}, LiveMapStatus::preStartImbActive},
        {"pre_start_breach", 30, QStringLiteral("1"), LiveMapStatus::preStartImbActive},
        {"pre_start_breach", 30, true, LiveMapStatus::preStartImbActive},
        {"pre_start_breach", 30, 0, LiveMapStatus::normal},
        {"pre_start_breach", 30, {}, LiveMapStatus::normal},
        {"pre_start_breach", 5, {}, LiveMapStatus::preStartBreach},
        {"immobilised", 600, {}, LiveMapStatus::immobilised},
    };
    for (const Case &c : cases) {
        // The age comes from the receive time, the only time in this location.
        QJsonObject location {{"receive_time", isoMinutesBefore(c.minutesOld)}};
        if (!c.output1.isUndefined())
            location.insert("output_1_status", c.output1);
        const LiveMapAsset record
            = LiveMapAsset::fromJson("1", {{"status", c.status}, {"location", location}});
        EXPECT_EQ(record.effectiveStatus(kNow), c.expected) << c.status << " " << c.minutesOld;
    }
    // Without a time there is no age to judge by, so the status stands as sent.
    EXPECT_EQ(asset(R"({"status": "active"})").effectiveStatus(kNow), LiveMapStatus::active);
}

TEST(LiveMapAssetTest, DemoteStaleWritesTheEffectiveStatusOnlyWhenItDiffers)
{
    // One minute old, so nothing is demoted and the JSON must stay exactly as it was, with the
    // status still a plain text and not rewritten as a list.
    const LiveMapAsset fresh = LiveMapAsset::fromJson(
        "1",
        {{"status", "active"}, {"location", QJsonObject {{"receive_time", isoMinutesBefore(1)}}}});
    EXPECT_EQ(fresh.demoteStale(kNow).json(), fresh.json());

    const LiveMapAsset stale = LiveMapAsset::fromJson(
        "1",
        {{"status", "active"}, {"location", QJsonObject {{"receive_time", isoMinutesBefore(20)}}}});
    const LiveMapAsset demoted = stale.demoteStale(kNow);
    // The demoted status is written as a list of code and colour, the other form a platform status
    // may take, so statusCode() and status() read it through the first element.
    EXPECT_EQ(demoted.json().value("status"), (QJsonArray {"normal", "green"}));
    EXPECT_EQ(demoted.status(), LiveMapStatus::normal);
    // demoteStale() returns a new record; the one it was called on must still say active, since
    // other holders may judge it at another time.
    EXPECT_EQ(stale.status(), LiveMapStatus::active) << "records never change";
}

// An activity member is remembered with the time of the report that last set it, so that a later
// report which leaves it out does not make the old reading look new.
TEST(LiveMapAssetTest, MergeIsDeepAndTracksActivityObservationTimes)
{
    const LiveMapAsset record = asset(R"({"name": "A", "location": {
        "latitude": 1, "longitude": 2, "record_time": "2024-05-01T10:00:00Z",
        "ignition_input_status": true}})");
    // The location has no device time, so the observation takes its record time, 10:00.
    EXPECT_EQ(record.activityObservationTimes().value("ignition_input_status"),
              utc("2024-05-01T10:00:00Z"));

    // The patch leaves out longitude, name and ignition, which must all survive. It sets
    // movement_trip_status to null, and a null still counts as an observation, made at this
    // patch's device time of 11:00.
    const LiveMapAsset moved = record.merge(parse(R"({"location": {
        "latitude": 5, "record_time_device": "2024-05-01T11:00:00Z",
        "movement_trip_status": null}})"));
    EXPECT_EQ(moved.latitude(), 5);
    EXPECT_EQ(moved.longitude(), 2);
    EXPECT_EQ(moved.name(), QStringLiteral("A"));
    // The ignition was last reported at 10:00 and keeps that time, although the record itself has
    // moved on to 11:00.
    EXPECT_EQ(moved.activityObservationTimes().value("ignition_input_status"),
              utc("2024-05-01T10:00:00Z"));
    EXPECT_EQ(moved.activityObservationTimes().value("movement_trip_status"),
              utc("2024-05-01T11:00:00Z"));
    // merge() returns the merged record and leaves its source alone, unlike mergeInPlace().
    EXPECT_EQ(record.latitude(), 1);

    // A null replaces the whole location instead of merging into it: the observation times go with
    // it, the JSON keeps the key with a null value, and location() reports nothing.
    const LiveMapAsset cleared = moved.merge(parse(R"({"location": null})"));
    EXPECT_TRUE(cleared.activityObservationTimes().isEmpty());
    EXPECT_TRUE(cleared.json().value("location").isNull());
    EXPECT_FALSE(cleared.location().has_value());
}

// Records decoded from a reply hold stream updates aside until something asks
// for their JSON; what they show must not depend on that.
TEST(LiveMapAssetTest, RecordsFromReplyTextMergeLikeRecordsFromJson)
{
    // The text has members of each kind a patch below touches: plain text, a list, a null-able
    // name, a location and an object nested in it.
    const QByteArray assetJson = R"({"name": "A", "status": ["active", "#0f0"],
        "site_name": "Yard", "bluetooth_beacons": [], "location": {"latitude": 1,
        "longitude": 2, "record_time": "2024-05-01T10:00:00Z", "extra": {"a": 1}}})";
    // Twenty patches in a row with no read between them, so that the record has to take some in
    // before anyone asks for its JSON. The last one leaves latitude at 19.
    QStringList manyMoves;
    for (int step = 0; step < 20; ++step)
        manyMoves.append(QStringLiteral(R"({"location": {"latitude": %1}})").arg(step));
    struct Case
    {
        const char *name;
        QStringList patches;
    };
    // Each case names what could go wrong when patches are held and folded together later. Two
    // objects for one key merge, so "meta" ends with x and y; an object after a text or a number
    // starts afresh; a null followed by an object must not bring back the old location's members.
    const Case cases[] = {
        {"location members merge",
         {R"({"location": {"latitude": 5, "ignition_input_status": true}})"}},
        {"location replaced",
         {R"({"location": null})", R"({"location": {"latitude": 3, "longitude": 4}})"}},
        {"status and names", {R"({"status": "normal", "name": "B", "site_name": null})"}},
        {"nested objects",
         {R"({"location": {"extra": {"b": 2}}, "meta": {"x": 1}})", R"({"meta": {"y": 2}})"}},
        {"an object where a member was text",
         {R"({"name": {"first": "C"}})", R"({"name": {"last": "D"}})"}},
        {"beacons", {R"({"bluetooth_beacons": [{"id": 1}]})"}},
        {"more updates than are held aside", manyMoves},
        {"a later update setting part of an earlier one's object",
         {R"({"location": {"extra": {"a": 2, "b": 3}}})", R"({"location": {"extra": {"a": 4}}})"}},
        {"an object after a value of another kind",
         {R"({"location": {"extra": 5}})", R"({"location": {"extra": {"c": 6}}})"}},
        {"a status of its own between two reports",
         {R"({"location": {"latitude": 7}, "status": "active"})", R"({"status": ["normal"]})",
          R"({"location": {"latitude": 8}, "status": "active"})"}},
    };
    for (const Case &c : cases) {
        const std::optional<QList<LiveMapAsset>> decoded
            = detail::readFleetJson(R"({"42": )" + assetJson + '}');
        ASSERT_TRUE(decoded && decoded->size() == 1);
        // Two records from the same text, one decoded from the reply and one built from Qt's JSON,
        // take the same patches side by side. The second one is the yardstick.
        LiveMapAsset fromText = decoded->first();
        LiveMapAsset fromJson
            = LiveMapAsset::fromJson(QStringLiteral("42"), parse(assetJson.constData()));
        for (const QString &patch : c.patches) {
            fromText.mergeInPlace(parse(patch.toUtf8().constData()));
            fromJson.mergeInPlace(parse(patch.toUtf8().constData()));
        }
        // The members are compared before json() is called, because reading the JSON takes in the
        // updates held aside. Asked for first, it would hide a member that answers wrongly while
        // they are pending.
        EXPECT_EQ(fromText.status(), fromJson.status()) << c.name;
        EXPECT_EQ(fromText.name(), fromJson.name()) << c.name;
        EXPECT_EQ(fromText.siteName(), fromJson.siteName()) << c.name;
        EXPECT_EQ(fromText.latitude(), fromJson.latitude()) << c.name;
        EXPECT_EQ(fromText.longitude(), fromJson.longitude()) << c.name;
        EXPECT_EQ(fromText.recordTime(), fromJson.recordTime()) << c.name;
        EXPECT_EQ(fromText.activityObservationTimes(), fromJson.activityObservationTimes())
            << c.name;
        EXPECT_EQ(fromText.bluetoothBeacons().size(), fromJson.bluetoothBeacons().size()) << c.name;
        EXPECT_EQ(fromText.json(), fromJson.json()) << c.name;
    }
}

// The report's numbers are read from the record's members on every call:
// in every form the JSON holds them, they read as the JSON's value does.
TEST(LiveMapAssetTest, ReportNumbersReadAsTheirJson)
{
    const char *forms[] = {"12",   "-7.25", "\"45.5\"",   "\"4\\u0035\"", "\"north\"",
                           "true", "null",  "{\"a\": 1}", "[1]",          "9007199254740993"};
    for (const char *form : forms) {
        // The same form is put in for heading and for speed, so that one expected value serves
        // both.
        const QByteArray asset = QByteArrayLiteral(R"({"location": {"heading": )") + form
            + R"(, "speed": )" + form + "}}";
        const std::optional<QList<LiveMapAsset>> decoded
            = detail::readFleetJson(R"({"7": )" + asset + '}');
        ASSERT_TRUE(decoded && decoded->size() == 1) << form;
        const LiveMapAsset &record = decoded->first();
        const QJsonObject location = parse(asset.constData()).value("location").toObject();
        // The expected value comes from Qt's reading of the same text and not from a table, so
        // forms that are no number, such as "north" or a list, are expected to give whatever
        // jsonNumber() makes of them.
        const std::optional<double> expected = detail::jsonNumber(location.value("heading"));
        EXPECT_EQ(record.heading(), expected) << form;
        EXPECT_EQ(record.speed(), expected) << form;
        // Read again, from the string a text became on the first read.
        EXPECT_EQ(record.heading(), expected) << form;
    }
}

// Stream updates read from a message's text go into the record's members at
// once and into its JSON when that is read: whenever it is read, and however
// many updates came between, the record equals one merged the Qt way.
TEST(LiveMapAssetTest, StreamUpdatesFromMessageTextMergeLikeTheirQtForm)
{
    // The longitude is set here and by none of the updates, and the address by a few, so both show
    // whether members left out of an update are kept.
    const QByteArray start = R"({"name": "A", "status": "normal", "location": {
        "latitude": 1, "longitude": 2, "address": "Road",
        "record_time_device": "2024-05-01T10:00:00Z"}})";
    // The minute fills latitude, speed and both times, so each report differs from the last and is
    // newer than it. For minute 3 the latitude is 3 and the device time 10:03:00, the padding
    // keeping two digits. Further members can be added at the end through the second argument.
    const auto report = [](int minute, const char *more = "") {
        return QStringLiteral(R"({"location": {"latitude": %1, "speed": %1,
            "record_time_device": "2024-05-01T10:%2:00Z", "receive_time": "2024-05-01T10:%2:01Z",
            "ignition_input_status": true}, "status": "active"%3})")
            .arg(minute)
            .arg(minute, 2, 10, QLatin1Char('0'))
            .arg(QLatin1String(more));
    };
    QStringList updates;
    // The first matching branch wins: 7, 14, 21, 28 and 35 add a name and an object, 11, 22 and 33
    // set only the address, 13, 26 and 39 send an object as the name, and 17 and 34 write their
    // keys with escapes. The rest share one shape.
    for (int minute = 1; minute < 40; ++minute) {
        // Mostly one shape, now and then another or a read of the JSON.
        if (minute % 7 == 0)
            updates.append(report(minute, R"(, "name": "B", "meta": {"m": 1})"));
        else if (minute % 11 == 0)
            updates.append(QStringLiteral(R"({"location": {"address": "Lane"}})"));
        else if (minute % 13 == 0)
            updates.append(QStringLiteral(R"({"name": {"first": "C"}})"));
        else if (minute % 17 == 0)
            updates.append(
                QStringLiteral(R"({"loc\u0061tion": {"l\u0061titude": 5}, "n\u0061me": "D"})"));
        else
            updates.append(report(minute));
    }
    const std::optional<QList<LiveMapAsset>> decoded
        = detail::readFleetJson(R"({"42": )" + start + '}');
    ASSERT_TRUE(decoded && decoded->size() == 1);
    LiveMapAsset streamed = decoded->first();
    // The reference never sees message text: it is built and merged from Qt objects alone.
    LiveMapAsset reference = asset(start.constData());
    QList<LiveMapAsset> held;
    for (qsizetype i = 0; i < updates.size(); ++i) {
        // A stream message is keyed by asset id as a fleet reply is, so each update is wrapped
        // under "42" before it is decoded.
        const QByteArray message = "{\"42\": " + updates[i].toUtf8() + "}";
        detail::readLiveUpdates(detail::decodeLiveMapMessage(message, true),
                                [&](std::string_view id, const LiveMapLiveUpdate &update) {
                                    EXPECT_EQ(id, "42");
                                    streamed.mergeLiveUpdateInPlace(update);
                                });
        // The plain merge can serve as reference here because the reported times only go forward.
        // An update older than the record would have its location and status held back by the live
        // merge, and the two would part.
        reference.mergeInPlace(parse(updates[i].toUtf8().constData()));
        // Every fifth record is copied and kept, so that some of the next merges meet data shared
        // with a copy and others do not.
        if (i % 5 == 0)
            held.append(streamed);
        // The JSON is read at 0, 9, 18, 27 and 36 only. In between, up to eight updates go by
        // unread, and the members below must be right without it.
        if (i % 9 == 0) {
            EXPECT_EQ(streamed.json(), reference.json()) << i;
        }
        EXPECT_EQ(streamed.latitude(), reference.latitude()) << i;
        EXPECT_EQ(streamed.status(), reference.status()) << i;
        EXPECT_EQ(streamed.name(), reference.name()) << i;
        EXPECT_EQ(streamed.recordTime(), reference.recordTime()) << i;
        EXPECT_EQ(streamed.lastUpdated(), reference.lastUpdated()) << i;
        EXPECT_EQ(streamed.activityObservationTimes(), reference.activityObservationTimes()) << i;
    }
    EXPECT_EQ(streamed.json(), reference.json());
    // No report sets the address, so the "Lane" of minute 33 must have lived through all the
    // reports after it.
    EXPECT_EQ(streamed.location()->value("address").toString(), QStringLiteral("Lane"));
    // Copies taken along the way kept what they had.
    EXPECT_EQ(held.first().latitude(), 1);
    // The first copy was taken after minute 1, so its speed is 1 however many updates the streamed
    // record has had since.
    EXPECT_EQ(held.first().json().value("location").toObject().value("speed"), 1);
}

// The report's texts of a streamed record view the latest update's text,
// which the next update writes over where no copy holds it: whatever the
// updates' shapes, their escapes, whether copies are held and whether the
// JSON is read between them, the members read what the JSON says, and copies
// held along the way keep what they read.
TEST(LiveMapAssetTest, StreamedReportTextsReadAsTheJsonWhateverFollows)
{
    using Slot = LiveMapAssetMembers::Slot;
    // Pairs each slot with its key in the location's JSON. The status slot is checked apart, since
    // it lies outside the location and may be a list.
    const std::pair<Slot, const char *> locationSlots[] = {
        {Slot::latitude, "latitude"},
        {Slot::longitude, "longitude"},
        {Slot::receiveTime, "receive_time"},
        {Slot::recordTime, "record_time"},
        {Slot::recordTimeDevice, "record_time_device"},
        {Slot::speed, "speed"},
    };
    // The order counts: each update meets the record the earlier ones left. The sixth has a device
    // time of 09:00 against the 10:04 before it, so its latitude 9 must not show and only the name
    // B is taken. The one that sets location to null wipes the times, so the next report starts
    // from nothing.
    const char *updates[] = {
        R"({"location": {"latitude": 1, "record_time": "2024-05-01T10:01:00+10:00",
            "record_time_device": "2024-05-01T10:01:00+10:00",
            "receive_time": "2024-05-01T00:01:00.500Z"}, "status": "active"})",
        R"({"location": {"latitude": 2, "record_time": "2024-05-01T10:02:00+10:00",
            "record_time_device": "2024-05-01T10:02:00+10:00",
            "receive_time": "2024-05-01T00:02:00.500Z"}, "status": "active"})",
        // Another shape: the times it does not set stay.
        R"({"location": {"latitude": 3, "receive_time": "2024-05-01T00:03:00Z"}})",
        R"({"status": "idle"})",
        R"({"location": {"latitude": 4, "receive_time": "2024-05-01T00:04:00\u005A",
            "record_time_device": "2024-05-01T10:04:00+10:00"}, "status": "\u0061ctive"})",
        // Older than the record: only the name counts.
        R"({"location": {"latitude": 9, "record_time_device": "2024-05-01T09:00:00+10:00",
            "receive_time": "2024-05-01T00:00:00Z"}, "status": "normal", "name": "B"})",
        // The record time stands for a missing device time.
        R"({"location": {"latitude": 5, "record_time": "2024-05-01T10:05:00+10:00"}})",
        R"({"location": {"latitude": 6, "record_time": "2024-05-01T10:06:00+10:00"}})",
        R"({"location": {"latitude": 7, "speed": 3, "record_time": "2024-05-01T10:07:00+10:00"},
            "status": "Grüße"})",
        // Longer than a record's spans of a message hold.
        R"({"status": "LONG", "location": {"latitude": 7, "receive_time": "LONG"}})",
        R"({"location": null, "status": ["normal", "#fff"]})",
        R"({"location": {"latitude": 8, "receive_time": "2024-05-01T00:08:00Z",
            "record_time": "2024-05-01T10:08:00+10:00"}, "status": "active"})",
        R"({"location": {"latitude": 9, "receive_time": "2024-05-01T00:09:00Z",
            "record_time": "2024-05-01T10:09:00+10:00"}, "status": "active"})",
    };
    // Reading a member's text makes it a string of the record's own, which
    // the next merge would then not have to keep: the reads go to a copy
    // with data of its own.
    const auto describe = [&](const LiveMapAsset &read) {
        LiveMapAsset record = read;
        record.mergeInPlace({});
        QStringList values;
        // A QJsonDocument holds only an object or an array, so each value is wrapped in a list of
        // one. A missing member and one of another kind then also give distinct texts.
        for (const auto &[slot, key] : locationSlots)
            values.append(QString::fromUtf8(QJsonDocument(QJsonArray {record.memberValue(slot)})
                                                .toJson(QJsonDocument::Compact)));
        values.append(record.statusCode());
        const std::optional<QDateTime> &recordTime = record.recordTime();
        values.append(recordTime ? recordTime->toString(Qt::ISODateWithMs) : QStringLiteral("-"));
        const std::optional<QDateTime> &updated = record.lastUpdated();
        values.append(updated ? updated->toString(Qt::ISODateWithMs) : QStringLiteral("-"));
        values.append(record.name());
        return values;
    };
    // Reads the JSON of the record itself, which brings in whatever was pending there, then
    // compares each slot of a detached copy with it. A failure shows the step and the key.
    const auto agreesWithJson = [&](const LiveMapAsset &read, int step) {
        const QJsonObject json = read.json();
        LiveMapAsset record = read;
        record.mergeInPlace({});
        const QJsonObject location = json.value("location").toObject();
        for (const auto &[slot, key] : locationSlots)
            EXPECT_EQ(record.memberValue(slot), location.value(QLatin1String(key)))
                << step << ' ' << key;
        const QJsonValue status = json.value("status");
        // The status slot holds the code alone, so for ["normal", "#fff"] it is compared with the
        // list's first element.
        EXPECT_EQ(record.memberValue(Slot::status),
                  status.isArray() ? status.toArray().first() : status)
            << step;
    };
    std::optional<std::vector<QStringList>> firstRun;
    // Four runs over the same updates: with and without held copies, and with and without reading
    // the JSON after each step. The first run, with copies and no JSON, sets what the other three
    // must repeat.
    for (const bool holdCopies : {true, false}) {
        for (const bool readJson : {false, true}) {
            const std::optional<QList<LiveMapAsset>> decoded = detail::readFleetJson(
                R"({"42": {"name": "A", "status": "normal", "location": {"latitude": 0,
                    "record_time_device": "2024-05-01T10:00:00+10:00",
                    "receive_time": "2024-05-01T00:00:00Z"}}})");
            ASSERT_TRUE(decoded && decoded->size() == 1);
            LiveMapAsset record = decoded->first();
            std::vector<std::pair<LiveMapAsset, QStringList>> held;
            std::vector<QStringList> steps;
            for (int step = 0; step < int(std::size(updates)); ++step) {
                // The marker LONG becomes 70000 letters, in the status as well as in the receive
                // time of that update; the other updates do not contain it and pass unchanged.
                const QByteArray message = "{\"42\": "
                    + QByteArray(updates[step]).replace("LONG", QByteArray(70000, 'l')) + "}";
                detail::readLiveUpdates(detail::decodeLiveMapMessage(message, true),
                                        [&](std::string_view, const LiveMapLiveUpdate &update) {
                                            record.mergeLiveUpdateInPlace(update);
                                        });
                // Described right after each merge, since the next one may write over the text the
                // members view.
                steps.push_back(describe(record));
                if (holdCopies)
                    held.emplace_back(record, steps.back());
                if (readJson)
                    agreesWithJson(record, step);
            }
            // After the last update the JSON is checked in all four runs, also where it was not
            // read on the way; -1 marks this check in a failure message.
            agreesWithJson(record, -1);
            // By now every later update has been merged. A copy that still viewed text written
            // over since would describe itself differently from when it was taken.
            for (const auto &[copy, read] : held)
                EXPECT_EQ(describe(copy), read);
            if (!firstRun)
                firstRun = steps;
            // Whether data was shared or the JSON was read may change how the record works inside,
            // but at no step what it shows.
            EXPECT_EQ(steps, *firstRun) << holdCopies << readJson;
        }
    }
    // The stream's last report, as it came.
    EXPECT_EQ(firstRun->back().at(2), QStringLiteral(R"(["2024-05-01T00:09:00Z"])"));
    // The last update sends no device time, so this one was filled in from its record time, with
    // the offset kept as it was written. Indexes 2 and 4 follow the order of locationSlots:
    // receive time and device time.
    EXPECT_EQ(firstRun->back().at(4), QStringLiteral(R"(["2024-05-01T10:09:00+10:00"])"));
}

// A message's entries are read when it is checked, and merged later, after
// the stream has checked others: what they read stays theirs, escaped text
// included.
TEST(LiveMapAssetTest, StreamEntriesOutliveTheMessagesCheckedAfterThem)
{
    const LiveMapMessage first = detail::decodeLiveMapMessage(
        R"({"x": [1, {"a": 2}], "4\u0032": {"n\u0061me": "A\u00fcB", "status": ["\u0061ctive", 3],
            "location": {"latitude": 1.5, "address": "Road", "record_time": "2024-05-01T10:00:00Z"}}})",
        true);
    // Decoded before the first message's entries are used, with a name of eight escaped letters.
    // If unescaped text lived in room that messages share, this one would overwrite it. Moving
    // this below the read would leave the test without a point.
    const LiveMapMessage second = detail::decodeLiveMapMessage(
        R"({"43": {"name": "\u005a\u005a\u005a\u005a\u005a\u005a\u005a\u005a", "status": "normal"}})",
        true);
    std::vector<std::string> ids;
    // Starts with another name and no location, so everything checked below must have come from
    // the update.
    LiveMapAsset streamed = asset(R"({"name": "Z"})");
    detail::readLiveUpdates(first, [&](std::string_view id, const LiveMapLiveUpdate &update) {
        ids.emplace_back(id);
        // The member is found by its plain name although the message spells its key with an
        // escape.
        EXPECT_TRUE(update.contains(QLatin1StringView("name")));
        EXPECT_FALSE(update.shape.isEmpty());
        streamed.mergeLiveUpdateInPlace(update);
    });
    // One id only, and unescaped: the list under "x" is passed over without a call.
    EXPECT_EQ(ids, std::vector<std::string> {"42"});
    EXPECT_EQ(streamed.name(), QStringLiteral(u"A\u00fcB"));
    EXPECT_EQ(streamed.status(), LiveMapStatus::active);
    EXPECT_EQ(streamed.latitude(), 1.5);
    // The merged JSON has a device time the message did not send: a live update with a record time
    // only gains one equal to it.
    EXPECT_EQ(streamed.json(),
              asset(R"({"name": "A\u00fcB", "status": ["active", 3], "location": {"latitude": 1.5,
                  "address": "Road", "record_time": "2024-05-01T10:00:00Z",
                  "record_time_device": "2024-05-01T10:00:00Z"}})")
                  .json());
}

// A record that read everything before each merge answers as one made
// afresh from the merged JSON: a merge keeps only what it cannot change.
TEST(LiveMapAssetTest, WhatAMergeKeepsEqualsARecordMadeAfresh)
{
    // The categories give 1 and 16, the hexadecimal text being read as a number, and the entry
    // without an id gives none. The record has a place of its own and a beacon with another, so a
    // merge that drops the location must move the asset to the beacon's place.
    const QByteArray start = R"({"name": "A", "site_name": "Yard", "categories": [1,
        {"id": "0x10"}, {"name": "no id"}], "bluetooth_beacons": [{"id": 1, "asset_id": 42,
        "name": "Drill", "position": {"latitude": 5, "longitude": 6}}], "location": {
        "latitude": 1, "longitude": 2, "address": "Road"}})";
    // Applied one after another to the same records, so each patch meets values kept from all the
    // earlier ones. Clearing the beacons and the location and then sending a new beacon takes
    // mapPosition() from the asset's own place to none and then to 7, 8.
    const char *patches[] = {
        R"({"location": {"latitude": 3, "address": "Lane"}, "status": "active"})",
        R"({"status": ["normal"]})",
        R"({"categories": [{"id": 7}, 7, "x"]})",
        R"({"name": "B", "rego": "ABC"})",
        R"({"bluetooth_beacons": []})",
        R"({"location": null})",
        R"({"bluetooth_beacons": [{"id": 2, "asset_id": 42, "name": "Saw",
            "position": {"latitude": 7, "longitude": 8}}]})",
        R"({"categories": {"id": 1}})",
        R"({"manufacturer_details": {"make": "Hino"}})",
    };
    // Asks for each derived value once and turns it into text, so that one comparison covers all
    // and a failure shows which differs. The search for "bluetooth" is there because its answer
    // hangs on the beacons and not on the asset's own text.
    const auto describe = [](const LiveMapAsset &record) {
        QStringList beacons;
        for (const TaggedTool &beacon : record.bluetoothBeacons())
            beacons.append(beacon.name());
        const std::optional<MapPosition> position = record.mapPosition();
        return QStringList {
            record.categoryIds().join(u','),
            beacons.join(u','),
            record.locatedBeacon() ? record.locatedBeacon()->name() : QString(),
            position ? QStringLiteral("%1,%2").arg(position->latitude).arg(position->longitude)
                     : QString(),
            QString::number(record.latitude().value_or(-1)),
            record.location() ? record.location()->value(u"address").toString() : QString(),
            record.searchText(),
            QString::number(int(record.status())),
            QString::number(int(record.matchesSearchTerms({QStringLiteral("bluetooth")}))),
        };
    };
    const std::optional<QList<LiveMapAsset>> decoded
        = detail::readFleetJson(R"({"42": )" + start + '}');
    ASSERT_TRUE(decoded && decoded->size() == 1);
    LiveMapAsset fromText = decoded->first();
    LiveMapAsset fromJson = asset(start.constData());
    for (const char *patch : patches) {
        // Copies share the data, which a merge then copies first.
        const QList<LiveMapAsset> held {fromText, fromJson};
        // The results are dropped on purpose. Reading makes the records keep what they derive, and
        // only a kept value can be wrongly left in place by the merge that follows.
        describe(fromText);
        describe(fromJson);
        fromText.mergeLiveUpdateInPlace(parse(patch));
        fromJson.mergeInPlace(parse(patch));
        // Built from the merged JSON with nothing kept from before, so it shows what a correct
        // merge must answer.
        const LiveMapAsset afresh = LiveMapAsset::fromJson(QStringLiteral("42"), fromJson.json());
        EXPECT_EQ(describe(fromText), describe(afresh)) << patch;
        EXPECT_EQ(describe(fromJson), describe(afresh)) << patch;
        EXPECT_EQ(fromText.json(), afresh.json()) << patch;
    }
}

// A merge into one of two copies gives it data of its own and leaves the
// other as it was, whichever of them reads first what it derives: the copies
// share what the merge does not change until then, and neither may see what
// the other made after it.
TEST(LiveMapAssetTest, AMergeIntoACopyLeavesTheOtherCopyAsItWas)
{
    // The record has its own location as well as a located beacon, so that the patches can change
    // the place, the beacon, the names and the categories apart from each other.
    const QByteArray start = R"({"name": "A", "site_name": "Yard", "categories": [1],
        "bluetooth_beacons": [{"id": 1, "asset_id": 42, "name": "Drill",
        "position": {"latitude": 5, "longitude": 6}}], "status": "active", "location": {
        "latitude": 1, "longitude": 2, "address": "Road", "record_time": "2024-05-01T10:00:00Z"}})";
    const char *patches[] = {
        R"({"location": {"latitude": 3, "address": "Lane", "record_time": "2024-05-01T11:00:00Z"}})",
        R"({"name": "B", "site_name": "Depot"})",
        R"({"categories": [{"id": 7}], "status": "normal"})",
        R"({"bluetooth_beacons": [{"id": 2, "asset_id": 42, "name": "Saw",
            "position": {"latitude": 7, "longitude": 8}}]})",
        R"({"location": null, "bluetooth_beacons": []})",
    };
    // Reads stored members as well as derived ones, among them a value kept in a slot by the
    // caller. That last one is made from the record's name, so it must follow the copy it is read
    // from.
    const auto describe = [](const LiveMapAsset &record) {
        const std::optional<MapPosition> position = record.mapPosition();
        return QStringList {
            record.name(),
            record.siteName().value_or(QString()),
            QString::number(int(record.status())),
            record.categoryIds().join(u','),
            record.locatedBeacon() ? record.locatedBeacon()->name() : QString(),
            position ? QStringLiteral("%1,%2").arg(position->latitude).arg(position->longitude)
                     : QString(),
            record.recordTime() ? record.recordTime()->toString(Qt::ISODate) : QString(),
            record.searchText(),
            QString::number(int(record.matchesSearchTerms({QStringLiteral("saw")}))),
            QString::number(record.derived<int>(LiveMapAsset::DerivedSlot::fleetSortKeys,
                                                [&record] { return int(record.name().size()); })),
        };
    };
    for (const char *patch : patches) {
        // Both orders are tried because a value shared by the two copies is filled in by the first
        // reader, and a mistake may show only in the second.
        for (const bool mergedReadsFirst : {false, true}) {
            const std::optional<QList<LiveMapAsset>> decoded
                = detail::readFleetJson(R"({"42": )" + start + '}');
            ASSERT_TRUE(decoded && decoded->size() == 1);
            LiveMapAsset merged = decoded->first();
            // Something of what the record derives is made before the copy.
            merged.heading();
            // Read for its effect alone: the kept copy then shares some values already derived,
            // while the others are still to be made by one of the two.
            merged.categoryIds();
            const LiveMapAsset kept = merged;
            // Without shared data the merge would have nothing to separate and the checks below
            // would pass for no reason, so the test stops here.
            ASSERT_TRUE(merged.sharesDataWith(kept));
            merged.mergeLiveUpdateInPlace(parse(patch));
            EXPECT_FALSE(merged.sharesDataWith(kept)) << patch;
            // The same merge into a record made from JSON, which nothing shares.
            LiveMapAsset reference = asset(start.constData());
            // The reference has the same merge but never had a copy, so any difference from it
            // comes from the sharing.
            reference.mergeLiveUpdateInPlace(parse(patch));
            const LiveMapAsset keptAfresh = asset(start.constData());
            if (mergedReadsFirst)
                describe(merged);
            // The copy is compared with a record that no merge has touched, whether the merged
            // record was read just before or not.
            EXPECT_EQ(describe(kept), describe(keptAfresh)) << patch << mergedReadsFirst;
            EXPECT_EQ(describe(merged), describe(reference)) << patch << mergedReadsFirst;
            // The JSON is compared last, after the members have been read, since reading it can
            // take in merges still waiting.
            EXPECT_EQ(kept.json(), keptAfresh.json()) << patch;
            EXPECT_EQ(merged.json(), reference.json()) << patch;
        }
    }
}

// A live merge into a record another copy holds: the merged record derives
// anew what the merge changed, the copy keeps what it derived before, and
// what the merge leaves alone carries over, the merges its JSON has not had
// yet included.
TEST(LiveMapAssetTest, ALiveMergeIntoAHeldRecordDerivesAfreshOnlyWhatItChanged)
{
    // Only canbus_counters is left alone by all three updates, which makes it the source a derived
    // value can name and outlive them with.
    const char *start = R"({"name": "A", "categories": [1], "status": "active",
        "canbus_counters": {"a": 1}, "location": {"latitude": 1, "longitude": 2,
        "address": "Road", "record_time": "2024-05-01T10:00:00Z"}})";
    // Each of another shape, so that the record holds the first two pending.
    const char *updates[] = {
        R"({"location": {"latitude": 2, "longitude": 2, "address": "Lane",
            "ignition_input_status": true, "record_time": "2024-05-01T10:30:00Z"}})",
        R"({"status": "normal", "location": {"latitude": 2, "longitude": 3,
            "address": "Lane", "record_time": "2024-05-01T10:40:00Z"}})",
        R"({"status": "active", "speed_limit": 70, "location": {"latitude": 3,
            "longitude": 4, "address": "Way", "record_time": "2024-05-01T11:00:00Z"}})",
    };
    const QLatin1StringView counters[] {QLatin1StringView("canbus_counters")};
    // Counts how often a value was made. Each making returns a new number, so an equal number
    // later means the kept value was used, and another number means it was made again.
    int made = 0;
    const auto read = [&made](const LiveMapAsset &of, LiveMapAsset::DerivedSlot slot,
                              LiveMapAsset::DerivedSources sources) {
        return of.derived<int>(
            slot, [&made] { return ++made; }, sources);
    };
    // Mixes the facts, which are read from the JSON, with values read from the record's members,
    // so that both ways are compared after the merge.
    const auto describe = [](const LiveMapAsset &record) {
        const MapFleetAssetFacts &facts = mapFleetAssetFacts(record);
        const std::optional<MapPosition> position = record.mapPosition();
        return QStringList {
            facts.address.value_or(QString()),
            facts.ignition ? QString::number(int(*facts.ignition)) : QString(),
            QString::number(int(record.status())),
            position ? QStringLiteral("%1,%2").arg(position->latitude).arg(position->longitude)
                     : QString(),
            record.recordTime() ? record.recordTime()->toString(Qt::ISODate) : QString(),
            record.searchText(),
            record.activityObservationTimes().keys().join(u','),
        };
    };
    // Takes the record by value and returns it with the first `count` updates merged, so the same
    // history can be rebuilt for the references.
    const auto mergedUpTo = [&updates](LiveMapAsset record, std::size_t count) {
        for (std::size_t at = 0; at < count; ++at)
            record.mergeLiveUpdateInPlace(parse(updates[at]));
        return record;
    };
    // The panel's facts read the JSON, which takes in the merges pending.
    for (const bool factsBeforeCopy : {false, true}) {
        LiveMapAsset merged = mergedUpTo(decoded(start), 2);
        // With true the facts are read first and the JSON is up to date when the copy is made.
        // With false the copy shares merges still pending, and both records must take them in
        // correctly later on.
        if (factsBeforeCopy)
            describe(merged);
        merged.mapPosition();
        merged.recordTime();
        // Two values are kept before the copy: one names canbus_counters as its only source, the
        // other names no source and so depends on the whole record.
        const int named = read(merged, LiveMapAsset::DerivedSlot::fleetFuel, counters);
        const int unnamed = read(merged, LiveMapAsset::DerivedSlot::gaugeReadings, {});
        const LiveMapAsset held = merged;
        // Sets status, speed_limit and location but no counters. Because `held` shares the data,
        // this merge has to give the record data of its own, which the next line makes sure of.
        merged.mergeLiveUpdateInPlace(parse(updates[2]));
        ASSERT_FALSE(merged.sharesDataWith(held));

        const LiveMapAsset reference = mergedUpTo(asset(start), 3);
        EXPECT_EQ(describe(merged), describe(reference)) << factsBeforeCopy;
        EXPECT_EQ(merged.json(), reference.json()) << factsBeforeCopy;
        // The counters did not change, so the value that names them is carried into the merged
        // record's own data and not made again.
        EXPECT_EQ(read(merged, LiveMapAsset::DerivedSlot::fleetFuel, counters), named);
        // A value without named sources might rest on any member, so it has to be made anew.
        EXPECT_NE(read(merged, LiveMapAsset::DerivedSlot::gaugeReadings, {}), unnamed);
        // The copy must stand where two updates left it: latitude 2, longitude 3, status normal,
        // with nothing of the third.
        const LiveMapAsset heldAfresh = mergedUpTo(asset(start), 2);
        EXPECT_EQ(describe(held), describe(heldAfresh)) << factsBeforeCopy;
        EXPECT_EQ(held.json(), heldAfresh.json()) << factsBeforeCopy;
        EXPECT_EQ(read(held, LiveMapAsset::DerivedSlot::fleetFuel, counters), named);
        // Both numbers are the old ones in the copy, which shows that the merge dropped the
        // unnamed value only on its own side.
        EXPECT_EQ(read(held, LiveMapAsset::DerivedSlot::gaugeReadings, {}), unnamed);
    }
}

// What others derive from a record is forgotten by a merge that sets one of
// the members it reads, or any member when it did not name them.
TEST(LiveMapAssetTest, DerivedValuesOutliveMergesThatSetNoneOfTheirSources)
{
    const QLatin1StringView counters[] {QLatin1StringView("canbus_counters")};
    struct Case
    {
        const char *patch;
        bool remadeWithSources;
    };
    // What counts is that the patch has the key, not what it sets: a null for the counters also
    // makes the value anew, and so does a patch that sets the name beside them.
    const Case cases[] = {
        {R"({"location": {"latitude": 2}, "status": "active"})", false},
        {R"({"name": "B", "categories": [3]})", false},
        {R"({"canbus_counters": {"b": 2}})", true},
        {R"({"canbus_counters": null, "name": "C"})", true},
    };
    for (const Case &c : cases) {
        // A new record for each case, so that no patch meets values made after an earlier one.
        LiveMapAsset record
            = asset(R"({"name": "A", "canbus_counters": {"a": 1}, "location": {"latitude": 1}})");
        int made = 0;
        const auto read = [&made](const LiveMapAsset &of, LiveMapAsset::DerivedSlot slot,
                                  LiveMapAsset::DerivedSources sources) {
            return of.derived<int>(
                slot, [&made] { return ++made; }, sources);
        };
        const int named = read(record, LiveMapAsset::DerivedSlot::fleetFuel, counters);
        const int unnamed = read(record, LiveMapAsset::DerivedSlot::gaugeReadings, {});
        const LiveMapAsset before = record;
        record.mergeInPlace(parse(c.patch));
        // The numbers differ only if the value was made again, so this comparison says whether the
        // merge forgot it.
        EXPECT_EQ(read(record, LiveMapAsset::DerivedSlot::fleetFuel, counters) != named,
                  c.remadeWithSources)
            << c.patch;
        EXPECT_NE(read(record, LiveMapAsset::DerivedSlot::gaugeReadings, {}), unnamed) << c.patch;
        // The copy taken before the merge keeps its own.
        EXPECT_EQ(read(before, LiveMapAsset::DerivedSlot::fleetFuel, counters), named) << c.patch;
        // The copy was taken while both values were kept, and a merge into the other record must
        // not take them away.
        EXPECT_EQ(read(before, LiveMapAsset::DerivedSlot::gaugeReadings, {}), unnamed) << c.patch;
    }
}

// Stream messages can arrive out of order. An older one must not move the asset back or restore an
// old status, but its other members, such as speed_limit, are still taken.
TEST(LiveMapAssetTest, LiveUpdatesOlderThanTheRecordKeepItsLocationAndStatus)
{
    const LiveMapAsset record = asset(R"({"status": "active", "speed_limit": 60, "location": {
        "latitude": 1, "longitude": 1,
        "record_time_device": "2024-05-01T10:00:00Z",
        "receive_time": "2024-05-01T10:00:05Z"}})");
    struct Case
    {
        const char *name;
        const char *update;
        bool applied;
    };
    // Device times decide first: 09:59 loses to 10:00 although it was received ten minutes later.
    // With equal device times the receive time decides, and 10:00:01 loses to 10:00:05. An update
    // without a device time is judged by its receive time alone, so 10:10 is applied.
    const Case cases[] = {
        {"earlier device time", R"({"status": "normal", "speed_limit": 80, "location": {
            "latitude": 9, "record_time_device": "2024-05-01T09:59:00Z",
            "receive_time": "2024-05-01T10:10:00Z"}})",
         false},
        {"same device time, older receipt", R"({"status": "normal", "speed_limit": 80,
            "location": {"latitude": 9, "record_time_device": "2024-05-01T10:00:00Z",
            "receive_time": "2024-05-01T10:00:01Z"}})",
         false},
        {"no device time, newer receipt", R"({"status": "normal", "speed_limit": 80,
            "location": {"latitude": 9, "receive_time": "2024-05-01T10:10:00Z"}})",
         true},
        {"later device time", R"({"status": "normal", "speed_limit": 80, "location": {
            "latitude": 9, "record_time_device": "2024-05-01T10:01:00Z"}})",
         true},
    };
    for (const Case &c : cases) {
        // Each case merges into a copy, so that all of them start from the same record at 10:00.
        LiveMapAsset merged = record;
        merged.mergeLiveUpdateInPlace(parse(c.update));
        EXPECT_EQ(merged.json().value("speed_limit").toInt(), 80) << c.name;
        // A refused update leaves latitude 1 and the active status together; taking one without
        // the other would show a state the asset never reported.
        EXPECT_EQ(merged.latitude(), c.applied ? 9 : 1) << c.name;
        EXPECT_EQ(merged.status(), c.applied ? LiveMapStatus::normal : LiveMapStatus::active)
            << c.name;
    }
}

// Without the filled-in device time, a later update could not be compared with this one by device
// time, and the record would go on showing whichever device time it had before.
TEST(LiveMapAssetTest, LiveUpdateWithOnlyARecordTimeGainsADeviceTime)
{
    const LiveMapAsset record = asset(R"({"location": {"record_time": "2024-05-01T10:00:00Z"}})");
    LiveMapAsset merged = record;
    merged.mergeLiveUpdateInPlace(
        parse(R"({"location": {"record_time": "2024-05-01T10:05:00Z"}})"));
    EXPECT_EQ(merged.location()->value("record_time_device").toString(),
              QStringLiteral("2024-05-01T10:05:00Z"));
    EXPECT_EQ(merged.recordTime(), utc("2024-05-01T10:05:00Z"));
}

TEST(LiveMapAssetTest, CategoryIdsAreNormalisedOnceInFirstSeenOrder)
{
    // The first four entries are all the id 7 in different forms and give one "7", at the place of
    // the first. "Plant" follows. The negative number, the fraction and the object without an id
    // are left out without spoiling the rest.
    const LiveMapAsset record = asset(
        R"({"categories": ["007", 7, {"id": 7.0}, " 7 ", {"id": "Plant"}, -3, 7.5, {"name": "x"}]})");
    EXPECT_EQ(record.categoryIds(), (QStringList {"7", "Plant"}));
    // Categories that are not a list give no ids, even where the text itself would be a valid one.
    EXPECT_TRUE(asset(R"({"categories": "7"})").categoryIds().isEmpty());
}

// Text that reads as a number becomes its plain decimal form, so that one category has one id
// however it was written; other text is kept, trimmed, as a name.
TEST(NormalizeMapCategoryIdTest, CanonicalForms)
{
    struct Case
    {
        QJsonValue value;
        std::optional<QString> expected;
    };
    // Whole numbers have no 64-bit limit: 0x10000000000000000 is 2 to the power 64 and gives all
    // its twenty digits. With a decimal point the bound is tighter, and 2 to the power 53 written
    // with ".0" is refused. Negatives, fractions, infinities and NaN are refused and not kept as
    // names, while "-0" is 0. A name may have 200 characters, not 201, and no control character
    // such as a tab.
    const Case cases[] = {
        {"007", "7"},
        {7, "7"},
        {7.0, "7"},
        {" 7 ", "7"},
        {"+7", "7"},
        {"7.0", "7"},
        {"1e3", "1000"},
        {"0x1F", "31"},
        {"0x10000000000000000", "18446744073709551616"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"-0", "0"},
        {"-3", std::nullopt},
        {7.5, std::nullopt},
        {"7.5", std::nullopt},
        {"9007199254740992.0", std::nullopt},
        {"Infinity", std::nullopt},
        {"NaN", std::nullopt},
        {"Plant", "Plant"},
        {" Light vehicles ", "Light vehicles"},
        {QString(201, u'a'), std::nullopt},
        {QString(200, u'a'), QString(200, u'a')},
        {"tab\there", std::nullopt},
        {"", std::nullopt},
        {true, std::nullopt},
        {QJsonValue::Null, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(normalizeMapCategoryId(c.value), c.expected)
            << c.value.toVariant().toString().toStdString();
}

TEST(LiveMapAssetTest, BeaconsMustBelongToTheAssetAndHaveValidIds)
{
    // Three of the eight entries count. Ids may be numbers or their text, and 5.0 is whole and
    // passes, but "03" has a leading zero and 2147483648 is one past the largest signed 32-bit
    // number. A beacon of asset 43 and a name that is not text are left out too.
    const char *json = R"({"bluetooth_beacons": [
        {"id": 1, "asset_id": 42, "name": "Drill"},
        {"id": "2", "asset_id": "42", "name": "Saw"},
        {"id": 3, "asset_id": 43, "name": "Elsewhere"},
        {"id": "03", "asset_id": 42, "name": "Bad id"},
        {"id": 4, "asset_id": 42, "name": 7},
        {"id": 2147483648, "asset_id": 42, "name": "Too big"},
        {"id": 5.0, "asset_id": 42, "name": "Fraction"},
        "not an object"]})";
    // Both ways of making a record must refuse the same entries, one reading Qt's objects and the
    // other the reply's text.
    for (const LiveMapAsset &record : {asset(json), decoded(json)}) {
        QStringList names;
        for (const TaggedTool &beacon : record.bluetoothBeacons())
            names.append(beacon.name());
        EXPECT_EQ(names, (QStringList {"Drill", "Saw", "Fraction"}));
    }
    // The second text is a string that holds a JSON list. It must not be parsed once more into
    // beacons.
    for (const char *notAList :
         {R"({"bluetooth_beacons": {"id": 1}})", R"({"bluetooth_beacons": "[{\"id\": 1}]"})"}) {
        EXPECT_TRUE(asset(notAList).bluetoothBeacons().isEmpty()) << notAList;
        EXPECT_TRUE(decoded(notAList).bluetoothBeacons().isEmpty()) << notAList;
    }
}

TEST(LiveMapAssetTest, LatestReaderAndLocatedBeacon)
{
    // Ute and Dock saw the first beacon at the same second, so the signal decides, and -60 dBm is
    // stronger than -80. The reader of asset 10 has the same time but no signal. The reader with
    // the asset id "bad" has the latest time of all and is skipped, as is the one without a time.
    const char *json = R"({"model": "no_tracker", "bluetooth_beacons": [
        {"id": 1, "asset_id": 42, "name": "Drill",
         "position": {"latitude": 1, "longitude": 1, "observed_at": "2024-05-01T10:00:00Z"},
         "readers": [
            {"asset_id": 7, "name": "Ute", "observed_at": "2024-05-01T10:00:00Z", "rssi_dbm": -80},
            {"asset_id": 8, "reader_name": "Dock", "observed_at": "2024-05-01T10:00:00Z",
             "rssi_dbm": -60},
            {"asset_id": 9, "name": "Untimed"}]},
        {"id": 2, "asset_id": 42, "name": "Saw",
         "position": {"latitude": 2, "longitude": 2, "observed_at": "2024-05-01T09:00:00Z"},
         "readers": [
            {"asset_id": 10, "observed_at": "2024-05-01T10:00:00Z"},
            {"asset_id": "bad", "name": "Skipped", "observed_at": "2024-05-02T10:00:00Z"}]}]})";
    for (const LiveMapAsset &record : {asset(json), decoded(json)}) {
        ASSERT_TRUE(record.latestBeaconReader());
        // Found among the readers of all beacons; its name comes from "reader_name", as it has no
        // "name".
        EXPECT_EQ(record.latestBeaconReader()->name(), QStringLiteral("Dock"));
        ASSERT_TRUE(record.locatedBeacon());
        // Drill's position was observed an hour after Saw's, and the latest observation gives the
        // place.
        EXPECT_EQ(record.locatedBeacon()->name(), QStringLiteral("Drill"));
        // hasPosition() speaks of the asset's own location only, which this one lacks.
        // mapPosition() goes on to the located beacon, so the asset can still be put on the map.
        EXPECT_FALSE(record.hasPosition());
        EXPECT_EQ(record.mapPosition(), (MapPosition {1, 1}));
        EXPECT_TRUE(record.bluetoothOnly());
    }
}

// A decoded record places its asset from the tags' text before it makes
// them: the same place, and the same tags refused, as the tags it makes and
// those of Qt's objects.
TEST(LiveMapAssetTest, TagsPlaceTheAssetFromTheirTextAsTheMadeTagsDo)
{
    // These pieces leave their objects open: `tag` starts a beacon, `at1` and `at2` start its
    // position, and "}}" closes both. `ten` and `eleven` add the time of observation and close
    // both themselves.
    const QString at1 = R"("position": {"latitude": 1, "longitude": 1.5)";
    const QString at2 = R"("position": {"latitude": 2, "longitude": 2.5)";
    const QString tag = R"({"id": 1, "asset_id": 42, "name": "T", )";
    const QString ten = R"(, "observed_at": "2024-05-01T10:00:00Z"}})";
    const QString eleven = R"(, "observed_at": "2024-05-01T11:00:00Z"}})";
    const std::optional<MapPosition> none;
    const MapPosition one {1, 1.5};
    const MapPosition two {2, 2.5};
    struct Case
    {
        QString beacons;
        std::optional<MapPosition> expected;
    };
    // One malformed member refuses a whole tag, while a null counts as missing. A reader with a
    // bad asset id is skipped before its signal is looked at, so "strong" does harm only beside
    // asset 7. Likewise signal_bars is checked only where a reader is named. Of two places the
    // later wins, the first on equal times, and a place with a time beats one without or with an
    // unreadable one. Where a key is repeated the last value counts, so 43 then 42 belongs to the
    // asset and 42 then 43 does not.
    const Case cases[] = {
        {tag + at1 + "}}", one},
        {R"({"id": "1", "asset_id": "42", "name": "T", )" + at1 + "}}", one},
        {R"({"id": 5.0, "asset_id": 42.0, "name": "T", )" + at1 + "}}", one},
        {R"({"id": 1, "asset_id": 43, "name": "T", )" + at1 + "}}", none},
        {R"({"id": 1, "asset_id": "042", "name": "T", )" + at1 + "}}", none},
        {R"({"id": "03", "asset_id": 42, "name": "T", )" + at1 + "}}", none},
        {R"({"id": 2147483648, "asset_id": 42, "name": "T", )" + at1 + "}}", none},
        {R"({"id": 0, "asset_id": 42, "name": "T", )" + at1 + "}}", none},
        {R"({"id": 1, "asset_id": 42, "name": 7, )" + at1 + "}}", none},
        {tag + R"("asset_name": 5, )" + at1 + "}}", none},
        {tag + R"("asset_name": null, )" + at1 + "}}", one},
        {tag + R"("readers": {}, )" + at1 + "}}", none},
        {tag + R"("readers": null, )" + at1 + "}}", one},
        {tag + R"("readers": [{"asset_id": 7, "rssi_dbm": "strong"}], )" + at1 + "}}", none},
        {tag + R"("readers": [{"asset_id": "x", "rssi_dbm": "strong"}, 3], )" + at1 + "}}", one},
        {tag + at1 + R"(, "reader_name": "Ute", "signal_bars": "4"}})", none},
        {tag + at1 + R"(, "reader_name": null, "signal_bars": "4"}})", one},
        {tag + R"("position": {"latitude": 91, "longitude": 1}})", none},
        {tag + R"("position": {"latitude": "1", "longitude": 1}})", none},
        {tag + R"("position": "here"})", none},
        {tag + R"("position": null})", none},
        {tag + at1 + ten + ", " + tag + at2 + eleven, two},
        {tag + at1 + eleven + ", " + tag + at2 + ten, one},
        {tag + at1 + ten + ", " + tag + at2 + ten, one},
        {tag + at1 + "}}, " + tag + at2 + ten, two},
        {tag + at1 + ten + ", " + tag + at2 + "}}", one},
        {tag + at1 + R"(, "observed_at": 5}}, )" + tag + at2 + ten, two},
        {tag + at1 + R"(, "observed_at": "soon"}}, )" + tag + at2 + ten, two},
        {R"({"id": 1, "asset_id": 43, "name": 7, )" + at1 + eleven + ", " + tag + at2 + ten, two},
        {R"({"asset_id": 43, "id": 1, "name": "T", "asset_id": 42, )" + at1 + "}}", one},
        {R"({"asset_id": 42, "id": 1, "name": "T", "asset_id": 43, )" + at1 + "}}", none},
        {R"({"\u0069d": 1, "asset_id": 42, "name": "T", )" + at1 + "}}", one},
        {R"("not an object", )" + tag + at1 + "}}", one},
    };
    for (const Case &c : cases) {
        const QByteArray json = (R"({"bluetooth_beacons": [)" + c.beacons + "]}").toUtf8();
        const LiveMapAsset record = decoded(json.constData());
        // Asked first, before anything has made the tags, so the answer comes from their text. The
        // loop below then makes them and must find the same place.
        EXPECT_EQ(record.mapPosition(), c.expected) << json.constData();
        for (const LiveMapAsset &made : {record, asset(json.constData())}) {
            const TaggedTool *located = made.locatedBeacon();
            // No located beacon and a place of nullopt are treated alike here, since the table
            // only says where the asset should be.
            EXPECT_EQ(located ? located->position() : std::nullopt, c.expected) << json.constData();
        }
    }
}

TEST(LiveMapAssetTest, BluetoothOnlyNeedsBeaconsAndNoTrackerOfItsOwn)
{
    const char *beacon = R"("bluetooth_beacons": [{"id": 1, "asset_id": 42, "name": "T"}])";
    struct Case
    {
        QString json;
        bool expected;
    };
    // A missing model is as good as "no_tracker". A serial number, any other model or a position
    // of the asset's own each speak for a tracker, and without beacons there is nothing for
    // Bluetooth to show.
    const Case cases[] = {
        {QStringLiteral(R"({"model": "no_tracker", %1})").arg(beacon), true},
        {QStringLiteral(R"({%1})").arg(beacon), true},
        {QStringLiteral(R"({"serial_number": "S1", %1})").arg(beacon), false},
        {QStringLiteral(R"({"model": "FMB920", %1})").arg(beacon), false},
        {QStringLiteral(R"({"location": {"latitude": 1, "longitude": 1}, %1})").arg(beacon), false},
        {QStringLiteral(R"({"model": "no_tracker"})"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(asset(c.json.toUtf8().constData()).bluetoothOnly(), c.expected)
            << c.json.toStdString();
}

TEST(LiveMapAssetTest, SearchMatchesOwnTextBeaconsAndTheNamesTheCallerShows)
{
    // Holds text in the places a search may look, and a few values it must pass over: a null, a
    // boolean, and a year that stands in two places.
    const LiveMapAsset record = asset(R"({"name": "Hino Truck", "rego": "ABC123", "year": 2019,
        "manufacturer_details": {"make": "Hino", "year": 2019, "vin": null},
        "categories": [{"name": "Heavy"}], "flag": true,
        "bluetooth_beacons": [{"id": 1, "asset_id": 42, "name": "Chainsaw",
                               "readers": [{"asset_id": 5, "name": "Depot gate"}]}]})");
    // Lower case throughout, with the members in a fixed order. "hino" appears twice, from the
    // name and from the make, but 2019 only once; the null vin, the flag and the beacons' names
    // are not in this text.
    EXPECT_EQ(record.searchText(), QStringLiteral("hino truck abc123 hino 2019 heavy"));
    struct Case
    {
        const char *query;
        bool matches;
    };
    // Every term has to be found, though each may be found in another place: "hino north" takes
    // one from the record and one from the name the caller passes, and "hino south" fails on its
    // second term. No terms match everything. "bluetooth" is found through the beacons, and
    // "depot" through the name of a beacon's reader.
    const Case cases[] = {
        {"", true},           {"  HINO  abc ", true},
        {"heavy", true},      {"bluetooth chainsaw", true},
        {"depot", true},      {"true", false},
        {"hino north", true}, {"hino south", false},
        {"brisbane", true},   {"acme", false},
    };
    for (const Case &c : cases) {
        const QStringList terms = LiveMapAsset::searchTerms(QString::fromUtf8(c.query));
        EXPECT_EQ(record.matchesSearchTerms(terms, {"North yard"}, std::nullopt, std::nullopt,
                                            QStringLiteral("Brisbane")),
                  c.matches)
            << c.query;
    }
    // "North yard" belongs to the caller and not to the record, so without it the same term finds
    // nothing.
    EXPECT_FALSE(record.matchesSearchTerms({"north"}));
}

TEST(MapAssetSortTest, OrdersAndTieBreaks)
{
    auto make = [](const char *id, const char *json) {
        return LiveMapAsset::fromJson(QString::fromLatin1(id), parse(json));
    };
    // Each order has something missing or equal to decide: two names differ only in case, two
    // assets have no reference, one has a site id but no site name, and asset 3 has neither name,
    // status nor time.
    QList<LiveMapAsset> fleet {
        make("9", R"({"name": "Bravo", "site_name": "alpha", "status": "normal",
                     "location": {"receive_time": "2024-05-01T11:00:00Z"}})"),
        make("10", R"({"name": "bravo", "site_id": 3, "status": "active",
                      "location": {"receive_time": "2024-05-01T11:59:00Z"}})"),
        make("2", R"({"name": "alpha", "site_name": "Zulu", "reference": "B",
                     "status": "active", "location": {"receive_time": "2024-05-01T10:00:00Z"}})"),
        make("3", R"({"reference": "a"})"),
    };
    // Sorts a copy, so that each order starts from the same sequence and does not profit from the
    // one before it.
    auto order = [&](MapAssetSort sort) {
        QList<LiveMapAsset> copy = fleet;
        sortMapAssets(copy, sort, kNow);
        QStringList ids;
        for (const LiveMapAsset &a : copy)
            ids.append(a.id());
        // Neighbours must compare strictly less, never equal. With no ties left, the result cannot
        // depend on the order the fleet came in.
        for (qsizetype i = 1; i < copy.size(); ++i)
            EXPECT_LT(compareMapAssets(sort, copy[i - 1], copy[i], kNow), 0);
        return ids;
    };
    // Equal names fall back to ids as text, so "10" precedes "9".
    EXPECT_EQ(order(MapAssetSort::name), (QStringList {"3", "2", "10", "9"}));
    // Missing references come first, and between them the ids decide as text, "10" before "9".
    // Case is ignored here, so "a" precedes "B".
    EXPECT_EQ(order(MapAssetSort::reference), (QStringList {"10", "9", "3", "2"}));
    // Newest first, by receive time: 11:59, 11:00, 10:00, and the asset without a time last.
    EXPECT_EQ(order(MapAssetSort::updated), (QStringList {"10", "9", "2", "3"}));
    // Asset 2's trip is stale and shows "Normal"; asset 3 has no status.
    EXPECT_EQ(order(MapAssetSort::status), (QStringList {"10", "2", "9", "3"}));
    // Upper case sorts before lower case; a site id stands in for a name.
    EXPECT_EQ(order(MapAssetSort::site), (QStringList {"3", "10", "2", "9"}));
}

// A favourite belongs either to one client or to the whole account, and the same asset in both is
// two different favourites. The word "account" in the key cannot be mistaken for a client, since
// client ids are digits.
TEST(MapFavouriteRefTest, IdsKeysAndEquality)
{
    const MapFavouriteRef inClient("5", QStringLiteral("7"));
    const MapFavouriteRef accountWide("5");
    EXPECT_EQ(inClient.key(), QStringLiteral("7:5"));
    EXPECT_EQ(accountWide.key(), QStringLiteral("account:5"));
    EXPECT_FALSE(inClient == accountWide);
    EXPECT_TRUE(MapFavouriteRef("5") == accountWide);
    // An account-wide favourite writes its client_id as null and does not leave the key out.
    EXPECT_EQ(accountWide.toJson(), (QJsonObject {{"asset_id", "5"}, {"client_id", QJsonValue()}}));
    // Ids must be in their one plain form: no leading zero, sign or blank, and not 0. An empty
    // client id is refused too and not taken for a missing one, which would turn a client's
    // favourite into an account-wide one.
    for (const auto &[assetId, clientId] :
         std::initializer_list<std::pair<QString, std::optional<QString>>> {{"05", std::nullopt},
                                                                            {"0", std::nullopt},
                                                                            {"", std::nullopt},
                                                                            {"5", "x"},
                                                                            {"5", ""},
                                                                            {"5 ", std::nullopt},
                                                                            {"-5", std::nullopt}}) {
        EXPECT_THROW(MapFavouriteRef(assetId, clientId), LiveMapFormatException)
            << assetId.toStdString();
    }
    // Ids have no upper bound: the platform may number assets past 32 bits.
    EXPECT_EQ(MapFavouriteRef("98765432109876543210", QStringLiteral("2147483648")).key(),
              QStringLiteral("2147483648:98765432109876543210"));
}
