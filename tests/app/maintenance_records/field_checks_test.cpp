/*
 * Checks the rules for single form fields: numbers, text lengths, dates, choices and guide
 * question titles. Each check returns the message to show, or nullopt when the entry passes. The
 * messages are compared word for word, so a change of wording has to be made here as well.
 */
#include "app/maintenance/records/maintenance_field_checks.h"

#include <gtest/gtest.h>

namespace {

// One entry with the key that selects its limits, the rule flags, and the message expected.
struct NumberCase
{
    const char *text;
    const char *key;
    MaintenanceNumberRule rule;
    const char *error; // nullptr: passes
};

TEST(MaintenanceFieldChecks, Numbers)
{
    // The cases sit on both sides of a limit: 2000000 passes for the odometer and 2000001 does
    // not. The key also decides about decimals, so 12.345 is fine for engine hours but not for a
    // price. 0.29 is there because 0.29 x 100 is 28.999999999999996 in floating point, and a
    // careless test for two places would refuse it.
    const NumberCase cases[] = {
        {"", "unit_price", {}, nullptr},
        {" ", "quantity", {.required = true}, "Enter sale price."},
        {"", "hours", {.positive = true}, "Enter sale price."},
        {"0", "hours", {.positive = true}, "Enter a positive number."},
        {"0", "quantity", {}, nullptr},
        {"-1", "quantity", {}, "Enter a non-negative number."},
        {"abc", "quantity", {}, "Enter a non-negative number."},
        {"inf", "quantity", {}, "Enter a non-negative number."},
        {"12.345", "engine_hours", {}, nullptr},
        {"12.345", "unit_price", {}, "Use no more than two decimal places."},
        {"12.35", "unit_price", {}, nullptr},
        {"0.29", "unit_price", {}, nullptr},
        {"2000000", "odometer", {}, nullptr},
        {"2000001", "odometer", {}, "Use a value no greater than 2000000."},
        {"200001", "engine_hours", {}, "Use a value no greater than 200000."},
        {"100000", "hours", {}, "Use a value no greater than 99999."},
        {"100000000", "rate", {}, "Use a value no greater than 99999999."},
        {"10000000000", "unit_price", {}, "Use a value no greater than 9999999999."},
    };
    for (const NumberCase &c : cases) {
        // The label is the same throughout and appears in lower case inside the message. A blank
        // entry fails when the rule is required or positive.
        const auto error = maintenanceNumberError(QString::fromUtf8(c.text), u"Sale price"_qs,
                                                  QString::fromUtf8(c.key), c.rule);
        SCOPED_TRACE(c.text);
        if (c.error)
            EXPECT_EQ(error, QString::fromUtf8(c.error));
        else
            EXPECT_EQ(error, std::nullopt);
    }
}

// The same key has different limits by place: a title may have 255 characters for a part, 100 for
// a rule and 300 for a new order. Among order actions, a description has 255 for labour but 4000
// for an ad hoc part.
TEST(MaintenanceFieldChecks, TextLimitsBySectionActionAndKey)
{
    using S = MaintenanceSection;
    EXPECT_EQ(maintenanceTextLimit(S::parts, u"save"_qs, u"title"_qs), 255);
    EXPECT_EQ(maintenanceTextLimit(S::rules, u"save"_qs, u"title"_qs), 100);
    EXPECT_EQ(maintenanceTextLimit(S::orders, u"create"_qs, u"title"_qs), 300);
    EXPECT_EQ(maintenanceTextLimit(S::orders, u"add_labour"_qs, u"description"_qs), 255);
    EXPECT_EQ(maintenanceTextLimit(S::orders, u"add_adhoc_part"_qs, u"description"_qs), 4000);
    EXPECT_EQ(maintenanceTextLimit(S::parts, u"save"_qs, u"unit_label"_qs), 24);

    const int partTitle = maintenanceTextLimit(S::parts, u"save"_qs, u"title"_qs);
    // 256 is one over the limit of 255 looked up above, while 300 characters against a limit of
    // 300 still pass.
    EXPECT_EQ(maintenanceTextError(QString(256, u'x'), u"Part name"_qs, partTitle, true),
              u"Use 255 characters or fewer."_qs);
    EXPECT_EQ(maintenanceTextError(QString(300, u'x'), u"Title"_qs, 300, true), std::nullopt);
    EXPECT_EQ(maintenanceTextError(u"  "_qs, u"Part name"_qs, 255, true), u"Enter part name."_qs);
    // Relaxed while checklist progress is saved.
    EXPECT_EQ(maintenanceTextError(u""_qs, u"Repair notes"_qs, 4000, false), std::nullopt);
    // The limit counts UTF-16 units of the untrimmed text.
    EXPECT_EQ(maintenanceTextError(u"😀😀"_qs, u"Unit label"_qs, 3, false),
              u"Use 3 characters or fewer."_qs);
}

TEST(MaintenanceFieldChecks, DatesAndChoices)
{
    EXPECT_EQ(maintenanceDateError(u"2026-02-28"_qs, true), std::nullopt);
    // The pattern is right but the day does not exist, and that is refused like a blank.
    EXPECT_EQ(maintenanceDateError(u"2026-02-30"_qs, true), u"Choose a date."_qs);
    EXPECT_EQ(maintenanceDateError(u""_qs, true), u"Choose a date."_qs);
    EXPECT_EQ(maintenanceDateError(u""_qs, false), std::nullopt);
    // Being optional excuses only a blank; text that is no date still fails.
    EXPECT_EQ(maintenanceDateError(u"soon"_qs, false), u"Choose a date."_qs);
    EXPECT_EQ(maintenanceChoiceError(u""_qs, u"Catalogue part"_qs, true),
              u"Choose catalogue part."_qs);
    EXPECT_EQ(maintenanceChoiceError(u""_qs, u"Assigned to"_qs, false), std::nullopt);
}

TEST(MaintenanceFieldChecks, GuideQuestionTitles)
{
    // Entries 1 and 2 differ only by outer spaces, so they count as the same title and both are
    // reported, not just the later one. Entry 4 is a title the app adds itself, and entry 5 is one
    // character over 300.
    const QStringList titles {u"Brakes ok?"_qs,
                              u" Tyres ok? "_qs,
                              u"Tyres ok?"_qs,
                              u""_qs,
                              u"Is the asset in a usable condition?"_qs,
                              QString(301, u'q')};
    EXPECT_EQ(maintenanceGuideQuestionError(titles, 0), std::nullopt);
    EXPECT_EQ(maintenanceGuideQuestionError(titles, 1),
              u"Use a distinct title for each question."_qs);
    EXPECT_EQ(maintenanceGuideQuestionError(titles, 2),
              u"Use a distinct title for each question."_qs);
    EXPECT_EQ(maintenanceGuideQuestionError(titles, 3), u"Enter a question."_qs);
    EXPECT_EQ(maintenanceGuideQuestionError(titles, 4),
              u"The final usable assessment is added automatically."_qs);
    EXPECT_EQ(maintenanceGuideQuestionError(titles, 5), u"Use 300 characters or fewer."_qs);
}

} // namespace
