/*
 * Checks the wording the maintenance screens show and the filters of the rules list. Values go in
 * as MaintenanceValue, often built by hand as small maps, and the exact text comes out, so
 * rounding, signs and fallbacks are all visible in the expected strings. The due tests pass in a
 * fixed day, which keeps them independent of the clock.
 */
#include "app/maintenance/data/maintenance_rule_filters.h"
#include "app/maintenance/data/maintenance_texts.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

MaintenanceValue map(MaintenanceValue::Map members)
{
    return MaintenanceValue::map(std::move(members));
}

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(MaintenanceTexts, writeValuesNumbersAndMoney)
{
    EXPECT_EQ(maintenanceText(false), text("No"));
    EXPECT_EQ(maintenanceText({}), QString());
    EXPECT_EQ(maintenanceText(3.0), text("3.0"));
    // The digits are a maximum, not a padding: 1234.5 with 2 digits stays "1,234.5". With 12
    // digits asked for, the result still stops at eight. Rounding -0.001 gives "0" without a sign.
    // Strings are read as numbers where they can be, so "1e3" becomes "1,000", while "12,5" and
    // infinity give the fallback dash. Negative numbers carry the typographic minus sign, not a
    // hyphen.
    const struct
    {
        MaintenanceValue value;
        int digits;
        const char *expected;
    } numbers[] = {
        {3.0, 2, "3"},
        {1234.5, 2, "1,234.5"},
        {-0.001, 2, "0"},
        {QStringLiteral("12,5"), 2, "—"},
        {QStringLiteral("1e3"), 2, "1,000"},
        {std::numeric_limits<double>::infinity(), 2, "—"},
        {1.123456789123, 12, "1.12345679"},
        {-1234567, 0, "−1,234,567"},
    };
    for (const auto &[value, digits, expected] : numbers)
        EXPECT_EQ(maintenanceNumber(value, text("—"), digits), text(expected)) << expected;
    EXPECT_EQ(maintenanceCurrency(-0.004), text("$0.00"));
    EXPECT_EQ(maintenanceCurrency(-1234.5), text("−$1,234.50"));
    EXPECT_EQ(maintenanceDisplayId(MaintenanceSection::orders, QStringLiteral(" 17 ")),
              text("WO-17"));
    EXPECT_EQ(maintenanceDisplayId(MaintenanceSection::orders, QStringLiteral("A-17")),
              text("A-17"));
    EXPECT_EQ(maintenanceDisplayId(MaintenanceSection::rules, {}), text("—"));
    EXPECT_EQ(maintenanceActionLabel(QStringLiteral("close_out")), text("close out"));
    EXPECT_EQ(maintenanceServiceNoteRoom(QString(3998, u'n')), 0);
}

TEST(MaintenanceTexts, datesAndDueStates)
{
    EXPECT_EQ(maintenanceDateTime(QStringLiteral("2026-03-09T00:05:00")),
              text("9 Mar 2026 · 12:05 am"));
    EXPECT_EQ(maintenanceDateTime(QStringLiteral("2026-03-09")), text("9 Mar 2026"));
    EXPECT_EQ(maintenanceDateTime(QStringLiteral("09/03/2026")), text("—"));
    const QDate today(2026, 3, 9);
    // With 999.96 of 1000 hours run, 0.04 h remain. That is too little to show, so the summary
    // says "Due now", while the status still says "Upcoming". At 1012.5 the difference is 1012.5 -
    // 1000 = 12.5 h overdue. The last case has no current reading, so the summary can name just
    // the due point, and the status falls back to the "Open" passed in below.
    const struct
    {
        MaintenanceValue data;
        const char *summary;
        const char *status;
    } cases[] = {
        {map({{QStringLiteral("kind"), QStringLiteral("time")},
              {QStringLiteral("due"), QStringLiteral("2026-03-08")}}),
         "1 day overdue", "Overdue"},
        {map({{QStringLiteral("kind"), QStringLiteral("time")}, {QStringLiteral("remaining"), 0}}),
         "Due today", "Due now"},
        {map({{QStringLiteral("kind"), QStringLiteral("hours")},
              {QStringLiteral("due"), 1000},
              {QStringLiteral("current_reading"), 999.96}}),
         "Due now", "Upcoming"},
        {map({{QStringLiteral("kind"), QStringLiteral("hours")},
              {QStringLiteral("due"), 1000},
              {QStringLiteral("current_reading"), 1012.5}}),
         "Overdue by 12.5 h", "Overdue"},
        {map({{QStringLiteral("due_state"), QStringLiteral("cleared")}}), "Service recorded",
         "Serviced"},
        {map({{QStringLiteral("kind"), QStringLiteral("km")}, {QStringLiteral("due"), 12000}}),
         "Due at 12,000 km", "Open"},
    };
    for (const auto &[data, summary, status] : cases) {
        EXPECT_EQ(maintenanceServiceDueSummary(data, today), text(summary));
        EXPECT_EQ(maintenanceServiceStatus(data, QStringLiteral("Open"), today), text(status))
            << summary;
    }
    // Only an explicit false for "repeat" gives "After"; the second map leaves the key out and
    // reads "Every".
    EXPECT_EQ(maintenanceIntervalSummary(map({{QStringLiteral("kind"), QStringLiteral("hours")},
                                              {QStringLiteral("interval"), 250},
                                              {QStringLiteral("repeat"), false}})),
              text("After 250 h"));
    EXPECT_EQ(
        maintenanceIntervalSummary(map({{QStringLiteral("kind"), QStringLiteral("time")},
                                        {QStringLiteral("interval"), 6},
                                        {QStringLiteral("time_unit"), QStringLiteral("months")}})),
        text("Every 6 months"));
}

TEST(MaintenanceTexts, statusTonesReachReadableContrast)
{
    EXPECT_EQ(maintenanceStatusTone(QStringLiteral("Awaiting_Parts")), MaintenanceTone::amber);
    EXPECT_EQ(maintenanceStatusTone(QStringLiteral("no")), MaintenanceTone::red);
    EXPECT_EQ(maintenanceStatusTone(QStringLiteral("archived")), MaintenanceTone::neutral);
    for (const bool light : {true, false}) {
        const QColor card = light ? QColor(Qt::white) : QColor::fromRgba(0xFF343434);
        for (const MaintenanceTone tone :
             {MaintenanceTone::red, MaintenanceTone::amber, MaintenanceTone::green}) {
            const QColor colour = maintenanceToneColour(tone, Qt::gray);
            QColor background = colour;
            background.setAlphaF(0.1f);
            const QColor chosen = maintenanceStatusTextColour(colour, card, light);
            // The background as the user sees it: 10% of the tone's colour over 90% of the card.
            // The text must contrast with this mixture, not with the plain card, and 4.5 is the
            // ratio WCAG asks of normal text at level AA.
            QColor mixed = QColor::fromRgbF(card.redF() * 0.9f + colour.redF() * 0.1f,
                                            card.greenF() * 0.9f + colour.greenF() * 0.1f,
                                            card.blueF() * 0.9f + colour.blueF() * 0.1f);
            EXPECT_GE(maintenanceContrast(chosen, mixed), 4.5) << light << int(tone);
        }
    }
}

TEST(MaintenanceRuleFilters, queriesAndEqualityIgnoreOrder)
{
    const MaintenanceRuleFilters filters(
        {QStringLiteral("20"), QStringLiteral("3"), QStringLiteral("0")},
        {QStringLiteral("time"), QStringLiteral("hours")}, QStringLiteral("site-14"));
    // Types are sorted as numbers, so 3 comes before 20; sorted as text it would come after. The
    // count adds up single choices: 3 types + 2 kinds + 1 scope = 6.
    EXPECT_EQ(
        filters.query(),
        (QList<QPair<QString, QString>> {{QStringLiteral("types"), QStringLiteral("0,3,20")},
                                         {QStringLiteral("kinds"), QStringLiteral("hours,time")},
                                         {QStringLiteral("scope"), QStringLiteral("site-14")}}));
    EXPECT_EQ(filters.count(), 6);
    EXPECT_TRUE(MaintenanceRuleFilters().query().isEmpty());
    const MaintenanceRuleFilters reordered(
        {QStringLiteral("0"), QStringLiteral("20"), QStringLiteral("3")},
        {QStringLiteral("hours"), QStringLiteral("time")}, QStringLiteral("site-14"));
    EXPECT_EQ(filters, reordered);
    EXPECT_EQ(qHash(filters), qHash(reordered));
    // Removes one type, one kind and, through the last argument, the scope. What is left gives two
    // query entries, types and kinds. The types() list keeps the order it was given in, unlike the
    // query.
    const MaintenanceRuleFilters narrower
        = filters.without(QStringLiteral("3"), QStringLiteral("time"), true);
    EXPECT_EQ(narrower.types(), (QStringList {QStringLiteral("20"), QStringLiteral("0")}));
    EXPECT_EQ(narrower.query().size(), 2);
    EXPECT_FALSE(narrower.isEmpty());
}
