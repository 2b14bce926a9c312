/*
 * Fixes the wording and colours shown for Bluetooth tags, along with two small text rules, one for
 * typed MAC addresses and one for asset labels. The functions that judge age or freshness take now
 * as an argument, so their results depend on what is passed in and, for clock times and day names,
 * on the local zone. The tables of limits hold values on both sides of a limit, so moving one by a
 * single step breaks a row.
 */
#include "app/bluetooth_tags/beacon_enrollment_api.h"
#include "app/bluetooth_tags/beacon_signal.h"
#include "app/bluetooth_tags/beacon_texts.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// A local (Sydney) time.
QDateTime local(int year, int month, int day, int hour, int minute)
{
    // Qt::LocalTime is the zone of the process. The daylight saving rows hold only if that is
    // Sydney's.
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

} // namespace

TEST(BeaconTextsTest, signalWordsHaveTheirOwnThresholds)
{
    // These limits, -55, -70 and -82, are not those of the signal bars: -70 is Strong here but
    // gives three bars of four in ToolReader::effectiveBars.
    const struct
    {
        int rssi;
        const char16_t *word;
    } cases[] = {{-55, u"Very close"}, {-56, u"Strong"}, {-70, u"Strong"},
                 {-71, u"Fair"},       {-82, u"Fair"},   {-83, u"Weak"}};
    for (const auto &item : cases)
        EXPECT_EQ(beaconTexts::signalQuality(item.rssi), QString::fromUtf16(item.word))
            << item.rssi;
}

TEST(BeaconTextsTest, agesCountWholeMinutesHoursAndDays)
{
    // Units are cut, not rounded: 86340 s is 23 h 59 min and reads 23h, 49 hours read 2d. A time
    // 600 s ahead reads Just now rather than a negative age.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const struct
    {
        qint64 secondsAgo;
        const char *age;
    } cases[] = {{59, "Just now"},   {60, "1m ago"},    {3599, "59m ago"},     {3600, "1h ago"},
                 {86340, "23h ago"}, {86400, "1d ago"}, {49 * 3600, "2d ago"}, {-600, "Just now"}};
    for (const auto &item : cases)
        EXPECT_EQ(beaconTexts::age(now.addSecs(-item.secondsAgo), now), QLatin1String(item.age))
            << item.secondsAgo;
    EXPECT_EQ(beaconTexts::age(std::nullopt, now), u"Time unavailable");
}

TEST(BeaconTextsTest, clockReadsATwelveHourDial)
{
    EXPECT_EQ(beaconTexts::clock(local(2026, 5, 1, 0, 5)), u"12:05 AM");
    EXPECT_EQ(beaconTexts::clock(local(2026, 5, 1, 12, 0)), u"12:00 PM");
    EXPECT_EQ(beaconTexts::clock(local(2026, 5, 1, 11, 59)), u"11:59 AM");
    EXPECT_EQ(beaconTexts::clock(local(2026, 5, 1, 13, 0)), u"1:00 PM");
}

TEST(BeaconTextsTest, sightingTimesCountCalendarDaysAcrossSydneyDaylightSaving)
{
    // The day word comes from local calendar dates and the age from the time that has passed. From
    // 3 October 23:30 to 5 October 00:10 the clock moves 24 h 40 min, but one hour was skipped, so
    // 23 h 40 min have passed: two dates back, yet 23h ago.
    const struct
    {
        const char *what;
        QDateTime time;
        // Start of a visit, empty for a single sighting. A range is shown when both ends fall on
        // the same day in different minutes; otherwise the later time is shown with its age.
        std::optional<QDateTime> earliest;
        QDateTime now;
        const char16_t *text;
    } cases[] = {
        {"yesterday though 20 minutes ago",
         local(2026, 5, 1, 23, 50),
         {},
         local(2026, 5, 2, 0, 10),
         u"Yesterday, 11:50 PM · 20m ago"},
        {"a visit of some minutes", local(2026, 5, 2, 9, 40), local(2026, 5, 2, 9, 5),
         local(2026, 5, 2, 12, 0), u"Today, 9:05 AM – 9:40 AM"},
        {"a visit within one minute", local(2026, 5, 2, 9, 5), local(2026, 5, 2, 9, 5),
         local(2026, 5, 2, 9, 20), u"Today, 9:05 AM · 15m ago"},
        {"a visit across midnight", local(2026, 5, 2, 0, 20), local(2026, 5, 1, 23, 55),
         local(2026, 5, 2, 0, 30), u"Today, 12:20 AM · 10m ago"},
        // The clocks go forward at 2:00 on 4 October: the day is 23 hours.
        {"the day after the spring change",
         local(2026, 10, 4, 0, 30),
         {},
         local(2026, 10, 5, 23, 40),
         u"Yesterday, 12:30 AM · 1d ago"},
        {"two days back in under a day",
         local(2026, 10, 3, 23, 30),
         {},
         local(2026, 10, 5, 0, 10),
         u"3 Oct, 11:30 PM · 23h ago"},
        // And back at 3:00 on 5 April: the day is 25 hours.
        {"the day after the autumn change",
         local(2026, 4, 5, 0, 30),
         {},
         local(2026, 4, 6, 0, 10),
         u"Yesterday, 12:30 AM · 1d ago"},
        {"an older day",
         local(2026, 3, 3, 8, 0),
         {},
         local(2026, 3, 6, 8, 0),
         u"3 Mar, 8:00 AM · 3d ago"},
    };
    // Times go in as UTC, so the function has to turn them to local time itself before it compares
    // dates.
    for (const auto &item : cases)
        EXPECT_EQ(beaconTexts::sightingTime(item.time.toUTC(),
                                            item.earliest ? std::optional(item.earliest->toUTC())
                                                          : std::nullopt,
                                            item.now.toUTC()),
                  QString::fromUtf16(item.text))
            << item.what;
}

TEST(BeaconSignalTest, mutedOrStaleBarsAreGreyAndCountsPickTheirColour)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const ToolReader recent
        = *ToolReader::fromJson({{"signal_bars", 3},
                                 {"rssi_dbm", -90},
                                 {"state", "recent"},
                                 {"fresh_until", now.addSecs(60).toString(Qt::ISODate)}});
    // No state and no fresh_until, so it is not recent: its four bars are still shown grey.
    const ToolReader stale = *ToolReader::fromJson({{"signal_bars", 4}});
    const QColor unlit(1, 2, 3);
    const BeaconSignal::Look three
        = BeaconSignal::look(recent, false, false, std::nullopt, unlit, now);
    EXPECT_EQ(three.bars, 3) << "the platform's bars before the signal's";
    EXPECT_EQ(three.colours,
              (QList<QColor> {QColor(0x2D, 0xD4, 0xBF), QColor(0x2D, 0xD4, 0xBF),
                              QColor(0x2D, 0xD4, 0xBF), unlit}));
    EXPECT_EQ(BeaconSignal::look(recent, false, false, 1, unlit, now).bars, 1);
    const BeaconSignal::Look grey
        = BeaconSignal::look(stale, false, true, std::nullopt, unlit, now);
    EXPECT_TRUE(grey.muted);
    EXPECT_EQ(grey.colours.first(), QColor(0xCB, 0xD5, 0xE1));
    EXPECT_EQ(BeaconSignal::look(recent, true, false, 4, unlit, now).colours.first(),
              QColor(0x94, 0xA3, 0xB8));
}

TEST(BeaconMacTest, takesTwelveDigitsOrSixPairsWithOneSeparator)
{
    // Twelve hexadecimal digits are needed after trimming, either bare or in pairs. The first
    // separator binds the rest, and a trailing one is refused. What passes comes out in capitals
    // without separators.
    const struct
    {
        const char *typed;
        std::optional<QString> mac;
    } cases[] = {
        {"a1-b2-c3-d4-e5-f6", u"A1B2C3D4E5F6"_s},
        {"  a1b2c3d4e5f6 ", u"A1B2C3D4E5F6"_s},
        {"A1:B2:C3:D4:E5:F6", u"A1B2C3D4E5F6"_s},
        {"A1:B2-C3:D4:E5:F6", {}},
        {"A1B2C3D4E5F", {}},
        {"A1B2C3D4E5F6A", {}},
        {"A1:B2:C3:D4:E5:F6:", {}},
        {"A1B2C3D4E5G6", {}},
        {"", {}},
    };
    for (const auto &item : cases)
        EXPECT_EQ(normalizedBeaconMac(QString::fromLatin1(item.typed)), item.mac) << item.typed;
}

TEST(BeaconAssetLabelTest, joinsReferenceAndNameWithoutRepeats)
{
    EXPECT_EQ(beaconAssetLabel({{"reference", "TR-1"}, {"name", "Truck"}}), u"TR-1 · Truck");
    EXPECT_EQ(beaconAssetLabel({{"reference", "Truck"}, {"name", "Truck"}}), u"Truck");
    // An empty reference and a name that is not text are both left out, with no separator between
    // them. ToolReader::name differs here: it turns the number 42 into text.
    EXPECT_EQ(beaconAssetLabel({{"reference", ""}, {"name", 5}}), u"");
}
