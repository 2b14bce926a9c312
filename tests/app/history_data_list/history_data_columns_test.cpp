/*
 * Checks how a column id is turned into a column, which columns a history offers, what text a
 * column shows for a record, and how records sort by a column. The tests that need records build
 * them with history(), look columns up by id through column(), and compare titles, cell texts or
 * the order of record ids. Sorting works on pointers into the history, so the history stays in a
 * local variable for as long as those pointers are used.
 */
#include "app/history/data_list/history_data_columns.h"
#include "tests/app/history/history_fixtures.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace historyfixture;
using namespace Qt::StringLiterals;

namespace {

// Dereferences the lookup without a check, so the key must be an id that historyDataColumnFromId
// accepts. Ids meant to be refused go to that function directly.
HistoryDataColumn column(const QString &key)
{
    return *historyDataColumnFromId(key);
}

// Reduces a record order to its ids so that it can be compared as a list. A record without an id
// shows as "-" and keeps its place.
QStringList ids(const std::vector<const AssetHistoryRecord *> &records)
{
    QStringList out;
    for (const AssetHistoryRecord *record : records)
        out << record->id().value_or(u"-"_s);
    return out;
}

// The pointers refer to the records inside the history, so the history must outlive the result.
std::vector<const AssetHistoryRecord *> all(const AssetHistory &history)
{
    std::vector<const AssetHistoryRecord *> out;
    for (const AssetHistoryRecord &record : history.records())
        out.push_back(&record);
    return out;
}

} // namespace

TEST(HistoryDataColumns, IdentifiersOnlyInTheirCanonicalForm)
{
    const QString speedPath = historyDataRawColumnId({u"can"_s, u"speed"_s});
    EXPECT_EQ(column(speedPath).title(), u"Raw: [\"can\"][\"speed\"]"_s);
    EXPECT_EQ(column(u"deviceTime"_s).title(), u"Device time (measured)"_s);
    QStringList long65;
    for (int i = 0; i < 65; ++i)
        long65 << u"k"_s;
    // Base64UrlEncoding alone keeps the padding: the five bytes of ["a"] become seven characters
    // and one "=", and that "=" is enough to have the id refused.
    const auto encoded = [](const QByteArray &json) {
        return u"raw:"_s + QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding));
    };
    // Each entry breaks one form of the id: an unknown name, padding, a space inside the JSON, no
    // keys, 65 keys, a key that is not a string, characters outside Base64, and an id of 4 + 16381
    // = 16385 characters.
    const QString refused[] = {
        u"speeding"_s,
        encoded("[\"a\"]"), // with "=" padding
        u"raw:"_s
            + QString::fromLatin1(
                QByteArray("[ \"a\"]")
                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)),
        historyDataRawColumnId({}), // empty path
        historyDataRawColumnId(long65),
        u"raw:"_s
            + QString::fromLatin1(
                QByteArray("[\"a\",1]")
                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)),
        u"raw:!!!"_s,
        u"raw:"_s + QString(16381, u'A'),
    };
    for (const QString &id : refused)
        EXPECT_FALSE(historyDataColumnFromId(id)) << id.left(40).toStdString();
}

TEST(HistoryDataColumns, RawColumnsFollowEveryPathSortedByTitle)
{
    const AssetHistory loaded = history({
        {localTime(9, 0), 1, 1, {{u"zeta"_s, 1}, {u"can"_s, QJsonObject {{u"rpm"_s, 900}}}}},
        {localTime(9, 1), 1, 1, {{u"list"_s, QJsonArray {QJsonObject {{u"x"_s, 1}}}}}},
    });
    const QList<HistoryDataColumn> columns = historyDataColumns(loaded);
    // Twelve built-in columns come first, then one per key path: can, can/rpm, list and zeta. The
    // object inside the list array adds none, so its "x" has no column.
    ASSERT_EQ(columns.size(), 12 + 4);
    QStringList raw;
    for (qsizetype i = 12; i < columns.size(); ++i)
        raw << columns[i].title();
    EXPECT_EQ(raw,
              (QStringList {u"Raw: [\"can\"]"_s, u"Raw: [\"can\"][\"rpm\"]"_s, u"Raw: [\"list\"]"_s,
                            u"Raw: [\"zeta\"]"_s}));
    EXPECT_EQ(columns[13].text(loaded.records()[0]), u"900"_s);
    // An object is shown as compact JSON, while its nested number has a column of its own.
    EXPECT_EQ(columns[12].text(loaded.records()[0]), u"{\"rpm\":900}"_s);
    EXPECT_EQ(columns[13].text(loaded.records()[1]), u"—"_s);
}

TEST(HistoryDataColumns, CellTexts)
{
    // The first record has a fix and a time with microseconds. The second lies at 0, 0, which
    // counts as no fix, and on a whole second.
    const AssetHistory loaded = history({
        {localTime(9, 0) + std::chrono::microseconds(250'123),
         -27.5,
         153.0,
         {{u"id"_s, 7},
          {u"speed"_s, 42.5},
          {u"ignition_input_status"_s, true},
          {u"record_time_device"_s, u"2024-05-03T01:00:00"_s}}},
        {localTime(9, 1), 0, 0, {{u"speed"_s, 40}, {u"movement_trip_status"_s, u"yes"_s}}},
    });
    const AssetHistoryRecord &fix = loaded.records()[0];
    const AssetHistoryRecord &noFix = loaded.records()[1];
    struct Case
    {
        const AssetHistoryRecord &record;
        QString key;
        QString text;
    };
    // The device time carries no zone and is read as UTC but shown in local time. The expected
    // text is computed from this value so that the test holds in any time zone.
    const QDateTime device(QDate(2024, 5, 3), QTime(1, 0), Qt::UTC);
    // The time shows six decimals when there are microseconds and three otherwise. The text "yes"
    // is not taken as a movement state, so that cell shows the dash of a missing value.
    const Case cases[] = {
        {fix, u"time"_s, u"2024-05-03 09:00:00.250123"_s},
        {noFix, u"time"_s, u"2024-05-03 09:01:00.000"_s},
        {fix, u"deviceTime"_s, device.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s)},
        {noFix, u"deviceTime"_s, u"—"_s},
        {fix, u"speed"_s, u"42.5 km/h"_s},
        {noFix, u"speed"_s, u"40 km/h"_s},
        {fix, u"coordinates"_s, u"-27.50000, 153.00000"_s},
        {noFix, u"coordinates"_s, u"No GPS fix"_s},
        {fix, u"longitude"_s, u"153.0"_s},
        {noFix, u"latitude"_s, u"No GPS fix"_s},
        {fix, u"hasGps"_s, u"Valid GPS fix"_s},
        {noFix, u"hasGps"_s, u"No GPS fix"_s},
        {fix, u"ignition"_s, u"true"_s},
        {noFix, u"movement"_s, u"—"_s},
        {fix, u"id"_s, u"7"_s},
        {noFix, u"address"_s, u"—"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(column(c.key).text(c.record), c.text) << c.key.toStdString();
}

TEST(HistoryDataColumns, SortingKeepsTiesAndPutsMissingValuesLast)
{
    const QString path = historyDataRawColumnId({u"v"_s});
    const AssetHistory loaded = history({
        {localTime(9, 0), 1, 1, {{u"id"_s, u"a"_s}, {u"v"_s, u"text"_s}}},
        {localTime(9, 1), 1, 1, {{u"id"_s, u"b"_s}, {u"v"_s, true}}},
        {localTime(9, 2), 1, 1, {{u"id"_s, u"c"_s}}},
        {localTime(9, 3), 1, 1, {{u"id"_s, u"d"_s}, {u"v"_s, u"0012"_s}}},
        {localTime(9, 4), 1, 1, {{u"id"_s, u"e"_s}, {u"v"_s, 3}}},
        {localTime(9, 5), 1, 1, {{u"id"_s, u"f"_s}, {u"v"_s, u"inf"_s}}},
        {localTime(9, 6), 1, 1, {{u"id"_s, u"g"_s}, {u"v"_s, 3}}},
    });
    const auto records = all(loaded);
    // Numbers come first, then the boolean, then texts. "0012" counts as the number 12 and follows
    // both 3s, whereas "inf" stays a text and sorts before "text". Record c has no value and comes
    // last.
    EXPECT_EQ(ids(historyDataSortedRecords(records, column(path), false)),
              (QStringList {u"e"_s, u"g"_s, u"d"_s, u"b"_s, u"f"_s, u"a"_s, u"c"_s}));
    // Descending is not the ascending list reversed: e still precedes g, because ties keep the
    // given order, and c stays at the end.
    EXPECT_EQ(ids(historyDataSortedRecords(records, column(path), true)),
              (QStringList {u"a"_s, u"f"_s, u"b"_s, u"d"_s, u"e"_s, u"g"_s, u"c"_s}));
    // Nobody has an address: the given order both ways.
    const QStringList given {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s};
    EXPECT_EQ(ids(historyDataSortedRecords(records, column(u"address"_s), true)), given);
    const HistoryDataColumn nowhere = column(historyDataRawColumnId({u"nowhere"_s}));
    EXPECT_EQ(ids(historyDataSortedRecords(records, nowhere, false)), given);
}
