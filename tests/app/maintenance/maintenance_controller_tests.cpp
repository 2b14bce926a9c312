/*
 * Drives the maintenance workspace controller through its public calls against a scripted server
 * client, with no widgets or network. The fixture's open() builds a controller around a new
 * repository; the repository notes every request it gets and answers through the event loop, so a
 * test must wait for ready() or for a request count before it checks anything. Tests script the
 * next answers by setting the repository's public members, and stand in for dialogs by filling in
 * screens before open(). Snack bar texts and session expiries are collected in the fixture.
 */
#include "app/maintenance/maintenance_workspace_controller.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

namespace {

using namespace std::chrono_literals;

// The defaults give an editable record that offers saving and switching. The title follows from
// the id, so id 4 becomes "Record 4", which tests use to recognise a title that was turned into a
// search. With no data given, the record has no "active" member, and the controller treats such a
// rule as inactive.
MaintenanceRecord record(MaintenanceSection section, int id, MaintenanceValue::Map data = {},
                         QStringList actions
                         = {QStringLiteral("save"), QStringLiteral("set_active")})
{
    MaintenanceRecord made;
    made.id = QString::number(id);
    made.section = section;
    made.title = QStringLiteral("Record %1").arg(id);
    made.revision = QStringLiteral("r1");
    made.canEdit = true;
    made.actions = std::move(actions);
    made.data = MaintenanceValue::map(std::move(data));
    return made;
}

// Echoes the wanted client as the selected one, so that a test reading the controller's bootstrap
// sees which client was asked for. An id other than 201 or 202 would be selected without being in
// the client list.
MaintenanceBootstrap twoClients(const QString &selected)
{
    MaintenanceBootstrap bootstrap;
    bootstrap.clients = {{QStringLiteral("201"), QStringLiteral("North")},
                         {QStringLiteral("202"), QStringLiteral("South")}};
    bootstrap.selectedClientId = selected;
    bootstrap.technicians = {{QStringLiteral("501"), QStringLiteral("Sam Ortega")}};
    bootstrap.features = {QStringLiteral("rule_sort"), QStringLiteral("rule_status"),
                          QStringLiteral("rule_filters")};
    bootstrap.canCreate = {true, true, true, true, true};
    return bootstrap;
}

// Keeps the arguments of one list request that tests look at. It is filled by position in list(),
// so the order of the members must match the braces there.
struct ListCall
{
    MaintenanceSection section;
    QString clientId;
    QString filter;
    MaintenanceQuery extra;
    QString search;
};

// A server client whose answers come through the event loop, after the
// delay a test sets, from what the test scripted.
class ScriptedRepository : public MaintenanceRepository
{
public:
    // Tells requests that still wait in answerAfter() that the object is gone. They hold their own
    // share of the flag, so they can read it after the members are destroyed.
    ~ScriptedRepository() override { *m_alive = false; }

    const QUrl &origin() const override { return m_origin; }
    const QString &websiteUserId() const override { return m_user; }

    // The request is noted before the wait, so the size of bootstraps counts requests begun, not
    // answered. The error is looked up after the wait, which lets a test set it right after open()
    // and still hit the first request. With no client asked for, client 201 is selected.
    QCoro::Task<MaintenanceBootstrap> bootstrap(std::optional<QString> clientId) override
    {
        bootstraps.append(clientId);
        co_await answerAfter(delay);
        if (bootstrapError)
            throw *bootstrapError;
        co_return twoClients(clientId.value_or(QStringLiteral("201")));
    }
    QCoro::Task<MaintenancePage> list(MaintenanceSection section, QString clientId,
                                      std::optional<QString>, QString filter,
                                      MaintenanceQuery extra, QString search) override
    {
        // Noted before the wait, so a test can see that a request is under way and overtake it
        // while its answer is still pending.
        lists.append({section, clientId, filter, extra, search});
        // The search text "slow" takes 150 ms whatever the delay is, long enough for a later
        // search with the usual 5 ms to finish first.
        const std::chrono::milliseconds wait = search == u"slow" ? 150ms : delay;
        co_await answerAfter(wait);
        // Refuses only the two due sorts, and only while the flag is set. A second request without
        // a sort then succeeds, as the fallback needs.
        for (const auto &[key, value] : extra) {
            if (key == u"sort" && (value == u"due" || value == u"-due") && refuseDueSort)
                throw MaintenanceException(QStringLiteral("Too many."), {.statusCode = 400});
        }
        MaintenancePage page;
        // Ids count up from 100, so the default three rows are 100, 101 and 102. The row count,
        // read-only ids and counts are read after the wait, so values set straight after open()
        // already shape the first page.
        for (int i = 0; i < rows; ++i) {
            page.items.append(record(section, 100 + i));
            if (readOnlyIds.contains(page.items.last().id))
                page.items.last().actions.clear();
        }
        page.counts = counts;
        // A search gives a single row with id 900 in place of the scripted rows, which tells a
        // searched page from a plain one by its size. The counts stay as scripted.
        if (!search.isEmpty())
            page.items = {record(section, 900)};
        co_return page;
    }
    QCoro::Task<MaintenanceRecord> detail(MaintenanceSection section, QString id, QString) override
    {
        details.append(id);
        co_await answerAfter(delay);
        // Built afresh from the id with no data, so a detail can offer other actions than the
        // record a test passes to the controller. That is how tests model a record that changed on
        // the server in the meantime.
        MaintenanceRecord read = record(section, id.toInt());
        if (readOnlyIds.contains(id))
            read.actions.clear();
        if (earlyIds.contains(id))
            read.actions.append(QStringLiteral("complete_early"));
        co_return read;
    }
    QCoro::Task<MaintenanceMutationResult> mutate(MaintenanceSection section, QString action,
                                                  QString, MaintenanceValue data,
                                                  std::optional<QString> id,
                                                  std::optional<QString>) override
    {
        // Both lists grow before the failure check, so refused writes are counted too, and the
        // same index in both describes the same call.
        mutations.append({section, id.value_or(QString())});
        writes.append({action, data});
        co_await answerAfter(delay);
        // Only writes that name an id can fail this way; a creating write, which has none, goes
        // through and comes back as record 5.
        if (id && failingIds.contains(*id))
            throw MaintenanceException(QStringLiteral("Rule %1 is locked.").arg(*id),
                                       {.statusCode = 422});
        MaintenanceMutationResult result;
        // Returns the written "active" value as the record's only data, so the controller sees the
        // state it asked for as confirmed by the server.
        MaintenanceValue::Map members {{QStringLiteral("active"), data[u"active"]}};
        result.item = record(section, id.value_or(QStringLiteral("5")).toInt(), members);
        Q_UNUSED(action);
        co_return result;
    }
    QCoro::Task<MaintenanceRuleMeters> ruleMeters(QString, QString) override
    {
        co_return MaintenanceRuleMeters {};
    }
    void close() override { closed = true; }

    QList<std::optional<QString>> bootstraps;
    QList<ListCall> lists;
    QStringList details;
    // Wait before an ordinary answer. Even a short one makes the answer arrive through the event
    // loop, so busy and loading states can be observed in between.
    std::chrono::milliseconds delay {5};
    std::optional<MaintenanceException> bootstrapError;
    bool refuseDueSort = false;
    int rows = 3;
    QList<QPair<QString, qint64>> counts;
    bool closed = false;
    // Ids whose records come back with no actions, in lists and details alike. They still have
    // canEdit set, so it is the missing action that must hold the controller back.
    QStringList readOnlyIds;
    QStringList failingIds;
    QList<QPair<MaintenanceSection, QString>> mutations;
    // The action and data of every write.
    QList<QPair<QString, MaintenanceValue>> writes;
    // Ids whose detail also offers "complete_early". The list rows never carry that action, so the
    // controller has to read the detail to find it.
    QStringList earlyIds;

private:
    // A repository deleted while a request waits (its controller went away)
    // answers nothing more, as a closed client would.
    QCoro::Task<void> answerAfter(std::chrono::milliseconds wait)
    {
        // Copied into the coroutine before it suspends, because the repository may be deleted
        // during the wait. Afterwards only this local copy may be touched until it has said that
        // the repository is alive. Throwing also ends the calling request before it reads any
        // member.
        const std::shared_ptr<bool> alive = m_alive;
        co_await QCoro::sleepFor(wait);
        if (!*alive)
            throw MaintenanceException(QStringLiteral("Closed."));
    }

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QUrl m_origin {QStringLiteral("https://fleet.example")};
    QString m_user {QStringLiteral("101")};
};

// Passes ownership to whoever awaits the task; the raw pointer a test keeps is only for scripting
// and looking. The same pointer must not be handed over twice, as two owners would both delete it.
QCoro::Task<std::unique_ptr<MaintenanceRepository>> handOver(ScriptedRepository *repository)
{
    std::unique_ptr<MaintenanceRepository> owned(repository);
    co_return owned;
}

// Lets the event loop run for `limit`.
void settle(int milliseconds)
{
    // The condition never holds, so this waits out the full time and its result has no meaning. It
    // gives an unwanted request or answer the chance to show up before a test checks that none
    // did.
    awaitCondition([] { return false; }, std::chrono::milliseconds(milliseconds));
}

// Takes the path by value so that the coroutine keeps its own copy; a reference could outlive the
// string it points to.
QCoro::Task<QString> pathOf(QString path)
{
    co_return path;
}

// Each test gets a new fixture with its own temporary directory, so a remembered client does not
// leak from one test to the next. Controllers opened within one test share that directory and can
// influence each other through it.
class MaintenanceControllerTest : public ::testing::Test
{
protected:
    // Every call points `repository` at the newest scripted client. A test that opens a second
    // controller and still needs the earlier client must save the pointer first. The returned
    // controller must go before the fixture, since its callbacks use the fixture's members.
    std::unique_ptr<MaintenanceWorkspaceController> open(MaintenanceSection section,
                                                         std::optional<QString> clientId = {},
                                                         std::optional<QString> recordId = {})
    {
        auto *scripted = new ScriptedRepository;
        repository = scripted;
        MaintenanceWorkspaceInputs inputs;
        inputs.createRepository = [scripted] { return handOver(scripted); };
        inputs.initialSection = section;
        inputs.initialClientId = clientId;
        inputs.initialRecordId = recordId;
        inputs.platformOrigin = QUrl(QStringLiteral("https://fleet.example"));
        inputs.supportDirectory = [path = dir.path()] { return pathOf(path); };
        inputs.onSessionExpired = [this] { ++expiries; };
        // Copied here, so a screen that a test sets after open() does not reach this controller.
        inputs.screens = screens;
        auto controller = std::make_unique<MaintenanceWorkspaceController>(std::move(inputs));
        QObject::connect(controller.get(), &MaintenanceWorkspaceController::message,
                         [this](const QString &text) { messages.append(text); });
        return controller;
    }

    // True once a bootstrap and a page are there and neither list nor detail is loading. Just
    // after a change it may still be true from the previous load, so tests pair it with a request
    // count or another sign that the new load took place.
    static bool ready(const MaintenanceWorkspaceController &controller)
    {
        return controller.bootstrap() && controller.page() && !controller.loadingList()
            && !controller.loadingDetail();
    }

    QTemporaryDir dir;
    ScriptedRepository *repository = nullptr;
    MaintenanceScreens screens;
    QStringList messages;
    int expiries = 0;
};

} // namespace

// Three list requests are expected: the first load, "slow", and "bra". The texts "b" and "br"
// follow each other without the event loop running, so they must collapse into the last one rather
// than cause requests of their own.
TEST_F(MaintenanceControllerTest, dropsAListThatASearchOvertookAndLoadsOncePerSearch)
{
    auto controller = open(MaintenanceSection::orders);
    ASSERT_TRUE(awaitCondition([&] { return ready(*controller); }));
    EXPECT_EQ(controller->selectedId(), QStringLiteral("100")) << "the first order is selected";
    controller->searchChanged(QStringLiteral("slow"));
    ASSERT_TRUE(awaitCondition([&] { return repository->lists.size() == 2; }));
    // Typed on while the slow one runs: its result must not show.
    controller->searchChanged(QStringLiteral("b"));
    controller->searchChanged(QStringLiteral("br"));
    controller->searchChanged(QStringLiteral("bra"));
    ASSERT_TRUE(
        awaitCondition([&] { return repository->lists.size() == 3 && ready(*controller); }));
    // 200 ms outlasts the 150 ms answer to "slow", so the late result has arrived and been dropped
    // before the page is checked.
    settle(200);
    EXPECT_EQ(repository->lists.size(), 3);
    EXPECT_EQ(repository->lists.last().search, QStringLiteral("bra"));
    ASSERT_EQ(controller->page()->items.size(), 1);
}

// The first load runs before the refusal is switched on. The due sort then meets a 400, and the
// controller has to drop the sort, load again and explain itself with a message instead of a list
// error.
TEST_F(MaintenanceControllerTest, aDueSortTheServerRefusesFallsBackToNewestFirst)
{
    auto controller = open(MaintenanceSection::rules);
    ASSERT_TRUE(awaitCondition([&] { return ready(*controller); }));
    EXPECT_FALSE(controller->selectedId()) << "rules select nothing by themselves";
    EXPECT_EQ(controller->filter(), QStringLiteral("active"));
    repository->refuseDueSort = true;
    controller->changeRuleSort(QStringLiteral("-due"));
    // Waits for the message as well, because ready() alone could still be true from the first
    // load.
    ASSERT_TRUE(awaitCondition([&] { return !messages.isEmpty() && ready(*controller); }));
    EXPECT_FALSE(controller->ruleSort());
    EXPECT_FALSE(controller->listError());
    EXPECT_TRUE(messages.first().startsWith(
        QStringLiteral("There are too many rules to sort by next due")));
    // The repeated request must carry no sort entry at all, which leaves the order to the server.
    const MaintenanceQuery last = repository->lists.last().extra;
    EXPECT_TRUE(std::none_of(last.cbegin(), last.cend(),
                             [](const auto &entry) { return entry.first == u"sort"; }));
}

// Two controllers share the remembered client. A choice made in the first reaches the second only
// when no dialog is open there, and never reaches one opened for a given client.
TEST_F(MaintenanceControllerTest, aClientChosenElsewhereWaitsForAnIdleTab)
{
    auto first = open(MaintenanceSection::orders);
    ASSERT_TRUE(awaitCondition([&] { return ready(*first); }));
    auto second = open(MaintenanceSection::orders);
    ASSERT_TRUE(awaitCondition([&] { return ready(*second); }));
    // Kept now because opening the pinned tab below points `repository` at another client.
    ScriptedRepository *secondRepository = repository;
    second->raiseDialogDepth();
    awaitTask(first->chooseClient(QStringLiteral("202")));
    EXPECT_EQ(first->bootstrap()->selectedClientId, QStringLiteral("202"));
    // Ten times the usual answer delay, so a switch that ignored the open dialog would have
    // finished by now.
    settle(50);
    EXPECT_EQ(second->bootstrap()->selectedClientId, QStringLiteral("201"));
    // The held-back change must be taken up by closing the dialog alone, without a new choice in
    // the first tab.
    second->lowerDialogDepth();
    ASSERT_TRUE(awaitCondition(
        [&] { return ready(*second) && second->bootstrap()->selectedClientId == u"202"; }));
    EXPECT_EQ(secondRepository->bootstraps.last(), QStringLiteral("202"));
    // A tab opened for a client keeps it.
    auto pinned = open(MaintenanceSection::orders, QStringLiteral("201"));
    ASSERT_TRUE(awaitCondition([&] { return ready(*pinned); }));
    EXPECT_EQ(pinned->bootstrap()->selectedClientId, QStringLiteral("201"));
    // The first tab already stands at 202, so it goes to 201 and back. That makes two changes
    // while the pinned tab is open and idle.
    awaitTask(first->chooseClient(QStringLiteral("201")));
    awaitTask(first->chooseClient(QStringLiteral("202")));
    settle(50);
    EXPECT_EQ(pinned->bootstrap()->selectedClientId, QStringLiteral("201"));
}

// Shows the limit from both sides, 41 rows and 40, and then each reason for holding back by
// itself. Time comes from a fake clock, so nothing has to wait for real minutes.
TEST_F(MaintenanceControllerTest, autoRefreshesOnlySmallVisibleIdleRuleLists)
{
    QDateTime now = QDateTime::currentDateTime();
    MaintenanceWorkspaceController::clock = [&now] { return now; };
    // The clock is static and refers to the local `now`, so it must be put back before `now` goes
    // away, also when an assertion leaves the test early. Being declared after `now`, the guard
    // runs first.
    const auto restore = qScopeGuard([] {
        MaintenanceWorkspaceController::clock = [] { return QDateTime::currentDateTime(); };
    });
    auto controller = open(MaintenanceSection::rules);
    repository->rows = 41;
    ASSERT_TRUE(awaitCondition([&] { return ready(*controller); }));
    const qsizetype loads = repository->lists.size();
    // The same step of 301 seconds lets the refresh through at the end of the test, so here the
    // row count is what stops it, not the age of the list.
    now = now.addSecs(301);
    controller->autoRefresh();
    EXPECT_EQ(repository->lists.size(), loads) << "41 rows are too many";
    repository->rows = 40;
    // The new row count reaches the controller only with a loaded page, hence the explicit load
    // before the limit is tried again.
    controller->loadList();
    ASSERT_TRUE(awaitCondition(
        [&] { return ready(*controller) && repository->lists.size() == loads + 1; }));
    now = now.addSecs(301);
    // Each state is undone before the next is tried, so every autoRefresh() call meets exactly one
    // obstacle. Showing the tab or closing the dialog must not cause a load either, as the count
    // below proves.
    controller->setVisible(false);
    controller->autoRefresh();
    controller->setVisible(true);
    controller->raiseDialogDepth();
    controller->autoRefresh();
    controller->lowerDialogDepth();
    controller->setAppResumed(false);
    controller->autoRefresh();
    EXPECT_EQ(repository->lists.size(), loads + 1) << "hidden, busy or paused: no refresh";
    // Resuming has to bring the overdue refresh by itself; autoRefresh() is not called again.
    controller->setAppResumed(true);
    // The refresh must also end here: its scripted reply would outlive the
    // repository the controller takes with it.
    ASSERT_TRUE(awaitCondition(
        [&] { return repository->lists.size() == loads + 2 && ready(*controller); }));
}

// The editor stub returns a saved draft at once. The controller must then move to where the rule
// can be found: the draft filter, with the search cleared, since "x" could hide it.
TEST_F(MaintenanceControllerTest, aSavedDraftRuleShowsUnderDrafts)
{
    screens.ruleEditor
        = [](QWidget *, MaintenanceScreenContext,
             MaintenanceRuleEditorRequest) -> QCoro::Task<MaintenanceRuleEditorResult> {
        MaintenanceMutationResult saved;
        saved.item = record(MaintenanceSection::rules, 77, {{QStringLiteral("draft"), true}});
        co_return MaintenanceRuleEditorResult {saved, false};
    };
    auto controller = open(MaintenanceSection::rules);
    ASSERT_TRUE(awaitCondition([&] { return ready(*controller); }));
    controller->searchChanged(QStringLiteral("x"));
    awaitTask(controller->edit());
    ASSERT_TRUE(awaitCondition([&] { return ready(*controller); }));
    EXPECT_EQ(controller->filter(), QStringLiteral("draft"));
    EXPECT_TRUE(controller->search().isEmpty());
    // The scripted page holds no rule 77, so the selection must come from the saved record rather
    // than from the loaded rows.
    EXPECT_EQ(controller->selectedId(), QStringLiteral("77"));
    EXPECT_EQ(messages.last(), QStringLiteral("Draft rule saved."));
    EXPECT_EQ(controller->dialogDepth(), 0);
}

// The scripted server keeps answering 4 and 0. The expected 3 and 1 can therefore only come from
// the controller moving one rule between the counts itself.
TEST_F(MaintenanceControllerTest, switchingARuleOffMovesItsCount)
{
    auto controller = open(MaintenanceSection::rules);
    repository->counts = {{QStringLiteral("active"), 4}, {QStringLiteral("inactive"), 0}};
    ASSERT_TRUE(awaitCondition([&] { return ready(*controller); }));
    const MaintenanceRecord rule
        = record(MaintenanceSection::rules, 100, {{QStringLiteral("active"), true}});
    // The task is kept rather than awaited: it runs up to its first wait, and the rule must be
    // marked busy by then, before the event loop has turned.
    QCoro::Task<void> toggle = controller->toggleRuleActive(rule, false);
    EXPECT_TRUE(controller->busyRuleIds().contains(QStringLiteral("100")));
    awaitTask(std::move(toggle));
    EXPECT_EQ(controller->page()->count(u"active"), 3);
    EXPECT_EQ(controller->page()->count(u"inactive"), 1);
    EXPECT_TRUE(controller->busyRuleIds().isEmpty());
    EXPECT_TRUE(messages.last().endsWith(
        QStringLiteral(" paused. No new service notifications will be created.")));
}

TEST_F(MaintenanceControllerTest, reportsOneExpiryPerServerClient)
{
    auto controller = open(MaintenanceSection::orders);
    // Set after open() but before the event loop runs, so the first bootstrap already fails with
    // it. It stays set, so the retry fails in the same way.
    repository->bootstrapError = MaintenanceException(
        QStringLiteral("Your session changed or expired. Reopen Maintenance."),
        {.sessionExpired = true});
    ASSERT_TRUE(awaitCondition([&] { return controller->bootstrapError().has_value(); }));
    controller->retry();
    // The request count goes up as soon as the retry begins, so the end of loading must be awaited
    // too. Only then could a second expiry have been reported.
    ASSERT_TRUE(awaitCondition(
        [&] { return repository->bootstraps.size() == 2 && !controller->loadingBootstrap(); }));
    EXPECT_EQ(expiries, 1);
}

// A menu entry needs three things: an editable record, the action offered by the server, and a
// screen that can carry it out. Only the record editor is set here, so entries that depend on
// other screens must be absent.
TEST_F(MaintenanceControllerTest, menusOfferOnlyWhatTheRecordAndServerAllow)
{
    screens.recordEditor = [](QWidget *, MaintenanceScreenContext, MaintenanceEditorRequest)
        -> QCoro::Task<std::optional<MaintenanceMutationResult>> { co_return std::nullopt; };
    auto controller = open(MaintenanceSection::service);
    ASSERT_TRUE(awaitCondition([&] { return ready(*controller); }));
    const auto labels = [](const QList<MaintenanceMenuItem> &items) {
        QStringList out;
        for (const MaintenanceMenuItem &item : items)
            out.append(item.label);
        return out;
    };
    // Offers both actions but is not editable, so canEdit alone must remove them. Viewing the
    // linked work order needs no right to edit and stays.
    MaintenanceRecord readOnly = record(
        MaintenanceSection::service, 5, {{QStringLiteral("work_order_id"), QStringLiteral("17")}},
        {QStringLiteral("record_service"), QStringLiteral("create_work_order")});
    readOnly.canEdit = false;
    EXPECT_EQ(labels(controller->serviceMenu(readOnly)),
              QStringList {QStringLiteral("View work order")});
    EXPECT_EQ(controller->serviceMenu(readOnly).first().detail, QStringLiteral("WO-17"));
    MaintenanceRecord editable = readOnly;
    editable.canEdit = true;
    EXPECT_EQ(labels(controller->serviceMenu(editable)),
              (QStringList {QStringLiteral("View work order"), QStringLiteral("Record service"),
                            QStringLiteral("Create work order")}));
    // The second guide is plain text instead of a map, so the menu has to cope with a list entry
    // of the wrong kind.
    const MaintenanceValue upcoming = MaintenanceValue::map(
        {{QStringLiteral("rule_id"), QStringLiteral("9")},
         {QStringLiteral("can_edit"), true},
         {QStringLiteral("guides"),
          MaintenanceValue::list(
              {MaintenanceValue::map({{QStringLiteral("id"), QStringLiteral("3")}}),
               QStringLiteral("not a guide")})}});
    EXPECT_EQ(labels(controller->upcomingMenu(upcoming)),
              (QStringList {QStringLiteral("Create work order"), QStringLiteral("Open rule")}));
    EXPECT_EQ(labels(controller->ruleMenu(record(MaintenanceSection::rules, 4))),
              QStringList {QStringLiteral("View details")})
        << "without the rule editor and tools, only the details";
}

// The menu offers assigning from the notification alone, but the work order may have changed
// since. The controller reads it again before writing, and the write goes to work order 17, not to
// notification 8.
TEST_F(MaintenanceControllerTest, assigningChecksTheWorkOrderFirst)
{
    screens.assignTechnician = [](QWidget *, QList<MaintenanceChoice> technicians,
                                  QString) -> QCoro::Task<std::optional<MaintenanceChoice>> {
        co_return technicians.first();
    };
    auto controller = open(MaintenanceSection::service);
    ASSERT_TRUE(awaitCondition([&] { return ready(*controller); }));
    const MaintenanceRecord notification = record(
        MaintenanceSection::service, 8, {{QStringLiteral("work_order_id"), QStringLiteral("17")}});
    const QList<MaintenanceMenuItem> menu = controller->serviceMenu(notification);
    EXPECT_TRUE(std::any_of(menu.cbegin(), menu.cend(), [](const MaintenanceMenuItem &item) {
        return item.label == u"Assign technician";
    }));
    // Takes the actions away from the detail of 17 only; the notification in hand still looks
    // assignable.
    repository->readOnlyIds = {QStringLiteral("17")};
    awaitTask(controller->assignService(notification));
    EXPECT_EQ(messages.last(), QStringLiteral("This work order can no longer be reassigned."));
    EXPECT_TRUE(repository->mutations.isEmpty());
    repository->readOnlyIds.clear();
    awaitTask(controller->assignService(notification));
    ASSERT_EQ(repository->mutations.size(), 1);
    EXPECT_EQ(repository->mutations.first().second, QStringLiteral("17"));
    EXPECT_EQ(
        messages.last(),
        QStringLiteral("Assigned to Sam Ortega. They’ve been emailed a link to the work order."));
    EXPECT_TRUE(controller->busyServiceIds().isEmpty());
}

TEST_F(MaintenanceControllerTest, aBulkRunKeepsTheFailedRulesTicked)
{
    // Stands in for the progress dialog: it runs the rules one after another and notes an
    // exception per rule, so one failure does not stop the rest.
    screens.runBulk = [](QWidget *, QString, QString, QList<MaintenanceRecord> records,
                         std::function<QCoro::Task<void>(MaintenanceRecord)> action)
        -> QCoro::Task<MaintenanceBulkResult> {
        MaintenanceBulkResult result;
        for (const MaintenanceRecord &rule : records) {
            try {
                co_await action(rule);
                result.done.insert(rule.id);
            } catch (const MaintenanceException &error) {
                result.failures.append({rule.id, error.message()});
            }
        }
        co_return result;
    };
    auto controller = open(MaintenanceSection::rules);
    repository->rows = 4;
    repository->readOnlyIds = {QStringLiteral("103")};
    ASSERT_TRUE(awaitCondition([&] { return ready(*controller); }));
    // Of rows 100 to 103, the last has no actions and stays unticked, which leaves three rules for
    // the bulk run.
    controller->setAllChecked(true);
    EXPECT_FALSE(controller->checkedIds().contains(QStringLiteral("103")))
        << "a rule that cannot be switched is never ticked";
    // The scripted rules are inactive: deactivating has nothing to do.
    awaitTask(controller->bulkSetActive(false));
    EXPECT_TRUE(repository->mutations.isEmpty());
    repository->failingIds = {QStringLiteral("101"), QStringLiteral("102")};
    const qsizetype before = messages.size();
    awaitTask(controller->bulkSetActive(true));
    // All three ticked rules are attempted. Rule 100 succeeds and loses its tick, while 101 and
    // 102 fail and keep theirs, ready for another try.
    EXPECT_EQ(repository->mutations.size(), 3);
    EXPECT_EQ(controller->checkedIds(),
              (QSet<QString> {QStringLiteral("101"), QStringLiteral("102")}));
    EXPECT_EQ(messages.size(), before) << "failures are told by the progress, not a snack bar";
}

// An upcoming entry cannot tell whether its rule allows early completion, so the menu offers it
// and the controller asks the rule's detail. Without "complete_early" there, neither the dialog
// nor a write may follow.
TEST_F(MaintenanceControllerTest, completingEarlyNeedsARuleThatOffersIt)
{
    QList<std::optional<QString>> intervals;
    screens.completeService
        = [&intervals](
              QWidget *, MaintenanceScreenContext,
              MaintenanceCompleteServiceRequest request) -> QCoro::Task<std::optional<QString>> {
        intervals.append(request.intervalId);
        // Uses the callbacks in the order a real screen would: load the rule, then save with that
        // fresh record. The third argument of save comes out as "next_service_from" in the written
        // data.
        const MaintenanceRecord fresh = co_await request.loadRule();
        co_await request.save(fresh, request.intervalId.value_or(QString()), QStringLiteral("due"));
        co_return QStringLiteral("Service recorded.");
    };
    auto controller = open(MaintenanceSection::service);
    ASSERT_TRUE(awaitCondition([&] { return ready(*controller); }));
    const MaintenanceValue entry
        = MaintenanceValue::map({{QStringLiteral("rule_id"), QStringLiteral("7")},
                                 {QStringLiteral("interval_id"), QStringLiteral("2")},
                                 {QStringLiteral("can_edit"), true}});
    const QList<MaintenanceMenuItem> menu = controller->upcomingMenu(entry);
    EXPECT_TRUE(std::any_of(menu.cbegin(), menu.cend(), [](const MaintenanceMenuItem &item) {
        return item.label == u"Complete early";
    }));

    awaitTask(controller->completeUpcoming(entry));
    EXPECT_EQ(messages.last(),
              QStringLiteral("Only engine hours and distance services can be completed early."));
    // The stub notes each interval it is opened with, so an empty list proves that the refusal
    // came before the screen.
    EXPECT_TRUE(intervals.isEmpty());
    EXPECT_TRUE(repository->writes.isEmpty());

    repository->earlyIds = {QStringLiteral("7")};
    awaitTask(controller->completeUpcoming(entry));
    ASSERT_EQ(repository->writes.size(), 1);
    EXPECT_EQ(repository->mutations.first(),
              qMakePair(MaintenanceSection::rules, QStringLiteral("7")));
    EXPECT_EQ(repository->writes.first().first, QStringLiteral("complete_early"));
    EXPECT_EQ(repository->writes.first().second.toJson(),
              QByteArray(R"({"interval_id":"2","next_service_from":"due"})"));
    EXPECT_EQ(intervals, (QList<std::optional<QString>> {QStringLiteral("2")}));
    EXPECT_EQ(messages.last(), QStringLiteral("Service recorded."));
    EXPECT_EQ(controller->dialogDepth(), 0);
}

// The rule has no data and so no schedule to filter by. The controller switches to the service
// section and searches for the title instead, and it announces the new text so that a search field
// can follow.
TEST_F(MaintenanceControllerTest, aRuleWithoutAScheduleShowsItsNotificationsBySearch)
{
    auto controller = open(MaintenanceSection::rules);
    ASSERT_TRUE(awaitCondition([&] { return ready(*controller); }));
    QStringList replaced;
    QObject::connect(controller.get(), &MaintenanceWorkspaceController::searchTextReplaced,
                     [&replaced](const QString &text) { replaced.append(text); });
    const qsizetype before = repository->lists.size();
    awaitTask(controller->openRuleNotifications(record(MaintenanceSection::rules, 4)));
    EXPECT_EQ(controller->section(), MaintenanceSection::service);
    EXPECT_EQ(controller->search(), QStringLiteral("Record 4"));
    EXPECT_EQ(replaced.last(), QStringLiteral("Record 4"));
    ASSERT_TRUE(awaitCondition([&] { return ready(*controller); }));
    ASSERT_GT(repository->lists.size(), before);
    EXPECT_EQ(repository->lists.last().section, MaintenanceSection::service);
    EXPECT_EQ(repository->lists.last().search, QStringLiteral("Record 4"));
}
