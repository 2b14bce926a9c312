/*
 * Checks the conversion between typed interval text and history times in both directions, then the
 * rules an interval must pass against the loaded history. historyGraphInterval answers with a
 * variant holding either the accepted window or a message, and the error helper reduces that to a
 * string, empty on success. Format, order with minimum length, and loaded range each have their
 * own message, so the comparisons also pin which rule speaks first when several are broken.
 */
#include "app/history/graph/history_graph_interval.h"
#include "tests/app/history/history_fixtures.h"

#include <gtest/gtest.h>

using namespace historyfixture;
using namespace Qt::StringLiterals;
using std::chrono::microseconds;

namespace {

const QString kFormat = u"Use DD/MM/YYYY HH:mm:ss in your local time."_s;
const QString kOutside = u"Choose an interval within the loaded history range."_s;

QString error(const QString &from, const QString &to, const AssetHistoryWindow &loaded,
              qint64 minimum = 1'000'000)
{
    const auto answer = historyGraphInterval(from, to, loaded, minimum);
    const QString *message = std::get_if<QString>(&answer);
    return message ? *message : QString();
}

} // namespace

TEST(HistoryGraphInterval, TextsRoundTripWithTheirFraction)
{
    const HistoryInstant start = localTime(8, 0);
    // A whole second prints no fraction, and trailing zeros are dropped: 250,000 microseconds
    // become .25.
    EXPECT_EQ(historyGraphIntervalText(start), u"03/05/2024 08:00:00"_s);
    EXPECT_EQ(historyGraphIntervalText(localTime(9, 30) + microseconds(250'000)),
              u"03/05/2024 09:30:00.25"_s);
    EXPECT_EQ(historyGraphIntervalText(start + microseconds(1)), u"03/05/2024 08:00:00.000001"_s);

    struct Case
    {
        QString text;
        std::optional<HistoryInstant> time;
    };
    // Day comes before month. One digit will do for day, month and hour, seconds may be left out
    // and outer spaces are ignored, but minutes need two digits. Days and hours that do not exist,
    // such as 31 February or 24:00, give no time instead of rolling over.
    const Case cases[] = {
        {u"3/5/2024 8:00"_s, start},
        {u" 03/05/2024 08:00:09.5 "_s, start + microseconds(9'500'000)},
        {u"03/05/2024 08:00:00.000001"_s, start + microseconds(1)},
        {u"31/02/2024 10:00"_s, std::nullopt},
        {u"01/13/2024 10:00"_s, std::nullopt},
        {u"03/05/2024 24:00"_s, std::nullopt},
        {u"03/05/2024 10:60"_s, std::nullopt},
        {u"2024-05-03 10:00"_s, std::nullopt},
        {u"03/05/2024 8:0"_s, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(historyGraphIntervalTime(c.text), c.time) << c.text.toStdString();
}

TEST(HistoryGraphInterval, RefusesWindowsOutsideTheLoadedRangeOrTooShort)
{
    const AssetHistoryWindow loaded = AssetHistoryWindow::range(localTime(8, 0), localTime(10, 0));
    const QString interval = u"To must be after From, with an interval of at least 1.0 seconds."_s;
    EXPECT_EQ(error(u"03/05/2024 08:00"_s, u"03/05/2024 10:00"_s, loaded), QString());
    EXPECT_EQ(error(u"03/05/2024 07:59:59"_s, u"03/05/2024 09:00"_s, loaded), kOutside);
    EXPECT_EQ(error(u"03/05/2024 09:00"_s, u"03/05/2024 10:00:01"_s, loaded), kOutside);
    // 06:00 to 06:00 is both empty and outside 08:00 to 10:00. The length message wins, so order
    // and length are judged before the range.
    EXPECT_EQ(error(u"03/05/2024 06:00"_s, u"03/05/2024 06:00"_s, loaded), interval);
    EXPECT_EQ(error(u"03/05/2024 09:00"_s, u"03/05/2024 08:00"_s, loaded), interval);
    EXPECT_EQ(error(u"03/05/2024 09:00"_s, u"03/05/2024 09:00:00.5"_s, loaded), interval);
    EXPECT_EQ(error(u"03/05/2024 09:00"_s, u"03/05/2024 09:00:00.25"_s, loaded, 500'000),
              u"To must be after From, with an interval of at least 0.5 seconds."_s);
    EXPECT_EQ(error(u"31/02/2024 09:00"_s, u"03/05/2024 09:00"_s, loaded), kFormat);
    EXPECT_EQ(error(u"03/05/2024 09:00"_s, QString(), loaded), kFormat);
    const auto answer
        = historyGraphInterval(u"03/05/2024 08:30"_s, u"03/05/2024 09:00"_s, loaded, 1'000'000);
    ASSERT_TRUE(std::holds_alternative<AssetHistoryWindow>(answer));
    EXPECT_EQ(std::get<AssetHistoryWindow>(answer).start(), localTime(8, 30));
}
