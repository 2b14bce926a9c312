/*
 * Looks up the record and the place at which a trip starts or finishes, and checks both sources of
 * a trip: a server summary in JSON and a local trip object. For the summary side, a fixture writes
 * the ignition trip of a ten-minute drive out as a summary and each case changes a field or two of
 * it. The lookup must then give back that trip's own first record or nothing. The place is built
 * on top of this: values in the summary come first, and the matched record fills in where the
 * summary has none. The last test covers the reader for recorded addresses by itself.
 */
#include "app/history/records/gauge_time.h"
#include "app/history/trips_stops/history_trip_locations.h"
#include "tests/app/history/history_fixtures.h"

#include <gtest/gtest.h>

using namespace historyfixture;
using namespace Qt::StringLiterals;

namespace {

// A ten-minute drive whose first record carries an address; the local
// ignition trip of it is what a server summary must match exactly.
struct TripFixture
{
    // Results are compared by pointer, so a lookup has to be given this same history; an equal one
    // from a second drive(10) would hold other records.
    AssetHistory history = drive(10);
    const AssetHistoryTrip &trip() const
    {
        for (const AssetHistoryTrip &trip : history.summaryTrips()) {
            if (trip.type() == AssetHistoryTripType::ignition)
                return trip;
        }
        // A reference has no empty state to return, so a drive without an ignition trip ends the
        // test here instead of giving a wrong trip.
        throw std::logic_error("no ignition trip");
    }
    HistoryInstant start() const
    {
        // The window's start comes before the first record's time when the trip has a window, and
        // end() follows the same order.
        return trip().window() ? trip().window()->start() : trip().records().front()->time();
    }
    HistoryInstant end() const
    {
        if (trip().window())
            return trip().window()->end();
        // Without a window the trip ends at its closing record, if it has one, and otherwise at
        // the last of its own records.
        const AssetHistoryRecord *last
            = trip().closingRecord() ? trip().closingRecord() : trip().records().back();
        return last->time();
    }
    const AssetHistoryRecord *first() const { return trip().records().front(); }

    HistoryTripStopEntry summary(QJsonObject extra) const
    {
        QJsonObject item {{u"type"_s, u"ignition"_s},
                          {u"start"_s, historyInstantText(start())},
                          {u"end"_s, historyInstantText(end())}};
        // insert() replaces the value of a key that is already there, so extra can override the
        // basic fields as well as add to them: {"type": "combined"} ends up as combined, not
        // ignition.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            item.insert(it.key(), it.value());
        // Only the summary is filled in; trip keeps its default, so the lookup has to work from
        // the summary's fields.
        HistoryTripStopEntry entry;
        entry.summary = item;
        return entry;
    }
};

TEST(HistoryTripLocations, SummaryRecordNeedsAnExactMatch)
{
    const TripFixture f;
    const double lat = *f.first()->latitude();
    const double lon = *f.first()->longitude();
    struct Case
    {
        const char *name;
        QJsonObject extra;
        bool matches;
    };
    // Times must agree to the second, while coordinates have some slack: a latitude 0.000004
    // degrees off still matches and one 0.00002 off does not. Coordinates are compared only if the
    // summary has them, and a 0, 0 pair counts as having none. Numbers written as text are read
    // like numbers.
    const std::vector<Case> cases {
        {"no coordinates", {}, true},
        {"zero coordinates count as none", {{u"start_lat"_s, 0}, {u"start_lon"_s, 0}}, true},
        {"6th decimal differs", {{u"start_lat"_s, lat + 0.000004}, {u"start_lon"_s, lon}}, true},
        {"coordinates as text",
         {{u"start_lat"_s, QString::number(lat, 'f', 6)},
          {u"start_lon"_s, QString::number(lon, 'f', 6)}},
         true},
        {"5th decimal differs", {{u"start_lat"_s, lat + 0.00002}, {u"start_lon"_s, lon}}, false},
        {"combined type", {{u"type"_s, u"combined"_s}}, false},
        {"end equals start", {{u"end"_s, historyInstantText(f.start())}}, false},
        {"unparsable start", {{u"start"_s, u"soon"_s}}, false},
        {"start a second late", {{u"start"_s, historyInstantText(f.start() + 1s)}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryTripStopEntry entry = f.summary(c.extra);
        // A match must be the very first record of the trip, not just one with equal values; a
        // mismatch gives a null pointer.
        EXPECT_EQ(historyTripStartRecord(entry, f.history), c.matches ? f.first() : nullptr);
    }
}

TEST(HistoryTripLocations, ZonelessSummaryTimesAreUtc)
{
    const TripFixture f;
    QString start = historyInstantText(f.start());
    QString end = historyInstantText(f.end());
    // Cutting the last character leaves a time without its zone mark. It must still name the same
    // instant: read as local time it would move by the zone's offset and no longer match the trip.
    start.chop(1);
    end.chop(1);
    const HistoryTripStopEntry entry = f.summary({{u"start"_s, start}, {u"end"_s, end}});
    EXPECT_EQ(historyTripStartRecord(entry, f.history), f.first());
}

TEST(HistoryTripLocations, SummaryCoordinatesWinOverTheRecord)
{
    const TripFixture f;
    // All three start fields are given, so the place shows the summary's own position and address,
    // with the blanks around the address removed.
    const HistoryTripStopEntry own = f.summary({{u"start_lat"_s, -33.8688},
                                                {u"start_lon"_s, 151.2093},
                                                {u"start_address"_s, u"  1 George St "_s}});
    const AssetActivityLocation start = historyTripStartLocation(own, f.history);
    EXPECT_EQ(start.label, u"Start"_s);
    EXPECT_EQ(start.latitude, -33.8688);
    EXPECT_EQ(start.address, u"1 George St"_s);

    // The zero pair and the blank address both count as absent, but type and times still match the
    // trip, so the position is taken from its first record.
    const HistoryTripStopEntry zero
        = f.summary({{u"start_lat"_s, 0}, {u"start_lon"_s, 0}, {u"start_address"_s, u" "_s}});
    const AssetActivityLocation fallback = historyTripStartLocation(zero, f.history);
    EXPECT_EQ(fallback.latitude, f.first()->latitude());
    EXPECT_EQ(fallback.longitude, f.first()->longitude());

    // No matching record: the place keeps only what the summary says.
    const HistoryTripStopEntry unmatched = f.summary({{u"type"_s, u"combined"_s}});
    const AssetActivityLocation none = historyTripFinishLocation(unmatched, f.history);
    EXPECT_EQ(none.label, u"Finish"_s);
    EXPECT_FALSE(none.latitude);
    EXPECT_FALSE(none.address);
}

TEST(HistoryTripLocations, LocalTripFinishesAtItsClosingOrLastRecord)
{
    const AssetHistory history = drive(6);
    for (const AssetHistoryTrip &trip : history.summaryTrips()) {
        HistoryTripStopEntry entry;
        // A local entry carries the trip itself and no summary, so its records are reached
        // directly, without any matching of times.
        entry.trip = trip;
        const AssetHistoryRecord *expected
            = trip.closingRecord() ? trip.closingRecord() : trip.records().back();
        EXPECT_EQ(historyTripFinishRecord(entry, history), expected);
        EXPECT_EQ(historyTripFinishLocation(entry, history).latitude, expected->latitude());
        EXPECT_EQ(historyTripStartRecord(entry, history), trip.records().front());
    }
    // An entry with neither trip nor summary is valid input: it gives a null record and a place
    // without a position.
    EXPECT_FALSE(historyTripStartRecord(HistoryTripStopEntry {}, history));
    EXPECT_FALSE(historyTripStartLocation(HistoryTripStopEntry {}, history).latitude);
}

TEST(HistoryTripLocations, RecordedAddressLimitCountsBlanks)
{
    // The length is judged before trimming. Both long cases trim to these same 998 letters, but 2
    // + 998 + 2 = 1,002 characters are refused and 1 + 998 + 1 = 1,000 are accepted.
    const QString body998(998, u'a');
    struct Case
    {
        const char *name;
        QJsonValue value;
        // An empty optional stands for no usable address, whether the value is too long, blank or
        // not a string; the number 12 is not turned into text.
        std::optional<QString> expected;
    };
    const std::vector<Case> cases {
        {"1,002 with blanks", u"  "_s + body998 + u"  "_s, std::nullopt},
        {"1,000 with blanks", u" "_s + body998 + u" "_s, body998},
        {"blank", u"   "_s, std::nullopt},
        {"not text", 12, std::nullopt},
        {"trimmed", u" Main St \n"_s, u"Main St"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(historyRecordedAddress(c.value), c.expected);
    }
}

} // namespace
