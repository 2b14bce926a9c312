/*
 * Tests the panel that shows one maintenance record, first by itself and then inside a running
 * workspace. The tests on the bare panel build it through a helper that records which editor
 * actions and tools it asks for, and find its buttons by object names made from the tab or action
 * and the record id. The workspace tests use a fixture that pushes a workspace onto a navigator,
 * waits until the controller has loaded a record, and looks the panel up by section and id.
 * Loading is asynchronous there, so the tests wait for a condition before they read widgets.
 */
#include "app/maintenance/records/maintenance_record_inspector.h"

#include "app/maintenance/maintenance_record_inspector_screens.h"
#include "app/maintenance/maintenance_service_screens.h"
#include "app/maintenance/maintenance_workspace.h"
#include "app/maintenance/maintenance_workspace_controller.h"
#include "app/maintenance/rules/maintenance_rule_details.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/maintenance/maintenance_test_support.h"
#include "tests/app/maintenance_records/records_fixtures.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;
using S = MaintenanceSection;

// Collects the texts of all labels below root, at any depth and hidden ones too. A button's own
// caption is missing, since a button is no QLabel. A contains() on the list matches a whole label,
// not a part of one.
QStringList shownTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

// Tab 2 of record 17 is named maintenance-inspector-tab-2-17. Null if there is no such tab.
QAbstractButton *tabButton(const QWidget *root, int tab, const QString &id)
{
    return root->findChild<QAbstractButton *>(
        QStringLiteral("maintenance-inspector-tab-%1-%2").arg(tab).arg(id));
}

// The tab drawn as selected, or -1.
int selectedTab(const MaintenanceRecordInspector *inspector)
{
    const QList<QAbstractButton *> tabs = inspector->findChildren<QAbstractButton *>(
        QRegularExpression(u"^maintenance-inspector-tab-"_qs));
    // The index is the fourth field between dashes: maintenance-inspector-tab-2-17 yields 2. The
    // record id comes last, so a dash in it would not disturb the result.
    for (const QAbstractButton *tab : tabs)
        if (tab->isChecked())
            return tab->objectName().section(u'-', 3, 3).toInt();
    return -1;
}

// Finds an action only where it is drawn as a push button. An action in the More menu is a
// QAction, so null can mean that it is in the menu or that it is not offered at all.
QPushButton *actionButton(const QWidget *root, const QString &action, const QString &id)
{
    return root->findChild<QPushButton *>(QStringLiteral("maintenance-inspector-action-") + action
                                          + u'-' + id);
}

// The inspector over one record, with the editor and tool entries recorded.
struct Inspected
{
    // The callbacks capture this, so an Inspected must stay where it was constructed. Passing the
    // same memory to several of them lets one inspector pick up what another left behind.
    explicit Inspected(MaintenanceRecord record, bool enabled = true,
                       std::shared_ptr<MaintenanceInspectorMemory> memory = nullptr)
    {
        MaintenanceBootstrap bootstrap;
        bootstrap.resources = {u"billing"_qs, u"evidence"_qs, u"purchase_orders"_qs};
        MaintenanceDetailsActions actions;
        actions.enabled = enabled;
        // Only the action id is noted and no editor runs, so a test can compare the ids in the
        // order they were asked for.
        actions.edit = [this](QString action) { edited.append(action); };
        actions.openResource = [this](QString resource) { opened.append(resource); };
        inspector = std::make_unique<MaintenanceRecordInspector>(std::move(record), bootstrap,
                                                                 std::move(actions), memory);
        inspector->resize(480, 900);
        inspector->show();
    }

    std::unique_ptr<MaintenanceRecordInspector> inspector;
    QStringList edited;
    QStringList opened;
};

// Each case builds a fresh inspector, selects one tab and compares label texts. The tabs of an
// order are 0 Overview, 1 Checklist, 2 Costs and 3 Activity; a part has its stock at 0 and its
// details at 1.
TEST(MaintenanceRecordInspector, BlocksOfEachSectionAndTab)
{
    // Two answers are booleans and one is null, which gives 2 of 3 answered. A false counts as an
    // answer, and the photo on Horn does not make up for its missing one.
    const MaintenanceValue threeQuestions = recordList(
        {recordMap({{u"title"_qs, u"Brakes"_qs}, {u"answer"_qs, false}}),
         recordMap({{u"title"_qs, u"Lights"_qs}, {u"answer"_qs, true}}),
         recordMap({{u"title"_qs, u"Horn"_qs}, {u"answer"_qs, nullptr}, {u"photo_count"_qs, 1}})});
    // The stock adds up to 5.5 L: the text "2" counts as 2, 3.5 is added, and the entry that is no
    // row is skipped. The supplier name is blank and the bootstrap has no supplier 99, so the
    // details say Not assigned.
    const MaintenanceValue part
        = recordMap({{u"stock"_qs,
                      recordList({recordMap({{u"quantity"_qs, u"2"_qs}}),
                                  recordMap({{u"quantity"_qs, 3.5}}), u"not a row"_qs})},
                     {u"unit_label"_qs, u"L"_qs},
                     {u"supplier"_qs, u"  "_qs},
                     {u"supplier_id"_qs, u"99"_qs}});
    // In the costs case 2 hours at a rate of 100 give $200.00 for the labour line, while $1,234.50
    // is the record's own total and not a sum of its lines.
    const struct
    {
        const char *name;
        MaintenanceRecord record;
        int tab;
        QStringList shown;
        // The two guide cases belong together: a missing assigned_assets leaves out the whole
        // block, while an empty list keeps the heading and says that there are no records yet.
        QStringList absent;
    } cases[] = {
        {"order without questions",
         record(S::orders, recordMap({})),
         0,
         {u"No checklist questions"_qs, u"No details recorded."_qs, u"WO-17"_qs},
         {u"Inspection checklist"_qs}},
        {"order checklist: answered counts only booleans",
         record(S::orders, recordMap({{u"questions"_qs, threeQuestions}})),
         1,
         {u"2 of 3 answered"_qs, u"1. Brakes"_qs, u"3. Horn"_qs, u"Sign-off"_qs},
         {u"No checklist questions"_qs}},
        {"order costs",
         record(S::orders,
                recordMap({{u"total"_qs, 1234.5},
                           {u"covered_by_contract"_qs, true},
                           {u"labour"_qs,
                            recordList({recordMap({{u"description"_qs, u"Fit"_qs},
                                                   {u"hours"_qs, 2},
                                                   {u"rate"_qs, 100},
                                                   {u"covered"_qs, false}})})}})),
         2,
         {u"$1,234.50"_qs, u"Covered by a service agreement"_qs, u"Fit"_qs, u"$200.00"_qs,
          u"No records yet."_qs},
         {}},
        {"order activity", record(S::orders, recordMap({})), 3, {u"No handover notes yet."_qs}, {}},
        {"part stock: text and real quantities with the unit",
         record(S::parts, part),
         0,
         {u"5.5 L"_qs, u"Stock by location"_qs, u"Movement ledger"_qs},
         {}},
        {"part details: a blank supplier the bootstrap does not know",
         record(S::parts, part),
         1,
         {u"Not assigned"_qs, u"Catalogue"_qs},
         {}},
        {"guide without assigned assets",
         record(S::guides, recordMap({})),
         0,
         {u"No questions in this guide."_qs, u"Evidence & readings"_qs},
         {u"Assigned assets"_qs}},
        {"guide with an empty assigned list",
         record(S::guides, recordMap({{u"assigned_assets"_qs, recordList({})}})),
         0,
         {u"Assigned assets"_qs, u"No records yet."_qs},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Inspected shown(c.record);
        shown.inspector->selectTab(c.tab);
        const QStringList texts = shownTexts(shown.inspector.get());
        for (const QString &expected : c.shown)
            EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
        for (const QString &unexpected : c.absent)
            EXPECT_FALSE(texts.contains(unexpected)) << unexpected.toStdString();
    }
}

// An offered action is either a button or an entry in the More menu, depending on the selected
// tab. On Overview, complete and save are buttons while add_note and copy sit in the menu; on
// Activity, add_note is a button and save is not. Button and menu entry end in the same edit
// callback.
TEST(MaintenanceRecordInspector, ActionsFollowTheTabAndCallTheEditor)
{
    Inspected shown(
        record(S::orders, recordMap({}), {u"save"_qs, u"complete"_qs, u"add_note"_qs, u"copy"_qs}));
    QWidget *root = shown.inspector.get();
    ASSERT_TRUE(actionButton(root, u"complete"_qs, u"17"_qs));
    EXPECT_EQ(actionButton(root, u"complete"_qs, u"17"_qs)->text(), u"Complete work order");
    EXPECT_EQ(actionButton(root, u"save"_qs, u"17"_qs)->text(), u"Edit details");
    auto *more = root->findChild<QPushButton *>(u"maintenance-inspector-more-17"_qs);
    ASSERT_TRUE(more && more->menu());
    QStringList menu;
    for (const QAction *item : more->menu()->actions())
        menu.append(item->text());
    // The order matters as well as the labels, because the test triggers the first entry below and
    // expects add_note from it.
    EXPECT_EQ(menu, (QStringList {u"Add handover note"_qs, u"Copy guide"_qs}));
    // Overview and Checklist link to the evidence, Costs to billing.
    EXPECT_TRUE(root->findChild<QPushButton *>(u"maintenance-inspector-link-evidence-17"_qs));

    actionButton(root, u"complete"_qs, u"17"_qs)->click();
    more->menu()->actions().first()->trigger();
    EXPECT_EQ(shown.edited, (QStringList {u"complete"_qs, u"add_note"_qs}));

    // "Review checklist" leads to the Checklist tab.
    root->findChild<QPushButton *>(u"maintenance-inspector-review-17"_qs)->click();
    EXPECT_EQ(selectedTab(shown.inspector.get()), 1);
    tabButton(root, 3, u"17"_qs)->click();
    EXPECT_TRUE(actionButton(root, u"add_note"_qs, u"17"_qs));
    EXPECT_FALSE(actionButton(root, u"save"_qs, u"17"_qs)) << "save is in the menu on Activity";
    tabButton(root, 2, u"17"_qs)->click();
    root->findChild<QPushButton *>(u"maintenance-inspector-link-billing-17"_qs)->click();
    EXPECT_EQ(shown.opened, QStringList {u"billing"_qs});
}

// With actions disabled the buttons still exist but cannot be used, unlike on a read-only record,
// where they are absent. The billing link on Costs must come up disabled too, although its tab is
// opened later.
TEST(MaintenanceRecordInspector, DisabledWhileReloadingButTabsStillSwitch)
{
    Inspected shown(record(S::orders, recordMap({}), {u"save"_qs, u"complete"_qs}), false);
    QWidget *root = shown.inspector.get();
    EXPECT_FALSE(actionButton(root, u"complete"_qs, u"17"_qs)->isEnabled());
    EXPECT_FALSE(
        root->findChild<QPushButton *>(u"maintenance-inspector-link-evidence-17"_qs)->isEnabled());
    // A click() on a disabled button does nothing, so the change of tab also proves that the tab
    // buttons stayed enabled.
    tabButton(root, 2, u"17"_qs)->click();
    EXPECT_EQ(selectedTab(shown.inspector.get()), 2);
    EXPECT_FALSE(
        root->findChild<QPushButton *>(u"maintenance-inspector-link-billing-17"_qs)->isEnabled());
}

// canEdit overrules the record's list of actions: complete is on the list, yet no button is built
// for it. Reading stays possible, so the tabs and the evidence link remain.
TEST(MaintenanceRecordInspector, ReadOnlyRecordShowsNoActionsButItsTabs)
{
    MaintenanceRecord locked = record(S::orders, recordMap({}), {u"save"_qs, u"complete"_qs});
    locked.canEdit = false;
    Inspected shown(locked);
    QWidget *root = shown.inspector.get();
    EXPECT_TRUE(root->findChild<QWidget *>(u"maintenance-inspector-read-only-17"_qs));
    EXPECT_TRUE(shownTexts(root).contains(u"Read-only access"));
    EXPECT_FALSE(actionButton(root, u"complete"_qs, u"17"_qs));
    EXPECT_TRUE(tabButton(root, 3, u"17"_qs));
    EXPECT_TRUE(root->findChild<QPushButton *>(u"maintenance-inspector-link-evidence-17"_qs));
}

// The memory outlives the inspectors and keeps one tab per record. Record 7 is left on tab 2,
// another record then starts on 0, and a second inspector for 7 opens on 2 again.
TEST(MaintenanceRecordInspector, RemembersTheTabOfEachRecord)
{
    auto memory = std::make_shared<MaintenanceInspectorMemory>();
    MaintenanceRecord seven = record(S::orders, recordMap({}));
    seven.id = u"7"_qs;
    {
        // The scope destroys this inspector before the next ones are built, so its tab can come
        // back only through the memory.
        Inspected first(seven, true, memory);
        first.inspector->selectTab(2);
    }
    Inspected other(record(S::orders, recordMap({})), true, memory);
    EXPECT_EQ(selectedTab(other.inspector.get()), 0);
    Inspected again(seven, true, memory);
    EXPECT_EQ(selectedTab(again.inspector.get()), 2);
    EXPECT_TRUE(tabButton(again.inspector.get(), 2, u"7"_qs)->isChecked());
    // The key holds the section and the record id, so an order and a part with equal ids do not
    // share a tab.
    EXPECT_EQ(memory->tab(u"maintenance-inspector-orders-7"_qs), 2);
}

TEST(MaintenanceRecordInspector, RemembersWhereEachTabWasScrolled)
{
    // Thirty ledger rows make the stock tab much taller than the 300 pixels set below. With few
    // rows the bar would have no range to scroll.
    MaintenanceValue::List movements;
    for (int i = 0; i < 30; ++i)
        movements.push_back(recordMap({{u"kind"_qs, u"received"_qs}, {u"quantity"_qs, i}}));
    Inspected shown(
        record(S::parts, recordMap({{u"movements"_qs, MaintenanceValue::list(movements)}})));
    MaintenanceRecordInspector *inspector = shown.inspector.get();
    inspector->resize(480, 300);
    QScrollBar *bar = inspector->verticalScrollBar();
    // The range grows only once the layout has run, and a scroll bar clamps setValue to its
    // maximum. Setting 200 too early would leave a smaller position to be remembered.
    ASSERT_TRUE(awaitCondition([&] { return bar->maximum() > 200; }, kMaintenanceWait));
    bar->setValue(200);
    inspector->selectTab(1);
    // This wait shows that the other tab starts at the top. It also keeps the last check honest,
    // since without it 200 could still be the bar's old value and not a restored one.
    ASSERT_TRUE(awaitCondition([&] { return bar->value() == 0; }, kMaintenanceWait));
    inspector->selectTab(0);
    // Restoring may take a turn of the event loop as well, because 200 fits only after the taller
    // tab is laid out again.
    EXPECT_TRUE(awaitCondition([&] { return bar->value() == 200; }, kMaintenanceWait));
}

// One factory picks the widget by section: rules get their own details widget, service gets null,
// and orders, guides and parts get the record inspector.
TEST(MaintenanceRecordInspector, TheWorkspaceEntryKeepsRulesInTheirPane)
{
    MaintenanceScreens screens;
    addMaintenanceRecordInspectorScreens(screens);
    ASSERT_TRUE(screens.recordInspector);
    const MaintenanceBootstrap bootstrap;
    // No parent is passed, so the unique_ptr has to own the widget, which is deleted at the end of
    // the check that made it.
    const auto shown = [&](S section) {
        return std::unique_ptr<QWidget>(
            screens.recordInspector(nullptr, record(section, recordMap({})), bootstrap, {}));
    };
    EXPECT_TRUE(qobject_cast<MaintenanceRuleDetails *>(shown(S::rules).get()));
    EXPECT_FALSE(shown(S::service));
    for (const S section : {S::orders, S::guides, S::parts})
        EXPECT_TRUE(qobject_cast<MaintenanceRecordInspector *>(shown(section).get()));
}

// The workspace as the tab builds it, with a record editor that answers
// what a test gives it.
class RecordInspectorWorkspaceTest : public MaintenanceDemoTest
{
protected:
    // The navigator is owned here, while workspace is a plain pointer to the widget handed to the
    // route. Keep the Shown alive as long as the workspace, its controller or an inspector is in
    // use.
    struct Shown
    {
        std::unique_ptr<Navigator> navigator;
        MaintenanceWorkspace *workspace = nullptr;
    };

    using Editor = std::function<QCoro::Task<std::optional<MaintenanceMutationResult>>(
        MaintenanceScreenContext, MaintenanceEditorRequest)>;

    // Returns without waiting for the data, so callers go through inspectorOf or awaitCondition
    // before they read state. The editor member is looked up when an edit starts, so a test may
    // replace it before or after this call.
    std::unique_ptr<Shown> show(S section, std::optional<QString> id = std::nullopt,
                                CVTheme theme = CVTheme::light, QSize size = {1500, 1000})
    {
        auto shown = std::make_unique<Shown>();
        MaintenanceWorkspaceInputs inputs;
        inputs.createRepository = [this] { return madeRepository(makeApi()); };
        inputs.initialSection = section;
        inputs.initialRecordId = std::move(id);
        inputs.platformOrigin = demo().origin();
        inputs.supportDirectory = [path = support.path()] { return supportPath(path); };
        inputs.screens.recordEditor = [this](QWidget *, MaintenanceScreenContext context,
                                             MaintenanceEditorRequest request) {
            // Noted first, because the request is moved into the editor on the next line.
            requests.append(request);
            return editor(std::move(context), std::move(request));
        };
        addMaintenanceServiceScreens(inputs.screens);
        addMaintenanceRecordInspectorScreens(inputs.screens);
        shown->navigator = std::make_unique<Navigator>();
        // Attached before the workspace is built and pushed, so the theme is in place when its
        // widgets first appear.
        CVThemeScope::attach(shown->navigator.get(), CVThemeScopeData {.theme = theme});
        shown->workspace = new MaintenanceWorkspace(std::move(inputs));
        // The task that push returns is kept in the fixture, which outlives the Shown held by the
        // test body.
        pushed.push_back(
            shown->navigator->push(new Route(QStringLiteral("/maintenance"), shown->workspace)));
        shown->navigator->resize(size);
        shown->navigator->show();
        return shown;
    }

    // True once the bootstrap, a page and a record are there and no load is running. A list with
    // nothing selected never counts as settled, so a test that needs only the list must wait for
    // less.
    static bool settled(const Shown &shown)
    {
        const MaintenanceWorkspaceController *state = shown.workspace->controller();
        return state->bootstrap() && state->page() && !state->loadingList()
            && !state->loadingDetail() && !state->loadingBootstrap() && state->record();
    }

    // The inspector the details pane shows for `id`, once it shows it.
    static MaintenanceRecordInspector *inspectorOf(const Shown &shown, S section, const QString &id)
    {
        // Stays null if no matching inspector turns up within kMaintenanceWait, so callers assert
        // it before use.
        MaintenanceRecordInspector *found = nullptr;
        awaitCondition(
            [&] {
                // Looked up afresh on each poll, so that a widget replaced during loading is not
                // returned.
                found = shown.workspace->findChild<MaintenanceRecordInspector *>(
                    QStringLiteral("maintenance-inspector-") + maintenanceSectionName(section)
                    + u'-' + id);
                return settled(shown) && found && found->isVisible();
            },
            kMaintenanceWait);
        return found;
    }

    QTemporaryDir support;
    std::vector<QCoro::Task<QVariant>> pushed;
    QList<MaintenanceEditorRequest> requests;
    // The default gives no result and changes no record, which is enough for tests that look only
    // at the requests.
    Editor editor = [](MaintenanceScreenContext, MaintenanceEditorRequest)
        -> QCoro::Task<std::optional<MaintenanceMutationResult>> { co_return std::nullopt; };
};

// Follows a click from the inspector through the workspace to the editor, and checks that action,
// section and record arrive together.
TEST_F(RecordInspectorWorkspaceTest, AWorkOrderShowsItsActionsAndOpensTheEditor)
{
    auto shown = show(S::orders, u"1101"_qs);
    MaintenanceRecordInspector *inspector = inspectorOf(*shown, S::orders, u"1101"_qs);
    ASSERT_TRUE(inspector);
    EXPECT_TRUE(shownTexts(inspector).contains(u"Urgent"));
    EXPECT_TRUE(shownTexts(inspector).contains(u"2 of 4 answered"));
    // No tool screen is built yet: no link leads nowhere.
    EXPECT_TRUE(
        inspector
            ->findChildren<QPushButton *>(QRegularExpression(u"^maintenance-inspector-link-"_qs))
            .isEmpty());
    QPushButton *complete = actionButton(inspector, u"complete"_qs, u"1101"_qs);
    ASSERT_TRUE(complete && complete->isEnabled());
    complete->click();
    // The click may only start the way to the editor, so the request is awaited and not read at
    // once.
    ASSERT_TRUE(awaitCondition([&] { return !requests.isEmpty(); }, kMaintenanceWait));
    EXPECT_EQ(requests.first().action, u"complete");
    ASSERT_TRUE(requests.first().record);
    EXPECT_EQ(requests.first().record->id, u"1101");
    EXPECT_EQ(requests.first().section, S::orders);
}

// Here the record comes through the repository, and the actions block as a whole must be absent,
// not just single buttons.
TEST_F(RecordInspectorWorkspaceTest, AReadOnlyWorkOrderSaysSo)
{
    auto shown = show(S::orders, u"1103"_qs);
    MaintenanceRecordInspector *inspector = inspectorOf(*shown, S::orders, u"1103"_qs);
    ASSERT_TRUE(inspector);
    EXPECT_TRUE(inspector->findChild<QWidget *>(u"maintenance-inspector-read-only-1103"_qs));
    EXPECT_FALSE(inspector->findChild<QWidget *>(u"maintenance-inspector-actions-1103"_qs));
}

// The workspace counterpart of the memory test. Nothing here passes a memory, so the tab has to be
// carried from one record to the next behind the registered screen.
TEST_F(RecordInspectorWorkspaceTest, TheTabOfARecordComesBackAfterAnother)
{
    auto shown = show(S::orders, u"1101"_qs);
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    MaintenanceRecordInspector *inspector = inspectorOf(*shown, S::orders, u"1101"_qs);
    ASSERT_TRUE(inspector);
    tabButton(inspector, 2, u"1101"_qs)->click();
    state->openRecord(u"1102"_qs);
    // Fetched again after each change of record, because the earlier pointer belongs to a record
    // no longer shown and its widget may be gone.
    inspector = inspectorOf(*shown, S::orders, u"1102"_qs);
    ASSERT_TRUE(inspector);
    EXPECT_EQ(selectedTab(inspector), 0);
    state->openRecord(u"1101"_qs);
    inspector = inspectorOf(*shown, S::orders, u"1101"_qs);
    ASSERT_TRUE(inspector);
    EXPECT_EQ(selectedTab(inspector), 2);
    // This label belongs to Costs, so the tab's content came back and not only its checked button.
    EXPECT_TRUE(shownTexts(inspector).contains(u"Work order total"));
}

// An edit started in the service section ends in another one: after create_work_order the
// controller stands in orders with the new record selected.
TEST_F(RecordInspectorWorkspaceTest, ANewWorkOrderOpensInWorkOrdersWithItsInspector)
{
    // The editor creates the work order of a notification, as its submit
    // does, and hands back the server's answer.
    editor = [](MaintenanceScreenContext context, MaintenanceEditorRequest request)
        -> QCoro::Task<std::optional<MaintenanceMutationResult>> {
        const MaintenanceValue none = MaintenanceValue::map({});
        // context and request are taken by value, so they live in the coroutine's frame and stay
        // valid while mutate is awaited. The id and revision are those of the notification as it
        // was loaded.
        const MaintenanceMutationResult result = co_await context.repository->mutate(
            request.section, request.action, context.bootstrap.selectedClientId, none,
            request.record->id, request.record->revision);
        co_return result;
    };
    auto shown = show(S::service);
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    // Only the first row of the list is needed, so this does not wait for a selected record as
    // inspectorOf would.
    ASSERT_TRUE(
        awaitCondition([&] { return state->page() && !state->loadingList(); }, kMaintenanceWait));
    // A copy, because the page gives way to the work orders during the edit and the title is
    // compared at the end.
    const MaintenanceRecord notification = state->page()->items.first();
    QCoro::Task<void> running
        = state->edit(u"create_work_order"_qs, false, {}, false, notification, S::service);
    // The section and selection are read only after the whole edit has finished, as the switch to
    // orders is part of it.
    ASSERT_TRUE(awaitCondition([&] { return running.isReady(); }, kMaintenanceWait));
    EXPECT_EQ(state->section(), S::orders);
    ASSERT_TRUE(state->selectedId());
    MaintenanceRecordInspector *inspector = inspectorOf(*shown, S::orders, *state->selectedId());
    ASSERT_TRUE(inspector);
    EXPECT_EQ(state->record()->title, notification.title);
}

// Saves four pictures for each theme, eight in all. It compares none of them and fails if an
// inspector does not appear.
TEST_F(RecordInspectorWorkspaceTest, Screenshots)
{
    if (!screenshotsWanted())
        GTEST_SKIP() << "CORVESSEN_SHOTS_DIR is not set";
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        const QString prefix = theme == CVTheme::light ? u"record-inspector-light-"_qs
                                                       : u"record-inspector-dark-"_qs;
        auto shown = show(S::orders, u"1101"_qs, theme);
        MaintenanceRecordInspector *inspector = inspectorOf(*shown, S::orders, u"1101"_qs);
        ASSERT_TRUE(inspector);
        saveScreenshot(shown->navigator.get(), prefix + u"order"_qs);
        tabButton(inspector, 2, u"1101"_qs)->click();
        // Lets pending layout and paint events run, so the picture shows the new tab in its final
        // state.
        QApplication::processEvents();
        saveScreenshot(shown->navigator.get(), prefix + u"costs"_qs);
        tabButton(inspector, 1, u"1101"_qs)->click();
        QApplication::processEvents();
        saveScreenshot(shown->navigator.get(), prefix + u"checklist"_qs);
        // Section and record change in one call, so the inspector has to be looked up again under
        // the part's name.
        shown->workspace->controller()->changeSection(S::parts, u"2101"_qs);
        inspector = inspectorOf(*shown, S::parts, u"2101"_qs);
        ASSERT_TRUE(inspector);
        saveScreenshot(shown->navigator.get(), prefix + u"part"_qs);
    }
}

} // namespace
