/*
 * Follows a rule's schedule from stored JSON to an editable draft and back to the JSON that is
 * saved. The draft holds one basis per kind, in the order hours, km, time, and matches the meter
 * bases to the meters of the chosen asset. Fields stay as typed text until the payload is built,
 * which throws on text it cannot turn into valid numbers. Two separate calculations then predict
 * the due text of an interval row and the points of a timeline, both taking the notice tolerance
 * off the due figure.
 */
#include "app/maintenance/data/maintenance_readers.h"
#include "app/maintenance/rules/maintenance_rule_schedule.h"
#include "tests/app/maintenance_rules/maintenance_rule_test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A fixed day keeps the calendar texts, such as "Passed", from changing with the date of the run.
const QDate kToday(2025, 1, 1);

MaintenanceRuleMeters metersOf(QString asset, bool kinds, QList<MaintenanceRuleMeter> meters)
{
    return {std::move(asset), kinds, std::move(meters)};
}

// The two readings are hours first, then km, and both are 0 unless a test needs them.
MaintenanceRuleMeter meter(QString id, double hours = 0, double km = 0)
{
    return {std::move(id), QStringLiteral("Meter ") + id, hours, km};
}

} // namespace

TEST(RuleScheduleDraft, ProblemNamesTheFirstScheduleFault)
{
    MaintenanceRuleScheduleDraft draft;
    EXPECT_EQ(draft.problem(), QStringLiteral("Choose at least one service type."));
    draft.setKind(QStringLiteral("hours"), true);
    MaintenanceRuleBasisDraft &hours = draft.bases().first();
    // The first two rows differ as text but are the same number, so they clash. The empty third
    // row is no fault here: once the second row becomes 500, problem() has nothing to report, and
    // blank fields are left to the field checks.
    hours.intervals = {{.value = QStringLiteral("250")}, {.value = QStringLiteral("250.0")}, {}};
    EXPECT_EQ(draft.problem(),
              QStringLiteral("Use a different interval value for each engine hours row."));
    hours.intervals[1].value = QStringLiteral("500");
    EXPECT_EQ(draft.problem(), std::nullopt);
}

TEST(RuleScheduleDraft, SetKindKeepsKindOrderAndPointsAtTheOnlyMeter)
{
    MaintenanceRuleScheduleDraft draft;
    // The spy counts signals, so it must be connected before the first change.
    QSignalSpy changed(&draft, &MaintenanceRuleScheduleDraft::changed);
    draft.meters = metersOf(QStringLiteral("5"), true, {meter(QStringLiteral("2"))});
    draft.setKind(QStringLiteral("time"), true);
    draft.setKind(QStringLiteral("km"), true);
    // Adding a kind twice creates no second basis, but it still emits changed, which makes three
    // signals for two bases.
    draft.setKind(QStringLiteral("km"), true);
    ASSERT_EQ(draft.bases().size(), 2);
    // Km was added after time and still comes first. Code holding an index into bases() has to
    // look it up again after setKind.
    EXPECT_EQ(draft.bases()[0].kind, u"km");
    EXPECT_EQ(draft.bases()[0].meterInput, QStringLiteral("2"));
    EXPECT_EQ(draft.bases()[1].meterInput, std::nullopt);
    EXPECT_EQ(changed.size(), 3);

    // With two meters there is no obvious choice, so a basis added from now on gets no meter input
    // and the user has to pick one.
    draft.meters->meters.append(meter(QStringLiteral("3")));
    draft.setKind(QStringLiteral("hours"), true);
    EXPECT_EQ(draft.bases()[0].kind, u"hours");
    EXPECT_EQ(draft.bases()[0].meterInput, std::nullopt);
    draft.setKind(QStringLiteral("km"), false);
    EXPECT_FALSE(draft.has(QStringLiteral("km")));
}

TEST(RuleScheduleDraft, UseMetersDropsOrRepointsMeterBases)
{
    // Input 4 is in none of the meter lists below, so each case has to decide what happens to it.
    // The time basis has no meter and must survive them all.
    const MaintenanceValue data = maintenanceValue(R"({"bases":[
        {"kind":"hours","meter_input":"4","intervals":[{"every":250}]},
        {"kind":"km","intervals":[{"every":5000}]},
        {"kind":"time","intervals":[{"time_quantity":6,"time_unit":"months"}]}]})");
    struct Case
    {
        const char *name;
        MaintenanceRuleMeters meters;
        QStringList kinds;
        std::optional<QString> hoursInput;
    };
    const QList<Case> cases {
        {"another asset without meter kinds loses both meter bases",
         metersOf(QStringLiteral("9"), false, {meter(QStringLiteral("1"))}),
         {QStringLiteral("time")},
         std::nullopt},
        {"its own asset keeps the bases saved with a meter input",
         metersOf(QStringLiteral("7"), false, {meter(QStringLiteral("1"))}),
         {QStringLiteral("hours"), QStringLiteral("km"), QStringLiteral("time")},
         QStringLiteral("4")},
        {"an unknown input moves to the only meter",
         metersOf(QStringLiteral("9"), true, {meter(QStringLiteral("2"))}),
         {QStringLiteral("hours"), QStringLiteral("km"), QStringLiteral("time")},
         QStringLiteral("2")},
        {"an unknown input is cleared among several meters",
         metersOf(QStringLiteral("9"), true,
                  {meter(QStringLiteral("2")), meter(QStringLiteral("3"))}),
         {QStringLiteral("hours"), QStringLiteral("km"), QStringLiteral("time")},
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MaintenanceRuleScheduleDraft draft;
        draft.load(data, false);
        // Must be set before useMeters, which compares it with the asset of the new meters. Only
        // the case for asset 7 matches, and there input 4 is kept although it is not listed.
        draft.savedAssetId = QStringLiteral("7");
        draft.useMeters(c.meters);
        QStringList kinds;
        for (const MaintenanceRuleBasisDraft &basis : draft.bases())
            kinds.append(basis.kind);
        EXPECT_EQ(kinds, c.kinds);
        // The first case drops the hours basis, so there is no input to compare and the list of
        // kinds is the whole check.
        if (MaintenanceRuleBasisDraft *hours = draft.basis(QStringLiteral("hours"))) {
            EXPECT_EQ(hours->meterInput, c.hoursInput);
        }
    }
}

TEST(RuleScheduleDraft, ReadingNeedsAKnownChosenMeter)
{
    MaintenanceRuleScheduleDraft draft;
    draft.useMeters(metersOf(QStringLiteral("1"), true, {meter(QStringLiteral("1"), 1000, 52000)}));
    draft.setKind(QStringLiteral("hours"), true);
    draft.setKind(QStringLiteral("km"), true);
    // Both bases use the same meter, and the kind selects which of its two readings is returned.
    EXPECT_EQ(draft.readingFor(draft.bases()[0]), 1000);
    EXPECT_EQ(draft.readingFor(draft.bases()[1]), 52000);
    // An input that matches no meter gives no reading at all, rather than 0, which would look like
    // a real figure.
    draft.bases()[0].meterInput = QStringLiteral("8");
    EXPECT_EQ(draft.readingFor(draft.bases()[0]), std::nullopt);
    // The same meters handed over with false take the km reading away too, so a listed meter is
    // not enough by itself.
    draft.useMeters(draft.meters, false);
    EXPECT_EQ(draft.readingFor(draft.bases()[1]), std::nullopt);
}

TEST(RuleScheduleDraft, LoadReadsEveryShapeAndPayloadWritesItBack)
{
    MaintenanceRuleScheduleDraft draft;
    QSignalSpy changed(&draft, &MaintenanceRuleScheduleDraft::changed);
    // The bases are out of order and mix older flat fields with interval lists, numbers with
    // texts, and valid entries with ones to skip: "junk", the kind "weeks" and the interval 7.
    draft.load(maintenanceValue(R"({"guide_ids":[12,"3"],
        "last_service":{"km":{"value":4000,"cleared":true}},
        "bases":[
          {"kind":"time","repeat":true,"catch_up":true,"interval":3,"time_unit":"fortnights",
           "tolerance":"2.0","tolerance_unit":"1","start_date":"2024-05-01"},
          "junk",{"kind":"weeks"},
          {"kind":"km","interval":500,"repeat":false,"baseline":1200.0,"tolerance":1.5},
          {"kind":"hours","meter_input":2,"baseline":12.5,"tolerance":2,
           "intervals":[{"every":"250","guide_ids":[100,12,3]},{"after":1000},7]}]})"),
               false);
    // A whole load emits one signal, not one for each basis it adds.
    EXPECT_EQ(changed.size(), 1);
    ASSERT_EQ(draft.bases().size(), 3);
    // Repeat belongs to the whole draft. The km basis says false and the time basis true, and the
    // draft ends up with true.
    EXPECT_TRUE(draft.repeat);
    EXPECT_TRUE(draft.catchUp);
    const MaintenanceRuleBasisDraft &hours = draft.bases()[0];
    EXPECT_EQ(hours.meterInput, QStringLiteral("2"));
    EXPECT_EQ(hours.baseline, u"12.5");
    ASSERT_EQ(hours.intervals.size(), 2);
    EXPECT_EQ(hours.intervals[0].mode, u"every");
    EXPECT_EQ(hours.intervals[1].mode, u"after");
    const MaintenanceRuleBasisDraft &km = draft.bases()[1];
    // A meter basis without an input is read as using input 1.
    EXPECT_EQ(km.meterInput, QStringLiteral("1"));
    EXPECT_EQ(km.baseline, u"1200");
    EXPECT_TRUE(km.lastService.has_value());
    ASSERT_EQ(km.intervals.size(), 1);
    // The flat km interval becomes a single row. Its own "repeat": false survives as the mode
    // "after", even though the draft as a whole repeats.
    EXPECT_EQ(km.intervals[0].mode, u"after");
    const MaintenanceRuleBasisDraft &time = draft.bases()[2];
    EXPECT_EQ(time.startDate, QDate(2024, 5, 1));
    EXPECT_EQ(time.tolerance, u"2");
    // An unknown unit such as "fortnights" falls back to days.
    EXPECT_EQ(time.intervals[0].timeUnit, u"days");

    draft.bases()[0].intervals[0].newGuides = {QStringLiteral("Brakes")};
    // The comparison is byte for byte, so key order matters too. The top-level interval repeats
    // the first row's value, 250 for hours. Guides stored at the top level, 12 and 3, move into
    // the km and time rows built from flat fields, while the hours row listed without guides stays
    // empty. The shared repeat is written to each basis, and new_guides appears just where there
    // are some.
    EXPECT_EQ(draft.payload().toJson(),
              QByteArray(R"([{"kind":"hours","interval":250,"tolerance":2,"repeat":true,)"
                         R"("catch_up":true,"meter_input":"2","baseline":12.5,"intervals":[)"
                         R"({"every":250,"guide_ids":["100","12","3"],"new_guides":["Brakes"]},)"
                         R"({"after":1000,"guide_ids":[]}]},)"
                         R"({"kind":"km","interval":500,"tolerance":1.5,"repeat":true,)"
                         R"("catch_up":true,"meter_input":"1","baseline":1200,"intervals":[)"
                         R"({"after":500,"guide_ids":["12","3"]}]},)"
                         R"({"kind":"time","interval":3,"tolerance":2,"repeat":true,)"
                         R"("catch_up":true,"tolerance_unit":"1","time_unit":"days",)"
                         R"("start_date":"2024-05-01","intervals":[)"
                         R"({"time_quantity":3,"time_unit":"days","guide_ids":["12","3"]}]}])"));

    // A second load replaces the earlier bases. This time the last service is not taken over, and
    // a basis stored without an interval still gets a row to edit.
    draft.load(maintenanceValue(R"({"last_service":{"km":{"value":1}},"bases":[{"kind":"km"}]})"),
               true);
    EXPECT_FALSE(draft.bases()[0].lastService.has_value());
    EXPECT_FALSE(draft.bases()[0].intervals.isEmpty());
}

TEST(RuleScheduleDraft, NoKnownBasesKeepsTheDefaults)
{
    MaintenanceRuleScheduleDraft draft;
    // The skipped basis says "repeat": false, and that must not leak into the draft, which keeps
    // its default of true.
    draft.load(maintenanceValue(R"({"bases":[{"kind":"weekly","repeat":false}]})"), false);
    EXPECT_TRUE(draft.bases().isEmpty());
    EXPECT_TRUE(draft.repeat);
    EXPECT_FALSE(draft.catchUp);
    EXPECT_EQ(draft.payload().toJson(), QByteArray("[]"));
}

TEST(RuleScheduleDraft, PayloadRefusesWhatTheFieldChecksRefuse)
{
    MaintenanceRuleScheduleDraft draft;
    draft.setKind(QStringLiteral("hours"), true);
    MaintenanceRuleBasisDraft &hours = draft.bases().first();
    // A valid tolerance leaves the interval as the one thing the payload can object to.
    hours.tolerance = QStringLiteral("0");
    hours.intervals[0].value = QStringLiteral("abc");
    EXPECT_THROW(draft.payload(), MaintenanceRuleFormatError);
    hours.intervals[0].value = QStringLiteral("1.5");
    EXPECT_THROW(draft.payload(), MaintenanceRuleFormatError);
    // Spaces and leading zeros are accepted, so " 007 " is saved as 7. It is written under "after"
    // because that is the mode of a new row. A blank baseline becomes null rather than 0.
    hours.intervals[0].value = QStringLiteral(" 007 ");
    hours.baseline = QStringLiteral("  ");
    const MaintenanceValue basis = draft.payload().items().at(0);
    EXPECT_EQ(basis[u"intervals"].items().at(0)[u"after"], MaintenanceValue(7));
    EXPECT_TRUE(basis[u"baseline"].isNull());
    // A basis without rows cannot come from a typing mistake, so it ends in a logic error instead
    // of passing as an empty list.
    hours.intervals.clear();
    EXPECT_THROW(draft.payload(), std::logic_error);
}

TEST(RuleScheduleDraft, StartDaySentBackUnchangedOrAsUtcOfLocalMidnight)
{
    MaintenanceRuleScheduleDraft draft;
    draft.load(
        maintenanceValue(R"({"bases":[{"kind":"time","start_date":"2024-03-01T09:30:00+11:00",
                                  "intervals":[{"time_quantity":1}]}]})"),
        false);
    MaintenanceRuleBasisDraft &time = draft.bases().first();
    // While the day is unchanged the stored text goes back exactly, with its time and offset, so
    // saving an untouched rule does not shift its start.
    EXPECT_EQ(time.startToSave(), QStringLiteral("2024-03-01T09:30:00+11:00"));
    time.startDate = QDate(2024, 5, 1);
    // Local midnight on 1 May is 14:00 UTC the day before at an offset of +10 hours. The expected
    // text therefore needs the tests to run in a time zone with that offset on this date.
    EXPECT_EQ(time.startToSave(), QStringLiteral("2024-04-30T14:00:00.000Z"));
    time.startDate.reset();
    EXPECT_EQ(time.startToSave(), std::nullopt);
}

TEST(RuleScheduleDue, TextsOfIntervalRows)
{
    // The next service counts from cleared_value, not from value: 1200 + 250 - 20 = 1430, where
    // 1180 would give 1410. A reading of 1440 lies between that notice and the due figure of 1450,
    // so it is due now. The record is ignored for an interval of 300, longer than its 250, and the
    // count from zero gives 1500 - 20 = 1480.
    const MaintenanceValue serviced
        = maintenanceValue(R"({"cleared":true,"cleared_value":1200,"value":1180,"interval":250})");
    struct Case
    {
        const char *name;
        MaintenanceRuleDueInput input;
        QString text;
    };
    // Months count as 30 days each: 1 March plus 180 days is 28 August, and two weeks of notice
    // lead to 14 August. Adding calendar months would give 18 August instead.
    const QDate march(2025, 3, 1);
    // "Every" looks for the next multiple beyond the reading: from 1000 with a tolerance of 10 it
    // is 1250 - 10 = 1240, and from a baseline of 900 it is 900 + 250 = 1150. A row without a mode
    // happens once, "after" its value: 5000 - 10 = 4990 is due now at exactly 4990 and has passed
    // at 4995. The last case would need about 1e15 steps if multiples were counted up one by one,
    // so the next one has to be calculated.
    const QList<Case> cases {
        {"calendar across the end of daylight saving",
         {.kind = QStringLiteral("time"),
          .interval = 6,
          .startDate = march,
          .timeUnit = QStringLiteral("months"),
          .tolerance = 2,
          .toleranceUnit = QStringLiteral("1")},
         QStringLiteral("14 Aug 2025")},
        {"calendar without a start",
         {.kind = QStringLiteral("time"), .interval = 6},
         QStringLiteral("\u2014")},
        {"calendar of 0",
         {.kind = QStringLiteral("time"), .interval = 0, .startDate = march},
         QStringLiteral("\u2014")},
        {"calendar before today",
         {.kind = QStringLiteral("time"), .interval = 1, .startDate = QDate(2024, 1, 1)},
         QStringLiteral("Passed")},
        {"hours without a reading",
         {.kind = QStringLiteral("hours"), .interval = 250, .mode = QStringLiteral("every")},
         QStringLiteral("\u2014")},
        {"every from zero",
         {.kind = QStringLiteral("hours"),
          .interval = 250,
          .reading = 1000,
          .mode = QStringLiteral("every"),
          .tolerance = 10},
         QStringLiteral("Due at 1,240 hrs")},
        {"every from a baseline",
         {.kind = QStringLiteral("hours"),
          .interval = 250,
          .reading = 1000,
          .baseline = 900,
          .mode = QStringLiteral("every")},
         QStringLiteral("Due at 1,150 hrs")},
        {"every after a recorded service",
         {.kind = QStringLiteral("hours"),
          .lastService = serviced,
          .interval = 250,
          .reading = 1300,
          .mode = QStringLiteral("every"),
          .tolerance = 20},
         QStringLiteral("Notified at 1,200 hrs \u00b7 Due at 1,430 hrs")},
        {"every inside the window after a service",
         {.kind = QStringLiteral("hours"),
          .lastService = serviced,
          .interval = 250,
          .reading = 1440,
          .mode = QStringLiteral("every"),
          .tolerance = 20},
         QStringLiteral("Notified at 1,200 hrs \u00b7 Due now")},
        {"a longer interval than the service's counts from zero",
         {.kind = QStringLiteral("hours"),
          .lastService = serviced,
          .interval = 300,
          .reading = 1300,
          .mode = QStringLiteral("every"),
          .tolerance = 20},
         QStringLiteral("Due at 1,480 hrs")},
        {"after, ahead",
         {.kind = QStringLiteral("km"), .interval = 5000, .reading = 4000, .tolerance = 10},
         QStringLiteral("Due at 4,990 kms")},
        {"after, exactly at the notice",
         {.kind = QStringLiteral("km"), .interval = 5000, .reading = 4990, .tolerance = 10},
         QStringLiteral("Due now")},
        {"after, beyond the notice",
         {.kind = QStringLiteral("km"), .interval = 5000, .reading = 4995, .tolerance = 10},
         QStringLiteral("Passed")},
        {"a tiny step at a huge reading",
         {.kind = QStringLiteral("hours"),
          .interval = 0.001,
          .reading = 1e12,
          .mode = QStringLiteral("every")},
         QStringLiteral("Due at 1,000,000,000,000 hrs")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(maintenanceRuleDueAt(c.input, kToday), c.text);
    }
}

TEST(RuleScheduleTimeline, MergesIntervalsAndStopsAtEightPoints)
{
    MaintenanceRuleBasisDraft hours(QStringLiteral("hours"));
    hours.tolerance = QStringLiteral("10");
    // Both intervals meet at each multiple of 500. Guide "x" has no entry in the list of guides
    // below, so it has no name to show.
    hours.intervals = {
        {.mode = QStringLiteral("every"), .value = QStringLiteral("250"), .guideIds = {"a"}},
        {.mode = QStringLiteral("every"),
         .value = QStringLiteral("500"),
         .guideIds = {"b", "x"},
         .newGuides = {QStringLiteral("New")}},
    };
    const QList<MaintenanceChoice> guides {{QStringLiteral("b"), QStringLiteral("B")},
                                           {QStringLiteral("a"), QStringLiteral("A")}};
    const QList<MaintenanceRuleTimelinePoint> points
        = maintenanceRuleTimelinePreview(hours, guides, true, 1000);
    ASSERT_EQ(points.size(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // The first point is 1250 - 10 = 1240 and the next 1500 - 10 = 1490, then on in steps of
        // 250.
        EXPECT_EQ(points[i].reading, 1240 + 250 * i);
        EXPECT_EQ(points[i].status, i == 0 ? u"active" : u"future");
        // Where both intervals fall on one reading a single point remains, and the longer one
        // wins: 1490 shows 500 with "B" and "New", and guide "A" of the 250 row is left out.
        EXPECT_EQ(points[i].interval, i % 2 ? 500 : 250);
        EXPECT_EQ(points[i].guides, i % 2 ? QStringList({"B", "New"}) : QStringList({"A"}));
    }
    // Without repeating, each interval gives one point, 1240 and 1490.
    const auto once = maintenanceRuleTimelinePreview(hours, guides, false, 1000);
    ASSERT_EQ(once.size(), 2);
    EXPECT_EQ(once[1].reading, 1490);

    // Both rows use the mode "after". The 500 already lies behind the reading of 1000, and 0 is no
    // usable interval, so nothing is left to draw.
    hours.intervals = {{.value = QStringLiteral("500")}, {.value = QStringLiteral("0")}};
    EXPECT_TRUE(maintenanceRuleTimelinePreview(hours, guides, true, 1000).isEmpty());
    hours.intervals = {{.mode = QStringLiteral("every"), .value = QStringLiteral("0.001")}};
    // Steps this small come close to the precision of a double at 1e12, so the test fixes just the
    // upper limit of points and not their number.
    EXPECT_LE(maintenanceRuleTimelinePreview(hours, guides, true, 1e12).size(), 8);
}
