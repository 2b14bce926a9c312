/*
 * Checks the strict reading of an asset insights reply without any platform. reply() builds one
 * valid answer, with() copies it and alters the value at a dotted path, and accepted() tells
 * whether NativeAssetInsights::fromJson takes it. One wrong value refuses the whole reply with a
 * single fixed message, so nothing is ever read in part.
 */
#include "app/asset_inspector/insights/native_asset_insights.h"
#include "app/platform_data/live_map_exception.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <functional>

namespace {

// The reading time is the same for every date, and the reader accepts that: it does not tie the
// time to the row's day. The null drain is a valid value and reads as absent.
QJsonObject fuelDay(const QString &date)
{
    return QJsonObject {{"date", date},
                        {"fuel_consumed_l", 12.5},
                        {"fuel_refuelled_l", 0},
                        {"refuel_events", 0},
                        {"suspected_drain_l", QJsonValue()},
                        {"drain_events", 0},
                        {"level", 55},
                        {"litres_available", true},
                        {"last_reading_at", "2024-03-07T17:45:00+10:00"}};
}

// Minutes may be fractions, and a null updated_at is accepted.
QJsonObject utilisationDay(const QString &date)
{
    return QJsonObject {{"source", "daily_rollup"}, {"date", date},
                        {"operating_minutes", 120}, {"idle_minutes", 30.5},
                        {"moving_minutes", 0},      {"updated_at", QJsonValue()}};
}

QJsonObject energyDay(const QString &date)
{
    return QJsonObject {{"date", date},
                        {"min_value", 20},
                        {"max_value", 80},
                        {"avg_value", 50.5},
                        {"last_value", 64},
                        {"samples", 40},
                        {"last_reading_at", "2024-03-07T08:00:00Z"}};
}

// A valid reply for 2024-03-05 .. 2024-03-07 with days given out of order.
QJsonObject reply()
{
    // Some values depend on each other, and cases further down break just one side of such a pair:
    // both time zones are equal, rows lie inside the window, the critical threshold is below the
    // low one, and the latest fuel level comes with a level mode. A change here can turn a case
    // into a different one.
    return QJsonObject {
        {"version", 1},
        {"website_user_id", "101"},
        {"asset_id", "42"},
        {"client_id", "11"},
        {"window",
         QJsonObject {{"from", "2024-03-05"},
                      {"to", "2024-03-07"},
                      {"timezone", "Australia/Brisbane"},
                      {"granularity", "calendar_day"}}},
        {"fuel",
         QJsonObject {{"state", "ready"},
                      {"rows", QJsonArray {fuelDay("2024-03-07"), fuelDay("2024-03-05")}},
                      {"has_any_data", true},
                      {"litres_available", true},
                      {"level_mode", "pct"},
                      {"latest_level", 55},
                      {"totals",
                       QJsonObject {{"consumed", 25},
                                    {"refuelled", 0},
                                    {"drained", 0},
                                    {"refuel_events", 0},
                                    {"drain_events", 0},
                                    {"days", 2}}}}},
        {"utilisation",
         QJsonObject {{"state", "ready"},
                      {"rows", QJsonArray {utilisationDay("2024-03-06")}},
                      {"totals",
                       QJsonObject {{"operating_minutes", 120},
                                    {"idle_minutes", 30.5},
                                    {"moving_minutes", 0}}},
                      {"idle_definition", QJsonObject {{"radius_m", 50}}},
                      {"data_timezone", "Australia/Brisbane"}}},
        {"energy",
         QJsonObject {{"metric_key", "ev_soc_pct"},
                      {"unit", "%"},
                      {"state", "ready"},
                      {"rows", QJsonArray {energyDay("2024-03-07")}},
                      {"has_any_data", true},
                      {"low_threshold", 20},
                      {"critical_threshold", 10},
                      {"latest_percent", 64},
                      {"energy_kwh_available", false}}},
    };
}

// `object` with the value at a path of keys (and array indexes) replaced;
// an undefined value removes the key.
QJsonValue changed(QJsonValue node, QStringList path, const QJsonValue &value)
{
    // Works on copies: each level takes one key off its own path, rebuilds its container around
    // the changed child and returns it. For fuel.rows.0.date that is object, object, array,
    // object, and the original reply stays as it was.
    const QString key = path.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        // The index has to exist already; array items are replaced here, not added.
        const int index = key.toInt();
        array[index] = path.isEmpty() ? value : changed(array.at(index), path, value);
        return array;
    }
    // A key that is missing from the base is added, which is how cases bring in optional fields
    // such as end_fuel_level_pct.
    QJsonObject object = node.toObject();
    if (path.isEmpty() && value.isUndefined())
        object.remove(key);
    else
        object.insert(key, path.isEmpty() ? value : changed(object.value(key), path, value));
    return object;
}

QJsonObject with(const QString &path, const QJsonValue &value)
{
    // Dots separate the keys, so a key that itself holds a dot could not be reached.
    return changed(reply(), path.split(u'.'), value).toObject();
}

bool accepted(const QJsonObject &object)
{
    try {
        NativeAssetInsights::fromJson(object);
    } catch (const LiveMapFormatException &error) {
        // Checked for each refusal, so no case passes with a message of its own. Other exception
        // types are not caught and fail the test.
        EXPECT_EQ(error.message(), u"The asset analysis response was not valid. Please refresh.");
        return false;
    }
    return true;
}

} // namespace

TEST(InsightsReaderTest, AValidReplyKeepsEveryFigureWithDaysOldestFirst)
{
    const NativeAssetInsights insights = NativeAssetInsights::fromJson(reply());
    EXPECT_EQ(insights.websiteUserId, u"101");
    EXPECT_EQ(insights.clientId, u"11");
    EXPECT_EQ(insights.window.days(), 3);
    ASSERT_EQ(insights.fuel.rows.size(), 2);
    // The base lists the 7th before the 5th, so this holds only if the reader sorts the rows.
    EXPECT_EQ(insights.fuel.rows.first().date, QDate(2024, 3, 5));
    EXPECT_EQ(insights.fuel.rows.last().date, QDate(2024, 3, 7));
    EXPECT_FALSE(insights.fuel.rows.first().suspectedDrainLitres.has_value());
    // 17:45 at +10:00 is 07:45 UTC.
    EXPECT_EQ(insights.fuel.rows.first().lastReadingAt,
              QDateTime(QDate(2024, 3, 7), QTime(7, 45), Qt::UTC));
    EXPECT_EQ(insights.fuel.levelMode, u"pct");
    EXPECT_DOUBLE_EQ(insights.utilisation.rows.first().idleMinutes, 30.5);
    // The base has no utilisation_pct, and a missing one stays absent instead of becoming 0.
    EXPECT_FALSE(insights.utilisation.totals.utilisationPct.has_value());
    ASSERT_TRUE(insights.energy.has_value());
    EXPECT_EQ(insights.energy->latestPercent, 64);
    // A null energy section and a missing client id are both valid and read as absent; an empty
    // client id is refused in the table below.
    EXPECT_FALSE(NativeAssetInsights::fromJson(with("energy", QJsonValue())).energy.has_value());
    EXPECT_FALSE(NativeAssetInsights::fromJson(with("client_id", QJsonValue::Undefined))
                     .clientId.has_value());
}

TEST(InsightsReaderTest, OneDeviationAnywhereRefusesTheWholeReply)
{
    // The valid rows mark the edges of the rules next to them. From 2023-12-07 to 2024-03-07 is 92
    // days with both ends counted, and one day earlier is too long. A note may have 500 characters
    // but not 501. Utilisation may exceed 100 percent, while the latest energy percentage may not.
    // fuel.rows.0 is the row of the 7th, so giving it the 5th repeats the other row's date.
    const struct
    {
        const char *path;
        QJsonValue value;
        bool valid;
    } cases[] = {
        {"version", 2, false},
        {"version", "1", false},
        {"website_user_id", 101, false},
        {"website_user_id", "0101", false},
        {"asset_id", "12345678901", false},
        {"client_id", "", false},
        {"window.granularity", "hour", false},
        {"window.from", "2024-02-30", false},
        {"window.from", "2024-3-05", false},
        {"window.to", "2024-03-04", false},
        {"window.from", "2023-12-06", false}, // 92 days before the end
        {"window.from", "2023-12-07", true}, // 91 days
        {"window.timezone", "Europe/Paris 1", false},
        {"window.timezone", "Etc/GMT+10", false}, // the utilisation zone differs
        {"fuel.state", "pending", false},
        {"fuel.has_any_data", false, false},
        {"fuel.level_mode", "gal", false},
        {"fuel.level_mode", QJsonValue(), false}, // a latest level needs a mode
        {"fuel.totals.days", 2.5, false},
        {"fuel.totals.drained", QJsonValue(), false},
        {"fuel.rows.0.fuel_consumed_l", -1, false},
        {"fuel.rows.0.refuel_events", QJsonValue::Undefined, false},
        {"fuel.rows.0.litres_available", 1, false},
        {"fuel.rows.0.last_reading_at", "2024-03-07T17:45:00", false},
        {"fuel.rows.0.last_reading_at", "2024-03-07T17:45:00Z", true},
        {"fuel.rows.0.end_fuel_level_pct", "55", false},
        {"fuel.rows.0.date", "2024-03-05", false}, // twice in one section
        {"fuel.rows.0.date", "2024-03-08", false}, // outside the window
        {"utilisation.rows.0.source", "estimate", false},
        {"utilisation.rows.0.date", "2024-03-05", true}, // sections may differ in days
        {"utilisation.state", "empty", false},
        {"utilisation.data_timezone", "UTC", false},
        {"utilisation.idle_definition", QJsonArray(), false},
        {"utilisation.reconstruction_note", QString(501, u'x'), false},
        {"utilisation.reconstruction_note", "Line\nbreak", false},
        {"utilisation.reconstruction_note", QString(500, u'x'), true},
        {"utilisation.totals.utilisation_pct", 140, true},
        {"energy.metric_key", "soc", false},
        {"energy.unit", "kWh", false},
        {"energy.critical_threshold", 25, false},
        {"energy.latest_percent", 100.5, false},
        {"energy.rows.0.samples", QJsonValue(), false},
        {"energy.rows.0.last_value", std::nan(""), false},
        {"energy.energy_kwh_available", QJsonValue(), false},
        {"energy.has_any_data", false, false},
    };
    // Each case alters a fresh copy of the valid reply, so no change carries over to the next.
    for (const auto &item : cases)
        EXPECT_EQ(accepted(with(QString::fromLatin1(item.path), item.value)), item.valid)
            << item.path;
}

TEST(InsightsReaderTest, CalendarDatesAreRealDaysWrittenInFull)
{
    // Turns a refusal into an empty value, so that good and bad dates can be compared in the same
    // way.
    const auto date = [](const QJsonValue &value) -> std::optional<QDate> {
        try {
            return assetInsightsDate(value);
        } catch (const LiveMapFormatException &) {
            return std::nullopt;
        }
    };
    // 2024 is a leap year and 2023 is not, so 29 February exists only in the first. The cases
    // after it fail for a month 13, a leading space and a number in place of text.
    EXPECT_EQ(date("2024-02-29"), QDate(2024, 2, 29));
    EXPECT_EQ(date("2023-02-29"), std::nullopt);
    EXPECT_EQ(date("2024-13-01"), std::nullopt);
    EXPECT_EQ(date(" 2024-02-01"), std::nullopt);
    EXPECT_EQ(date(20240201), std::nullopt);
    // The year is padded to four digits, so 987 is written as 0987.
    EXPECT_EQ(assetInsightsDayText(QDate(987, 3, 7)), u"0987-03-07");
}
