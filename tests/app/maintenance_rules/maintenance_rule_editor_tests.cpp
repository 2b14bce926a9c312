/*
 * Checks the rule editor without opening its window: a bootstrap and a stored record go into the
 * editor state, which is then edited, validated and turned back into save data. The mode decides
 * much of the outcome, since an edit keeps stored settings where a copy takes fresh defaults. The
 * schedule draft inside the state has its own field checks, and their problems are keyed by the
 * name of the field they belong to. The remaining tests cover the short texts built from drafts
 * and guides, and the title label of the details view.
 */
#include "app/maintenance/data/maintenance_readers.h"
#include "app/maintenance/rules/maintenance_rule_details.h"
#include "app/maintenance/rules/maintenance_rule_editor_state.h"
#include "app/maintenance/rules/maintenance_rule_guide_picker.h"
#include "app/maintenance/rules/maintenance_rule_schedule_step.h"
#include "tests/app/maintenance_rules/maintenance_rule_test_support.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

// The default turns rule_types on. Passing {} gives an empty feature list rather than this
// default, which is how a test switches the feature off.
MaintenanceBootstrap editorBootstrap(QStringList features = {QStringLiteral("rule_types")})
{
    MaintenanceBootstrap made;
    made.selectedClientId = QStringLiteral("201");
    made.assets = {{QStringLiteral("7"), QStringLiteral("TRK-007")}};
    made.recipients = {{QStringLiteral("501"), QStringLiteral("Sam Ortega (sam@example.com)")}};
    made.features = std::move(features);
    return made;
}

MaintenanceRecord oilChangeRule(const char *data)
{
    MaintenanceRecord made;
    made.id = QStringLiteral("4001");
    made.section = MaintenanceSection::rules;
    made.title = QStringLiteral("Oil change");
    made.assetId = QStringLiteral("7");
    made.revision = QStringLiteral("r3");
    made.data = maintenanceValue(data);
    return made;
}

// The values differ from what a new rule would get, so a lost setting shows up. Recipient 999 is
// missing from the bootstrap on purpose of the copy checks, and type "7" is one the editor does
// not keep.
constexpr const char *kRule = R"({"description":"Oil","active":false,"type":"7",
    "notify_user_ids":[501,999],"create_work_order":false,"overlap_mode":"prefer_larger",
    "bases":[{"kind":"hours","meter_input":"1","tolerance":10,"intervals":[{"every":250}]}]})";

} // namespace

TEST(RuleEditorState, SetsUpFromTheRecordByMode)
{
    MaintenanceRuleEditorState editing(
        {.bootstrap = editorBootstrap(), .record = oilChangeRule(kRule)});
    EXPECT_EQ(editing.title(), u"Edit maintenance rule");
    EXPECT_EQ(editing.name, u"Oil change");
    EXPECT_FALSE(editing.active);
    // The stored type "7" falls back to "0", and this correction during setup does not make the
    // state dirty.
    EXPECT_EQ(editing.type, u"0");
    EXPECT_EQ(editing.recipients, QStringList({"501", "999"}));
    EXPECT_TRUE(editing.assetLocked());
    EXPECT_FALSE(editing.dirty());

    MaintenanceRuleEditorState copying({.bootstrap = editorBootstrap(),
                                        .record = oilChangeRule(kRule),
                                        .copyRule = true,
                                        .pickAsset = true});
    EXPECT_EQ(copying.title(), u"Copy maintenance rule");
    EXPECT_EQ(copying.name, u"Oil change (Copy)");
    // An edit keeps recipient 999 although the bootstrap does not list it, while a copy drops it
    // and keeps the listed 501.
    EXPECT_EQ(copying.recipients, QStringList({"501"}));
    EXPECT_EQ(copying.assetId, std::nullopt);
    EXPECT_FALSE(copying.assetLocked());
    // The copy starts with no asset chosen, yet the schedule still remembers that its meter inputs
    // were saved for asset 7. Those inputs are numbered per asset, so the draft needs to know
    // where they came from.
    EXPECT_EQ(copying.schedule()->savedAssetId, QStringLiteral("7"));
}

TEST(RuleEditorState, SaveDataKeepsWhatTheEditorNeverChanges)
{
    MaintenanceRuleEditorState editing(
        {.bootstrap = editorBootstrap(), .record = oilChangeRule(kRule)});
    const MaintenanceValue edited = editing.saveData(false);
    // These two have to come from the stored record: a copy of the same rule gets true and "merge"
    // instead, so falling back to defaults would silently change an edited rule.
    EXPECT_FALSE(edited[u"create_work_order"].isTrue());
    EXPECT_EQ(edited[u"overlap_mode"].toText(), u"prefer_larger");
    EXPECT_EQ(edited[u"type"].toText(), u"0");
    EXPECT_TRUE(edited[u"guide_ids"].items().empty());

    MaintenanceRuleEditorState copying(
        {.bootstrap = editorBootstrap({}), .record = oilChangeRule(kRule), .copyRule = true});
    const MaintenanceValue copied = copying.saveData(true);
    EXPECT_TRUE(copied[u"create_work_order"].isTrue());
    EXPECT_TRUE(copied[u"notify_email"].isTrue());
    EXPECT_EQ(copied[u"overlap_mode"].toText(), u"merge");
    // The argument of saveData ends up as the draft flag.
    EXPECT_TRUE(copied[u"draft"].isTrue());
    EXPECT_FALSE(copied.contains(u"type")) << "only with rule_types";
}

TEST(RuleEditorState, ValidationMovesToTheFirstFailingStep)
{
    MaintenanceRuleEditorState fresh({.bootstrap = editorBootstrap()});
    // With no asset chosen, next() stays on step 0 and makes the problems visible through
    // shownProblems().
    fresh.next();
    EXPECT_EQ(fresh.step(), 0);
    EXPECT_EQ(fresh.shownProblems().value(QStringLiteral("maintenance-rule-asset")),
              u"Choose an asset.");
    // One character over the limit of 100. The blank name further down shows that spaces alone do
    // not count as a name.
    fresh.name = QString(101, u'x');
    EXPECT_EQ(fresh.problems(0).value(QStringLiteral("maintenance-rule-name")),
              u"Use 100 characters or fewer.");
    fresh.name = QStringLiteral("   ");
    EXPECT_EQ(fresh.problems(0).value(QStringLiteral("maintenance-rule-name")),
              u"Enter a rule name.");

    MaintenanceRuleEditorState editing(
        {.bootstrap = editorBootstrap(), .record = oilChangeRule(kRule)});
    // 250.0 equals the stored 250 as a number but is not written as a whole number, so the new row
    // fails its own field check. Row numbers in the problem keys start at 0, which makes this one
    // interval-1.
    editing.schedule()->bases()[0].intervals.append(
        {.mode = QStringLiteral("every"), .value = QStringLiteral("250.0")});
    // Asking for validation up to step 2 moves the editor back to step 1, where the first failing
    // field is. A caller cannot assume that the step is unchanged after a false result.
    EXPECT_FALSE(editing.validate(2));
    EXPECT_EQ(editing.step(), 1);
    EXPECT_TRUE(editing.showScheduleProblem());
    EXPECT_EQ(editing.shownProblems().value(QStringLiteral("maintenance-rule-hours-interval-1")),
              u"Enter a whole number.");
}

TEST(RuleEditorState, ScheduleFieldChecks)
{
    MaintenanceRuleScheduleDraft draft;
    // The one meter reads 100 hours and 0 km. It has to be known before the hours basis is added,
    // because setKind then points the new basis at it.
    draft.useMeters(
        MaintenanceRuleMeters {QStringLiteral("7"), true, {{QStringLiteral("1"), {}, 100, 0}}});
    draft.setKind(QStringLiteral("hours"), true);
    draft.setKind(QStringLiteral("time"), true);
    // The reference is taken after both setKind calls, since adding a basis can move the list's
    // storage and leave an earlier reference dangling. Hours sorts before time, so it is at index
    // 0.
    MaintenanceRuleBasisDraft &hours = draft.bases()[0];
    // The baseline of 150 lies above the meter's 100, and the tolerance is one over its limit of
    // 2,000,000. An interval of 0 gets the same message as text that is no whole number.
    hours.baseline = QStringLiteral("150");
    hours.tolerance = QStringLiteral("2000001");
    hours.intervals[0].value = QStringLiteral("0");
    const QHash<QString, QString> problems = maintenanceRuleScheduleProblems(draft);
    EXPECT_EQ(problems.value(QStringLiteral("maintenance-rule-hours-starting")),
              u"Cannot exceed the current reading.");
    EXPECT_EQ(problems.value(QStringLiteral("maintenance-rule-hours-tolerance")),
              u"Use 2,000,000 or less.");
    EXPECT_EQ(problems.value(QStringLiteral("maintenance-rule-hours-interval-0")),
              u"Enter a whole number.");
    EXPECT_EQ(problems.value(QStringLiteral("maintenance-rule-time-start")),
              u"Choose a start date.");
    EXPECT_EQ(problems.value(QStringLiteral("maintenance-rule-time-tolerance")),
              u"Enter a warning tolerance.");
    // The single meter was chosen by setKind, so there is no missing meter to report.
    EXPECT_FALSE(problems.contains(QStringLiteral("maintenance-rule-hours-meter")));
}

TEST(RuleEditorState, ChoosingAnotherAssetClearsMeterStartsOnly)
{
    MaintenanceRuleEditorState editing(
        {.bootstrap = editorBootstrap(), .record = oilChangeRule(R"({"asset_locked":false,"bases":[
                                            {"kind":"hours","baseline":50,"intervals":[{"every":250}]},
                                            {"kind":"time","tolerance":1,"intervals":[{"time_quantity":1}]}]})")});
    EXPECT_FALSE(editing.assetLocked());
    // Choosing the asset the rule already has changes nothing, so the baseline of 50 survives.
    editing.chooseAsset(QStringLiteral("7"));
    EXPECT_EQ(editing.schedule()->bases()[0].baseline, u"50");
    // A baseline is a reading on one asset's meter and means nothing on another, so it is cleared.
    // The time basis does not depend on a meter and keeps its tolerance.
    editing.chooseAsset(QStringLiteral("8"));
    EXPECT_TRUE(editing.schedule()->bases()[0].baseline.isEmpty());
    EXPECT_EQ(editing.schedule()->bases()[1].tolerance, u"1");
    EXPECT_TRUE(editing.dirty());
}

TEST(RuleEditorTexts, SummaryQuestionsGuidesAndPeople)
{
    MaintenanceRuleBasisDraft time(QStringLiteral("time"));
    // The tolerance unit is a code, and "1" reads as weeks here, whereas the interval's unit is a
    // plain word.
    time.intervals[0] = {.timeUnit = QStringLiteral("months"), .value = QStringLiteral("6")};
    time.tolerance = QStringLiteral("2");
    time.toleranceUnit = QStringLiteral("1");
    EXPECT_EQ(maintenanceRuleBasisSummary(time), u"Every 6 months \u00b7 notify 2 weeks before");
    MaintenanceRuleBasisDraft hours(QStringLiteral("hours"));
    EXPECT_EQ(maintenanceRuleBasisSummary(hours), u"Set the interval below");
    // The second row is left empty but still counts as "1 more" in the summary.
    hours.intervals = {{.mode = QStringLiteral("every"),
                        .value = QStringLiteral("250"),
                        .guideIds = {"1", "9"},
                        .newGuides = {QStringLiteral("Oil")}},
                       {}};
    hours.tolerance = QStringLiteral("10");
    EXPECT_EQ(maintenanceRuleBasisSummary(hours),
              u"Every 250 hrs + 1 more \u00b7 notify 10 hrs before");
    // Guide 1 brings 3 questions. Guide 9 has no count and adds nothing, and the new guide is
    // counted apart because it has no questions yet.
    EXPECT_EQ(maintenanceRuleQuestionsChip({{QStringLiteral("1"), 3}}, hours, 0),
              u"3 questions + 1 new guide");

    // A name is trimmed and compared without regard to case, against both the existing guides and
    // the new ones already added. A duplicate, an overlong name or a false second argument gives
    // no name at all.
    const QList<MaintenanceChoice> guides {{QStringLiteral("1"), QStringLiteral("Engine Service")}};
    EXPECT_EQ(maintenanceNewGuideName(QStringLiteral("engine service "), true, guides, {}),
              std::nullopt);
    EXPECT_EQ(maintenanceNewGuideName(QStringLiteral("brake CHECK"), true, guides,
                                      {QStringLiteral("Brake check")}),
              std::nullopt);
    EXPECT_EQ(maintenanceNewGuideName(QString(101, u'a'), true, guides, {}), std::nullopt);
    EXPECT_EQ(maintenanceNewGuideName(QStringLiteral(" Brakes "), false, guides, {}), std::nullopt);
    EXPECT_EQ(maintenanceNewGuideName(QStringLiteral(" Brakes "), true, guides, {}),
              QStringLiteral("Brakes"));
    EXPECT_EQ(maintenanceGuideQuestions({{QStringLiteral("1"), 0}}, QStringLiteral("1")),
              u"No questions yet");
    EXPECT_EQ(maintenanceGuideQuestions({{QStringLiteral("1"), 1}}, QStringLiteral("1")),
              u"1 question");

    // The part in brackets is cut off before the initials are taken, so "north depot" adds no
    // letters.
    EXPECT_EQ(maintenanceRecipientName(QStringLiteral("Workshop lead (north depot)")),
              u"Workshop lead");
    EXPECT_EQ(maintenanceRecipientInitials(QStringLiteral("Workshop lead (north depot)")), u"WL");
    EXPECT_EQ(maintenanceRecipientInitials(QStringLiteral("  ")), u"?");
    EXPECT_EQ(maintenanceRuleMeterLabel(QStringLiteral("5")), u"Engine");
    EXPECT_EQ(maintenanceRuleMeterLabel(QStringLiteral("12")), u"Not available");
}

TEST(RuleDetails, ShowsAPlatformTitleAsTextNotMarkup)
{
    MaintenanceRecord marked = oilChangeRule(kRule);
    // A QLabel left at its default format would detect these tags and render them, so the label
    // must be set to plain text explicitly.
    marked.title = QStringLiteral("<b>Oil</b> & <img src=\"x\"> filter");
    MaintenanceRuleDetails details(marked, editorBootstrap(), {});
    const QList<QLabel *> labels = details.findChildren<QLabel *>();
    const auto title = std::find_if(labels.begin(), labels.end(),
                                    [&](QLabel *label) { return label->text() == marked.title; });
    // Stops the test before the iterator is dereferenced, in case no label carries the exact
    // title.
    ASSERT_NE(title, labels.end());
    EXPECT_EQ((*title)->textFormat(), Qt::PlainText);
}
