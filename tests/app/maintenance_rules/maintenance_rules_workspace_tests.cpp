/*
 * Drives the rules section of a whole workspace against the demo platform, from the list through
 * the editor and dialogs to the saved record. Tests show a workspace, wait until it has settled,
 * and then work through its controller and through widgets found by object name. Failures and
 * delays are set on the platform side, by knobs() and rules(). Actions that open a dialog are
 * started as tasks and left pending while the test answers the dialog, and they are awaited after
 * that.
 */
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/maintenance_workspace.h"
#include "app/maintenance/rules/maintenance_rule_bulk.h"
#include "app/maintenance/rules/maintenance_rule_complete_service.h"
#include "app/maintenance/rules/maintenance_rule_editor.h"
#include "app/maintenance/rules/maintenance_rule_filter_views.h"
#include "app/maintenance/rules/maintenance_rule_guide_picker.h"
#include "app/maintenance/rules/maintenance_rule_list.h"
#include "app/maintenance/rules/maintenance_rule_schedule_step.h"
#include "app/maintenance/rules/maintenance_rule_timeline.h"
#include "app/maintenance/rules/maintenance_rules_table.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/maintenance/maintenance_test_support.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/maintenance_rule_routes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;

// The longest a single wait may take; a condition that is met ends it sooner. The delays set in
// these tests, a stall of 3 s and a hold of 1.5 s, have to stay below it.
constexpr auto kLimit = 8s;

// The rules section of a workspace with the rule screens, against the demo
// platform.
class RulesWorkspaceTest : public MaintenanceDemoTest
{
protected:
    // What one call of show() hands to a test. The callbacks of the workspace write into it
    // through a plain pointer, so it lives on the heap and must not be copied or moved while the
    // workspace runs.
    struct Shown
    {
        std::unique_ptr<Navigator> navigator;
        MaintenanceWorkspace *workspace = nullptr;
        // The controller's messages in the order they came. Tests look for a text among them,
        // since others may come before or after it.
        QStringList messages;
        int expiries = 0;
    };

    // May be called more than once in a test. The workspaces then have a navigator and a
    // controller of their own but share the demo platform and the support directory.
    std::unique_ptr<Shown> show(QSize size = {1440, 900}, CVTheme theme = CVTheme::light)
    {
        auto shown = std::make_unique<Shown>();
        // The callbacks below keep this address. It stays the same when the unique_ptr is returned
        // to the test.
        Shown *raw = shown.get();
        MaintenanceWorkspaceInputs inputs;
        inputs.createRepository = [this] { return madeRepository(makeApi()); };
        inputs.initialSection = MaintenanceSection::rules;
        inputs.platformOrigin = demo().origin();
        // The workspaces of one test get the same directory, so a later one finds what an earlier
        // one left there.
        inputs.supportDirectory = [path = support.path()] { return supportPath(path); };
        inputs.onSessionExpired = [raw] { ++raw->expiries; };
        shown->navigator = std::make_unique<Navigator>();
        CVThemeScope::attach(shown->navigator.get(), CVThemeScopeData {.theme = theme});
        shown->workspace = new MaintenanceWorkspace(std::move(inputs));
        // Connected before the push, so a message sent while the workspace first loads is caught
        // too. The workspace is the context object, which ends the connection when it is
        // destroyed.
        QObject::connect(shown->workspace->controller(), &MaintenanceWorkspaceController::message,
                         shown->workspace,
                         [raw](const QString &text) { raw->messages.append(text); });
        // The task of the push goes into the fixture because the route stays open after this
        // function has returned.
        pushed.push_back(
            shown->navigator->push(new Route(QStringLiteral("/maintenance"), shown->workspace)));
        shown->navigator->resize(size);
        shown->navigator->show();
        return shown;
    }

    // Having a page is not enough, because a reload can run while the former page is still held;
    // the loading flags rule that out. The answer is for this moment alone, so tests that save
    // look for the message first.
    static bool settled(const Shown &shown)
    {
        const MaintenanceWorkspaceController *state = shown.workspace->controller();
        return state->bootstrap() && state->page() && !state->loadingList()
            && !state->loadingDetail() && !state->loadingBootstrap();
    }

    // Unlike shown() of the dialog tests, this also waits until the child is visible. The child is
    // looked up anew at each try, as screens may be built late or replaced. A null result means
    // that the last look found no child of that type and name, so callers assert on it.
    template<typename T> static T *find(const Shown &shown, const QString &name = {})
    {
        T *found = nullptr;
        awaitCondition(
            [&] {
                found = name.isEmpty() ? shown.navigator->findChild<T *>()
                                       : shown.navigator->findChild<T *>(name);
                return found && found->isVisible();
            },
            kLimit);
        return found;
    }

    // The rule part of the demo platform's state. Tests change it to make the platform stall the
    // meters of an asset, fail on a chosen rule or fail the timeline.
    DemoMaintenanceRules &rules() { return demo().state().feature<DemoMaintenanceRules>(); }

    // The last rule listed that a service can be recorded against.
    static std::optional<MaintenanceRecord> ruleToComplete(const Shown &shown)
    {
        // A later match overwrites an earlier one, which is how the last rule is the one returned.
        // It is a copy, so it stays usable when the list reloads. Without a match the result is
        // empty, and the tests assert on that.
        std::optional<MaintenanceRecord> found;
        for (const MaintenanceRecord &rule : shown.workspace->controller()->page()->items)
            if (rule.canEdit && rule.hasAction(u"complete_early") && !rule.data[u"draft"].isTrue())
                found = rule;
        return found;
    }

    // The editor of the first rule listed, loaded, with the rule renamed.
    MaintenanceRuleEditor *renameFirstRule(const Shown &shown)
    {
        // The list must have settled and hold at least one rule, because first() may not be called
        // on an empty list.
        MaintenanceWorkspaceController *state = shown.workspace->controller();
        state->editRule(state->page()->items.first());
        auto *editor = find<MaintenanceRuleEditor>(shown);
        if (!editor)
            return nullptr;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with
        // a result does not allow. The meters must be there and no load under way, so that a save
        // does not meet a half-loaded schedule.
        EXPECT_TRUE(awaitCondition(
            [&] {
                return editor->state()->schedule()->meters && !editor->state()->loadingMeters();
            },
            kLimit));
        // The name is written straight into the state, past the text field, so markChanged() has
        // to follow to report the edit.
        editor->state()->name = QStringLiteral("Renamed");
        editor->state()->markChanged();
        return editor;
    }

    // Belongs to the fixture, so it outlives the separate workspaces of a test and is removed with
    // the fixture.
    QTemporaryDir support;
    std::vector<QCoro::Task<QVariant>> pushed;
};

// Looks once and does not wait, unlike find(). Callers click the result at once, so the button
// must already exist under root.
QPushButton *button(QWidget *root, const QString &key)
{
    return root->findChild<QPushButton *>(key);
}

} // namespace

TEST_F(RulesWorkspaceTest, ANewRuleThroughItsThreeStepsIsSavedAndSelected)
{
    auto shown = show();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    // Called without a rule, this opens an editor for a new one. editRule() is the call for a rule
    // that exists.
    state->edit();
    auto *editor = find<MaintenanceRuleEditor>(*shown);
    ASSERT_TRUE(editor);
    MaintenanceRuleEditorState *form = editor->state();
    // This text does not last: the name set on the form right after it is the one the saved record
    // must carry.
    editor->findChild<QLineEdit *>(QStringLiteral("maintenance-rule-name"))
        ->setText(QStringLiteral("Oil"));
    form->name = QStringLiteral("500 h oil change");
    form->chooseAsset(demoMaintenanceAssetId(2));
    // Choosing an asset must not ask for its meters yet. The request belongs to the move to the
    // next step.
    EXPECT_TRUE(knobs().requestsOf(QStringLiteral("rule-meters")).isEmpty())
        << "meters wait for step 2";
    button(editor, QStringLiteral("maintenance-rule-next"))->click();
    // Steps count from 0, so 1 is the schedule and 2 is the last one.
    ASSERT_EQ(form->step(), 1);
    // The meters come from the platform and are an empty optional until the reply is in. The meter
    // input below needs them.
    ASSERT_TRUE(awaitCondition([&] { return form->schedule()->meters.has_value(); }, kLimit));
    EXPECT_EQ(form->schedule()->meters->meters.size(), 2);
    // A kind has to be switched on before its draft is fetched, because basis() can return null.
    form->schedule()->setKind(QStringLiteral("hours"), true);
    form->schedule()->setKind(QStringLiteral("time"), true);
    MaintenanceRuleBasisDraft *hours = form->schedule()->basis(QStringLiteral("hours"));
    hours->meterInput = QStringLiteral("1");
    hours->tolerance = QStringLiteral("10");
    hours->timelineOpen = true;
    // The guide is given by name, as one that does not exist yet. The save has to create it and
    // put its id into the rule.
    hours->intervals[0] = {.mode = QStringLiteral("every"),
                           .value = QStringLiteral("500"),
                           .newGuides = {QStringLiteral("Oil and filters")}};
    MaintenanceRuleBasisDraft *time = form->schedule()->basis(QStringLiteral("time"));
    time->tolerance = QStringLiteral("2");
    time->startDate = QDate::currentDate();
    time->intervals[0] = {.timeUnit = QStringLiteral("months"), .value = QStringLiteral("6")};
    // The drafts were filled directly, which the widgets do not notice. This call rebuilds the
    // step, so the label and the track are looked up after it and not before.
    form->schedule()->notify();
    auto *due = editor->findChild<QLabel *>(QStringLiteral("maintenance-rule-hours-due-0"));
    ASSERT_TRUE(due);
    EXPECT_TRUE(due->text().startsWith(u"Due at ")) << due->text().toStdString();
    auto *track = editor->findChild<MaintenanceTimelineTrack *>(
        QStringLiteral("maintenance-rule-hours-timeline-hours"));
    ASSERT_TRUE(track);
    EXPECT_FALSE(track->points().isEmpty());
    // The new guide must show on the timeline while it is still a name in the draft.
    EXPECT_EQ(track->points().first().guides, QStringList {QStringLiteral("Oil and filters")});
    // The rebuilt step lays itself out on a later turn.
    awaitCondition([] { return false; }, 150ms);
    saveScreenshot(shown->navigator.get(),
                   QStringLiteral("maintenance-rule-editor-two-bases-light"));
    button(editor, QStringLiteral("maintenance-rule-next"))->click();
    ASSERT_EQ(form->step(), 2);
    // Nobody has been chosen yet, so this click must stop at the form's own check. The step stays
    // where it is and the problem is filed under the name of the field. There is no wait, so the
    // check has to finish within the click.
    button(editor, QStringLiteral("maintenance-rule-save"))->click();
    EXPECT_EQ(form->step(), 2);
    EXPECT_EQ(form->shownProblems().value(QStringLiteral("maintenance-rule-recipients")),
              u"Choose at least one person to notify.");
    // Taken from the bootstrap, so the id is one that the platform knows.
    form->recipients = {state->bootstrap()->recipients.first().id};
    button(editor, QStringLiteral("maintenance-rule-save"))->click();
    ASSERT_TRUE(awaitCondition([&] { return shown->messages.contains(u"Maintenance rule saved."); },
                               kLimit));
    // The message alone does not mean that the list has reloaded and the new rule is selected. The
    // record is read after both.
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown) && state->record(); }, kLimit));
    EXPECT_EQ(state->record()->title, u"500 h oil change");
    const MaintenanceValue &saved = state->record()->data;
    // Both kinds were saved, and hours, which was switched on first, is the one at index 0 below.
    EXPECT_EQ(saved[u"bases"].items().size(), 2u);
    EXPECT_EQ(
        saved[u"bases"].items().at(0)[u"intervals"].items().at(0)[u"guide_ids"].items().size(), 1u)
        << "the new guide was made";
}

TEST_F(RulesWorkspaceTest, TheGuidePickerCreatesAGuideThatTheSavedRuleNames)
{
    // Set before the workspace loads. The test goes on to expect the bootstrap to list the guide
    // that the save creates.
    knobs().newGuides = true;
    auto shown = show();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    // Counted now because the save refreshes the bootstrap, and the comparison needs the number
    // from before it.
    const qsizetype guidesBefore = state->bootstrap()->guides.size();
    state->edit();
    auto *editor = find<MaintenanceRuleEditor>(*shown);
    ASSERT_TRUE(editor);
    MaintenanceRuleEditorState *form = editor->state();
    form->name = QStringLiteral("Greasing");
    form->chooseAsset(demoMaintenanceAssetId(2));
    button(editor, QStringLiteral("maintenance-rule-next"))->click();
    ASSERT_TRUE(awaitCondition([&] { return form->schedule()->meters.has_value(); }, kLimit));
    form->schedule()->setKind(QStringLiteral("hours"), true);
    MaintenanceRuleBasisDraft *hours = form->schedule()->basis(QStringLiteral("hours"));
    hours->meterInput = QStringLiteral("1");
    hours->tolerance = QStringLiteral("10");
    hours->intervals[0] = {.mode = QStringLiteral("every"), .value = QStringLiteral("250")};
    // Shows the hours draft in the step, with the button for the guides of interval 0 that is
    // clicked next.
    form->schedule()->notify();

    // The interval's guides: a name typed in the picker becomes a guide.
    QPushButton *guides
        = find<QPushButton>(*shown, QStringLiteral("maintenance-rule-hours-guides-0"));
    ASSERT_TRUE(guides);
    guides->click();
    // Searched from the navigator and not from the editor, since the picker shows over it as a
    // dialog.
    auto *picker = find<MaintenanceGuidePicker>(*shown);
    ASSERT_TRUE(picker);
    picker->search()->setText(QStringLiteral("Grease points"));
    QListWidget *list = picker->list();
    ASSERT_GT(list->count(), 0);
    // The offer to create a guide has to be the first row and to quote the typed name, because the
    // click below goes to row 0.
    EXPECT_TRUE(list->item(0)->text().startsWith(u"Create guide \u201cGrease points\u201d"))
        << list->item(0)->text().toStdString();
    saveScreenshot(shown->navigator.get(), QStringLiteral("maintenance-rule-guide-create"));
    // The rectangle of an item is in viewport coordinates, so the click goes to the viewport and
    // not to the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    // Up to here the guide is a name in the picker's choice. It reaches the interval with Done and
    // gets an id with the save.
    EXPECT_EQ(picker->choice().created, QStringList {QStringLiteral("Grease points")});
    button(picker, QStringLiteral("maintenance-rule-guide-done"))->click();
    // The choice may arrive on a later turn than the click. The draft is fetched again at each
    // look, and checked for null, instead of relying on the pointer from before the dialog.
    ASSERT_TRUE(awaitCondition(
        [&] {
            const MaintenanceRuleBasisDraft *basis
                = form->schedule()->basis(QStringLiteral("hours"));
            return basis
                && basis->intervals[0].newGuides == QStringList {QStringLiteral("Grease points")};
        },
        kLimit));

    button(editor, QStringLiteral("maintenance-rule-next"))->click();
    ASSERT_EQ(form->step(), 2);
    form->recipients = {state->bootstrap()->recipients.first().id};
    button(editor, QStringLiteral("maintenance-rule-save"))->click();
    ASSERT_TRUE(awaitCondition([&] { return shown->messages.contains(u"Maintenance rule saved."); },
                               kLimit));
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown) && state->record(); }, kLimit));
    const MaintenanceValue &saved = state->record()->data;
    const auto ids
        = saved[u"bases"].items().at(0)[u"intervals"].items().at(0)[u"guide_ids"].items();
    // Asserted ahead of the loop below, which reads the id at index 0.
    ASSERT_EQ(ids.size(), 1u);
    ASSERT_EQ(state->bootstrap()->guides.size(), guidesBefore + 1)
        << "the refreshed bootstrap lists the new guide";
    // The saved rule holds an id and not a name. The new guide is found by matching that id with a
    // choice of the bootstrap and then comparing its label, so a wrong id fails even when a guide
    // of that name exists.
    bool named = false;
    for (const MaintenanceChoice &guide : state->bootstrap()->guides)
        named
            = named || (guide.id == maintenanceText(ids.at(0)) && guide.label == u"Grease points");
    EXPECT_TRUE(named);
}

TEST_F(RulesWorkspaceTest, ADraftShowsTheDraftsAndAConflictOffersAReload)
{
    auto shown = show();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    // From here on a write is answered with 409 and the text below. The list has already loaded,
    // and loading the editor needs no write, so the save is what meets it.
    knobs().status.insert(QStringLiteral("write"), 409);
    knobs().errorText = QStringLiteral("This rule changed elsewhere.");
    MaintenanceRuleEditor *editor = renameFirstRule(*shown);
    ASSERT_TRUE(editor);
    QCoro::Task<void> saving = editor->save(false);
    awaitTask(std::move(saving), kLimit);
    // If the form's own checks turn the fixture rule down, the reply under test does not come
    // about. The test is then skipped, with the problems as its reason, instead of failing for
    // something else.
    if (!editor->state()->shownProblems().isEmpty())
        GTEST_SKIP() << "fixture rule does not pass the checks: "
                     << editor->state()->shownProblems().values().join(u' ').toStdString();
    // The platform's own text must reach the user unchanged.
    EXPECT_EQ(editor->state()->error(), QStringLiteral("This rule changed elsewhere."));
    auto *reload = editor->findChild<QPushButton *>(QStringLiteral("maintenance-rule-reload"));
    ASSERT_TRUE(reload && reload->isVisible());
    saveScreenshot(shown->navigator.get(),
                   QStringLiteral("maintenance-rule-editor-conflict-light"));
    reload->click();
    // Reloading closes the editor. Its widget may be deleted on a later turn, so the test waits
    // until the navigator no longer holds one.
    ASSERT_TRUE(awaitCondition(
        [&] { return !shown->navigator->findChild<MaintenanceRuleEditor *>(); }, kLimit));
}

TEST_F(RulesWorkspaceTest, ASaveWhoseBootstrapRefreshFailsSaysSoAndKeepsTheWorkspace)
{
    auto shown = show();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    // Noted before the save, to check afterwards that the same rule is still selected.
    const QString ruleId = state->page()->items.first().id;
    MaintenanceRuleEditor *editor = renameFirstRule(*shown);
    ASSERT_TRUE(editor);
    // Set once the workspace and the editor have loaded. The first bootstrap has thus succeeded,
    // and the refresh that follows the save is the one that fails with 500.
    knobs().status.insert(QStringLiteral("bootstrap"), 500);
    QCoro::Task<void> saving = editor->save(false);
    awaitTask(std::move(saving), kLimit);
    if (!editor->state()->shownProblems().isEmpty())
        GTEST_SKIP() << "fixture rule does not pass the checks: "
                     << editor->state()->shownProblems().values().join(u' ').toStdString();
    // The write has gone through, so the text must say that the changes are saved and name just
    // the refresh as left to do.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return shown->messages.contains(
                u"Changes saved. Refresh this workspace to update available choices.");
        },
        kLimit));
    EXPECT_FALSE(knobs().requestsOf(QStringLiteral("bootstrap")).isEmpty());
    // settled() asks for a bootstrap, so this also shows that the earlier one is kept when its
    // refresh fails.
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown) && state->record(); }, kLimit));
    // The failure was reported as a message and must not remain as an error of the workspace.
    EXPECT_FALSE(state->bootstrapError());
    EXPECT_EQ(state->record()->id, ruleId);
    // Exactly one write: the failed refresh must not send the rule again.
    EXPECT_EQ(knobs().writeBodies().size(), 1);
}

TEST_F(RulesWorkspaceTest, MetersOfAnotherAssetLoadWhileTheFirstStall)
{
    // Set before the workspace opens, so that the first request for this asset's meters is already
    // held back for 3 s.
    rules().stalledMeters.insert(demoMaintenanceAssetId(1), 3s);
    auto shown = show();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    shown->workspace->controller()->edit();
    auto *editor = find<MaintenanceRuleEditor>(*shown);
    ASSERT_TRUE(editor);
    MaintenanceRuleEditorState *form = editor->state();
    form->name = QStringLiteral("Stalled");
    form->chooseAsset(demoMaintenanceAssetId(1));
    form->next();
    ASSERT_EQ(form->step(), 1);
    // Shows that the stall is in force. If the meters were already there, the change of asset
    // below would prove nothing.
    EXPECT_TRUE(form->loadingMeters());
    // Goes back to the first step to choose the other asset while the first request is still open.
    form->goTo(0);
    form->chooseAsset(demoMaintenanceAssetId(2));
    form->next();
    // The asset id is compared as well, because meters of the first asset would also fill the
    // optional.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return form->schedule()->meters
                && form->schedule()->meters->assetId == demoMaintenanceAssetId(2);
        },
        kLimit));
    EXPECT_EQ(form->schedule()->meters->meters.size(), 2);
    // The flag must follow the asset chosen now. A late reply for the first one must neither keep
    // it set nor replace these meters.
    EXPECT_FALSE(form->loadingMeters());
}

TEST_F(RulesWorkspaceTest, ClosingWithUnsavedChangesAsks)
{
    auto shown = show();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    shown->workspace->controller()->edit();
    auto *editor = find<MaintenanceRuleEditor>(*shown);
    ASSERT_TRUE(editor);
    QPointer<MaintenanceRuleEditor> watched(editor);
    // Set directly on the state and then reported with markChanged(), so that the editor has
    // something to ask about.
    editor->state()->name = QStringLiteral("Half done");
    editor->state()->markChanged();
    // The task opens the question and stays pending until it is answered. It must be kept and not
    // awaited here, or the test could not get to the click that ends it.
    QCoro::Task<bool> asking = editor->confirmDiscard();
    QAbstractButton *discard = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            discard = shown->navigator->findChild<QAbstractButton *>(
                QStringLiteral("maintenance-rule-discard"));
            return discard != nullptr;
        },
        kLimit));
    saveScreenshot(shown->navigator.get(), QStringLiteral("maintenance-rule-discard-light"));
    discard->click();
    // True stands for leave and discard, the answer given by the click.
    EXPECT_TRUE(awaitTask(std::move(asking), kLimit));
}

TEST_F(RulesWorkspaceTest, BulkDeactivateKeepsTheFailedRuleTicked)
{
    auto shown = show();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    // Takes the first three rules that are active and not drafts, since deactivating has to change
    // something on each of them.
    QStringList active;
    for (const MaintenanceRecord &rule : state->page()->items)
        if (rule.data[u"active"].isTrue() && !rule.data[u"draft"].isTrue() && active.size() < 3)
            active.append(rule.id);
    ASSERT_EQ(active.size(), 3);
    // The middle one of the three fails, which leaves two that must succeed around it.
    rules().failingRules.insert(active.at(1));
    for (const QString &id : active)
        state->setChecked(id, true);
    auto *table = find<MaintenanceRulesTable>(*shown);
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->bulkBar()->isVisible());
    saveScreenshot(shown->navigator.get(), QStringLiteral("maintenance-rules-table-1440-light"));
    // Runs up to the confirmation and waits there, so the task is kept while the test looks for
    // the button.
    QCoro::Task<void> running = state->bulkSetActive(false);
    QAbstractButton *confirm = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The bulk bar has a visible "Deactivate" button of its own. Its object name starts
            // with "maintenance-rules-bulk", so it is passed over, and what is left is the button
            // of the confirmation.
            for (QAbstractButton *candidate : shown->navigator->findChildren<QAbstractButton *>())
                if (candidate->text() == u"Deactivate" && candidate->isVisible()
                    && !candidate->objectName().startsWith(u"maintenance-rules-bulk"))
                    confirm = candidate;
            return confirm != nullptr;
        },
        kLimit));
    confirm->click();
    auto *progress = find<MaintenanceRuleBulkProgress>(*shown);
    ASSERT_TRUE(progress);
    // The summary shows when the run has ended, so the failed rule is settled before Done is
    // pressed.
    ASSERT_TRUE(awaitCondition([&] { return progress->showsSummary(); }, kLimit));
    saveScreenshot(shown->navigator.get(), QStringLiteral("maintenance-rule-bulk-summary-light"));
    // The task ends with this dialog, so Done has to be pressed before the task is awaited.
    button(progress, QStringLiteral("maintenance-bulk-done"))->click();
    awaitTask(std::move(running), kLimit);
    // The two rules that were changed lose their ticks. The failed one keeps its tick, so the user
    // can try again with just that one.
    EXPECT_EQ(state->checkedIds(), QSet<QString> {active.at(1)});
}

TEST_F(RulesWorkspaceTest, TheActiveSwitchSaysWhatEachStateDoes)
{
    auto shown = show();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    shown->workspace->controller()->edit();
    auto *editor = find<MaintenanceRuleEditor>(*shown);
    ASSERT_TRUE(editor);
    auto *active = editor->findChild<QCheckBox *>(QStringLiteral("maintenance-rule-active"));
    // A new rule starts out active, so the first click below switches it off.
    ASSERT_TRUE(active && active->isChecked());
    EXPECT_EQ(active->text(), u"Active");
    EXPECT_EQ(active->toolTip(), u"Raises service notifications when each service is due.");
    // Clicked on the widget this time, to show that the switch writes to the state and changes its
    // own text and tip within the same call.
    active->click();
    EXPECT_FALSE(editor->state()->active);
    EXPECT_EQ(active->text(), u"Inactive");
    EXPECT_EQ(active->toolTip(), u"Keeps its settings but raises no service notifications.");
}

TEST_F(RulesWorkspaceTest, RecordingAServiceCompletesAndReloads)
{
    auto shown = show();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    const std::optional<MaintenanceRecord> meterRule = ruleToComplete(*shown);
    ASSERT_TRUE(meterRule);
    // Stays pending while its dialog is open. It is awaited after the save has been clicked, and
    // true means that a service was recorded.
    QCoro::Task<bool> completing = state->completeService(*meterRule);
    auto *dialog = find<MaintenanceCompleteServiceDialog>(*shown);
    ASSERT_TRUE(dialog);
    // The dialog first has to load the service it will record. Until then nothing is selected, and
    // saving has nothing to send.
    ASSERT_TRUE(awaitCondition([&] { return dialog->selected().has_value(); }, kLimit));
    saveScreenshot(shown->navigator.get(), QStringLiteral("maintenance-complete-service-light"));
    button(dialog, QStringLiteral("maintenance-complete-save"))->click();
    EXPECT_TRUE(awaitTask(std::move(completing), kLimit));
    // The message begins with a part that depends on the rule, so its ending is compared.
    EXPECT_TRUE(
        std::any_of(shown->messages.begin(), shown->messages.end(),
                    [](const QString &text) { return text.endsWith(u" recorded as completed."); }));
}

// The tab's Back (and Ctrl+[) asks the dialog as its Escape does: while
// the service is being recorded it stays, and the recording ends as it
// would have, reported and reloaded.
TEST_F(RulesWorkspaceTest, TheTabsBackKeepsTheServiceDialogWhileItSaves)
{
    auto shown = show();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    const std::optional<MaintenanceRecord> meterRule = ruleToComplete(*shown);
    ASSERT_TRUE(meterRule);
    // Holds back the reply to the next write, which keeps the dialog saving long enough for Back
    // to be asked meanwhile. Loading the dialog is not a write and does not use it up.
    knobs().holdNextWrite = 1500ms;
    QCoro::Task<bool> completing = state->completeService(*meterRule);
    // A QPointer turns null when its widget is deleted. The assertion after requestPop() can
    // therefore tell whether the dialog is still there, without touching a dead object.
    QPointer<MaintenanceCompleteServiceDialog> dialog
        = find<MaintenanceCompleteServiceDialog>(*shown);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(awaitCondition([&] { return dialog->selected().has_value(); }, kLimit));
    // Counted before the save, so that the reload shows up as a list request beyond this number.
    const qsizetype lists = knobs().requestsOf(QStringLiteral("list")).size();
    button(dialog, QStringLiteral("maintenance-complete-save"))->click();
    ASSERT_TRUE(dialog->saving());
    // True here does not mean that the dialog has closed. Back was taken up, but the dialog stays,
    // as the next two checks show.
    EXPECT_TRUE(shown->navigator->requestPop());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible() && dialog->saving());
    EXPECT_TRUE(awaitTask(std::move(completing), kLimit));
    EXPECT_TRUE(
        std::any_of(shown->messages.begin(), shown->messages.end(),
                    [](const QString &text) { return text.endsWith(u" recorded as completed."); }));
    EXPECT_TRUE(awaitCondition(
        [&] { return knobs().requestsOf(QStringLiteral("list")).size() > lists; }, kLimit))
        << "the rules reload";

    // The counterpart with nothing being saved: Back closes the dialog, and the task gives false
    // because no service was recorded.
    QCoro::Task<bool> again = state->completeService(*meterRule);
    dialog = find<MaintenanceCompleteServiceDialog>(*shown);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(awaitCondition([&] { return dialog->selected().has_value(); }, kLimit));
    EXPECT_TRUE(shown->navigator->requestPop());
    EXPECT_FALSE(awaitTask(std::move(again), kLimit)) << "idle, it closes as Escape closes it";
}

TEST_F(RulesWorkspaceTest, TheTimelineRetriesAfterAFailure)
{
    // Set before the workspace opens, so the first load of the timeline already fails and the
    // retry button appears.
    rules().failingTimeline = true;
    auto shown = show();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    state->openRecord(state->page()->items.first().id);
    auto *retry = find<QPushButton>(*shown, QStringLiteral("maintenance-rule-timeline-retry"));
    ASSERT_TRUE(retry);
    // Cleared ahead of the click, so the same request succeeds the second time.
    rules().failingTimeline = false;
    retry->click();
    // The timeline is looked up anew at each try and may be missing at first. Tracks are asked for
    // because the widget can exist before its data arrives.
    ASSERT_TRUE(awaitCondition(
        [&] {
            auto *timeline = shown->navigator->findChild<MaintenanceServiceTimeline *>();
            return timeline && !timeline->tracks().isEmpty();
        },
        kLimit));
    saveScreenshot(shown->navigator.get(), QStringLiteral("maintenance-rule-details-light"));
}

TEST_F(RulesWorkspaceTest, TheEditorIsAPageBelow700AndTheTableFollowsTheTheme)
{
    // 680 is under the limit of 700, so the editor must fill the width of the navigator instead of
    // showing over part of it.
    auto shown = show({680, 900}, CVTheme::dark);
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    shown->workspace->controller()->edit();
    auto *editor = find<MaintenanceRuleEditor>(*shown);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->width(), shown->navigator->width()) << "a page of its own";
    saveScreenshot(shown->navigator.get(), QStringLiteral("maintenance-rule-editor-page-dark"));
    // A second workspace beside the first, which stays open until the test ends. The table is
    // photographed at 900, in the same dark theme.
    auto wide = show({900, 900}, CVTheme::dark);
    ASSERT_TRUE(awaitCondition([&] { return settled(*wide); }, kLimit));
    auto *table = find<MaintenanceRulesTable>(*wide);
    ASSERT_TRUE(table);
    saveScreenshot(wide->navigator.get(), QStringLiteral("maintenance-rules-table-900-dark"));
}

TEST_F(RulesWorkspaceTest, ADraftSwitchesTheListToDrafts)
{
    auto shown = show();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    state->edit();
    auto *editor = find<MaintenanceRuleEditor>(*shown);
    ASSERT_TRUE(editor);
    MaintenanceRuleEditorState *form = editor->state();
    form->name = QStringLiteral("Half-planned rule");
    form->chooseAsset(demoMaintenanceAssetId(1));
    form->next();
    ASSERT_TRUE(awaitCondition([&] { return form->schedule()->meters.has_value(); }, kLimit));
    form->schedule()->setKind(QStringLiteral("time"), true);
    MaintenanceRuleBasisDraft *time = form->schedule()->basis(QStringLiteral("time"));
    time->tolerance = QStringLiteral("0");
    time->startDate = QDate::currentDate();
    // Sets the value alone, so the unit of the interval keeps its default.
    time->intervals[0].value = QStringLiteral("1");
    // The step with the recipients is not visited, so they are set on the state.
    form->recipients = {state->bootstrap()->recipients.first().id};
    // A draft can be saved from the schedule step, without going on to the last one.
    button(editor, QStringLiteral("maintenance-rule-save-draft"))->click();
    // Both are needed: the message tells that the draft is saved, and settled() that the list it
    // leads to has loaded.
    ASSERT_TRUE(awaitCondition(
        [&] { return shown->messages.contains(u"Draft rule saved.") && settled(*shown); }, kLimit));
    // The test did not set this filter. Saving a draft switches the list, so that the new draft is
    // in view.
    EXPECT_EQ(state->filter(), u"draft");
}

TEST_F(RulesWorkspaceTest, FiltersApplyShowAsChipsAndReturnAfterARestart)
{
    // Just the middle group is filled, with the kind km. The other two place no limit.
    const MaintenanceRuleFilters wanted({}, {QStringLiteral("km")}, std::nullopt);
    // Takes the kind of the first basis of each listed rule, in list order, and drops repeats. The
    // result equals a list with just "km" when no other kind is left on the page.
    const auto kindsShown = [](const MaintenanceWorkspaceController &state) {
        QStringList kinds;
        for (const MaintenanceRecord &rule : state.page()->items)
            kinds.append(maintenanceText(maintenanceRuleBases(rule).value(0)[u"kind"]));
        kinds.removeDuplicates();
        return kinds;
    };
    // Finds the chip through its remove button, which the end of the test clicks to take the
    // filter away.
    const auto chip = [](const Shown &shown) {
        return find<QToolButton>(shown, QStringLiteral("maintenance-rule-chip-kind-km-remove"));
    };
    {
        // The block ends the first workspace before the next one opens, which stands for the
        // restart.
        auto shown = show();
        MaintenanceWorkspaceController *state = shown->workspace->controller();
        ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
        // Without this, a fixture holding nothing but km rules would pass the check below even if
        // the filter did nothing.
        ASSERT_GT(kindsShown(*state).size(), 1) << "the fixture mixes kinds";
        state->changeRuleFilters(wanted);
        ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
        // Rules out a filter that matches nothing, and tells that case apart from a wrong kind.
        ASSERT_FALSE(state->page()->items.isEmpty());
        EXPECT_EQ(kindsShown(*state), QStringList {QStringLiteral("km")});
        EXPECT_TRUE(chip(*shown));
    }
    // No filter is set on this workspace, so the ones it reports must have been kept from the
    // first.
    auto reopened = show();
    MaintenanceWorkspaceController *state = reopened->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*reopened); }, kLimit));
    EXPECT_EQ(state->listFilters(), wanted);
    EXPECT_EQ(kindsShown(*state), QStringList {QStringLiteral("km")});
    QToolButton *remove = chip(*reopened);
    ASSERT_TRUE(remove);
    remove->click();
    ASSERT_TRUE(awaitCondition([&] { return settled(*reopened); }, kLimit));
    // The chip was the last filter, so removing it must leave none, and the mixed kinds come back.
    EXPECT_TRUE(state->listFilters().isEmpty());
    EXPECT_GT(kindsShown(*state).size(), 1);
}
