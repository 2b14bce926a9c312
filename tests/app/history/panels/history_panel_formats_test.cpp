/*
 * Pins down the texts the history panels show for raw record values, and which typed speed limits
 * are accepted. Values arrive as JSON numbers or as strings, so both forms are covered, along with
 * blanks and values that are no number.
 */
#include "app/history/panels/history_panel_formats.h"
#include "app/history/panels/history_speed_limit.h"
#include "app/history/records/gauge_time.h"
#include "tests/app/history/history_fixtures.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace historyfixture;
using namespace Qt::StringLiterals;

namespace {

// One decimal at most, and none for a whole number: 12.0 becomes 12, but 12.96 rounds to 13.0 and
// keeps its decimal. The text "inf" needs its own case because Qt's number parsing accepts it.
TEST(HistoryPanelFormats, Numbers)
{
    const std::vector<std::pair<QJsonValue, QString>> cases {
        {u"7.26"_s, u"7.3"_s}, {12.96, u"13.0"_s},     {12.0, u"12"_s},    {-3.0, u"-3"_s},
        {u"tall"_s, u"—"_s},   {QJsonValue(), u"—"_s}, {u"inf"_s, u"—"_s}, {true, u"—"_s},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(historyPanelNumber(value), text) << qPrintable(text);
}

TEST(HistoryPanelFormats, LocalTimes)
{
    const HistoryInstant at = localTime(7, 5, 9);
    EXPECT_EQ(historyPanelClock(at), u"07:05:09"_s);
    EXPECT_EQ(historyPanelDateTime(at), u"03/05/2024 07:05:09"_s);
}

TEST(HistoryPanelFormats, FieldsOfARecord)
{
    const AssetHistory history
        = historyfixture::history({{localTime(10, 0),
                                    std::nullopt,
                                    std::nullopt,
                                    {{u"heading"_s, u"90"_s},
                                     {u"analogue_inputs"_s, QJsonObject {{u"input_1"_s, 3.5}}},
                                     {u"codes"_s, QJsonArray {1, u" b "_s}},
                                     {u"blank"_s, u"  "_s}}},
                                   {localTime(10, 1), -27.5, 153.0, {{u"heading"_s, u"north"_s}}}});
    // This record has no position and no speed. Both rows stay, with a message and a dash, whereas
    // a missing address drops its row.
    const HistoryFieldList unplaced = historyPanelRecordSummary(history.records()[0]);
    EXPECT_EQ(unplaced.value(u"Coordinates"_s), u"No valid position"_s);
    EXPECT_EQ(unplaced.value(u"Heading"_s), u"90°"_s);
    EXPECT_EQ(unplaced.value(u"Speed"_s), u"— km/h"_s);
    EXPECT_FALSE(unplaced.has(u"Address"_s));
    const HistoryFieldList placed = historyPanelRecordSummary(history.records()[1]);
    // A heading that is not a number is left out rather than shown as a dash.
    EXPECT_FALSE(placed.has(u"Heading"_s));
    EXPECT_EQ(placed.value(u"Coordinates"_s), u"-27.50000, 153.00000"_s);

    // Nested members become one row whose name joins the keys with a slash; an array becomes one
    // row of trimmed items joined by commas.
    const HistoryFieldList flat = historyPanelFlatten(history.records()[0].properties());
    EXPECT_EQ(flat.value(u"analogue_inputs / input_1"_s), u"3.5"_s);
    EXPECT_EQ(flat.value(u"codes"_s), u"1, b"_s);
    EXPECT_EQ(flat.value(u"blank"_s), u"—"_s);
    EXPECT_EQ(historyPanelHumanize(u"limit_source"_s), u"Limit source"_s);
    EXPECT_EQ(historyPanelHumanize(u"__"_s), u""_s);
}

} // namespace

namespace {

// What counts is the value, not how it is written, so " 80.0 " passes as 80 and "80.5" does not.
// Both ends of the range are allowed. "inf" and "nan" parse as numbers in Qt and still have to be
// turned down.
TEST(HistorySpeedLimit, WholeNumbersFromOneToThreeHundred)
{
    const std::vector<std::pair<QString, std::optional<double>>> cases {
        {u"1"_s, 1},
        {u"300"_s, 300},
        {u" 80.0 "_s, 80},
        {u"0"_s, std::nullopt},
        {u"301"_s, std::nullopt},
        {u"80.5"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"fast"_s, std::nullopt},
        {u"inf"_s, std::nullopt},
        {u"nan"_s, std::nullopt},
    };
    for (const auto &[text, limit] : cases)
        EXPECT_EQ(historySpeedLimit(text), limit) << qPrintable(text);
}

} // namespace
