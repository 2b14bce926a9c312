/*
 * Checks the wording of the insights texts and the pixels of the insights chart. The text tests
 * call formatting functions with fixed input and compare whole strings, so a changed space or unit
 * fails them. The chart tests fill a data record, paint it into an image in memory and read single
 * pixels back. Both halves meet in the day tooltip, which is handed a duration formatter and
 * applies it to the values of a row.
 */
#include "app/asset_inspector/insights/asset_insights_chart.h"
#include "app/asset_inspector/insights/asset_insights_text.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

TEST(InsightsTextTest, NumbersAndDurationsAtTheirEdges)
{
    // insightsNumber drops the decimal only for a whole input: 12 gives 12, but 12.96 rounds to
    // 13.0 and keeps its zero. The two time formats take minutes. insightsMinutes rounds before it
    // splits off hours, so 59.6 becomes 60 and reads 1h 0m. assetInsightsDuration goes down to
    // seconds: 0.004 min is 0.24 s and reads <1 s, and 90.5 min reads 1h 30 min 30s.
    const struct
    {
        std::function<QString(double)> format;
        double value;
        const char *text;
    } cases[] = {
        {insightsNumber, 12, "12"},
        {insightsNumber, 12.34, "12.3"},
        {insightsNumber, 12.96, "13.0"},
        {insightsNumber, 0.04, "0.0"},
        {insightsNumber, 0.96, "1.0"},
        {insightsMinutes, 0, "0 min"},
        {insightsMinutes, 0.5, "<1 min"},
        {insightsMinutes, 59.6, "1h 0m"},
        {insightsMinutes, 125, "2h 5m"},
        {assetInsightsDuration, 0, "0 min"},
        {assetInsightsDuration, 0.004, "<1 s"},
        {assetInsightsDuration, 0.5, "30s"},
        {assetInsightsDuration, 45, "45 min"},
        {assetInsightsDuration, 60, "1h 0m"},
        {assetInsightsDuration, 90, "1h 30m"},
        {assetInsightsDuration, 90.5, "1h 30 min 30s"},
    };
    for (const auto &item : cases)
        EXPECT_EQ(item.format(item.value), QString::fromUtf8(item.text)) << item.value;
    EXPECT_EQ(insightsDate(QDate(2024, 3, 7)), u"07/03/2024");
}

TEST(InsightsTextTest, TheIdleSentenceFollowsTheStrategy)
{
    // A strategy needs its own values: rpm without asset_rpm_threshold falls back to the client
    // default sentence, though without the note on overrides that the first case carries. With a
    // threshold, rpm mentions no radius even though two are given. In the last case radius_m is
    // the string "50", which is not taken as a number, so the general sentence appears.
    const struct
    {
        QVariantMap definition;
        const char *text;
    } cases[] = {
        {{{"radius_m", 50}, {"min_minutes", 5}},
         "Client default idling: ignition on within a 50 m radius for at least 5 min. Device "
         "overrides may apply."},
        {{{"radius_m", 50}, {"min_minutes", 5}, {"asset_strategy", "radius"}},
         "Configured idling: ignition on within a 50 m radius for at least 5 min."},
        {{{"radius_m", 50},
          {"effective_asset_radius_m", 80},
          {"min_minutes", 5},
          {"asset_strategy", "rpm"},
          {"asset_rpm_threshold", 900}},
         "Configured idling: ignition on with RPM at or below 900 rpm for at least 5 min."},
        {{{"radius_m", 50}, {"min_minutes", 5}, {"asset_strategy", "rpm"}},
         "Client default idling: ignition on within a 50 m radius for at least 5 min."},
        {{{"effective_asset_radius_m", 80}, {"min_minutes", 2.5}, {"asset_strategy", "movement"}},
         "Configured idling: ignition on with no movement for at least 2.5 min; a missing "
         "movement flag uses the 80 m radius fallback."},
        {{{"radius_m", "50"}, {"min_minutes", 5}},
         "Idling uses the platform\u2019s configured detection rules."},
    };
    for (const auto &item : cases)
        EXPECT_EQ(insightsIdleDefinition(item.definition), QString::fromUtf8(item.text));
}

TEST(InsightsTextTest, ChargeWarningsNameTheThresholdCrossed)
{
    // Both limits are inclusive and the critical one wins: 10 is also below the low threshold of
    // 20, yet the text names 10. A charge of 15 lies between them, and 20.5 is just above both.
    EXPECT_EQ(insightsChargeWarning(15, 20, 10)->text,
              u"Last reported charge is at or below the low threshold (20 %).");
    EXPECT_FALSE(insightsChargeWarning(15, 20, 10)->critical);
    EXPECT_EQ(insightsChargeWarning(10, 20, 10)->text,
              u"Last reported charge is at or below the critical threshold (10 %).");
    EXPECT_FALSE(insightsChargeWarning(std::nullopt, 20, 10).has_value());
    EXPECT_FALSE(insightsChargeWarning(20.5, 20, 10).has_value());
}

TEST(InsightsChartTest, DayTooltipsTellMissingDaysFromMissingReadings)
{
    // Values pair with labels by position. The empty second value must not read as 0 min, which
    // would claim a measured zero.
    const AssetInsightsChartRow row {QDate(2024, 3, 7), {90.5, std::nullopt}};
    const QList<QString> labels {u"Operating"_qs, u"Idling"_qs};
    EXPECT_EQ(insightsDayTargetText(QDate(2024, 3, 7), &row, labels, assetInsightsDuration),
              u"07/03/2024\nOperating: 1h 30 min 30s\nIdling: No reading");
    EXPECT_EQ(insightsDayTargetText(QDate(2024, 3, 8), nullptr, labels, assetInsightsDuration),
              u"08/03/2024\nNo daily summary available");
}

TEST(InsightsChartTest, TheLineJoinsOnlyNeighbouringDaysAndClampsToAFixedScale)
{
    AssetInsightsChartData data;
    data.from = QDate(2024, 3, 1);
    data.to = QDate(2024, 3, 4);
    data.rows
        = {{QDate(2024, 3, 1), {50.0}}, {QDate(2024, 3, 2), {50.0}}, {QDate(2024, 3, 4), {150.0}}};
    data.colors = {Qt::red};
    data.line = true;
    data.maxValue = 100;
    // 4 days over a plot 400 wide: slot centres at x = 54, 154, 254, 354.
    QImage image(408, 108, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintAssetInsightsChart(painter, image.size(), data, Qt::lightGray);
    }
    // The limits leave room for smoothed edges, yet white fails on its green and light gray (192)
    // on both channels.
    const auto red = [&](int x, int y) {
        return image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 80;
    };
    EXPECT_TRUE(red(104, 54)) << "day 1 joins day 2 at half the scale";
    // A missing day drawn as 0 would give a line from (254, 104) to (354, 4), right through this
    // point. A day 3 that held the 50 of day 2 would pass (304, 29), which the next check covers.
    EXPECT_FALSE(red(304, 54)) << "no line across the missing day 3";
    EXPECT_FALSE(red(304, 30));
    EXPECT_TRUE(red(354, 5)) << "150 on a scale of 100 sits at the top";

    // Margins of 4 on both sides use up all 8 pixels, so no width is left for the days.
    QImage tiny(8, 108, QImage::Format_ARGB32);
    tiny.fill(Qt::white);
    {
        QPainter painter(&tiny);
        paintAssetInsightsChart(painter, tiny.size(), data, Qt::black);
    }
    EXPECT_EQ(tiny.pixelColor(4, 50), QColor(Qt::white)) << "too narrow to plot";
}

TEST(InsightsChartTest, StackedBarsScaleToTheLargestDay)
{
    AssetInsightsChartData data;
    data.from = QDate(2024, 3, 1);
    data.to = QDate(2024, 3, 1);
    // The total is 30 + 10 = 40 and the empty third value adds nothing. Red takes 30/40 of the 100
    // pixels, y 29 to 104, and blue the rest, y 4 to 29.
    data.rows = {{QDate(2024, 3, 1), {30.0, 10.0, std::nullopt}}};
    data.colors = {Qt::red, Qt::blue, Qt::green};
    QImage image(108, 108, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintAssetInsightsChart(painter, image.size(), data, Qt::white);
    }
    // Plot 4..104; the day's 40 fills it: red 75 high from the bottom, blue 25 on top.
    EXPECT_EQ(image.pixelColor(54, 90), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(54, 15), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(20, 50), QColor(Qt::white)) << "bars are at most 20 wide";
}
