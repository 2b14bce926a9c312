/*
 * Checks which statuses and power readings the map filters find in a live map record. Each status
 * case runs through two routes, a record built from parsed JSON and one decoded from fleet reply
 * text, and both must give the same set. A further test reads, shares and patches records of both
 * kinds in turn and compares them with a record built anew. The current time is passed in as a
 * fixed instant, but which day a pre-start falls on depends on the process zone being Sydney
 * before the tests run.
 */
#include "app/platform_data/live_map_reply_json.h"
#include "app/platform_data/map_asset_status_filter.h"
#include "app/platform_data/map_power_filter.h"
#include "tests/app/platform_data/shape_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The id is the same "1" that decoded() uses as its key, so for the same text the two helpers
// differ in the route taken and not in the record asked for.
LiveMapAsset filterAsset(const char *json)
{
    return LiveMapAsset::fromJson(u"1"_s, shape_test::parse(json));
}

// As the fleet reply's decoder makes it, without building its JSON.
LiveMapAsset decoded(const char *json)
{
    // Wraps the record as the one member of a reply object: {"status": "normal"} becomes {"1":
    // {"status": "normal"}}.
    const std::optional<QList<LiveMapAsset>> assets
        = detail::readFleetJson(QByteArray(R"({"1": )") + json + '}');
    // A reply that does not decode to exactly one record gives a record of an empty object, so
    // first() is not called on an empty list.
    return assets && assets->size() == 1 ? assets->first() : filterAsset("{}");
}

// 15:00 on 1 May in Sydney (the tests' zone, UTC+10).
const QDateTime kFiltersNow = QDateTime::fromString(u"2024-05-01T05:00:00Z"_s, Qt::ISODate);

} // namespace

// A pre-start of the current local day adds preStartedStd to normal and preStartedInUse to active
// or transporting, while immobilised gains nothing. A pre-start status of 1, as number or text,
// adds preStartFailed even when dated 2020 or not dated at all.
TEST(MapAssetStatusFilterTest, StatusesAddTodaysPreStartFailuresAndService)
{
    using S = LiveMapStatus;
    struct Case
    {
        const char *json;
        LiveMapStatusSet statuses;
    };
    // The day is a calendar day and not the last 24 hours: 20:00 on 30 April is 19 hours before
    // kFiltersNow and still does not count. In an is_due row the second item marks due and the
    // third overdue. One overdue row, even with its second item false, outweighs a due one, so the
    // two statuses do not appear together. Short rows, a 1 in place of true, and values of the
    // wrong type add nothing.
    const Case cases[] = {
        {R"({"status": "normal"})", {S::normal}},
        {R"({"status": "normal", "last_prestart": {"start_datetime": "2024-05-01T08:00:00+10:00"}})",
         {S::normal, S::preStartedStd}},
        // 08:30 in Sydney on the 1st, though still the 30th in UTC.
        {R"({"status": "normal", "last_prestart": {"start_datetime": "2024-04-30T22:30:00Z"}})",
         {S::normal, S::preStartedStd}},
        // Text without a zone is local time.
        {R"({"status": "normal", "last_prestart": {"start_datetime": "2024-05-01 00:10:00"}})",
         {S::normal, S::preStartedStd}},
        {R"({"status": "normal", "last_prestart": {"start_datetime": "2024-04-30T20:00:00+10:00"}})",
         {S::normal}},
        {R"({"status": "active", "last_prestart": {"start_datetime": "2024-05-01T08:00:00+10:00"}})",
         {S::active, S::preStartedInUse}},
        {R"({"status": "transporting", "last_prestart": {"start_datetime": "2024-05-01T08:00:00+10:00"}})",
         {S::transporting, S::preStartedInUse}},
        {R"({"status": "immobilised", "last_prestart": {"start_datetime": "2024-05-01T08:00:00+10:00"}})",
         {S::immobilised}},
        {R"({"status": "normal", "last_prestart": {"start_datetime": "today"}})", {S::normal}},
        {R"({"status": "normal", "last_prestart": {"status": 1, "start_datetime": "2020-01-01T00:00:00Z"}})",
         {S::normal, S::preStartFailed}},
        {R"({"status": "normal", "last_prestart": {"status": "1"}})",
         {S::normal, S::preStartFailed}},
        {R"({"status": "normal", "last_prestart": {"status": 2}})", {S::normal}},
        {R"({"status": "normal", "last_prestart": "2024-05-01T08:00:00+10:00"})", {S::normal}},
        {R"({"status": "normal", "service_reminders": [{"is_due": [["r", true, true]]}]})",
         {S::normal, S::serviceOverdue}},
        {R"({"status": "normal", "service_reminders": [{"is_due": [["r", true, false]]}]})",
         {S::normal, S::serviceDue}},
        {R"({"status": "normal", "service_reminders": [{"is_due": [["r", true, false]]},
                                                        {"is_due": [["s", false, true]]}]})",
         {S::normal, S::serviceOverdue}},
        {R"({"status": "normal", "service_reminders": [{"is_due": [["r", true]]}, {"is_due": ["x"]},
                                                        {"is_due": {"0": true}}, "due"]})",
         {S::normal}},
        {R"({"status": "normal", "service_reminders": [{"is_due": [["r", 1, false]]}]})",
         {S::normal}},
    };
    for (const Case &c : cases) {
        // The whole set is compared, so an extra status fails a case just as a missing one does.
        EXPECT_EQ(mapAssetStatuses(filterAsset(c.json), kFiltersNow), c.statuses) << c.json;
        EXPECT_EQ(mapAssetStatuses(decoded(c.json), kFiltersNow), c.statuses) << c.json;
    }
}

// The statuses are read once per record and kept through the stream's
// reports: a merge that names the pre-start or the reminders reads them
// again, whether the record came as text or as JSON.
TEST(MapAssetStatusFilterTest, MergedRecordsCountAsARecordMadeAfresh)
{
    const char *start
        = R"({"status": "normal", "last_prestart": {"start_datetime": "2024-05-01T08:00:00+10:00"}})";
    // Applied one after another to the same two records, so their order matters. The first and
    // fourth leave the pre-start and reminders alone but change the status, which decides between
    // preStartedStd and preStartedInUse. The others name one of those two members, with null and
    // plain text among the values.
    const char *patches[] = {
        R"({"location": {"latitude": 1}, "status": "active"})",
        R"({"service_reminders": [{"is_due": [["r", true, false]]}]})",
        R"({"last_prestart": {"status": "1"}})",
        R"({"location": {"latitude": 2}, "status": "normal"})",
        R"({"last_prestart": null})",
        R"({"service_reminders": "none"})",
        R"({"last_prestart": {"start_datetime": "2024-05-01T07:00:00+10:00"}})",
        R"({"service_reminders": [{"is_due": [["r", true, true]]}]})",
    };
    // The second start has no pre-start, so there the third patch is the first to bring one in.
    for (const char *first : {start, R"({"status": "normal"})"}) {
        LiveMapAsset fromText = decoded(first);
        LiveMapAsset fromJson = filterAsset(first);
        for (const char *patch : patches) {
            // Read before the merge, as the header reads the fleet, and
            // shared with a copy, as the screen holds it.
            mapAssetStatuses(fromText, kFiltersNow);
            mapAssetStatuses(fromJson, kFiltersNow);
            // The list lives to the end of the pass, so both merges below run while another holder
            // has the same records.
            const QList<LiveMapAsset> held {fromText, fromJson};
            fromText.mergeLiveUpdateInPlace(shape_test::parse(patch));
            fromJson.mergeInPlace(shape_test::parse(patch));
            // Built from the merged JSON with no earlier reading behind it, so a status kept past
            // its merge shows as a difference. Both checks use it, so the live merge and the plain
            // merge must also agree with each other.
            const LiveMapAsset afresh = LiveMapAsset::fromJson(u"1"_s, fromJson.json());
            EXPECT_EQ(mapAssetStatuses(fromText, kFiltersNow),
                      mapAssetStatuses(afresh, kFiltersNow))
                << first << " then " << patch;
            EXPECT_EQ(mapAssetStatuses(fromJson, kFiltersNow),
                      mapAssetStatuses(afresh, kFiltersNow))
                << first << " then " << patch;
        }
    }
}

TEST(MapAssetStatusFilterTest, MatchesAnySelectedStatusOrAnyWhenNoneIsSelected)
{
    // Its statuses are active and serviceDue; there is no pre-start to add a third.
    const LiveMapAsset due = filterAsset(
        R"({"status": "active", "service_reminders": [{"is_due": [["r", true, false]]}]})");
    using S = LiveMapStatus;
    EXPECT_TRUE(mapAssetMatchesStatuses(due, {}, kFiltersNow));
    EXPECT_TRUE(mapAssetMatchesStatuses(due, {S::serviceDue}, kFiltersNow));
    // One shared status is enough: active matches although normal does not.
    EXPECT_TRUE(mapAssetMatchesStatuses(due, {S::normal, S::active}, kFiltersNow));
    // Due does not stand for overdue, so nothing here is shared.
    EXPECT_FALSE(mapAssetMatchesStatuses(due, {S::serviceOverdue, S::normal}, kFiltersNow));
}

// The limits are exclusive: 11.9 V outside supply is low and 12 is not, 3.69 V battery is low and
// 3.7 is not. Mobility 3, as number or text, keeps a 0 V supply from counting as low or
// disconnected, yet does not hide a low battery.
TEST(MapPowerFilterTest, SupplyAndBatteryReadings)
{
    using F = MapPowerFilter;
    struct Case
    {
        const char *json;
        bool disconnected;
        bool externalLow;
        bool internalLow;
    };
    // Voltages may be numbers or text, with spaces around them allowed. Text that is no number, a
    // boolean or a missing member gives no reading, and so no match, instead of counting as 0 V.
    const Case cases[] = {
        {R"({"location": {"external_voltage": "0"}, "mobility": 3})", false, false, false},
        {R"({"location": {"external_voltage": "0"}, "mobility": "3"})", false, false, false},
        {R"({"location": {"external_voltage": "0"}, "mobility": 2})", true, true, false},
        {R"({"location": {"external_voltage": 11.9}})", false, true, false},
        {R"({"location": {"external_voltage": 12}})", false, false, false},
        {R"({"location": {"external_voltage": " 4.5 "}})", false, true, false},
        {R"({"location": {"external_voltage": "none"}})", false, false, false},
        {R"({"location": {"external_voltage": true}})", false, false, false},
        {R"({"location": {"battery_voltage": 3.69}, "mobility": 3})", false, false, true},
        {R"({"location": {"battery_voltage": "3.7"}})", false, false, false},
        {R"({"location": {}})", false, false, false},
        {R"({})", false, false, false},
    };
    for (const Case &c : cases) {
        const LiveMapAsset record = filterAsset(c.json);
        // The all filter accepts even the record with no members.
        EXPECT_TRUE(mapPowerFilterMatches(F::all, record)) << c.json;
        // The filters are asked one by one because a record can match several: 0 V with mobility 2
        // is both disconnected and low.
        EXPECT_EQ(mapPowerFilterMatches(F::disconnected, record), c.disconnected) << c.json;
        EXPECT_EQ(mapPowerFilterMatches(F::externalLow, record), c.externalLow) << c.json;
        EXPECT_EQ(mapPowerFilterMatches(F::internalLow, record), c.internalLow) << c.json;
    }
}
