/*
 * Pins the exact strings that HistoryMapTexts makes from durations and speeds, including the dash
 * for values it cannot show.
 */
#include "app/history/map/history_map_cards.h"

#include <gtest/gtest.h>

namespace {

struct DurationCase
{
    QJsonValue seconds;
    const char *text;
};

// Fractions round to whole seconds before the split, so 59.6 becomes 60 and reads 1m 0s. From an
// hour on the seconds are dropped, as 7325.6 shows. Text counts when it holds a whole number.
TEST(HistoryMapTexts, speedingDurations)
{
    const QList<DurationCase> cases {
        {59, "59s"},
        {60, "1m 0s"},
        {3599, "59m 59s"},
        {3600, "1h 0m"},
        {7325.6, "2h 2m"},
        {59.6, "1m 0s"},
        {-1, "—"},
        {QStringLiteral("75"), "1m 15s"},
        {QStringLiteral("75.5"), "—"},
        {QJsonValue(), "—"},
        {true, "—"},
    };
    for (const DurationCase &given : cases)
        EXPECT_EQ(HistoryMapTexts::duration(given.seconds), QString::fromUtf8(given.text))
            << given.text;
}

TEST(HistoryMapTexts, cardSpeedsDropWholeDecimalsTooltipsKeepThem)
{
    EXPECT_EQ(HistoryMapTexts::cardSpeed(87), QStringLiteral("87"));
    EXPECT_EQ(HistoryMapTexts::cardSpeed(87.46), QStringLiteral("87.5"));
    EXPECT_EQ(HistoryMapTexts::tooltipSpeed(87), QStringLiteral("87.0"));
    EXPECT_EQ(HistoryMapTexts::tooltipSpeed(87.46), QStringLiteral("87.46"));
    EXPECT_EQ(HistoryMapTexts::tooltipSpeed(std::nullopt), QStringLiteral("—"));
}

} // namespace
