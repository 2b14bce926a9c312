/*
 * Drives the planning page, the rule notifications dialog and their editors inside a real
 * workspace, against the demo platform. The fixture builds a navigator with the workspace on it,
 * and tests find widgets by object name, click them and wait for a condition while events run.
 * Results are read from the screen, from the request bodies the platform recorded and from its
 * records. Opening a screen gives a task that ends when the screen closes, so a test keeps that
 * task, closes the screen and then awaits it. A second API client plays another user where
 * conflicts matter.
 */
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/maintenance_service_screens.h"
#include "app/maintenance/maintenance_workspace.h"
#include "app/maintenance/maintenance_workspace_controller.h"
#include "app/maintenance/rules/maintenance_rule_complete_service.h"
#include "app/maintenance/service/maintenance_planning_editor.h"
#include "app/maintenance/service/maintenance_planning_screen.h"
#include "app/maintenance/service/maintenance_planning_screens.h"
#include "app/maintenance/service/maintenance_rule_notifications.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/maintenance/maintenance_test_support.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/form_wheel.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/maintenance_planning_routes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;

// Looks through every widget of the application, so a dialog is found whichever window it belongs
// to. A dialog is recognised by a child it contains, and the visibility test skips one that is
// closed but not yet deleted. Gives null when none matches, which lets callers use it as a wait
// condition.
QDialog *shownDialogAmongAllWidgets(const QString &childName)
{
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(widget);
            dialog && dialog->isVisible() && dialog->findChild<QWidget *>(childName))
            return dialog;
    return nullptr;
}

QString text(const MaintenanceValue &value)
{
    return maintenanceText(value);
}

// The workspace as the tab builds it, with the planning screens over its
// navigator.
class PlanningScreensTest : public MaintenanceDemoTest
{
protected:
    // Owns the navigator; the other two are plain pointers to the workspace placed on it and to
    // that workspace's controller, so they must not be used once the navigator is gone.
    struct Shown
    {
        std::unique_ptr<Navigator> navigator;
        MaintenanceWorkspace *workspace = nullptr;
        MaintenanceWorkspaceController *state = nullptr;
    };

    // Builds the workspace and returns once its first load has settled, so a test can read the
    // page at once. The width picks the layout under test: tests pass 820 for the narrow one and
    // 1440 for the wide one.
    std::unique_ptr<Shown> show(MaintenanceSection section = MaintenanceSection::rules,
                                QSize size = {1440, 900}, CVTheme theme = CVTheme::light)
    {
        auto shown = std::make_unique<Shown>();
        shown->navigator = std::make_unique<Navigator>();
        // The theme is attached before the workspace exists and before anything is shown, so the
        // first painting already uses it.
        CVThemeScope::attach(shown->navigator.get(), CVThemeScopeData {.theme = theme});
        MaintenanceWorkspaceInputs inputs;
        inputs.createRepository = [this] { return madeRepository(makeApi()); };
        inputs.initialSection = section;
        inputs.platformOrigin = demo().origin();
        inputs.supportDirectory = [path = support.path()] { return supportPath(path); };
        // Keeps the latest pair the workspace hands over. A later registration replaces both, and
        // an empty `readiness` is how a test sees that the guard was withdrawn.
        inputs.registerCloseGuardReadiness
            = [this](std::function<QCoro::Task<bool>()> guard, std::function<bool()> ready) {
                  closeGuard = std::move(guard);
                  readiness = std::move(ready);
              };
        // Both sets of screens have to be added before `inputs` is moved into the workspace. The
        // planning screens also get the navigator, since they open over it.
        addMaintenanceServiceScreens(inputs.screens);
        addMaintenancePlanningScreens(inputs.screens, shown->navigator.get());
        shown->workspace = new MaintenanceWorkspace(std::move(inputs));
        shown->state = shown->workspace->controller();
        // The task of the push is stored in the fixture, which outlives the test's own `shown`,
        // because nobody awaits this route's result.
        pushed.push_back(
            shown->navigator->push(new Route(QStringLiteral("/maintenance"), shown->workspace)));
        shown->navigator->resize(size);
        shown->navigator->show();
        EXPECT_TRUE(awaitCondition([&] { return settled(*shown); }, kMaintenanceWait));
        return shown;
    }

    // Quiet loading flags are not enough, as they say nothing of whether data has arrived. The
    // bootstrap and a page must exist too, and callers dereference the page right after this.
    static bool settled(const Shown &shown)
    {
        const MaintenanceWorkspaceController *state = shown.state;
        return state->bootstrap() && state->page() && !state->loadingList()
            && !state->loadingDetail() && !state->loadingBootstrap();
    }

    // Waits for a visible widget of type `T` under the navigator and returns null if none appears
    // in time. An empty name matches every name, and when several are visible the last one found
    // is returned.
    template<typename T> static T *find(const Shown &shown, const QString &name = {})
    {
        T *found = nullptr;
        awaitCondition(
            [&] {
                // Cleared on every poll, so a widget found earlier that has since been hidden or
                // deleted is never returned.
                found = nullptr;
                for (T *candidate : shown.navigator->findChildren<T *>(name))
                    if (candidate->isVisible())
                        found = candidate;
                return found != nullptr;
            },
            kMaintenanceWait);
        return found;
    }

    // A rule of the first client whose schedule holds a history row that `wanted`
    // accepts; the rule and that row.
    std::optional<std::pair<MaintenanceRecord, MaintenanceValue>>
    ruleWith(const Shown &shown, const std::function<bool(const MaintenanceValue &)> &wanted)
    {
        // A separate client asks for the schedules, which leaves the workspace's own loading state
        // alone.
        std::unique_ptr<NativeMaintenanceApi> api = makeApi();
        // Reads the list on screen, so the workspace must be showing the rules section. The rules
        // are asked one at a time until a row fits, and the pair returned holds copies that
        // outlast the reply.
        for (const MaintenanceRecord &rule : shown.state->page()->items) {
            MaintenanceResourceCall call;
            call.id = rule.id;
            const MaintenanceValue reply = awaitTask(
                api->resource(QStringLiteral("schedule"), demoMaintenanceClientId(), call),
                kMaintenanceWait);
            for (const MaintenanceValue &row : reply[u"item"][u"history"].items())
                if (wanted(row))
                    return std::pair {rule, row};
        }
        return std::nullopt;
    }

    // Finds the planning page and waits for both its list and its detail, because opening the page
    // with a record loads the two.
    MaintenancePlanningScreen *planning(const Shown &shown)
    {
        MaintenancePlanningScreen *page = find<MaintenancePlanningScreen>(shown);
        EXPECT_TRUE(page);
        EXPECT_TRUE(awaitCondition([&] { return !page->loading() && !page->detailLoading(); },
                                   kMaintenanceWait));
        return page;
    }

    QTemporaryDir support;
    // One entry for each navigator push, kept until the fixture is destroyed.
    std::vector<QCoro::Task<QVariant>> pushed;
    // The tab's close guard and readiness as last registered.
    std::function<QCoro::Task<bool>()> closeGuard;
    std::function<bool()> readiness;
};

// Accepts a row that can be marked complete directly. No work order means the form records the
// service itself, and empty notes mean that the saved text is exactly what the test types, with
// nothing in front of it.
bool clearable(const MaintenanceValue &row)
{
    return !row[u"cleared"].isTrue() && text(row[u"work_order_id"]).isEmpty()
        && text(row[u"notes"]).isEmpty();
}

TEST_F(PlanningScreensTest, MarkCompleteInARulesNotificationsRecordsTheNotes)
{
    auto shown = show();
    const auto found = ruleWith(*shown, clearable);
    ASSERT_TRUE(found);
    const auto &[rule, row] = *found;
    const QString id = text(row[u"id"]);
    // This task runs for as long as the dialog is open. It is held here and awaited at the end,
    // after the dialog's close button is clicked.
    QCoro::Task<void> running = shown->state->openRuleNotifications(rule);
    auto *dialog = find<MaintenanceRuleNotificationsDialog>(*shown);
    ASSERT_TRUE(dialog);
    // The guarded pointer turns null when the dialog is deleted, which the last check of this test
    // waits for. The plain pointer could not tell.
    QPointer<MaintenanceRuleNotificationsDialog> watched(dialog);
    ASSERT_TRUE(awaitCondition([&] { return !dialog->loading(); }, kMaintenanceWait));
    saveScreenshot(shown->navigator.get(), QStringLiteral("maintenance-rule-notifications-light"));

    auto *menu
        = dialog->findChild<QToolButton *>(QStringLiteral("maintenance-notification-menu-") + id);
    ASSERT_TRUE(menu && menu->menu());
    QAction *clear = menu->menu()->findChild<QAction *>(
        QStringLiteral("maintenance-notification-action-clear"));
    ASSERT_TRUE(clear);
    // The entry's text may go on after a line break, so just its first line is compared.
    EXPECT_EQ(clear->text().section(u'\n', 0, 0), u"Mark complete");
    clear->trigger();
    // The form appears some time after the trigger, so its save button is awaited before anything
    // in it is touched.
    ASSERT_TRUE(awaitCondition(
        [] {
            return shownDialogAmongAllWidgets(
                QStringLiteral("maintenance-notification-clear-save"));
        },
        kMaintenanceWait));
    QDialog *complete
        = shownDialogAmongAllWidgets(QStringLiteral("maintenance-notification-clear-save"));
    complete->findChild<QPlainTextEdit *>(QStringLiteral("maintenance-notification-clear-notes"))
        ->setPlainText(QStringLiteral("Replaced both filters."));
    complete->findChild<QPushButton *>(QStringLiteral("maintenance-notification-clear-save"))
        ->click();
    // The banner alone is not enough: the dialog also reloads its rows, and the history is read
    // just below.
    ASSERT_TRUE(awaitCondition(
        [&] {
            auto *banner = dialog->findChild<QLabel *>(
                QStringLiteral("maintenance-notifications-banner-text"));
            return banner && banner->text() == u"Service recorded." && !dialog->loading();
        },
        kMaintenanceWait));
    const auto after
        = std::find_if(dialog->history().cbegin(), dialog->history().cend(),
                       [&](const MaintenanceValue &each) { return text(each[u"id"]) == id; });
    ASSERT_NE(after, dialog->history().cend());
    EXPECT_TRUE((*after)[u"cleared"].isTrue());
    EXPECT_EQ(text((*after)[u"notes"]), u"Replaced both filters.");
    // The write has to carry the revision the row had when it was read, since that is what lets
    // the server notice a change made in between.
    const QJsonObject sent = knobs().writeBodies(QStringLiteral("clear")).last();
    EXPECT_EQ(sent.value("revision").toString(), text(row[u"revision"]));

    dialog->findChild<QPushButton *>(QStringLiteral("maintenance-rule-notifications-close"))
        ->click();
    awaitTask(std::move(running), kMaintenanceWait);
    EXPECT_TRUE(awaitCondition([&] { return !watched; }, kMaintenanceWait));
}

// The rule notifications dialog of a rule open on one of its clearable
// rows, and a second client of the platform writing beside it.
class ConflictingNotificationTest : public PlanningScreensTest
{
protected:
    // Leaves the dialog open and loaded with the row's first revision. A write by `other` during
    // the test therefore makes the dialog's copy stale, which is the situation both tests need.
    void SetUp() override
    {
        PlanningScreensTest::SetUp();
        shown = show();
        const auto found = ruleWith(*shown, clearable);
        ASSERT_TRUE(found);
        id = text(found->second[u"id"]);
        running.emplace(shown->state->openRuleNotifications(found->first));
        dialog = find<MaintenanceRuleNotificationsDialog>(*shown);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(awaitCondition([&] { return !dialog->loading(); }, kMaintenanceWait));
        other = makeApi();
    }

    void TearDown() override
    {
        // Closing has to come before the await, since the task ends with the dialog. The pointer
        // is null if a test has already closed it, and `running` is empty if the set-up stopped
        // early.
        if (dialog)
            dialog->closeDialog();
        if (running)
            awaitTask(std::move(*running), kMaintenanceWait);
        PlanningScreensTest::TearDown();
    }

    // Another user's edit of the row's notes (its revision moves on).
    void notesWrittenElsewhere(const QString &notes)
    {
        // Reads the record first so that this write carries the current revision and is accepted;
        // the dialog's older revision is then the one that conflicts.
        const MaintenanceRecord before = detail();
        awaitTask(other->mutate(MaintenanceSection::service, QStringLiteral("save"),
                                demoMaintenanceClientId(),
                                MaintenanceValue::map({{QStringLiteral("notes"), notes}}),
                                before.id, before.revision),
                  kMaintenanceWait);
    }

    // Asks the server through the second client, so the answer does not depend on what the dialog
    // has loaded.
    MaintenanceRecord detail()
    {
        return awaitTask(other->detail(MaintenanceSection::service, id, demoMaintenanceClientId()),
                         kMaintenanceWait);
    }

    // The form the row's menu entry `action` opens, found by its save
    // button `saveKey`.
    QDialog *chooseFromMenu(const QString &action, const QString &saveKey)
    {
        // The entry is triggered without opening the menu, which avoids a popup that would take
        // over the input. The result is null if the form did not appear in time, so callers assert
        // on it.
        dialog->findChild<QToolButton *>(QStringLiteral("maintenance-notification-menu-") + id)
            ->menu()
            ->findChild<QAction *>(QStringLiteral("maintenance-notification-action-") + action)
            ->trigger();
        awaitCondition([&] { return shownDialogAmongAllWidgets(saveKey); }, kMaintenanceWait);
        return shownDialogAmongAllWidgets(saveKey);
    }

    // An empty text stands for no banner, so a wait can test for any message without checking the
    // label first.
    QString banner() const
    {
        auto *shownBanner
            = dialog->findChild<QLabel *>(QStringLiteral("maintenance-notifications-banner-text"));
        return shownBanner ? shownBanner->text() : QString();
    }

    std::unique_ptr<Shown> shown;
    QString id;
    QPointer<MaintenanceRuleNotificationsDialog> dialog;
    // Optional because there is no task until the dialog has been opened; the tear-down looks at
    // it before awaiting.
    std::optional<QCoro::Task<void>> running;
    std::unique_ptr<NativeMaintenanceApi> other;
};

TEST_F(ConflictingNotificationTest, NotesChangedElsewhereComeBackIntoTheEditor)
{
    // Written after the dialog has loaded, so the editor opened next starts from a revision that
    // is already out of date.
    notesWrittenElsewhere(QStringLiteral("Check the hoses."));
    const QString saveKey = QStringLiteral("maintenance-notification-notes-save");
    QDialog *editor = chooseFromMenu(QStringLiteral("notes"), saveKey);
    ASSERT_TRUE(editor);
    editor->findChild<QPlainTextEdit *>(QStringLiteral("maintenance-notification-notes"))
        ->setPlainText(QStringLiteral("Mine."));
    auto *save = editor->findChild<QPushButton *>(saveKey);
    // This save is refused because of the stale revision. The editor must stay open, show the
    // other user's notes and allow another try.
    save->click();
    auto *current
        = editor->findChild<QLabel *>(QStringLiteral("maintenance-notification-notes-current"));
    // Waiting for the button to be enabled again matters as much as the label: a click on a
    // disabled button would do nothing and the second save would never be sent.
    ASSERT_TRUE(awaitCondition([&] { return current->isVisible() && save->isEnabled(); },
                               kMaintenanceWait));
    EXPECT_EQ(current->text(), u"Check the hoses.");

    // The second save goes through although the text was not changed, and it replaces the other
    // user's notes with those in the editor.
    save->click();
    ASSERT_TRUE(awaitCondition([&] { return banner() == u"Notes saved." && !dialog->loading(); },
                               kMaintenanceWait));
    EXPECT_EQ(text(detail().data[u"notes"]), u"Mine.");
}

TEST_F(ConflictingNotificationTest, MarkingCompleteARowWhoseNotesFilledUpElsewhereClosesOnIt)
{
    // The notes written meanwhile leave no room for service notes.
    const QString full(3998, u'x');
    // The dialog still holds the row with empty notes, so the form lets the user save. It is the
    // conflict that brings back the full notes, for which 4000 - 3998 - 2 leaves no character.
    notesWrittenElsewhere(full);
    const QString saveKey = QStringLiteral("maintenance-notification-clear-save");
    QDialog *complete = chooseFromMenu(QStringLiteral("clear"), saveKey);
    ASSERT_TRUE(complete);
    complete->findChild<QPlainTextEdit *>(QStringLiteral("maintenance-notification-clear-notes"))
        ->setPlainText(QStringLiteral("Replaced both filters."));
    complete->findChild<QPushButton *>(saveKey)->click();
    // Both conditions are needed: the form has to close by itself, since nothing could be saved in
    // it any more, and the reason has to appear in the dialog below.
    ASSERT_TRUE(
        awaitCondition([&] { return !banner().isEmpty() && !shownDialogAmongAllWidgets(saveKey); },
                       kMaintenanceWait));
    EXPECT_EQ(banner(), u"This record changed elsewhere. Refresh and try again.");
    // The server's record shows that the refused write left no trace: the row is still open and
    // holds the other user's notes alone.
    const MaintenanceRecord after = detail();
    EXPECT_FALSE(after.data[u"cleared"].isTrue());
    EXPECT_EQ(text(after.data[u"notes"]), full);
}

TEST_F(PlanningScreensTest, ClosingDuringAWriteAnswersThatSomethingChanged)
{
    auto shown = show();
    // A row that is already cleared is needed, because the action used below undoes that.
    const auto found
        = ruleWith(*shown, [](const MaintenanceValue &row) { return row[u"cleared"].isTrue(); });
    ASSERT_TRUE(found);
    std::unique_ptr<NativeMaintenanceApi> api = makeApi();
    // The dialog is opened by its own function instead of through the controller, since that gives
    // the test the answer to whether something changed. The context points at `api`, which
    // therefore has to live until the dialog and its write are done.
    MaintenanceScreenContext context;
    context.repository = api.get();
    context.bootstrap = awaitTask(api->bootstrap(demoMaintenanceClientId()), kMaintenanceWait);
    MaintenanceRuleNotificationsRequest request;
    request.rule = found->first;
    request.assetLabel = found->first.subtitle;
    QCoro::Task<bool> closed
        = showMaintenanceRuleNotifications(shown->navigator.get(), context, request);
    auto *dialog = find<MaintenanceRuleNotificationsDialog>(*shown);
    ASSERT_TRUE(awaitCondition([&] { return !dialog->loading(); }, kMaintenanceWait));
    const QString id = text(found->second[u"id"]);
    // Set after the dialog has loaded and just before the action, so the 1500 ms fall on this
    // write and leave time to close the dialog in between.
    knobs().holdNextWrite = 1500ms;
    auto *menu
        = dialog->findChild<QToolButton *>(QStringLiteral("maintenance-notification-menu-") + id);
    ASSERT_TRUE(menu);
    menu->menu()
        ->findChild<QAction *>(QStringLiteral("maintenance-notification-action-unclear"))
        ->trigger();
    // The busy mark on the row shows that the write has begun. Closing before that would test an
    // idle dialog instead.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return dialog->findChild<QWidget *>(QStringLiteral("maintenance-notification-busy-")
                                                + id);
        },
        kMaintenanceWait));
    EXPECT_EQ(knobs().appliedWrites, 0) << "the write is still held";
    dialog->closeDialog();
    // The answer is yes although the outcome is still unknown, so the caller reloads and does not
    // miss a change that lands afterwards.
    EXPECT_TRUE(awaitTask(std::move(closed), kMaintenanceWait));
    // The write still ends on the server; nothing is shown of it.
    ASSERT_TRUE(awaitCondition([&] { return knobs().appliedWrites > 0; }, kMaintenanceWait));
    // The client is closed after the held write has been applied, so the request is not cut off
    // half way.
    api->close();
}

TEST_F(PlanningScreensTest, CompleteEarlyRecordsTheServiceThroughTheWorkspace)
{
    auto shown = show();
    std::optional<MaintenanceRecord> meterRule;
    // The loop does not stop at the first match, so the last suitable rule on the page is used. It
    // has to be active, not a draft, and have at least one point that can be serviced early.
    for (const MaintenanceRecord &rule : shown->state->page()->items)
        if (rule.canEdit && rule.hasAction(u"complete_early") && !rule.data[u"draft"].isTrue()
            && rule.data[u"active"].isTrue() && !rule.data[u"early_points"].items().empty())
            meterRule = rule;
    ASSERT_TRUE(meterRule);
    QCoro::Task<void> running = shown->state->openRuleNotifications(*meterRule);
    auto *dialog = find<MaintenanceRuleNotificationsDialog>(*shown);
    ASSERT_TRUE(awaitCondition([&] { return !dialog->loading(); }, kMaintenanceWait));
    ASSERT_FALSE(dialog->upcoming().isEmpty());
    // The interval id names the button and the title in the dialog, and is also what the write
    // must send in the end.
    const QString interval = text(dialog->upcoming().first()[u"interval_id"]);
    auto *early = dialog->findChild<QPushButton *>(
        QStringLiteral("maintenance-notification-complete-") + interval);
    ASSERT_TRUE(early);
    // The server's "Every 250.0 hrs" reads as people write it.
    auto *title = dialog->findChild<QLabel *>(QStringLiteral("maintenance-notification-upcoming-")
                                              + interval + QStringLiteral("-title"));
    ASSERT_TRUE(title);
    // Either unit is accepted, as the rule was picked by what can be done with it and not by its
    // kind of meter.
    EXPECT_TRUE(title->text().endsWith(u" h") || title->text().endsWith(u" km"))
        << title->text().toStdString();
    EXPECT_FALSE(title->text().contains(u".0"));
    early->click();
    auto *complete = find<MaintenanceCompleteServiceDialog>(*shown);
    ASSERT_TRUE(complete);
    // The form must open with the interval whose button was clicked already selected; the test
    // then saves without choosing anything.
    ASSERT_TRUE(awaitCondition([&] { return complete->selected() == interval; }, kMaintenanceWait));
    complete->findChild<QPushButton *>(QStringLiteral("maintenance-complete-save"))->click();
    ASSERT_TRUE(awaitCondition(
        [&] {
            auto *banner = dialog->findChild<QLabel *>(
                QStringLiteral("maintenance-notifications-banner-text"));
            return banner && banner->text() == u"Service recorded as completed.";
        },
        kMaintenanceWait));
    // This flag tells that closing the dialog should refresh the rules, which the request count
    // below confirms.
    EXPECT_TRUE(dialog->changed());
    EXPECT_EQ(knobs()
                  .writeBodies(QStringLiteral("complete_early"))
                  .last()
                  .value("data")
                  .toObject()
                  .value("interval_id")
                  .toString(),
              interval);
    // The tab's Back closes it as Done does: the rules show the change.
    const qsizetype lists = knobs().requestsOf(QStringLiteral("list")).size();
    // The number of list requests is taken just before this, so whatever is added afterwards comes
    // from closing the dialog.
    EXPECT_TRUE(shown->navigator->requestPop());
    awaitTask(std::move(running), kMaintenanceWait);
    EXPECT_GT(knobs().requestsOf(QStringLiteral("list")).size(), lists);
}

TEST_F(PlanningScreensTest, DeletesARuleOnlyWithItsTypedId)
{
    auto shown = show(MaintenanceSection::rules, {1440, 900}, CVTheme::dark);
    const MaintenanceRecord rule = shown->state->page()->items.at(3);
    QCoro::Task<void> running = shown->state->openResource(QStringLiteral("rule_tools"), rule);
    MaintenancePlanningScreen *page = planning(*shown);
    // Opening the tool with a record selects that record, so the page has a detail without a click
    // on a row.
    ASSERT_TRUE(page->selected());
    EXPECT_EQ(page->tool(), u"rule_tools");
    EXPECT_EQ(text((*page->selected())[u"id"]), rule.id);
    saveScreenshot(shown->navigator.get(), QStringLiteral("maintenance-planning-wide-dark"));
    page->findChild<QPushButton *>(QStringLiteral("maintenance-planning-action-delete"))->click();
    ASSERT_TRUE(awaitCondition(
        [] { return shownDialogAmongAllWidgets(QStringLiteral("maintenance-planning-confirm")); },
        kMaintenanceWait));
    QDialog *editor = shownDialogAmongAllWidgets(QStringLiteral("maintenance-planning-confirm"));
    auto *confirm = editor->findChild<QLineEdit *>(QStringLiteral("maintenance-planning-confirm"));
    auto *save = editor->findChild<QPushButton *>(QStringLiteral("maintenance-planning-save"));
    EXPECT_EQ(save->text(), u"Delete");
    // One digit more gives an id that is not empty but wrong, which brings up the mismatch message
    // and not the one for a missing id.
    confirm->setText(rule.id + QStringLiteral("0"));
    save->click();
    auto *error = editor->findChild<QLabel *>(QStringLiteral("maintenance-planning-confirm-error"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), u"Enter the ID shown above to confirm.");
    // The check happens in the editor: a wrong id must not even reach the server.
    EXPECT_TRUE(knobs().writeBodies(QStringLiteral("delete")).isEmpty());

    // Blanks around the id are accepted, and the body checked below holds the id without them.
    confirm->setText(QStringLiteral("  ") + rule.id + QStringLiteral(" "));
    save->click();
    // A deleted rule cannot stay selected, so an empty selection together with a finished reload
    // marks the end of the deletion.
    ASSERT_TRUE(
        awaitCondition([&] { return !page->selected() && !page->loading(); }, kMaintenanceWait));
    const QJsonObject sent = knobs().writeBodies(QStringLiteral("delete")).last();
    EXPECT_EQ(sent.value("data").toObject().value("confirm").toString(), rule.id);
    EXPECT_EQ(sent.value("revision").toString(), rule.revision);
    EXPECT_TRUE(
        std::none_of(page->rows().cbegin(), page->rows().cend(),
                     [&](const MaintenanceValue &row) { return text(row[u"id"]) == rule.id; }));
    page->findChild<QToolButton *>(QStringLiteral("maintenance-planning-back"))->click();
    awaitTask(std::move(running), kMaintenanceWait);
}

// Scrolling the new rule's form past its service basis and guide scrolls
// the form, whether one of them kept the focus from an earlier click or not.
TEST_F(PlanningScreensTest, TheWheelScrollsTheNewRuleFormPastEveryInput)
{
    auto shown = show();
    const MaintenanceRecord rule = shown->state->page()->items.at(1);
    QCoro::Task<void> running = shown->state->openResource(QStringLiteral("rule_tools"), rule);
    MaintenancePlanningScreen *page = planning(*shown);
    page->findChild<QPushButton *>(QStringLiteral("maintenance-planning-create"))->click();
    ASSERT_TRUE(awaitCondition(
        [] { return shownDialogAmongAllWidgets(QStringLiteral("maintenance-planning-kind")); },
        kMaintenanceWait));
    QPointer<QDialog> editor
        = shownDialogAmongAllWidgets(QStringLiteral("maintenance-planning-kind"));
    // At a height of 420 the form no longer fits and has something to scroll; in a tall dialog the
    // wheel would have nothing to move.
    editor->resize(editor->width(), 420);
    // The new size may take a moment to apply, and the wheel check has to measure the final one.
    ASSERT_TRUE(awaitCondition([&] { return editor->height() == 420; }));
    const auto *basis = editor->findChild<QComboBox *>(QStringLiteral("maintenance-planning-kind"));
    EXPECT_EQ(basis->currentText(), u"Engine hours");
    EXPECT_EQ(formWheelFaults(editor), QStringList());
    // Compared again after the wheel events, because a combo box that took one of them would have
    // moved to another entry.
    EXPECT_EQ(basis->currentText(), u"Engine hours");
    editor->findChild<QPushButton *>(QStringLiteral("maintenance-planning-cancel"))->click();
    // The editor may be hidden or already deleted by the time this is polled, so the guarded
    // pointer is tested first.
    ASSERT_TRUE(awaitCondition([&] { return !editor || !editor->isVisible(); }, kMaintenanceWait));
    page->findChild<QToolButton *>(QStringLiteral("maintenance-planning-back"))->click();
    awaitTask(std::move(running), kMaintenanceWait);
}

TEST_F(PlanningScreensTest, CopiesARuleToTheAssetsInTheOrderTheyWereTicked)
{
    auto shown = show();
    const MaintenanceRecord rule = shown->state->page()->items.at(1);
    QCoro::Task<void> running = shown->state->openResource(QStringLiteral("rule_tools"), rule);
    MaintenancePlanningScreen *page = planning(*shown);
    saveScreenshot(shown->navigator.get(), QStringLiteral("maintenance-planning-wide-light"));
    page->findChild<QPushButton *>(QStringLiteral("maintenance-planning-action-clone"))->click();
    ASSERT_TRUE(awaitCondition(
        [] { return shownDialogAmongAllWidgets(QStringLiteral("maintenance-planning-active")); },
        kMaintenanceWait));
    // Deleted once it closes.
    QPointer<QDialog> editor
        = shownDialogAmongAllWidgets(QStringLiteral("maintenance-planning-active"));
    auto *save = editor->findChild<QPushButton *>(QStringLiteral("maintenance-planning-save"));
    save->click();
    // Read straight after the click without a wait, since the missing asset is noticed in the
    // editor before anything is sent.
    EXPECT_EQ(editor->findChild<QLabel *>(QStringLiteral("maintenance-planning-error"))->text(),
              u"Select at least one asset.");
    QList<QCheckBox *> boxes;
    for (QCheckBox *box : editor->findChildren<QCheckBox *>())
        if (box->objectName().startsWith(u"maintenance-planning-asset-"))
            boxes.append(box);
    ASSERT_GE(boxes.size(), 3);
    // The prefix `maintenance-planning-asset-` is 27 characters long, so what follows it is the
    // asset id. The expected order is the third box and then the first, the reverse of their order
    // in the form.
    const QStringList order {boxes.at(2)->objectName().mid(27), boxes.at(0)->objectName().mid(27)};
    // The second box is ticked and then unticked. Two assets remain, ticked in the order third,
    // first, so sending them in list order would fail the test.
    boxes.at(2)->click();
    boxes.at(1)->click();
    boxes.at(0)->click();
    boxes.at(1)->click();
    EXPECT_EQ(
        editor->findChild<QLabel *>(QStringLiteral("maintenance-planning-assets-heading"))->text(),
        u"Target assets (2 selected)");
    // Counted in the platform's own records. Copying to two assets must add two rules, one for
    // each.
    const qsizetype before
        = demoMaintenanceRecords(knobs(), demoMaintenanceClientId(), QStringLiteral("rules"))
              .size();
    save->click();
    ASSERT_TRUE(awaitCondition(
        [&] { return (!editor || !editor->isVisible()) && !page->loading(); }, kMaintenanceWait));
    const QJsonArray sent = knobs()
                                .writeBodies(QStringLiteral("clone"))
                                .last()
                                .value("data")
                                .toObject()
                                .value("asset_ids")
                                .toArray();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0).toString(), order.at(0));
    EXPECT_EQ(sent.at(1).toString(), order.at(1));
    EXPECT_EQ(
        demoMaintenanceRecords(knobs(), demoMaintenanceClientId(), QStringLiteral("rules")).size(),
        before + 2);
    page->findChild<QToolButton *>(QStringLiteral("maintenance-planning-back"))->click();
    awaitTask(std::move(running), kMaintenanceWait);
}

TEST_F(PlanningScreensTest, OpeningAWorkOrderClosesThePageOnIt)
{
    auto shown = show(MaintenanceSection::rules, {820, 900}, CVTheme::dark);
    QCoro::Task<void> running = shown->state->openResource(QStringLiteral("service_history"));
    MaintenancePlanningScreen *page = planning(*shown);
    EXPECT_EQ(page->tool(), u"service_history");
    // Looks for a row with a work order given as text, as a row without one offers nothing to
    // open.
    const auto withOrder
        = std::find_if(page->rows().cbegin(), page->rows().cend(),
                       [](const MaintenanceValue &row) { return row[u"work_order_id"].isText(); });
    ASSERT_NE(withOrder, page->rows().cend());
    const QString order = text((*withOrder)[u"work_order_id"]);
    saveScreenshot(shown->navigator.get(), QStringLiteral("maintenance-planning-narrow-dark"));
    page->findChild<QPushButton *>(QStringLiteral("maintenance-planning-row-")
                                   + text((*withOrder)[u"id"]))
        ->click();
    ASSERT_TRUE(awaitCondition([&] { return !page->detailLoading(); }, kMaintenanceWait));
    // Looked up with a wait and among visible widgets, since in the narrow layout the button
    // appears with the detail.
    auto *open = find<QPushButton>(*shown, QStringLiteral("maintenance-planning-open-order"));
    ASSERT_TRUE(open);
    saveScreenshot(shown->navigator.get(),
                   QStringLiteral("maintenance-planning-narrow-detail-dark"));
    open->click();
    // No Back is clicked here: opening the order has to close the page and end its task by itself.
    awaitTask(std::move(running), kMaintenanceWait);
    EXPECT_EQ(shown->state->section(), MaintenanceSection::orders);
    // The section changes first and the order is selected once it has loaded, so this needs a wait
    // where the section did not.
    ASSERT_TRUE(
        awaitCondition([&] { return shown->state->selectedId() == order; }, kMaintenanceWait));
}

TEST_F(PlanningScreensTest, TheEditorGuardsTheTabAndAsksBeforeDiscarding)
{
    auto shown = show();
    QCoro::Task<void> running = shown->state->openResource(QStringLiteral("service_history"));
    MaintenancePlanningScreen *page = planning(*shown);
    // With neither a finished service nor a work order on the row, the form asks for notes and
    // readings itself, which gives the test something to lose.
    const auto open
        = std::find_if(page->rows().cbegin(), page->rows().cend(), [](const MaintenanceValue &row) {
              return !row[u"cleared"].isTrue() && row[u"work_order_id"].isNull();
          });
    ASSERT_NE(open, page->rows().cend());
    QCoro::Task<void> selecting = page->select(text((*open)[u"id"]));
    awaitTask(std::move(selecting), kMaintenanceWait);
    page->findChild<QPushButton *>(QStringLiteral("maintenance-planning-action-clear"))->click();
    ASSERT_TRUE(awaitCondition(
        [] { return shownDialogAmongAllWidgets(QStringLiteral("maintenance-planning-hours")); },
        kMaintenanceWait));
    // Deleted once it closes.
    QPointer<QDialog> editor
        = shownDialogAmongAllWidgets(QStringLiteral("maintenance-planning-hours"));
    // Checked before the calls below, because calling an empty `std::function` throws.
    ASSERT_TRUE(readiness && closeGuard);
    EXPECT_FALSE(readiness()) << "no update while the editor is open";

    editor->findChild<QPlainTextEdit *>(QStringLiteral("maintenance-planning-notes"))
        ->setPlainText(QStringLiteral("Greased the pins."));
    // The guard does not answer at once: with text typed in, it asks the user first. The task is
    // kept while the question is answered and awaited afterwards.
    QCoro::Task<bool> closing = closeGuard();
    ASSERT_TRUE(awaitCondition(
        [] { return shownDialogAmongAllWidgets(QStringLiteral("maintenance-keep-editing")); },
        kMaintenanceWait));
    shownDialogAmongAllWidgets(QStringLiteral("maintenance-keep-editing"))
        ->findChild<QPushButton *>(QStringLiteral("maintenance-keep-editing"))
        ->click();
    // False means that the tab must not close. The editor has to be still open with its text, and
    // the rest of the test goes on using it.
    EXPECT_FALSE(awaitTask(std::move(closing), kMaintenanceWait));
    EXPECT_TRUE(editor->isVisible());

    // The bad reading stops the save in the editor. After it is corrected the same editor saves,
    // and the notes typed before the question are still there.
    editor->findChild<QLineEdit *>(QStringLiteral("maintenance-planning-hours"))
        ->setText(QStringLiteral("-1"));
    editor->findChild<QPushButton *>(QStringLiteral("maintenance-planning-save"))->click();
    EXPECT_EQ(
        editor->findChild<QLabel *>(QStringLiteral("maintenance-planning-hours-error"))->text(),
        u"Enter a valid positive reading.");
    editor->findChild<QLineEdit *>(QStringLiteral("maintenance-planning-hours"))
        ->setText(QStringLiteral("1250"));
    editor->findChild<QPushButton *>(QStringLiteral("maintenance-planning-save"))->click();
    ASSERT_TRUE(awaitCondition(
        [&] { return (!editor || !editor->isVisible()) && !page->loading(); }, kMaintenanceWait));
    const QJsonObject sent = knobs().writeBodies(QStringLiteral("clear")).last();
    EXPECT_EQ(sent.value("data").toObject().value("engine_hours").toString(), u"1250");
    EXPECT_EQ(sent.value("data").toObject().value("notes").toString(), u"Greased the pins.");
    // An empty function means that nothing is registered any more, so the tab may close or update
    // again without asking.
    ASSERT_TRUE(awaitCondition([&] { return !readiness; }, kMaintenanceWait))
        << "the guard is withdrawn";
    page->findChild<QToolButton *>(QStringLiteral("maintenance-planning-back"))->click();
    awaitTask(std::move(running), kMaintenanceWait);
}

TEST_F(PlanningScreensTest, AnAppendedPageDropsARowThatMovedOntoIt)
{
    // The page size has to be set before the screen opens, as the first page is read then.
    demo().state().feature<DemoMaintenancePlanning>().pageSize = 10;
    auto shown = show(MaintenanceSection::service, {820, 900});
    QCoro::Task<void> running = shown->state->openResource(QStringLiteral("service_history"));
    MaintenancePlanningScreen *page = planning(*shown);
    ASSERT_EQ(page->rows().size(), 10);
    ASSERT_TRUE(page->nextCursor());
    // Another user writes a row of the second page: it moves to the top, and
    // the first page's last row slides onto the second.
    std::unique_ptr<NativeMaintenanceApi> other = makeApi();
    const MaintenanceRecord moved
        = awaitTask(other->detail(MaintenanceSection::service, QStringLiteral("3015"),
                                  demoMaintenanceClientId()),
                    kMaintenanceWait);
    // Writing the row is what moves it to the top of the list. The notes themselves do not matter
    // to this test.
    awaitTask(other->mutate(
                  MaintenanceSection::service, QStringLiteral("save"), demoMaintenanceClientId(),
                  MaintenanceValue::map({{QStringLiteral("notes"), QStringLiteral("Moved")}}),
                  moved.id, moved.revision),
              kMaintenanceWait);
    saveScreenshot(shown->navigator.get(), QStringLiteral("maintenance-planning-narrow-light"));
    // The cursor held by the page dates from before the move, so the next page begins with the row
    // that was last on the first one.
    page->findChild<QPushButton *>(QStringLiteral("maintenance-planning-more"))->click();
    ASSERT_TRUE(awaitCondition([&] { return !page->loading(); }, kMaintenanceWait));
    QStringList ids;
    for (const MaintenanceValue &row : page->rows())
        ids.append(text(row[u"id"]));
    // Ten rows plus ten more, less the one shown already, make 19. The moved row itself now lies
    // before the first page and is not among them.
    EXPECT_EQ(ids.size(), 19);
    // The call removes repeats and returns how many there were, so 0 proves that each id occurs
    // once. It changes the list, which is why the size is checked first.
    EXPECT_EQ(ids.removeDuplicates(), 0);
    page->findChild<QToolButton *>(QStringLiteral("maintenance-planning-back"))->click();
    awaitTask(std::move(running), kMaintenanceWait);
}

enum class Screen { planning, ruleNotifications };

// The screens whose loads may come back out of order: the newest load wins,
// and nothing applies once the screen is closed.
class OutOfOrderTest : public PlanningScreensTest, public ::testing::WithParamInterface<Screen>
{
protected:
    // What the test needs of one screen.
    struct Probe
    {
        // These functions let one test body drive both screens. They hold guarded pointers to the
        // screen, so they are meant to be called while it is open.
        std::function<void()> reload;
        std::function<bool()> loading;
        std::function<QStringList()> ids;
        std::function<void()> close;
        // The section of the demo records the shown ids come from.
        QString section;
    };

    // Opens the screen chosen by the parameter and puts its task into the caller's list, where it
    // lives until the test awaits it. The last field differs because the schedule lists rules
    // while the dialog lists service records.
    Probe open(Shown &shown, std::vector<QCoro::Task<void>> &running)
    {
        if (GetParam() == Screen::planning) {
            running.push_back(shown.state->openResource(QStringLiteral("schedule")));
            QPointer<MaintenancePlanningScreen> page = planning(shown);
            return {[page] { page->load(); }, [page] { return page->loading(); },
                    [page] {
                        QStringList ids;
                        for (const MaintenanceValue &row : page->rows())
                            ids.append(text(row[u"id"]));
                        return ids;
                    },
                    [page] {
                        page->findChild<QToolButton *>(QStringLiteral("maintenance-planning-back"))
                            ->click();
                    },
                    QStringLiteral("rules")};
        }
        // Any history row will do, but there has to be one, since the test later removes the first
        // id on display.
        const auto found = ruleWith(shown, [](const MaintenanceValue &) { return true; });
        EXPECT_TRUE(found);
        running.push_back(shown.state->openRuleNotifications(found->first));
        QPointer<MaintenanceRuleNotificationsDialog> dialog
            = find<MaintenanceRuleNotificationsDialog>(shown);
        EXPECT_TRUE(awaitCondition([&] { return !dialog->loading(); }, kMaintenanceWait));
        return {[dialog] { dialog->load(); }, [dialog] { return dialog->loading(); },
                [dialog] {
                    QStringList ids;
                    for (const MaintenanceValue &row : dialog->history())
                        ids.append(text(row[u"id"]));
                    return ids;
                },
                [dialog] { dialog->closeDialog(); }, QStringLiteral("service")};
    }

    void removeRecord(const QString &section, const QString &id)
    {
        // Takes the record straight out of the platform's store without sending a request, so it
        // uses up none of the delays set for the reads.
        demoMaintenanceRecords(knobs(), demoMaintenanceClientId(), section)
            .removeIf(
                [&](const QJsonObject &record) { return record.value("id").toString() == id; });
    }
};

TEST_P(OutOfOrderTest, TheNewestLoadWinsAndNothingAppliesAfterClose)
{
    auto shown = show();
    std::vector<QCoro::Task<void>> running;
    const Probe probe = open(*shown, running);
    const QStringList first = probe.ids();
    ASSERT_FALSE(first.isEmpty());

    // The older read is answered last, after a record went away.
    knobs().delays = {600ms, 0ms};
    // The two loads overlap: the first is answered after 600 ms and the second at once, so the
    // replies arrive in reverse order.
    probe.reload();
    probe.reload();
    // Loading must end with the reply to the newest read, although the older one is still on its
    // way.
    ASSERT_TRUE(awaitCondition([&] { return !probe.loading(); }, kMaintenanceWait));
    // Removed after the newer reply and before the older one. This makes the two replies differ;
    // with equal contents the test could not tell which one is shown.
    removeRecord(probe.section, first.first());
    // Past the older reply, which no longer lists the removed record.
    awaitCondition([] { return false; }, 900ms);
    // The wait above never succeeds; it just keeps events running for 900 ms, longer than the 600
    // ms delay, so the late reply has come in by now.
    EXPECT_EQ(probe.ids(), first) << "the older reply replaced the newer";

    // A read still under way when the screen closes changes nothing.
    knobs().delays = {500ms};
    probe.reload();
    // Closed at once after the reload, while the read has still 500 ms to go.
    probe.close();
    for (QCoro::Task<void> &task : running)
        awaitTask(std::move(task), kMaintenanceWait);
    // Runs events past the delayed reply. If that reply touched the closed screen, it would happen
    // within this time.
    awaitCondition([] { return false; }, 800ms);
    EXPECT_TRUE(settled(*shown));
}

INSTANTIATE_TEST_SUITE_P(Screens, OutOfOrderTest,
                         ::testing::Values(Screen::planning, Screen::ruleNotifications),
                         [](const ::testing::TestParamInfo<Screen> &info) {
                             // Gives the two runs readable names instead of numbers. GoogleTest
                             // accepts letters and digits here, so the names have no blanks or
                             // dashes.
                             return info.param == Screen::planning ? "Planning"
                                                                   : "RuleNotifications";
                         });

TEST_F(PlanningScreensTest, TheRuleNotificationsDialogInTheDarkTheme)
{
    auto shown = show(MaintenanceSection::rules, {1440, 900}, CVTheme::dark);
    // The row needs notes, or there would be no text to compare with the tooltip.
    const auto found = ruleWith(
        *shown, [](const MaintenanceValue &row) { return !text(row[u"notes"]).isEmpty(); });
    ASSERT_TRUE(found);
    QCoro::Task<void> running = shown->state->openRuleNotifications(found->first);
    auto *dialog = find<MaintenanceRuleNotificationsDialog>(*shown);
    ASSERT_TRUE(awaitCondition([&] { return !dialog->loading(); }, kMaintenanceWait));
    // Notes show on one line, whole in the tooltip.
    auto *notes = dialog->findChild<QLabel *>(QStringLiteral("maintenance-notification-notes-")
                                              + text(found->second[u"id"]));
    ASSERT_TRUE(notes);
    EXPECT_FALSE(notes->text().contains(u'\n'));
    EXPECT_EQ(notes->toolTip(), text(found->second[u"notes"]));
    saveScreenshot(shown->navigator.get(), QStringLiteral("maintenance-rule-notifications-dark"));
    // The figure for completed rows is also a button: a click on it sets the filter to the rows it
    // counts.
    dialog->findChild<QPushButton *>(QStringLiteral("maintenance-notifications-stat-completed"))
        ->click();
    EXPECT_EQ(dialog->filter(), MaintenanceNotificationFilter::completed);
    dialog->findChild<QPushButton *>(QStringLiteral("maintenance-notifications-filter-unassigned"))
        ->click();
    EXPECT_EQ(dialog->filter(), MaintenanceNotificationFilter::unassigned);
    // A second click on the active filter switches it off again and brings back all rows.
    dialog->findChild<QPushButton *>(QStringLiteral("maintenance-notifications-filter-unassigned"))
        ->click();
    EXPECT_EQ(dialog->filter(), MaintenanceNotificationFilter::all);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes straight to the dialog, so the test does not depend on which window has the
    // focus. The await that follows ends when Escape has really closed the dialog.
    QApplication::sendEvent(dialog, &escape);
    awaitTask(std::move(running), kMaintenanceWait);
}

} // namespace
