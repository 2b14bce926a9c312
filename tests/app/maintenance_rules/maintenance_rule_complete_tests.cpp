/*
 * Feeds hand-written JSON through the real reader and checks what the completion service makes of
 * it: first the parsed, ordered list of points, then the sentences that explain a choice of
 * "current" or "scheduled".
 */
#include "app/maintenance/data/maintenance_readers.h"
#include "app/maintenance/rules/maintenance_rule_complete_service.h"

#include <gtest/gtest.h>

namespace {

MaintenanceRecord withPoints(const char *points)
{
    // The pieces are joined as plain text, so points must itself be valid JSON, brackets included,
    // for the whole body to parse.
    const QByteArray body = QByteArray(R"({"version":1,"value":{"early_points":)") + points + "}}";
    MaintenanceRecord made;
    made.data = readMaintenanceResource(MaintenanceReply(body))[u"value"];
    return made;
}

} // namespace

TEST(CompleteServicePoints, ReadSortAndSkip)
{
    const QList<MaintenanceCompletePoint> points = maintenanceCompletePoints(withPoints(R"([
        {"interval_id":"b","kind":"hours","interval":500,"due":1500},
        {"interval_id":"  ","due":1},
        "junk",
        {"interval_id":"c","kind":"hours","interval":"250"},
        {"interval_id":7,"kind":"km","interval":250,"due":1250,"current":1250}])"));
    ASSERT_EQ(points.size(), 3);
    // The numeric id 7 becomes text, and the point due at 1250 comes before the one due at 1500.
    // The point with no due figure comes last, although its interval reads as 0.
    EXPECT_EQ(points[0].id, u"7");
    EXPECT_EQ(points[1].id, u"b");
    EXPECT_EQ(points[2].id, u"c");
    EXPECT_EQ(points[2].interval, 0) << "a text is no number";
    EXPECT_EQ(points[0].label(), u"250 km service");
    EXPECT_EQ(points[2].reading(points[2].due), u"\u2014");
}

TEST(CompleteServicePoints, ExamplesOfBothChoices)
{
    const QList<MaintenanceCompletePoint> points = maintenanceCompletePoints(withPoints(R"([
        {"interval_id":"a","kind":"hours","interval":250,"current":1250,"due":1400},
        {"interval_id":"b","kind":"hours","interval":250,"current":1250,"due":1400,
         "next_due_if_current":1480}])"));
    ASSERT_EQ(points.size(), 2);
    // Without a figure from the platform the next service is worked out: 1250 + 250 = 1500 from
    // the meter, or 1400 + 250 = 1650 from the schedule. Point b carries 1480, which replaces the
    // 1500.
    EXPECT_EQ(maintenanceCompleteExample(points[0], QStringLiteral("current")).join(QString()),
              u"Meter is at 1,250 h now. Next 250 h service will be due at 1,500 h.");
    EXPECT_EQ(maintenanceCompleteExample(points[0], QStringLiteral("scheduled")).join(QString()),
              u"Original schedule was 1,400 h. Next 250 h service will be due at 1,650 h.");
    EXPECT_EQ(maintenanceCompleteExample(points[1], QStringLiteral("current")).join(QString()),
              u"Meter is at 1,250 h now. Next 250 h service will be due at 1,480 h.");
    // The platform's figures without a scheduled one say nothing of the
    // next service.
    EXPECT_EQ(maintenanceCompleteExample(points[1], QStringLiteral("scheduled")).join(QString()),
              u"Original schedule was 1,400 h.");
    // The example comes in pieces, with the figure on its own at index 1.
    EXPECT_EQ(maintenanceCompleteExample(points[1], QStringLiteral("scheduled")).at(1), u"1,400 h");
}
